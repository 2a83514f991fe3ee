#pragma once

#include "uCustomExport.h"
#include "uRowTextSource.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPointer>
#include <vector>

// The engine over a list view's model: the row's text in column 0, the rest
// in columns 1 …, captions from the horizontal header. Does not own the
// model; when the model is destroyed the engine forgets it and exports
// nothing. The selection model, when set, answers RowSelected. A model that
// also implements TqeRowTextSource is read a row at a time.
class TqeListViewExport : public TqeCustomExport {
    Q_OBJECT
public:
    explicit TqeListViewExport(QObject* owner = nullptr);

    QAbstractItemModel* ListView() const { return listView_; }
    void setListView(QAbstractItemModel* model);
    void setSelectionModel(QItemSelectionModel* selection) { selection_ = selection; }

protected:
    void First() override;
    bool HasSource() override;
    bool Eof() override;
    bool ColumnVisible(int column) override;
    bool RowSelected(int row) override;
    int DefaultColumnWidth(int column) override;
    QString ColumnCaption(int column) override;
    int ColumnCount() override;
    void ReadRow(TqeValues& values) override;
    int RecordCount() override;
    bool ReadRowTexts(TqeTexts& texts) override;

private:
    void measureWidths();

    QPointer<QAbstractItemModel> listView_;
    QPointer<QItemSelectionModel> selection_;
    // Widths of every column, measured in one pass over the rows the first
    // time one is asked for during an export; First() forgets them.
    std::vector<int> widths_;
    // The model's whole-row texts when it offers them, else null; looked up
    // by First() for one export.
    const TqeRowTextSource* rowSource_ = nullptr;
};
