#pragma once

#include "uIncidentsReport.h"

#include <QDialog>
#include <QList>

class QPushButton;
class QTreeWidget;

// The bar over a report row's "Percent" cell: Position out of Maximum, drawn
// empty when Maximum is 0. Clicking it selects the row whose index it carries.
class TReportBar : public QWidget {
    Q_OBJECT
public:
    TReportBar(int row, int maximum, int position, QWidget* parent = nullptr);

    int RowIndex() const { return row_; }
    int Minimum() const { return 0; }
    int Maximum() const { return maximum_; }
    int Position() const { return position_; }

signals:
    void clicked(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    QSize sizeHint() const override;

private:
    int row_;
    int maximum_;
    int position_;
};

// The modal distribution report for dmData->ReportKind over the current
// project, computed once when the window is created. Database errors and an
// unknown kind propagate from the constructor to the caller's error handling.
class TFIncidentsState : public QDialog {
    Q_OBJECT
public:
    explicit TFIncidentsState(QWidget* parent = nullptr);

    void LoadMessages();

    QTreeWidget* ListView;
    QPushButton* butOK;
    // The bars, one per row, the total row's last.
    QList<TReportBar*> Bars;
    const TIncidentsReport& Report() const { return report_; }

private:
    void addRow(const QString& description, int nr);
    void SelectRow(int row);

    TIncidentsReport report_;
};

// Shows the report for dmData->ReportKind modally over parent and frees it.
void ShowIncidentsReport(QWidget* parent);
