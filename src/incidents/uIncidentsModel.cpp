/*
 * Holds incident rows in a flat vector and serves them to views as a read-only table: display text
 * resolved through lookup lists and user names, a typed sort value per column, and a status
 * picture in the ID column. Rows arrive three ways: setRows replaces all of them with one reset,
 * appendRows adds a batch at the end, and updateRows compares a fresh read with the current rows
 * and reports only the runs that changed. loadFromQuery and reloadFromQuery read a query's cursor
 * into such a vector, and the folder helpers pick and parametrise one of the data module's folder
 * queries first.
 */
#include "uIncidentsModel.h"

#include "uDateTimeText.h"
#include "uFbQuery.h"
#include "uIncidentFormat.h"
#include "udmData.h"

#include <QGuiApplication>
#include <QIcon>
#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace {

// The picture of status id `status` (1-based); a null icon outside 1..14.
QIcon statusIcon(int status) {
    // Pictures need a GUI application; the model also serves without one.
    if (!qobject_cast<QGuiApplication*>(qApp))
        return QIcon();
    // Status ids are 1-based and the image list is 0-based, so status 1 shows image 0.
    return StatusImage(status - 1);
}

QString lookupText(LookupKind kind, int id) {
    // Without a data module, every lookup shows as empty text.
    return dmData ? LookupText(dmData->LookupList(kind), id) : QString();
}

// Compares exactly the fields the columns display or sort by; a difference in any of them marks
// the row as changed in updateRows.
bool sameValues(const TIncidentRow& a, const TIncidentRow& b) {
    return a.Id == b.Id && a.Description == b.Description && a.ProjectVersion == b.ProjectVersion &&
           a.FromUser == b.FromUser && a.ToUser == b.ToUser &&
           a.LastModifiedBy == b.LastModifiedBy && a.IdStatus == b.IdStatus &&
           a.IdPriority == b.IdPriority && a.IdSeverity == b.IdSeverity &&
           a.IdCategory == b.IdCategory && a.DateStart == b.DateStart &&
           a.DateLastModified == b.DateLastModified;
}

} // namespace

TIncidentsModel::TIncidentsModel(QObject* parent) : QAbstractTableModel(parent) {}

// Collects every row before touching the model, so views see one reset instead of one insertion
// per row.
void TIncidentsModel::loadFromQuery(TFbQuery& query) {
    std::vector<TIncidentRow> rows;
    try {
        TFbCursor cursor(query);
        const TIncidentRowReader reader(query);
        TIncidentRow row;
        while (cursor.next()) {
            reader.read(row);
            rows.push_back(std::move(row));
        }
    } catch (const std::exception&) {
        setRows(std::move(rows)); // the list keeps what was read before the failure
        throw;
    }
    setRows(std::move(rows));
}

// Unlike loadFromQuery, an error here leaves the current rows untouched, because the model changes
// only after the whole cursor has been read. The current count serves as the reserve size.
void TIncidentsModel::reloadFromQuery(TFbQuery& query) {
    std::vector<TIncidentRow> rows;
    rows.reserve(rows_.size());
    {
        TFbCursor cursor(query);
        const TIncidentRowReader reader(query);
        TIncidentRow row;
        while (cursor.next()) {
            reader.read(row);
            rows.push_back(std::move(row));
        }
    }
    updateRows(std::move(rows));
}

// With the same ids in the same order, only the changed runs are reported, so selection and scroll
// survive. Any added, removed or reordered incident falls back to a reset. Example: if rows 2, 3
// and 7 changed, the runs are (2,3) and (7,7), giving two dataChanged signals that span all
// columns.
void TIncidentsModel::updateRows(std::vector<TIncidentRow> rows) {
    const bool sameIncidents =
        rows.size() == rows_.size() &&
        std::equal(rows.begin(), rows.end(), rows_.begin(),
                   [](const TIncidentRow& a, const TIncidentRow& b) { return a.Id == b.Id; });
    if (!sameIncidents) {
        setRows(std::move(rows));
        return;
    }
    // Runs of changed rows, each reported once.
    std::vector<std::pair<int, int>> changed;
    for (int row = 0; row < int(rows.size()); ++row) {
        if (sameValues(rows[size_t(row)], rows_[size_t(row)]))
            continue;
        if (!changed.empty() && changed.back().second == row - 1)
            changed.back().second = row;
        else
            changed.emplace_back(row, row);
    }
    // Each report makes a sorted view place its rows again; many of them cost
    // more than one reset.
    if (changed.size() > MaxChangedRuns) {
        setRows(std::move(rows));
        return;
    }
    rows_ = std::move(rows);
    for (const auto& [first, last] : changed)
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
}

// A reset drops every view's selection and current index.
void TIncidentsModel::setRows(std::vector<TIncidentRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

// An empty batch returns early, because beginInsertRows needs last >= first. Example: with 200
// rows held, appending 50 reports rows 200..249.
void TIncidentsModel::appendRows(std::vector<TIncidentRow> rows) {
    if (rows.empty())
        return;
    const int first = int(rows_.size());
    beginInsertRows(QModelIndex(), first, first + int(rows.size()) - 1);
    rows_.insert(rows_.end(), std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
    endInsertRows();
}

void TIncidentsModel::clear() {
    setRows({});
}

// Out-of-range rows are ignored, including the -1 that rowOfIncident returns for an unknown id.
void TIncidentsModel::removeIncidentRow(int row) {
    if (row < 0 || row >= rowCount())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    rows_.erase(rows_.begin() + row);
    endRemoveRows();
}

// Returns -1 for a row outside the model.
int TIncidentsModel::incidentId(int row) const {
    return row >= 0 && row < rowCount() ? rows_[size_t(row)].Id : -1;
}

// Linear search that returns the first row holding that id, or -1 if none does.
int TIncidentsModel::rowOfIncident(int id) const {
    const auto found = std::find_if(rows_.begin(), rows_.end(),
                                    [id](const TIncidentRow& row) { return row.Id == id; });
    return found == rows_.end() ? -1 : int(found - rows_.begin());
}

// The signal covers all columns even if fewer captions were given; headerData returns empty text
// for the rest.
void TIncidentsModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

// rowIndex is not checked here, so callers must pass a row within range.
QString TIncidentsModel::cellText(int rowIndex, int column) const {
    const TIncidentRow& r = rows_[size_t(rowIndex)];
    switch (column) {
    case ColumnID:
        return QString::number(r.Id);
    case ColumnSubject:
        return r.Description;
    case ColumnState:
        return lookupText(LookupKind::Status, r.IdStatus);
    case ColumnPriority:
        return lookupText(LookupKind::Priority, r.IdPriority);
    case ColumnSeverity:
        return lookupText(LookupKind::Severity, r.IdSeverity);
    case ColumnCategory:
        return lookupText(LookupKind::Category, r.IdCategory);
    case ColumnFrom:
        return UserNameById(r.FromUser);
    case ColumnTo:
        return UserNameById(r.ToUser);
    case ColumnLastModify:
        return UserNameById(r.LastModifiedBy);
    case ColumnCreateDate:
        return DateTimeText(r.DateStart);
    case ColumnLastModifyDate:
        return DateTimeText(r.DateLastModified);
    case ColumnProjectVersion:
        return r.ProjectVersion;
    default:
        return QString();
    }
}

// Id-valued columns sort by their numeric ids rather than the looked-up text, so sorting by state
// orders rows by status id. Dates sort by value; every other column sorts by its display text.
QVariant TIncidentsModel::sortValue(int rowIndex, int column) const {
    const TIncidentRow& r = rows_[size_t(rowIndex)];
    switch (column) {
    case ColumnID:
        return r.Id;
    case ColumnState:
        return r.IdStatus;
    case ColumnPriority:
        return r.IdPriority;
    case ColumnSeverity:
        return r.IdSeverity;
    case ColumnCategory:
        return r.IdCategory;
    case ColumnCreateDate:
        return r.DateStart;
    case ColumnLastModifyDate:
        return r.DateLastModified;
    default:
        return cellText(rowIndex, column);
    }
}

int TIncidentsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int TIncidentsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TIncidentsModel::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    switch (role) {
    case Qt::DisplayRole:
        return cellText(index.row(), index.column());
    // Only the ID column gets a decoration; a null icon (no GUI application, or a status outside
    // the pictures) returns no decoration at all.
    case Qt::DecorationRole:
        if (index.column() == ColumnID) {
            const QIcon icon = statusIcon(rows_[size_t(index.row())].IdStatus);
            if (!icon.isNull())
                return icon;
        }
        return QVariant();
    case SortRole:
        return sortValue(index.row(), index.column());
    default:
        return QVariant();
    }
}

QVariant TIncidentsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= ColumnCount)
        return QVariant();
    return section < captions_.size() ? captions_.at(section) : QString();
}

Qt::ItemFlags TIncidentsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// Returns a pointer into a member buffer of ColumnCount texts, which the next call overwrites; the
// pointer is valid only until then.
const QString* TIncidentsModel::RowTexts(int rowIndex) const {
    for (int column = 0; column < ColumnCount; ++column)
        scratch_[size_t(column)] = cellText(rowIndex, column);
    return scratch_.data();
}

namespace {

// Folder id 0 selects the root query, which gets no ID_PARENT; any other id selects the folder
// query with that parent. Both get the project id. The data module's shared query comes back with
// its parameters set, ready to be read.
TFbQuery& folderIncidentsQuery(TdmData& data, int projectId, int folderId) {
    TFbQuery& query = folderId != 0 ? data.qrGetIncidents : data.qrGetRootIncidents;
    if (folderId != 0)
        query.setInteger(QStringLiteral("ID_PARENT"), folderId);
    query.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    return query;
}

} // namespace

// Replaces the model's rows with one reset, keeping any rows read before an error.
void LoadFolderIncidents(TdmData& data, int projectId, int folderId, TIncidentsModel& model) {
    model.loadFromQuery(folderIncidentsQuery(data, projectId, folderId));
}

// Takes the folder's rows in place through updateRows, so unchanged incidents keep their
// selection.
void ReloadFolderIncidents(TdmData& data, int projectId, int folderId, TIncidentsModel& model) {
    model.reloadFromQuery(folderIncidentsQuery(data, projectId, folderId));
}
