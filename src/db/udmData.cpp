#include "udmData.h"

#include "uFbError.h"

#include <QtGlobal>
#include <utility>

TdmData* dmData = nullptr;

namespace {
const char* const incidentsPrefix = "SELECT * FROM INCIDENTS WHERE ID_PROJECT = ";

// Every table the program reads or writes.
const char* const quilloryTables[] = {"PROJECTS", "USERS",    "FOLDERS",     "INCIDENTS",
                                      "HISTORY",  "QUERY",    "STATUS",      "PRIORITY",
                                      "SEVERITY", "CATEGORY", "SYSTEM_TABLE"};
} // namespace

const char* const TdmData::SchemaVersion = "2.4";

TdmData::TdmData()
    : transDefault(&dbServer),
      procAddEditUser(QStringLiteral("ADD_EDIT_USER"), &dbServer, &transDefault),
      procAddEditProject(QStringLiteral("ADD_EDIT_PROJECT"), &dbServer, &transDefault),
      procAddEditIncident(QStringLiteral("ADD_EDIT_INCIDENT"), &dbServer, &transDefault),
      procAddEditFolder(QStringLiteral("ADD_EDIT_FOLDER"), &dbServer, &transDefault),
      procAddEditQuery(QStringLiteral("ADD_EDIT_QUERY"), &dbServer, &transDefault),
      procDelIncident(QStringLiteral("DELETE_INCIDENTS"), &dbServer, &transDefault),
      procDelFolder(QStringLiteral("DELETE_FOLDER"), &dbServer, &transDefault) {
    struct Shared {
        TFbQuery* query;
        const char* sql;
    };
    const Shared shared[] = {
        {&qrGetRootFolders, "SELECT * FROM FOLDERS WHERE ID_PARENT IS NULL AND "
                            "ID_PROJECT = :ID_PROJECT ORDER BY NAME"},
        // One index (ID_PROJECT, ID_PARENT, NAME) orders both this and the
        // per-folder statements, so siblings that the collation holds equal
        // come in the same order from either.
        {&qrGetProjectFolders, "SELECT ID_FOLDER, ID_PARENT, NAME FROM FOLDERS WHERE "
                               "ID_PROJECT = :ID_PROJECT ORDER BY ID_PARENT, NAME"},
        {&qrGetFolders, "SELECT * FROM FOLDERS WHERE ID_PARENT = :ID_PARENT AND "
                        "ID_PROJECT = :ID_PROJECT ORDER BY NAME"},
        {&qrGetRootIncidents, "SELECT * FROM INCIDENTS WHERE ID_PARENT IS NULL AND "
                              "ID_PROJECT = :ID_PROJECT ORDER BY ID_INCIDENT"},
        {&qrGetIncidents, "SELECT * FROM INCIDENTS WHERE ID_PARENT = :ID_PARENT AND "
                          "ID_PROJECT = :ID_PROJECT ORDER BY ID_INCIDENT"},
        {&qrGetIncident, "SELECT * FROM INCIDENTS WHERE ID_INCIDENT = :ID_INCIDENT"},
        {&qrGetHistory, "SELECT * FROM HISTORY WHERE ID_INCIDENT = :ID_INCIDENT"},
        {&qrCustomGetIncidents, ""},
        {&qrGetQueries, "SELECT\nID_QUERY,  NAME,  SQL\nFROM\nQUERY\nWHERE ID_USER = :ID_USER\n"
                        "ORDER BY ID_QUERY"},
        {&qrDeleteQuery, "DELETE FROM QUERY\nWHERE ID_QUERY = :ID_QUERY"},
        {&qrGetTotalIncidents,
         "SELECT\ncount(*)\nFROM\nINCIDENTS\nWHERE\nID_PROJECT = :ID_PROJECT"},
        {&qrRapIncidents, ""},
        {&qrProjects, "SELECT ID_PROJECT, NAME, DESCRIPTION, PROJECT_VERSION FROM PROJECTS "
                      "WHERE ACTIV = 1 ORDER BY ID_PROJECT"},
        // The project's activity is checked here too: the login's list may
        // be older than an administrator's switching the project off.
        {&qrVerifyUser, "SELECT ID_USER, NAME, SECURITY_LEVEL FROM USERS WHERE "
                        "ID_PROJECT = :ID_PROJECT AND NAME = :NAME AND PASSW = :PASSWORD AND "
                        "SECURITY_LEVEL <> 3 AND EXISTS (SELECT 1 FROM PROJECTS P WHERE "
                        "P.ID_PROJECT = USERS.ID_PROJECT AND P.ACTIV = 1)"},
        {&qrUsers, "SELECT ID_USER, NAME, SECURITY_LEVEL, PASSW, EMAIL FROM USERS WHERE "
                   "ID_PROJECT = :ID_PROJECT ORDER BY ID_USER"},
        {&qrAllProjects, "SELECT ID_PROJECT, NAME, DESCRIPTION, ACTIV, PROJECT_VERSION FROM "
                         "PROJECTS ORDER BY ID_PROJECT"},
    };
    for (const Shared& s : shared) {
        s.query->setDatabase(&dbServer);
        s.query->setTransaction(&transDefault);
        s.query->setSQL(QString::fromLatin1(s.sql));
    }
}

TdmData::~TdmData() {
    if (dmData == this)
        dmData = nullptr;
    // Work left in the default transaction is committed when the connection
    // closes, also when the program ends without closing it itself.
    try {
        CloseConnection();
    } catch (const EFbError& error) {
        qWarning("Closing the database connection failed: %s", qPrintable(error.message()));
    }
}

void TdmData::OpenConnection(const QString& server, const QString& database, const QString& user,
                             const QString& password) {
    if (dbServer.connected()) {
        try {
            dbServer.close();
        } catch (const EFbError&) {
            // The old connection is closed whatever its last commit did; the
            // new one is what the caller asked about.
        }
    }
    dbServer.open(server, database, user, password);
}

void TdmData::CloseConnection() {
    dbServer.close();
}

void TdmData::RestartTransaction(TFbTransaction& transaction) {
    if (transaction.active()) {
        const bool written = transaction.written();
        try {
            transaction.commit();
        } catch (const EFbError& error) {
            // A transaction that only read loses nothing with a lost
            // connection: the work about to start goes on in a new one, on
            // the attachment that start() opens again.
            if (written || !error.isConnectionLost())
                throw;
        }
    }
    transaction.start();
}

void TdmData::CommitIfActive(TFbTransaction& transaction) {
    if (transaction.active())
        transaction.commit();
}

void TdmData::RollbackIfActive(TFbTransaction& transaction) {
    if (transaction.active())
        transaction.rollback();
}

namespace {
// A restart, so that a read-only transaction lost with its connection gives
// way to a new one on the attachment opened again; the guard then owns it.
TFbTransaction& restartedDefault(TdmData& data) {
    data.RestartTransaction(data.transDefault);
    return data.transDefault;
}
} // namespace

TWriteUnit::TWriteUnit(TdmData& data) : guard_(restartedDefault(data)) {}

const TProject* TdmData::CurrentProject() const {
    if (ProjectIndex < 0 || ProjectIndex >= ProjectsList.size())
        return nullptr;
    return &ProjectsList.at(ProjectIndex);
}

int TdmData::CurrentProjectId() const {
    const TProject* project = CurrentProject();
    return project ? project->Id : 0;
}

const TUser* TdmData::CurrentUser() const {
    for (const TUser& user : UsersList)
        if (user.Name == UserName)
            return &user;
    return nullptr;
}

QList<TInfoCel>& TdmData::LookupList(LookupKind kind) {
    switch (kind) {
    case LookupKind::Status:
        return StatusList;
    case LookupKind::Priority:
        return PriorityList;
    case LookupKind::Severity:
        return SeverityList;
    case LookupKind::Category:
        break;
    }
    return CategoryList;
}

void TdmData::UpdateQueriesList() {
    QueriesList.clear();
    const TUser* user = CurrentUser();
    if (!user)
        return;
    qrGetQueries.setInteger(QStringLiteral("ID_USER"), user->Id);
    TFbCursor cursor(qrGetQueries);
    const int id = qrGetQueries.fieldIndex(QStringLiteral("ID_QUERY"));
    const int name = qrGetQueries.fieldIndex(QStringLiteral("NAME"));
    const int sql = qrGetQueries.fieldIndex(QStringLiteral("SQL"));
    while (cursor.next())
        QueriesList.append(TQuerySQL{qrGetQueries.asInteger(id), qrGetQueries.asString(name),
                                     qrGetQueries.asString(sql)});
}

QString TdmData::IncidentsStatement(int projectId, const QString& criteria) {
    QString statement = QString::fromLatin1(incidentsPrefix) + QString::number(projectId);
    // "1 = 1" stands in for the project condition, so that the first
    // criterion's own operator joins it as it would have joined that
    // condition, while the parentheses keep every criterion in the project.
    if (!criteria.trimmed().isEmpty())
        statement += QStringLiteral(" AND (1 = 1") + criteria + QLatin1Char(')');
    return statement;
}

void TdmData::ExecuteQuery(int index) {
    if (index < 0 || index >= QueriesList.size())
        throw QuilloryError(QStringLiteral("There is no saved query number %1.").arg(index + 1));
    IncidentsSQL = IncidentsStatement(CurrentProjectId(), QueriesList.at(index).SQL);
    IncidentsKind = TIncidentsKind::SavedQuery;
    IncidentsQueryName = QueriesList.at(index).Name;
}

TDatabaseCheck TdmData::CheckDatabase() {
    TDatabaseCheck check;
    QStringList wanted;
    for (const char* table : quilloryTables)
        wanted << QString::fromLatin1(table);
    // The system tables can be read by every account, so this tells a
    // database without our tables apart from one that refuses to be read.
    TFbQuery tables(&dbServer, &transDefault);
    tables.setSQL(QStringLiteral("SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE "
                                 "RDB$SYSTEM_FLAG = 0 AND RDB$RELATION_NAME IN ('%1')")
                      .arg(wanted.join(QStringLiteral("', '"))));
    QStringList found;
    {
        TFbCursor cursor(tables);
        while (cursor.next())
            found << tables.asString(0).trimmed();
    }
    for (const QString& table : std::as_const(wanted))
        if (!found.contains(table))
            check.missingTables << table;
    if (check.missingTables.size() == wanted.size()) {
        check.verdict = TDatabaseCheck::Verdict::NoQuilloryTables;
        return check;
    }
    if (!check.missingTables.isEmpty()) {
        check.verdict = TDatabaseCheck::Verdict::MissingTables;
        return check;
    }

    TFbQuery version(&dbServer, &transDefault);
    version.setSQL(
        QStringLiteral("SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Version'"));
    {
        TFbCursor cursor(version);
        if (cursor.next())
            check.version = version.asString(0).trimmed();
    }
    if (!check.version.isEmpty() && check.version != QLatin1String(SchemaVersion)) {
        check.verdict = TDatabaseCheck::Verdict::OtherVersion;
        return check;
    }

    // The engine checks read rights when it prepares a statement: an account
    // that may not read one of the tables is told now, not window by window.
    // The statements stay prepared for their later use.
    for (TFbQuery* reader :
         {&qrGetRootFolders, &qrGetFolders, &qrGetProjectFolders, &qrGetRootIncidents,
          &qrGetIncidents, &qrGetIncident, &qrGetHistory, &qrGetQueries, &qrGetTotalIncidents,
          &qrProjects, &qrVerifyUser, &qrUsers, &qrAllProjects})
        reader->prepare();
    return check;
}

int TdmData::LoadActiveProjects() {
    ProjectsList.clear();
    TFbCursor cursor(qrProjects);
    while (cursor.next()) {
        TProject project;
        project.Id = qrProjects.asInteger(QStringLiteral("ID_PROJECT"));
        project.Name = qrProjects.asString(QStringLiteral("NAME"));
        project.Description = qrProjects.asString(QStringLiteral("DESCRIPTION"));
        project.Active = 1;
        project.Version = qrProjects.asString(QStringLiteral("PROJECT_VERSION"));
        ProjectsList.append(project);
    }
    return static_cast<int>(ProjectsList.size());
}

std::optional<TUser> TdmData::VerifyUser(int projectId, const QString& name,
                                         const QString& password) {
    qrVerifyUser.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    try {
        qrVerifyUser.setString(QStringLiteral("NAME"), name);
        qrVerifyUser.setString(QStringLiteral("PASSWORD"), password);
    } catch (const EFbTextEncoding&) {
        // No stored account can hold such a character: it cannot match.
        return std::nullopt;
    }
    TFbCursor cursor(qrVerifyUser);
    std::optional<TUser> account;
    if (cursor.next()) {
        account = TUser();
        account->Id = qrVerifyUser.asInteger(QStringLiteral("ID_USER"));
        account->Name = qrVerifyUser.asString(QStringLiteral("NAME"));
        account->SecurityLevel = qrVerifyUser.asInteger(QStringLiteral("SECURITY_LEVEL"));
    }
    return account;
}

void TdmData::LoadUsers(int projectId) {
    UsersList.clear();
    qrUsers.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    TFbCursor cursor(qrUsers);
    while (cursor.next()) {
        TUser user;
        user.Id = qrUsers.asInteger(QStringLiteral("ID_USER"));
        user.Name = qrUsers.asString(QStringLiteral("NAME"));
        user.SecurityLevel = qrUsers.asInteger(QStringLiteral("SECURITY_LEVEL"));
        user.Password = qrUsers.asString(QStringLiteral("PASSW"));
        user.Email = qrUsers.asString(QStringLiteral("EMAIL"));
        UsersList.append(user);
    }
}

void TdmData::LoadAllProjects(int selectedProjectId) {
    ProjectsList.clear();
    TFbCursor cursor(qrAllProjects);
    while (cursor.next()) {
        TProject project;
        project.Id = qrAllProjects.asInteger(QStringLiteral("ID_PROJECT"));
        project.Name = qrAllProjects.asString(QStringLiteral("NAME"));
        project.Description = qrAllProjects.asString(QStringLiteral("DESCRIPTION"));
        project.Active = qrAllProjects.asInteger(QStringLiteral("ACTIV"));
        project.Version = qrAllProjects.asString(QStringLiteral("PROJECT_VERSION"));
        if (project.Id == selectedProjectId)
            ProjectIndex = static_cast<int>(ProjectsList.size());
        ProjectsList.append(project);
    }
}

bool TdmData::LoadLookupLists(bool romanian) {
    const QString column =
        romanian ? QStringLiteral("DESCRIPTION_RO") : QStringLiteral("DESCRIPTION_ENG");
    const struct {
        const char* table;
        QList<TInfoCel>* list;
    } tables[] = {{"STATUS", &StatusList},
                  {"PRIORITY", &PriorityList},
                  {"SEVERITY", &SeverityList},
                  {"CATEGORY", &CategoryList}};
    const auto clearAll = [&] {
        for (const auto& t : tables)
            t.list->clear();
    };
    clearAll();
    // The four tables in one statement, each in its own order, told apart
    // by the first column: one round trip instead of four.
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QStringLiteral("SELECT %1 AS K, ID_%2, %3\nFROM %2")
                     .arg(i)
                     .arg(QString::fromLatin1(tables[i].table), column);
    TFbQuery query(&dbServer, &transDefault);
    try {
        query.setSQL(parts.join(QStringLiteral("\nUNION ALL ")));
        TFbCursor cursor(query);
        while (cursor.next())
            tables[query.asInteger(0)].list->append(
                TInfoCel{query.asInteger(1), query.asString(2)});
        return true;
    } catch (const EFbError&) {
        // One table refused (an account without read rights on it, say):
        // read them one by one below, so that the tables before it load.
        clearAll();
    }
    try {
        for (const auto& t : tables) {
            const QString table = QString::fromLatin1(t.table);
            query.setSQL(QStringLiteral("SELECT ID_%1, %2\nFROM %1").arg(table, column));
            TFbCursor cursor(query);
            while (cursor.next())
                t.list->append(TInfoCel{query.asInteger(0), query.asString(1)});
        }
    } catch (const EFbError&) {
        // The login goes on with the lists loaded so far.
        return false;
    }
    return true;
}
