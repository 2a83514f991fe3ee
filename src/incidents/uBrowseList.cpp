/*
 * Turns the rows of an incidents query into a flat, read-only table for the browser's list.
 * readRow converts one query row into an id, a status and the finished display text of every
 * column. AppendRows gathers those rows in a local vector and hands them to append, which inserts
 * them as one batch, so the view hears of one insertion per call. LoadIncidentRows clears the
 * model, picks and binds the query for the folder, holds a TFbCursor for the read, and then
 * appends. Rows leave only one at a time through RemoveIncidentRow, and nothing here reorders
 * them.
 */
#include "uBrowseList.h"

#include "uDateTimeText.h"
#include "uIncidentFormat.h"
#include "udmData.h"

#include <QColor>
#include <exception>

TBrowseIncidentsModel::TBrowseIncidentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TBrowseIncidentsModel::SetHeaders(const QStringList& captions) {
    headers_ = captions;
    // The change is announced over all ColumnCount columns even when fewer captions were given;
    // headerData falls back to the base class for sections past the list.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

void TBrowseIncidentsModel::Clear() {
    // A reset rather than a row removal: the view drops every index and its selection at once,
    // which suits a full reload.
    beginResetModel();
    rows_.clear();
    endResetModel();
}

// Every cell's text is computed here, once, so data() only indexes an array. Lookup descriptions
// and user names are therefore fixed at read time and change only when the rows are read again.
TBrowseIncidentsModel::Row TBrowseIncidentsModel::readRow(const TFbQuery& query) {
    Row row;
    row.Id = query.asInteger("ID_INCIDENT");
    row.Status = query.asInteger("ID_STATUS");
    auto& t = row.Texts;
    t[ColumnID] = QString::number(row.Id);
    t[ColumnSubject] = query.asString("DESCRIPTION");
    t[ColumnState] = LookupText(dmData->StatusList, row.Status);
    t[ColumnPriority] = LookupText(dmData->PriorityList, query.asInteger("ID_PRIORITY"));
    t[ColumnSeverity] = LookupText(dmData->SeverityList, query.asInteger("ID_SEVERITY"));
    t[ColumnCategory] = LookupText(dmData->CategoryList, query.asInteger("ID_CATEGORY"));
    t[ColumnFrom] = UserNameById(query.asInteger("FROM_USER"));
    t[ColumnTo] = UserNameById(query.asInteger("TO_USER"));
    t[ColumnLastModify] = UserNameById(query.asInteger("LAST_MODIFIED_BY"));
    t[ColumnCreateDate] = DateTimeText(query.asDateTime("DATE_START"));
    t[ColumnLastModifyDate] = DateTimeText(query.asDateTime("DATE_LAST_MODIFIED"));
    t[ColumnProjectVersion] = query.asString("PROJECT_VERSION");
    return row;
}

void TBrowseIncidentsModel::append(std::vector<Row>& rows) {
    if (rows.empty())
        return;
    // The new rows are announced before they are moved in. With 40 rows held and 10 arriving, rows
    // 40 to 49 are announced. The empty check above prevents an announcement whose last row is
    // below its first.
    const int first = static_cast<int>(rows_.size());
    beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
    for (Row& row : rows)
        rows_.push_back(std::move(row));
    endInsertRows();
    // Leaves the caller's vector empty rather than holding the moved-from rows.
    rows.clear();
}

void TBrowseIncidentsModel::AppendRows(TFbQuery& query) {
    std::vector<Row> rows;
    // Rows are collected first, so a query that fails partway still adds what it read as one batch
    // before the error goes on to the caller.
    try {
        while (query.next())
            rows.push_back(readRow(query));
    } catch (const std::exception&) {
        append(rows); // the list keeps what was read before the failure
        throw;
    }
    append(rows);
}

void TBrowseIncidentsModel::RemoveIncidentRow(int row) {
    // Out-of-range rows are ignored, so a stale row number from the view does nothing.
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

int TBrowseIncidentsModel::IncidentId(int row) const {
    // -1 is also the "no selection" value used for rows, so a missing row and an invalid one read
    // the same to callers.
    return row >= 0 && row < rowCount() ? rows_[row].Id : -1;
}

int TBrowseIncidentsModel::rowCount(const QModelIndex& parent) const {
    // A valid parent gets zero rows, which keeps the table flat with no children under any row.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TBrowseIncidentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBrowseIncidentsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= ColumnCount)
        return QVariant();
    const Row& row = rows_[index.row()];
    if (role == Qt::DisplayRole)
        return row.Texts[index.column()];
    // Only the ID column carries a picture. Its index is one less than ID_STATUS, so status 1 uses
    // picture 0.
    if (role == Qt::DecorationRole && index.column() == ColumnID)
        return StatusImage(row.Status - 1);
    return QVariant();
}

QVariant TBrowseIncidentsModel::headerData(int section, Qt::Orientation orientation,
                                           int role) const {
    // Captions are served only for horizontal display requests inside the list given to
    // SetHeaders; everything else goes to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
        section < headers_.size())
        return headers_.at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void LoadIncidentRows(TdmData& data, int projectId, int folderId, TBrowseIncidentsModel& model) {
    model.Clear();
    // Folder 0 uses the root query, which is bound without ID_PARENT; any other folder binds its
    // id as the parent.
    TFbQuery& query = folderId != 0 ? data.qrGetIncidents : data.qrGetRootIncidents;
    if (folderId != 0)
        query.setInteger("ID_PARENT", folderId);
    query.setInteger("ID_PROJECT", projectId);
    // The cursor is opened on the bound query before reading, and it lives to the end of the call,
    // also when AppendRows throws.
    TFbCursor cursor(query);
    model.AppendRows(query);
}
