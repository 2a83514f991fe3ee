#include "uIncidentsModel.h"

#include "uDateTimeText.h"
#include "uErrors.h"
#include "uFbQuery.h"
#include "uIncidentFormat.h"

#include <QGuiApplication>

namespace {

int requiredColumn(TFbQuery& query, const char* name) {
    const int index = query.fieldIndex(QString::fromLatin1(name));
    if (index < 0)
        throw QuilloryError(QStringLiteral("The incidents statement returns no column %1.")
                                .arg(QLatin1String(name)));
    return index;
}

} // namespace

TIncidentsModel::TIncidentsModel(QObject* parent) : QAbstractTableModel(parent) {}

void TIncidentsModel::LoadFromQuery(TFbQuery& query) {
    TFbCursor cursor(query);
    const int id = requiredColumn(query, "ID_INCIDENT");
    const int subject = requiredColumn(query, "DESCRIPTION");
    const int status = requiredColumn(query, "ID_STATUS");
    const int priority = requiredColumn(query, "ID_PRIORITY");
    const int severity = requiredColumn(query, "ID_SEVERITY");
    const int category = requiredColumn(query, "ID_CATEGORY");
    const int fromUser = requiredColumn(query, "FROM_USER");
    const int toUser = requiredColumn(query, "TO_USER");
    const int lastBy = requiredColumn(query, "LAST_MODIFIED_BY");
    const int created = requiredColumn(query, "DATE_START");
    const int modified = requiredColumn(query, "DATE_LAST_MODIFIED");
    const int version = requiredColumn(query, "PROJECT_VERSION");

    std::vector<TIncidentRow> rows;
    while (cursor.next()) {
        TIncidentRow row;
        row.Id = query.asInteger(id);
        row.Subject = query.asString(subject);
        row.Status = query.asInteger(status);
        row.Priority = query.asInteger(priority);
        row.Severity = query.asInteger(severity);
        row.Category = query.asInteger(category);
        row.FromUser = query.asInteger(fromUser);
        row.ToUser = query.asInteger(toUser);
        row.LastModifiedBy = query.asInteger(lastBy);
        row.Created = query.asDateTime(created);
        row.LastModified = query.asDateTime(modified);
        row.ProjectVersion = query.asString(version);
        rows.push_back(std::move(row));
    }
    setRows(std::move(rows));
}

void TIncidentsModel::setRows(std::vector<TIncidentRow> rows) {
    beginResetModel();
    rows_ = std::move(rows);
    endResetModel();
}

void TIncidentsModel::clear() {
    setRows({});
}

void TIncidentsModel::setCaptions(const QStringList& captions) {
    captions_ = captions;
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
}

QString TIncidentsModel::cellText(int rowIndex, int column) const {
    const TIncidentRow& r = rows_[size_t(rowIndex)];
    switch (column) {
    case ColId:
        return QString::number(r.Id);
    case ColSubject:
        return r.Subject;
    case ColState:
        return dmData ? LookupText(dmData->StatusList, r.Status) : QString();
    case ColPriority:
        return dmData ? LookupText(dmData->PriorityList, r.Priority) : QString();
    case ColSeverity:
        return dmData ? LookupText(dmData->SeverityList, r.Severity) : QString();
    case ColCategory:
        return dmData ? LookupText(dmData->CategoryList, r.Category) : QString();
    case ColFrom:
        return UserNameById(r.FromUser);
    case ColTo:
        return UserNameById(r.ToUser);
    case ColLastModify:
        return UserNameById(r.LastModifiedBy);
    case ColCreateDate:
        return DateTimeText(r.Created);
    case ColLastModifyDate:
        return DateTimeText(r.LastModified);
    case ColProjectVersion:
        return r.ProjectVersion;
    default:
        return QString();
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
    if (role == Qt::DisplayRole)
        return cellText(index.row(), index.column());
    if (role == Qt::DecorationRole && index.column() == ColId) {
        const QIcon icon = StatusIcon(rows_[size_t(index.row())].Status);
        return icon.isNull() ? QVariant() : QVariant(icon);
    }
    return QVariant();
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

const QString* TIncidentsModel::RowTexts(int rowIndex) const {
    for (int column = 0; column < ColumnCount; ++column)
        scratch_[size_t(column)] = cellText(rowIndex, column);
    return scratch_.data();
}

QIcon TIncidentsModel::StatusIcon(int status) {
    // Pictures need a GUI application; the model also serves without one.
    if (!qobject_cast<QGuiApplication*>(qApp))
        return QIcon();
    return StatusImage(status - 1);
}
