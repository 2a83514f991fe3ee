#pragma once

#include "uFbConnection.h"
#include "uFbError.h"
#include "uFbQuery.h"
#include "uFbStoredProc.h"
#include "uFbTransaction.h"
#include "uRecords.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// What a connected database holds, as far as the login must know before it
// offers the database's projects.
struct TDatabaseCheck {
    enum class Verdict {
        Usable,           // every table there, of the version this program knows
        NoQuilloryTables, // none of the program's tables
        MissingTables,    // some of them (missingTables)
        OtherVersion      // the tables of another version (version)
    };
    Verdict verdict = Verdict::Usable;
    QStringList missingTables;
    QString version; // the SYSTEM_TABLE 'Version' row, trimmed; empty without one
};

// What an incidents list shows: every incident of the project, a saved query
// or a query just built.
enum class TIncidentsKind { AllIncidents, SavedQuery, NewQuery };

// The program's single data module: the one connection, its default
// transaction, the shared queries and the stored-procedure objects, the
// login state and the fields through which one window hands a parameter to
// the next. Non-visual; UI thread only. Every query and procedure object runs
// on dbServer in transDefault. Database errors come out as EFbError (see
// uFbError.h); the data module shows no messages.
class TdmData {
public:
    TdmData();  // DataCreate: empty lists, not connected
    ~TdmData(); // closes the connection (committing) when still connected
    TdmData(const TdmData&) = delete;
    TdmData& operator=(const TdmData&) = delete;

    TFbConnection dbServer;
    TFbTransaction transDefault;

    // Stored procedures (parameters by name, see db/create.sql).
    TFbStoredProc procAddEditUser;     // ADD_EDIT_USER, output RESULT_ID (the id written)
    TFbStoredProc procAddEditProject;  // ADD_EDIT_PROJECT, output RESULT_ID (the id written)
    TFbStoredProc procAddEditIncident; // ADD_EDIT_INCIDENT, output RESULT_ID
    TFbStoredProc procAddEditFolder;   // ADD_EDIT_FOLDER
    TFbStoredProc procAddEditQuery;    // ADD_EDIT_QUERY, output RET
    TFbStoredProc procDelIncident;     // DELETE_INCIDENTS
    TFbStoredProc procDelFolder;       // DELETE_FOLDER

    // Shared queries with their fixed statements (:ID_PROJECT etc.).
    TFbQuery qrGetRootFolders; // :ID_PROJECT
    TFbQuery qrGetFolders;     // :ID_PARENT, :ID_PROJECT
    // Every folder of a project, the top-level ones first, each parent's
    // sub-folders together and in the order qrGetFolders gives them.
    TFbQuery qrGetProjectFolders;  // :ID_PROJECT
    TFbQuery qrGetRootIncidents;   // :ID_PROJECT
    TFbQuery qrGetIncidents;       // :ID_PARENT, :ID_PROJECT
    TFbQuery qrGetIncident;        // :ID_INCIDENT
    TFbQuery qrGetHistory;         // :ID_INCIDENT
    TFbQuery qrCustomGetIncidents; // text set from IncidentsSQL by the incidents list
    TFbQuery qrGetQueries;         // :ID_USER
    TFbQuery qrDeleteQuery;        // :ID_QUERY
    TFbQuery qrGetTotalIncidents;  // :ID_PROJECT, field COUNT
    TFbQuery qrRapIncidents;       // text set by the report window; fields ID, DESCRIPTION, NR
    // The login's statements.
    TFbQuery qrProjects;    // active projects
    TFbQuery qrVerifyUser;  // :ID_PROJECT, :NAME, :PASSWORD
    TFbQuery qrUsers;       // :ID_PROJECT
    TFbQuery qrAllProjects; // every project

    // LoginState
    QList<TUser> UsersList;
    QList<TProject> ProjectsList;
    QString UserName;
    int SecurityLevel = 0;
    int ProjectIndex = 0;
    QList<TInfoCel> StatusList;
    QList<TInfoCel> PriorityList;
    QList<TInfoCel> SeverityList;
    QList<TInfoCel> CategoryList;
    QList<TQuerySQL> QueriesList;

    // Handover fields
    int IncidentToOpen = -1;   // -1: a new incident
    int NewIncidentFolder = 0; // 0: the project root
    QString IncidentsSQL;
    // What IncidentsSQL lists, for the list's title; a saved query's name.
    TIncidentsKind IncidentsKind = TIncidentsKind::AllIncidents;
    QString IncidentsQueryName;
    QString ReportKind; // "status", "category", "priority" or "severity"

    // Closes dbServer when connected, names the database server + ":" +
    // database (the path alone when server is empty: embedded engine), and
    // connects with user_name, password and lc_ctype=ISO8859_1. Throws
    // EFbError with the database's message.
    void OpenConnection(const QString& server, const QString& database, const QString& user,
                        const QString& password);
    // Commits the open transaction and disconnects; a no-op when not
    // connected. Throws the first error, after disconnecting anyway.
    void CloseConnection();

    // Commit when active, then start. A connection lost since the last call
    // is opened again by the start (TFbConnection::ensureAlive); a transaction
    // that only read is then let go without its commit, so that the work of
    // the window goes on (an editor saves after a server restart).
    void RestartTransaction(TFbTransaction& transaction);
    void CommitIfActive(TFbTransaction& transaction);
    void RollbackIfActive(TFbTransaction& transaction);

    // Reloads QueriesList for the user whose Name equals UserName exactly;
    // empty when there is none.
    void UpdateQueriesList();
    // IncidentsSQL := the statement for saved query number index in the
    // current project (IncidentsStatement); the caller then opens the list.
    // Throws QuilloryError for an index outside QueriesList.
    void ExecuteQuery(int index);

    // "SELECT * FROM INCIDENTS WHERE ID_PROJECT = <id>" alone when the
    // criteria text is empty (or only blanks); otherwise the criteria (which
    // begin with a blank and a logical operator) are kept inside the project:
    // "... = <id> AND (1 = 1" + criteria + ")".
    static QString IncidentsStatement(int projectId, const QString& criteria);

    // The current project (ProjectsList at ProjectIndex); nullptr when
    // ProjectIndex is outside the list.
    const TProject* CurrentProject() const;
    // Its id, 0 when there is none.
    int CurrentProjectId() const;
    // The first account whose Name equals UserName exactly; nullptr if none.
    const TUser* CurrentUser() const;
    QList<TInfoCel>& LookupList(LookupKind kind);

    // The database version (SYSTEM_TABLE 'Version') whose tables and
    // procedures this program reads and writes.
    static const char* const SchemaVersion;
    // Whether the connected database is a Quillory database of SchemaVersion:
    // the tables the program reads are looked up in the system tables, the
    // version is read, and the shared reading statements are prepared. A
    // database without a 'Version' row (or with an empty one) counts as
    // usable: nothing says it is of another version. Throws EFbError when the
    // database refuses a read (an account without read rights on a table).
    TDatabaseCheck CheckDatabase();

    // The login's steps, for the login session (uLoginSession.h).
    // Empties ProjectsList and fills it with the active projects (qrProjects,
    // Active left 1). Returns their count.
    int LoadActiveProjects();
    // qrVerifyUser: the account (Id, Name as stored, SecurityLevel), or
    // nothing when the name, the password or the project do not match, the
    // account is inactive or the project is (now) inactive. The database ignores trailing blanks
    // when it compares, so the stored name may differ from the typed one by those.
    std::optional<TUser> VerifyUser(int projectId, const QString& name, const QString& password);
    // Empties UsersList and fills it with the project's accounts (qrUsers).
    void LoadUsers(int projectId);
    // Empties ProjectsList and fills it with every project (qrAllProjects);
    // ProjectIndex := the position of selectedProjectId (left unchanged when
    // it is not there).
    void LoadAllProjects(int selectedProjectId);
    // Fills the four lookup lists (emptied first) from STATUS, PRIORITY,
    // SEVERITY and CATEGORY with DESCRIPTION_RO when romanian, otherwise
    // DESCRIPTION_ENG. Errors stop the loading and are swallowed, as the
    // login requires; the lists loaded so far stay. Returns false then.
    bool LoadLookupLists(bool romanian);
};

// One write in the data module's write pattern: the default transaction is
// restarted (what it held is committed, and the write's reads see what others
// committed meanwhile); the caller runs its statements and procedures and
// calls commit(). Leaving the scope without commit() (an error, a refused
// write, an early return) rolls the write back, so that nothing of it stays
// for some later commit to make durable. Errors of the restart and the commit
// propagate (EFbError); a failed commit has already rolled back.
class TWriteUnit {
public:
    explicit TWriteUnit(TdmData& data);
    TWriteUnit(const TWriteUnit&) = delete;
    TWriteUnit& operator=(const TWriteUnit&) = delete;

    void commit() { guard_.commit(); }

private:
    TFbTransactionGuard guard_;
};

// The one data module of the running program (set by whoever creates it).
extern TdmData* dmData;
