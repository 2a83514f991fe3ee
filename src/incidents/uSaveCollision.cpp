/*
 * Turns a conflicting save into text for the editor. ChangedFields compares the stored row with
 * the one the editor loaded and pairs each changed field's stored and edited values, shown through
 * lookupName, userName and the folderPath callback. SavedByName, SavedAtText and
 * ChangedElsewhereText build the caption line. FolderPathText reads a folder's path with a
 * database query, which callers can use as folderPath.
 */
#include "uSaveCollision.h"

#include "uDateTimeText.h"
#include "uMessagesManager.h"

namespace {

// Lookup id k stands at position k - 1, as in the editor's boxes.
QString lookupName(const QList<TInfoCel>& list, int id) {
    // Id 0, a negative id or one past the list gives an empty name; id 2 in a three-entry list
    // returns the second entry's Description.
    return id >= 1 && id <= list.size() ? list.at(id - 1).Description : QString();
}

QString userName(const TdmData& data, int id) {
    // The first account with that id wins; when there is none the name is empty.
    for (const TUser& user : data.UsersList)
        if (user.Id == id)
            return user.Name;
    return QString();
}

} // namespace

QList<TIncidentFieldChange> ChangedFields(const TdmData& data, const TIncidentRecord& base,
                                          const TIncidentRecord& theirs,
                                          const TIncidentRecord& mine,
                                          const std::function<QString(int)>& folderPath) {
    const auto column = [](const char* key) { return catalogueText("IncidentsList", key); };
    QList<TIncidentFieldChange> changes;
    const auto text = [&](const QString& field, QString TIncidentRecord::*member) {
        // Only theirs against base decides whether a field is listed; mine is just reported, so a
        // field appears even when mine already equals theirs.
        if (theirs.*member != base.*member)
            changes.append({field, theirs.*member, mine.*member});
    };
    const auto lookup = [&](const QString& field, int TIncidentRow::*member,
                            const QList<TInfoCel>& list) {
        if (theirs.*member != base.*member)
            changes.append(
                {field, lookupName(list, theirs.*member), lookupName(list, mine.*member)});
    };
    const auto user = [&](const QString& field, int TIncidentRow::*member) {
        if (theirs.*member != base.*member)
            changes.append({field, userName(data, theirs.*member), userName(data, mine.*member)});
    };
    // The entries are appended in this order, which is the order of the list returned.
    text(column("ColumnSubject"), &TIncidentRecord::Description);
    // The text is compared in its stored form and converted only for display.
    if (theirs.Text != base.Text)
        changes.append({catalogueText("IncidentsDetails", "Description"),
                        StoredTextToMemo(theirs.Text), StoredTextToMemo(mine.Text)});
    if (theirs.ParentId != base.ParentId)
        changes.append(
            {column("ColumnPath"), folderPath(theirs.ParentId), folderPath(mine.ParentId)});
    lookup(column("ColumnState"), &TIncidentRow::IdStatus, data.StatusList);
    lookup(column("ColumnPriority"), &TIncidentRow::IdPriority, data.PriorityList);
    lookup(column("ColumnSeverity"), &TIncidentRow::IdSeverity, data.SeverityList);
    lookup(column("ColumnCategory"), &TIncidentRow::IdCategory, data.CategoryList);
    user(column("ColumnFrom"), &TIncidentRow::FromUser);
    user(column("ColumnTo"), &TIncidentRow::ToUser);
    text(column("ColumnProjectVersion"), &TIncidentRecord::ProjectVersion);
    return changes;
}

QString SavedByName(const TdmData& data, const TIncidentRecord& stored) {
    const QString name = userName(data, stored.LastModifiedBy);
    return name.isEmpty() ? catalogueText("IncidentsDetails", "SomeoneElse") : name;
}

QString SavedAtText(const QDateTime& moment, const QDateTime& now) {
    if (!moment.isValid())
        return QString();
    // On the same calendar day as now, the time alone is enough.
    if (moment.date() == now.date())
        return LongTimeText(moment.time());
    return ShortDateText(moment.date()) + QLatin1Char(' ') + LongTimeText(moment.time());
}

QString ChangedElsewhereText(const TdmData& data, const TIncidentRecord& stored,
                             const QDateTime& now) {
    return catalogueText("IncidentsDetails", "ChangedElsewhere")
        .arg(SavedByName(data, stored), SavedAtText(stored.DateLastModified, now));
}

QString FolderPathText(TdmData& data, int folderId, int projectId) {
    TFbQuery query(&data.dbServer, &data.transDefault);
    query.setSQL(QStringLiteral("SELECT PATH FROM GET_FOLDER_PATH(:ID_FOLDER, :ID_PROJECT)"));
    query.setInteger(QStringLiteral("ID_FOLDER"), folderId);
    query.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    TFbCursor cursor(query);
    // A folder that yields no row gives an empty path.
    return cursor.next() ? query.asString(0) : QString();
}
