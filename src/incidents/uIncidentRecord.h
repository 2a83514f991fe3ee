#pragma once

#include "udmData.h"

#include <QDateTime>
#include <QString>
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
int SaveIncident(TdmData& data, const TIncidentRecord& record, int projectId);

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
