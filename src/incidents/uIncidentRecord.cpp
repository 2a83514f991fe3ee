/*
 * Reads and writes rows of the INCIDENTS table. Three column tables, one per value type, drive
 * TIncidentRowReader: it resolves their names to positions once per query and then copies each row
 * into a TIncidentRow through pointers to members. readIncident pairs the reader with a cursor to
 * fetch one record, which the loads and the checked save use. Both saves run ADD_EDIT_INCIDENT
 * inside a write unit and reword lock conflicts on the way out. The remaining helpers convert the
 * memo between its text-box form and its stored form and build the edit stamp.
 */
#include "uIncidentRecord.h"

#include "uDateTimeText.h"
#include "uErrors.h"
#include "uMessagesManager.h"

#include <QRegularExpression>

namespace {

// Where each value of an incident row comes from: one table of the row's
// columns, by the type they are read as.
template <typename T> struct Field {
    const char* column;
    // The TIncidentRow field that the column's value is copied into.
    T TIncidentRow::*member;
};
// The constructor, columnNames and read all walk these tables as int, then text, then date fields.
// columns_ relies on that shared order; if one of them walks differently, values land in the wrong
// fields.
const Field<int> intFields[] = {
    {"ID_INCIDENT", &TIncidentRow::Id},         {"FROM_USER", &TIncidentRow::FromUser},
    {"TO_USER", &TIncidentRow::ToUser},         {"LAST_MODIFIED_BY", &TIncidentRow::LastModifiedBy},
    {"ID_STATUS", &TIncidentRow::IdStatus},     {"ID_PRIORITY", &TIncidentRow::IdPriority},
    {"ID_SEVERITY", &TIncidentRow::IdSeverity}, {"ID_CATEGORY", &TIncidentRow::IdCategory},
};
const Field<QString> textFields[] = {
    {"DESCRIPTION", &TIncidentRow::Description},
    {"PROJECT_VERSION", &TIncidentRow::ProjectVersion},
};
const Field<QDateTime> dateFields[] = {
    {"DATE_START", &TIncidentRow::DateStart},
    {"DATE_LAST_MODIFIED", &TIncidentRow::DateLastModified},
};

// Appends one position per field, in table order. A column the statement lacks throws before any
// row is read.
template <typename T, size_t N>
void findColumns(TFbQuery& query, const Field<T> (&fields)[N], std::vector<int>& columns) {
    for (const Field<T>& field : fields) {
        const int index = query.fieldIndex(QLatin1String(field.column));
        if (index < 0)
            throw QuilloryError(QStringLiteral("The incidents statement returns no column %1.")
                                    .arg(QLatin1String(field.column)));
        columns.push_back(index);
    }
}

} // namespace

TIncidentRowReader::TIncidentRowReader(TFbQuery& query) : query_(query) {
    findColumns(query, intFields, columns_);
    findColumns(query, textFields, columns_);
    findColumns(query, dateFields, columns_);
}

QStringList TIncidentRowReader::columnNames() {
    QStringList names;
    for (const Field<int>& field : intFields)
        names << QLatin1String(field.column);
    for (const Field<QString>& field : textFields)
        names << QLatin1String(field.column);
    for (const Field<QDateTime>& field : dateFields)
        names << QLatin1String(field.column);
    return names;
}

void TIncidentRowReader::read(TIncidentRow& row) const {
    auto column = columns_.begin();
    for (const Field<int>& field : intFields)
        row.*field.member = query_.asInteger(*column++);
    for (const Field<QString>& field : textFields)
        row.*field.member = query_.asString(*column++);
    for (const Field<QDateTime>& field : dateFields)
        row.*field.member = query_.asDateTime(*column++);
}

namespace {

// The row of an open query over INCIDENTS, when it has one more.
std::optional<TIncidentRecord> readIncident(TFbQuery& query, int incidentId) {
    // The reader needs an open query, so it is made after the cursor opens it. Only the first row
    // is read, and the cursor closes the query again when it goes out of scope.
    TFbCursor cursor(query);
    const TIncidentRowReader reader(query);
    if (!cursor.next())
        return std::nullopt;
    TIncidentRecord record;
    record.Id = incidentId;
    reader.read(record);
    record.ParentId = query.asInteger(QStringLiteral("ID_PARENT")); // NULL reads as 0
    record.Text = query.asString(QStringLiteral("TEXT"));
    return record;
}

// ADD_EDIT_INCIDENT with the record's values, in the open transaction.
int callAddEdit(TdmData& data, const TIncidentRecord& record, int projectId) {
    TFbStoredProc& proc = data.procAddEditIncident;
    // Clears what an earlier call left, so every parameter set below comes from this record and
    // projectId.
    proc.clearParameters();
    proc.setInteger(QStringLiteral("ID_INCIDENT"), record.Id);
    proc.setInteger(QStringLiteral("ID_PARENT"), record.ParentId);
    proc.setString(QStringLiteral("DESCRIPTION"), record.Description);
    proc.setString(QStringLiteral("TEXT"), record.Text);
    proc.setString(QStringLiteral("PROJECT_VERSION"), record.ProjectVersion);
    proc.setInteger(QStringLiteral("FROM_USER"), record.FromUser);
    proc.setInteger(QStringLiteral("TO_USER"), record.ToUser);
    proc.setInteger(QStringLiteral("LAST_MODIFIED_BY"), record.LastModifiedBy);
    proc.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    proc.setInteger(QStringLiteral("ID_PRIORITY"), record.IdPriority);
    proc.setInteger(QStringLiteral("ID_SEVERITY"), record.IdSeverity);
    proc.setInteger(QStringLiteral("ID_CATEGORY"), record.IdCategory);
    proc.setInteger(QStringLiteral("ID_STATUS"), record.IdStatus);
    proc.execute();
    return proc.asInteger(QStringLiteral("RESULT_ID"));
}

// The engine's "deadlock / update conflicts with concurrent update" says
// nothing to a user: what happened first, its words after. The write unit
// has rolled back by the time this runs.
template <typename Work> auto inLockWords(Work&& work) {
    try {
        return work();
    } catch (const EFbLockConflict& conflict) {
        throw EFbLockConflict(catalogueText("IncidentsDetails", "ErrorSavingLocked") +
                                  QStringLiteral("\n\n") + conflict.message(),
                              conflict.sqlState(), conflict.codes(), conflict.systemError());
    }
}

} // namespace

TIncidentRecord LoadIncident(TdmData& data, int incidentId) {
    if (std::optional<TIncidentRecord> record = FindIncident(data, incidentId))
        return *record;
    // Apart from Id, every field keeps its default: empty texts, ids of 0 and null dates.
    TIncidentRecord empty;
    empty.Id = incidentId;
    return empty;
}

std::optional<TIncidentRecord> FindIncident(TdmData& data, int incidentId) {
    TFbQuery& query = data.qrGetIncident;
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    return readIncident(query, incidentId);
}

bool SameStoredIncident(const TIncidentRecord& a, const TIncidentRecord& b) {
    // Compares all fourteen fields of the record. A field not compared here is one whose change,
    // on its own, the checked save would miss.
    return a.Id == b.Id && a.ParentId == b.ParentId && a.Description == b.Description &&
           a.Text == b.Text && a.ProjectVersion == b.ProjectVersion && a.FromUser == b.FromUser &&
           a.ToUser == b.ToUser && a.LastModifiedBy == b.LastModifiedBy &&
           a.IdStatus == b.IdStatus && a.IdPriority == b.IdPriority &&
           a.IdSeverity == b.IdSeverity && a.IdCategory == b.IdCategory &&
           a.DateStart == b.DateStart && a.DateLastModified == b.DateLastModified;
}

bool IncidentInProject(TdmData& data, int incidentId, int projectId) {
    TFbQuery& query = data.qrGetIncident;
    query.setInteger(QStringLiteral("ID_INCIDENT"), incidentId);
    TFbCursor cursor(query);
    // False both when there is no row and when the row belongs to another project.
    return cursor.next() && query.asInteger(QStringLiteral("ID_PROJECT")) == projectId;
}

int SaveIncident(TdmData& data, const TIncidentRecord& record, int projectId) {
    return inLockWords([&] {
        // Leaving without a commit, as an exception does, lets the unit roll back.
        TWriteUnit unit(data);
        const int id = callAddEdit(data, record, projectId);
        unit.commit();
        return id;
    });
}

TIncidentSaveResult SaveIncident(TdmData& data, const TIncidentRecord& record,
                                 const TIncidentRecord& base, int projectId,
                                 const std::function<void(int id)>& alsoWrite) {
    return inLockWords([&] {
        TIncidentSaveResult result;
        TWriteUnit unit(data);
        // Prepared per save: a save is rare, and the statement is the
        // data module's business only here.
        TFbQuery locked(&data.dbServer, &data.transDefault);
        locked.setSQL(QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_INCIDENT = :ID_INCIDENT "
                                     "AND ID_PROJECT = :ID_PROJECT WITH LOCK"));
        // The project is bound once, and each read below binds only the incident id, so a row that
        // has moved to another project reads as missing.
        locked.setInteger(QStringLiteral("ID_PROJECT"), projectId);
        // Only an existing incident is checked; a new one (Id -1) goes straight to the write.
        if (record.Id != -1) {
            locked.setInteger(QStringLiteral("ID_INCIDENT"), record.Id);
            // For example, with record.Id 42 and project 7: if row 42 is gone or now belongs to
            // project 8, no row comes back and the save ends as Deleted.
            std::optional<TIncidentRecord> stored = readIncident(locked, record.Id);
            if (!stored) {
                result.outcome = TIncidentSaveResult::Outcome::Deleted;
                return result; // the unit rolls back: nothing was written
            }
            // Any difference, even just a DATE_LAST_MODIFIED set by another save, counts as a
            // change. The stored row is handed back so the caller can save again with it as base.
            if (!SameStoredIncident(*stored, base)) {
                result.outcome = TIncidentSaveResult::Outcome::Changed;
                result.stored = std::move(*stored);
                return result;
            }
        }
        result.id = callAddEdit(data, record, projectId);
        if (alsoWrite)
            alsoWrite(result.id);
        // What the procedure stored (its dates above all) is the next base,
        // so that the editor's own next save meets no change.
        locked.setInteger(QStringLiteral("ID_INCIDENT"), result.id);
        std::optional<TIncidentRecord> stored = readIncident(locked, result.id);
        // A row missing after the write throws, so the unit rolls back instead of committing.
        if (!stored)
            throw QuilloryError(
                QStringLiteral("The incident %1 was not found after its save.").arg(result.id));
        result.stored = std::move(*stored);
        unit.commit();
        return result;
    });
}

int UserIdByName(const QList<TUser>& users, const QString& name) {
    int id = 0;
    // There is no break, so each match overwrites id and the last one wins.
    for (const TUser& user : users)
        if (user.Name == name)
            id = user.Id;
    return id;
}

QString EditStamp(const QString& userName, const QDateTime& now) {
    return QStringLiteral("[ ") + userName + QLatin1Char(' ') + ShortDateText(now.date()) +
           QLatin1Char(' ') + LongTimeText(now.time()) + QStringLiteral(" ]");
}

QString StoredTextToMemo(const QString& stored) {
    // "\r\n" is tried before "\r", so a CR LF pair becomes one break, not two: "a\r\nb\rc\nd"
    // becomes "a\nb\nc\nd", and a lone LF is already "\n". The expression is compiled once.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r"));
    QString text = stored;
    return text.replace(breaks, QStringLiteral("\n"));
}

QString MemoTextToStored(const QString& memo) {
    QString text = memo;
    // "a\nb" (3 characters) becomes "a\r\nb" (4), the same length TIncidentMemo::storedLength
    // gives for it: 3 plus one per break.
    return text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

QString MemoWithStamp(const QString& memo, const QString& stamp) {
    // An empty memo gets no leading blank lines. Otherwise "\n\n" ends the last line and leaves
    // one empty line before the stamp.
    if (memo.isEmpty())
        return stamp;
    return memo + QStringLiteral("\n\n") + stamp;
}
