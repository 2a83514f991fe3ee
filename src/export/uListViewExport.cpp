/*
 * Adapts a Qt item model to the export engine, which steps through rows with Current, First and
 * Eof. Each row is read either as views into the model's own row texts (ReadRowTexts) or as values
 * fetched cell by cell (ReadRow). First must run before an export, because it rewinds, drops the
 * cached widths and looks up the row-text source. RecordCount calls First itself.
 */
#include "uListViewExport.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>

TqeListViewExport::TqeListViewExport(QObject* owner) : TqeCustomExport(owner) {}

// The row source and the widths belong to the old model, so both are dropped; First looks the
// source up again.
void TqeListViewExport::setListView(QAbstractItemModel* model) {
    listView_ = model;
    widths_.clear();
    rowSource_ = nullptr;
}

void TqeListViewExport::First() {
    Current = 0;
    widths_.clear();
    // Null when the model does not also implement TqeRowTextSource.
    rowSource_ = dynamic_cast<const TqeRowTextSource*>(listView_.data());
}

bool TqeListViewExport::HasSource() {
    return !listView_.isNull();
}

bool TqeListViewExport::Eof() {
    return !listView_ || Current >= listView_->rowCount();
}

bool TqeListViewExport::ColumnVisible(int) {
    return true;
}

bool TqeListViewExport::RowSelected(int row) {
    return selection_ && selection_->isRowSelected(row, QModelIndex());
}

int TqeListViewExport::DefaultColumnWidth(int column) {
    if (!listView_ || column < 0)
        return 0;
    // All columns are measured at the first request, so asking for each column in turn costs one
    // pass over the rows.
    if (widths_.empty())
        measureWidths();
    return size_t(column) < widths_.size() ? widths_[size_t(column)] : 0;
}

// A width is the character count of the longest text in its column: the texts "Ana" and "Bruno"
// give 5. The row source is used when First has found one; otherwise each cell's display data is
// read.
void TqeListViewExport::measureWidths() {
    const int columns = listView_->columnCount();
    const int rows = listView_->rowCount();
    widths_.assign(size_t(columns), 0);
    for (int r = 0; r < rows; ++r) {
        const QString* texts = rowSource_ ? rowSource_->RowTexts(r) : nullptr;
        for (int c = 0; c < columns; ++c) {
            QString scratch;
            const int length =
                int(texts ? texts[c].size()
                          : TextOf(listView_->data(listView_->index(r, c)), scratch).size());
            if (length > widths_[size_t(c)])
                widths_[size_t(c)] = length;
        }
    }
}

QString TqeListViewExport::ColumnCaption(int column) {
    if (!listView_ || column < 0 || column >= listView_->columnCount())
        return QString();
    return listView_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

int TqeListViewExport::ColumnCount() {
    return listView_ ? listView_->columnCount() : 0;
}

void TqeListViewExport::ReadRow(TqeValues& values) {
    const int columns = ColumnCount();
    values.resize(size_t(columns));
    for (int c = 0; c < columns; ++c) {
        QVariant value = listView_->data(listView_->index(Current, c));
        // Non-text values are turned into text, so every value read from a list view is a string.
        if (value.typeId() != QMetaType::QString)
            value = value.toString();
        values[size_t(c)] = std::move(value);
    }
}

// Rewinds as a side effect, so asking for the count resets the row position to 0.
int TqeListViewExport::RecordCount() {
    First();
    return listView_ ? listView_->rowCount() : 0;
}

bool TqeListViewExport::ReadRowTexts(TqeTexts& texts) {
    // Returns false when there is no row source, leaving texts untouched.
    if (!rowSource_ || !listView_)
        return false;
    const QString* row = rowSource_->RowTexts(Current);
    // The views point into the source's own strings, and the first columnCount of them are taken.
    texts.assign(row, row + listView_->columnCount());
    return true;
}
