#pragma once

#include "uIncidentsReport.h"

#include <QDialog>
#include <QList>

class QPushButton;
class TLiveRefresh;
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
    void setValues(int maximum, int position);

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
// project, computed when the window is created. Database errors and an
// unknown kind propagate from the constructor to the caller's error handling.
// When other copies change incidents (teamEvents) it counts again, keeping
// the selected row; errors of that count are shown and leave the last counts.
class TFIncidentsState : public QDialog {
    Q_OBJECT
public:
    explicit TFIncidentsState(QWidget* parent = nullptr);

    void LoadMessages();
    // Counts again and shows the new numbers in the rows there are.
    void Recount();
    TLiveRefresh* liveRefresh() const { return liveRefresh_; }

    QTreeWidget* ListView;
    QPushButton* butOK;
    // The bars, one per row, the total row's last.
    QList<TReportBar*> Bars;
    const TIncidentsReport& Report() const { return report_; }

private:
    void addRow(const QString& description, int nr);
    void SelectRow(int row);

    void showReport();

    TIncidentsReport report_;
    QString kind_;
    QString language_;
    TLiveRefresh* liveRefresh_;
};

// Shows the report for dmData->ReportKind modally over parent and frees it.
void ShowIncidentsReport(QWidget* parent);
