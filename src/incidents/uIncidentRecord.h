#pragma once

#include "udmData.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

// The columns of an INCIDENTS row that every incident view shows: the raw
// ids and values, as the database holds them. Lookup and user ids are 0 when
// none is set (NULL reads as 0); a NULL date is a null QDateTime.
struct TIncidentRow {
    int Id = 0;
    QString Description; // the subject
    QString ProjectVersion;
    int FromUser = 0;
    int ToUser = 0;
    int LastModifiedBy = 0;
    int IdStatus = 0;
    int IdPriority = 0;
    int IdSeverity = 0;
    int IdCategory = 0;
    QDateTime DateStart;
    QDateTime DateLastModified;
};

// One incident as the editor loads and saves it: the row and what only the
// editor needs. Folder 0 is the project root; lookup and user ids are 0 when
// none is chosen.
struct TIncidentRecord : TIncidentRow {
    TIncidentRecord() { Id = -1; } // -1: not saved yet
    int ParentId = 0;
    QString Text; // as stored: lines end with CR LF
};

// The one reader of incident rows: made for one reading of an open query over
// INCIDENTS (SELECT * or any statement that returns the row's columns), it
// looks the columns up by name once and then reads each current row by
// position. Throws QuilloryError, when made, for a statement without one of
// the columns; read errors of the query (EFbError) propagate.
class TIncidentRowReader {
public:
    explicit TIncidentRowReader(TFbQuery& query);
    void read(TIncidentRow& row) const;
    // The columns it reads.
    static QStringList columnNames();

private:
    const TFbQuery& query_;
    std::vector<int> columns_; // positions, in the order of the reader's column table
};

// The widths of the columns the editor writes, in characters.
namespace IncidentWidths {
inline constexpr int Description = 200;
inline constexpr int Text = 32762;
inline constexpr int ProjectVersion = 14;
} // namespace IncidentWidths

// Reads the incident through the shared query qrGetIncident (closed again
// afterwards). An id without a row, such as an incident deleted by someone
// else meanwhile, gives a record with that id and empty fields. Read errors
// (EFbError) propagate.
TIncidentRecord LoadIncident(TdmData& data, int incidentId);
// The same reading, telling a missing row apart: nothing when there is none.
std::optional<TIncidentRecord> FindIncident(TdmData& data, int incidentId);

// Whether two records hold the same stored row: every column the editor
// loads, dates and last modifier included, so that any save in between
// (each one sets DATE_LAST_MODIFIED) tells them apart.
bool SameStoredIncident(const TIncidentRecord& a, const TIncidentRecord& b);

// Whether incident incidentId exists and belongs to project projectId, read
// through qrGetIncident. Read errors (EFbError) propagate.
bool IncidentInProject(TdmData& data, int incidentId, int projectId);

// ADD_EDIT_INCIDENT in the data module's write pattern: restart the default
// transaction, set the thirteen parameters, execute, commit. Returns RESULT_ID
// (the new id for Id -1). On any failure the transaction is rolled back and
// the error rethrown, so nothing of the call stays; text that the database's
// character set cannot hold is refused before anything is sent. Another copy
// saving the same incident meanwhile gives EFbLockConflict whose text says so
// in the catalogue's words, the engine's after them.
// This call writes whatever is stored now: the last save wins. The editor
// uses the checked save below.
int SaveIncident(TdmData& data, const TIncidentRecord& record, int projectId);

// What a checked save met.
struct TIncidentSaveResult {
    enum class Outcome {
        Saved,   // written and committed
        Changed, // another copy saved the incident since base was loaded: nothing written
        Deleted  // the incident is no longer in the project: nothing written
    };
    Outcome outcome = Outcome::Saved;
    int id = -1; // RESULT_ID when saved
    // Saved: the row as stored now, the base of the next save. Changed: the
    // row the other copy saved. Deleted: nothing of use.
    TIncidentRecord stored;
};

// The editor's save: as the unchecked one above, but for an existing
// incident it first reads the stored row with a lock (SELECT ... WITH LOCK,
// in the same transaction, before ADD_EDIT_INCIDENT) and writes only when
// that row is still base, the row as the editor loaded it. So of two copies
// saving at once one waits for the other's lock and then meets its change,
// or meets its lock and gets the lock conflict's message: both never pass.
// Saving over another copy's change means saving again with the result's
// stored row as base. A new incident (Id -1) is written as before. Errors as
// the unchecked save; a refusal (Changed, Deleted) rolls back and is no
// error. alsoWrite, when given, runs in the same transaction after the
// incident is written, with its id: what it writes commits with the incident
// or not at all, and what it throws fails the save.
TIncidentSaveResult SaveIncident(TdmData& data, const TIncidentRecord& record,
                                 const TIncidentRecord& base, int projectId,
                                 const std::function<void(int id)>& alsoWrite = {});

// The id of the last account in users whose Name equals name exactly; 0 when
// there is none.
int UserIdByName(const QList<TUser>& users, const QString& name);

// "[ user date time ]": short date and long time of the system locale.
QString EditStamp(const QString& userName, const QDateTime& now);

// The memo's text as a text box holds it (line breaks as "\n") and as the
// database stores it (CR LF). A lone CR or LF read from the database counts
// as a line break too.
QString StoredTextToMemo(const QString& stored);
QString MemoTextToStored(const QString& memo);

// The memo of a reopened incident: an empty line and the stamp after its text,
// or the stamp alone when it was empty. Both in the text box's form.
QString MemoWithStamp(const QString& memo, const QString& stamp);
