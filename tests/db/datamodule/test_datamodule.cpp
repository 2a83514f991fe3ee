/*
 * Tests the data module on one connection, opened in initTestCase and closed in cleanupTestCase.
 * QtTest runs the cases in their declared order, so later cases see what earlier ones committed.
 * The OVER_SERVER build points the same cases at the loopback server. Cases cover the statement
 * built from a project and criteria, the login's loading steps, account checks, lookup lists,
 * saved queries, transaction operations watched from a second connection, TWriteUnit, and closing.
 */
#include "uDbTestKit.h"
#include "udmData.h"

#include <QtTest>

// The data module over a demo database: connection, transaction operations,
// the login's loading steps, saved queries and the statements they run.
// Built once for the embedded engine and once for the loopback server.
class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void incidentsStatement_data();
    void incidentsStatement();
    void loginSteps();
    void verifyUser_data();
    void verifyUser();
    void lookupLists_data();
    void lookupLists();
    void updateQueriesList_data();
    void updateQueriesList();
    void executeQueryKeepsRowsInTheProject();
    void transactionOperations();
    void writeUnitCommitsOnlyWhenTold();
    void closingCommits();

private:
    void login(const QString& name);
    QStringList incidentProjects(const QString& sql);

    dbtestkit::Target target_;
    TdmData dm;
};

// QSKIP in initTestCase skips every case of the run when no server is reachable.
void TestDataModule::initTestCase() {
#ifdef OVER_SERVER
    if (!dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    target_ = dbtestkit::serverTarget(true);
#else
    target_ = dbtestkit::embeddedTarget(true);
#endif
    // Connecting must not start the default transaction; the first query does that, as
    // transactionOperations checks.
    dm.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    QVERIFY(dm.dbServer.connected());
    QVERIFY(!dm.transDefault.active());
}

void TestDataModule::cleanupTestCase() {
    dm.CloseConnection();
}

// LoadAllProjects selects the project with the id given, as loginSteps shows for 2. The user name
// is what UpdateQueriesList looks up.
void TestDataModule::login(const QString& name) {
    dm.LoadAllProjects(1);
    dm.LoadUsers(1);
    dm.UserName = name;
}

void TestDataModule::incidentsStatement_data() {
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("statement");

    // Blank or empty criteria give the bare project filter. Otherwise criteria, which begin with
    // AND, are wrapped as "(1 = 1" plus criteria plus ")", so an OR stays inside the project
    // filter.
    QTest::newRow("no criteria") << 7 << ""
                                 << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 7";
    QTest::newRow("only blanks") << 3 << "  "
                                 << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 3";
    QTest::newRow("one criterion") << 2 << " AND ID_INCIDENT = 4"
                                   << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 2 AND (1 = 1 AND "
                                      "ID_INCIDENT = 4)";
    QTest::newRow("OR stays inside the project")
        << 7 << " AND ID_STATUS = 1 OR ID_PRIORITY = 3"
        << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 7 AND (1 = 1 AND ID_STATUS = 1 OR "
           "ID_PRIORITY = 3)";
    // The criterion is wrapped as given, trailing blank included, which gives " )" at the end.
    QTest::newRow("date criterion with its trailing blank")
        << 1 << " AND CAST( DATE_START as DATE ) >= CAST( '05.03.2004' as DATE ) "
        << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND (1 = 1 AND CAST( DATE_START as DATE ) "
           ">= CAST( '05.03.2004' as DATE ) )";
}

void TestDataModule::incidentsStatement() {
    QFETCH(int, project);
    QFETCH(QString, criteria);
    QFETCH(QString, statement);
    QCOMPARE(TdmData::IncidentsStatement(project, criteria), statement);
}

void TestDataModule::loginSteps() {
    // LoadActiveProjects returns how many projects it loaded: two of the demo's three.
    QCOMPARE(dm.LoadActiveProjects(), 2);
    QCOMPARE(dm.ProjectsList.at(0).Name, QStringLiteral("Demo"));
    QCOMPARE(dm.ProjectsList.at(0).Id, 1);
    QCOMPARE(dm.ProjectsList.at(1).Name, QStringLiteral("Website"));

    // Resetting to -1 first proves that the 1 after the call comes from LoadAllProjects finding
    // project id 2 at position 1.
    dm.ProjectIndex = -1;
    dm.LoadAllProjects(2);
    QCOMPARE(dm.ProjectsList.size(), 3);
    QCOMPARE(dm.ProjectIndex, 1);
    QCOMPARE(dm.CurrentProjectId(), 2);
    QCOMPARE(dm.ProjectsList.at(2).Active, 0);

    // Users come in ID_USER order and include the inactive account, the last one.
    dm.LoadUsers(1);
    QStringList names;
    int previous = 0;
    for (const TUser& user : dm.UsersList) {
        names << user.Name;
        QVERIFY(user.Id > previous); // ID_USER order
        previous = user.Id;
    }
    QCOMPARE(names, (QStringList{"admin", "john", "maria", "guest", "former"}));
    QCOMPARE(dm.UsersList.at(0).Email, QStringLiteral("admin@example.com"));
    QCOMPARE(dm.UsersList.at(0).Password, QStringLiteral("vexil"));
    QCOMPARE(dm.UsersList.at(4).SecurityLevel, 3);
}

void TestDataModule::verifyUser_data() {
    QTest::addColumn<int>("project");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level"); // -1: refused

    QTest::newRow("administrator") << 1 << "admin"
                                   << "vexil" << 0;
    QTest::newRow("operator") << 1 << "john"
                              << "john" << 1;
    QTest::newRow("guest") << 1 << "guest"
                           << "guest" << 2;
    // Together these rows show that VerifyUser compares name and password case-sensitively. It
    // refuses inactive accounts, accounts of other projects and inactive projects. It trims a
    // typed name's trailing blank and refuses a password with a character outside Latin-1.
    QTest::newRow("inactive account") << 1 << "former"
                                      << "former" << -1;
    QTest::newRow("name in another case") << 1 << "Admin"
                                          << "vexil" << -1;
    QTest::newRow("password in another case") << 1 << "admin"
                                              << "VEXIL" << -1;
    QTest::newRow("account of another project") << 2 << "john"
                                                << "john" << -1;
    // Inactive since before the login's list was loaded, or since after.
    QTest::newRow("account of an inactive project") << 3 << "admin"
                                                    << "vexil" << -1;
    QTest::newRow("name with a trailing blank") << 1 << "admin "
                                                << "vexil" << 0;
    QTest::newRow("character outside Latin-1") << 1 << "admin"
                                               << "vexil€" << -1;
}

void TestDataModule::verifyUser() {
    QFETCH(int, project);
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(int, level);
    const std::optional<TUser> result = dm.VerifyUser(project, name, password);
    // -1 stands for a refusal, so one comparison checks the level and the refusal alike.
    QCOMPARE(result ? result->SecurityLevel : -1, level);
    // The account as stored, whatever blanks the typed name trailed.
    if (result)
        QCOMPARE(result->Name, name.trimmed());
}

void TestDataModule::lookupLists_data() {
    QTest::addColumn<bool>("romanian");
    QTest::addColumn<QString>("firstStatus");
    QTest::addColumn<QString>("lastStatus");
    QTest::newRow("English") << false << "New"
                             << "Closed";
    QTest::newRow("Romanian") << true << "Nou"
                              << "Inchis";
}

void TestDataModule::lookupLists() {
    QFETCH(bool, romanian);
    QFETCH(QString, firstStatus);
    QFETCH(QString, lastStatus);
    // true loads the Romanian descriptions; both languages give 14 statuses.
    QVERIFY(dm.LoadLookupLists(romanian));
    QCOMPARE(dm.StatusList.size(), 14);
    QCOMPARE(dm.StatusList.first().Description, firstStatus);
    QCOMPARE(dm.StatusList.last().Description, lastStatus);
    QVERIFY(dm.PriorityList.size() >= 4);
    // Position i stands for id i + 1 in every list.
    for (LookupKind kind :
         {LookupKind::Status, LookupKind::Priority, LookupKind::Severity, LookupKind::Category}) {
        const QList<TInfoCel>& list = dm.LookupList(kind);
        QVERIFY(!list.isEmpty());
        for (int i = 0; i < list.size(); ++i)
            QCOMPARE(list.at(i).Id, i + 1);
    }
    // Loading again replaces, never appends.
    QVERIFY(dm.LoadLookupLists(romanian));
    QCOMPARE(dm.StatusList.size(), 14);
}

void TestDataModule::updateQueriesList_data() {
    QTest::addColumn<QString>("userName");
    QTest::addColumn<QStringList>("queries");
    // Only the exact stored name finds admin's two queries. The name is neither trimmed nor
    // case-folded here, unlike the login check.
    QTest::newRow("exact name") << "admin" << QStringList{"Urgent and open", "Assigned to john"};
    QTest::newRow("trailing blank") << "admin " << QStringList();
    QTest::newRow("other letter case") << "ADMIN" << QStringList();
    QTest::newRow("user without queries") << "john" << QStringList();
    QTest::newRow("unknown user") << "nobody" << QStringList();
}

void TestDataModule::updateQueriesList() {
    QFETCH(QString, userName);
    QFETCH(QStringList, queries);
    login(userName);
    // A stale entry is added first, so the result proves the list is replaced. The query must also
    // be closed afterwards.
    dm.QueriesList.append(TQuerySQL{99, "stale", ""});
    dm.UpdateQueriesList();
    QStringList names;
    for (const TQuerySQL& query : dm.QueriesList)
        names << query.Name;
    QCOMPARE(names, queries);
    QVERIFY(!dm.qrGetQueries.isOpen());
}

// Runs sql through qrCustomGetIncidents and returns each ID_PROJECT once, in order of first
// appearance.
QStringList TestDataModule::incidentProjects(const QString& sql) {
    dm.qrCustomGetIncidents.setSQL(sql);
    dm.qrCustomGetIncidents.open();
    QStringList projects;
    while (dm.qrCustomGetIncidents.next()) {
        const QString project = dm.qrCustomGetIncidents.asString("ID_PROJECT");
        if (!projects.contains(project))
            projects << project;
    }
    dm.qrCustomGetIncidents.close();
    return projects;
}

// A saved query with OR, run in "Demo", lists no incident of "Website".
void TestDataModule::executeQueryKeepsRowsInTheProject() {
    // Adds, with ID_INCIDENT -1, an incident of project 2 with status 1 and priority 3. The OR
    // criterion matches it, so it shows whether OR escapes the project filter.
    login("admin");
    dm.ProjectIndex = 0; // Demo
    TFbStoredProc& p = dm.procAddEditIncident;
    dm.RestartTransaction(dm.transDefault);
    const int webAdmin = 2;
    p.setInteger("ID_INCIDENT", -1);
    p.setInteger("ID_PARENT", 0);
    p.setString("DESCRIPTION", "web");
    p.setString("TEXT", "");
    p.setString("PROJECT_VERSION", "1");
    p.setInteger("FROM_USER", webAdmin);
    p.setInteger("TO_USER", webAdmin);
    p.setInteger("LAST_MODIFIED_BY", webAdmin);
    p.setInteger("ID_PROJECT", 2);
    p.setInteger("ID_PRIORITY", 3);
    p.setInteger("ID_SEVERITY", 1);
    p.setInteger("ID_CATEGORY", 1);
    p.setInteger("ID_STATUS", 1);
    p.execute();
    dm.CommitIfActive(dm.transDefault);

    dm.QueriesList = {TQuerySQL{1, "or", " AND ID_STATUS = 1 OR ID_PRIORITY = 3"},
                      TQuerySQL{2, "all", ""}};
    // ExecuteQuery builds IncidentsSQL from the chosen saved query's criteria and the current
    // project, Demo's id 1.
    dm.ExecuteQuery(0);
    QCOMPARE(dm.IncidentsSQL, QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND "
                                             "(1 = 1 AND ID_STATUS = 1 OR ID_PRIORITY = 3)"));
    QCOMPARE(incidentProjects(dm.IncidentsSQL), QStringList{"1"});
    // The flat form would have let the other project's incident in.
    QCOMPARE(incidentProjects("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND ID_STATUS = 1 OR "
                              "ID_PRIORITY = 3"),
             (QStringList{"1", "2"}));
    dm.ExecuteQuery(1);
    QCOMPARE(dm.IncidentsSQL, QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1"));
    // Index 2 lies past the list's two entries and must throw.
    QVERIFY_THROWS_EXCEPTION(QuilloryError, dm.ExecuteQuery(2));
}

void TestDataModule::transactionOperations() {
    // A second connection with its own transaction stands for another user. otherWrites commits
    // each write at once.
    TFbConnection otherDb;
    otherDb.open(target_.server, target_.database, target_.user, target_.password);
    TFbTransaction otherTr(&otherDb);
    auto otherWrites = [&](const QString& sql) {
        TFbQuery q(&otherDb, &otherTr);
        q.setSQL(sql);
        q.execute();
        otherTr.commit();
    };
    // The count borrows qrGetTotalIncidents with its own SQL, so it reads in dm's default
    // transaction and starts it when none is active.
    auto count = [&](const QString& name) {
        dm.qrGetTotalIncidents.setSQL(
            QStringLiteral("SELECT COUNT(*) FROM SYSTEM_TABLE WHERE PROPERTY_NAME = '%1'")
                .arg(name));
        dm.qrGetTotalIncidents.open();
        dm.qrGetTotalIncidents.next();
        const int n = dm.qrGetTotalIncidents.asInteger(0);
        dm.qrGetTotalIncidents.close();
        return n;
    };

    // Inactive: both operations do nothing.
    dm.CommitIfActive(dm.transDefault);
    dm.RollbackIfActive(dm.transDefault);
    QVERIFY(!dm.transDefault.active());

    // Another user's commit is seen after RestartTransaction.
    QCOMPARE(count("restart"), 0);
    QVERIFY(dm.transDefault.active()); // opening a query started it
    otherWrites("INSERT INTO SYSTEM_TABLE VALUES ('restart', '1')");
    dm.RestartTransaction(dm.transDefault);
    QCOMPARE(count("restart"), 1);

    // Our uncommitted write is gone after RollbackIfActive, for us and for the
    // other attachment (whose read of it waits for our transaction to end).
    TFbQuery insert(&dm.dbServer, &dm.transDefault);
    insert.setSQL("INSERT INTO SYSTEM_TABLE VALUES ('mine', '1')");
    insert.execute();
    dm.RollbackIfActive(dm.transDefault);
    QVERIFY(!dm.transDefault.active());
    QCOMPARE(count("mine"), 0);
    // otherCount reads in the other connection's transaction, so it sees only what dm committed.
    TFbQuery otherCount(&otherDb, &otherTr);
    otherCount.setSQL("SELECT COUNT(*) FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'mine'");
    otherCount.open();
    otherCount.next();
    QCOMPARE(otherCount.asInteger(0), 0);
    otherCount.close();

    // RestartTransaction commits what is open.
    insert.execute();
    dm.RestartTransaction(dm.transDefault);
    otherCount.open();
    otherCount.next();
    QCOMPARE(otherCount.asInteger(0), 1);
    otherCount.close();

    // A lock conflict through the data module's own objects: within the
    // lock time-out, never an endless wait.
    dm.CommitIfActive(dm.transDefault);
    TFbQuery lock(&otherDb, &otherTr);
    lock.setSQL("UPDATE SYSTEM_TABLE SET PROPERTY_VALUE = '2' WHERE PROPERTY_NAME = 'mine'");
    lock.execute();
    dm.RestartTransaction(dm.transDefault);
    TFbQuery update(&dm.dbServer, &dm.transDefault);
    update.setSQL("UPDATE SYSTEM_TABLE SET PROPERTY_VALUE = '3' WHERE PROPERTY_NAME = 'mine'");
    try {
        update.execute();
        QFAIL("no conflict");
    } catch (const EFbError& error) {
        QVERIFY2(error.isLockConflict(), qPrintable(error.message()));
    }
    // Both sides roll back, so the row keeps its committed value for the later cases.
    dm.RollbackIfActive(dm.transDefault);
    otherTr.rollback();
}

void TestDataModule::writeUnitCommitsOnlyWhenTold() {
    TFbConnection otherDb;
    otherDb.open(target_.server, target_.database, target_.user, target_.password);
    TFbTransaction otherTr(&otherDb);
    // Each count ends otherTr afterwards, so the next count reads afresh.
    auto othersSee = [&](const char* name) {
        TFbQuery q(&otherDb, &otherTr);
        q.setSQL(QStringLiteral("SELECT COUNT(*) FROM SYSTEM_TABLE WHERE PROPERTY_NAME = '%1'")
                     .arg(QLatin1String(name)));
        TFbCursor cursor(q);
        cursor.next();
        const int n = q.asInteger(0);
        otherTr.commit();
        return n;
    };
    // insert runs in dm's default transaction under each TWriteUnit below, with NAME set per row.
    TFbQuery insert(&dm.dbServer, &dm.transDefault);
    insert.setSQL("INSERT INTO SYSTEM_TABLE VALUES (:NAME, '1')");

    // The restart commits what the default transaction held before.
    insert.setString("NAME", "held");
    insert.execute();
    {
        // Opening the unit commits what the default transaction held, so the other connection sees
        // "held" while the unit is open. commit() makes "committed" durable and leaves no
        // transaction active.
        TWriteUnit unit(dm);
        QVERIFY(dm.transDefault.active());
        QCOMPARE(othersSee("held"), 1);
        insert.setString("NAME", "committed");
        insert.execute();
        unit.commit();
    }
    QVERIFY(!dm.transDefault.active());
    QCOMPARE(othersSee("committed"), 1);

    // Without commit(), an early return and an error alike roll back.
    for (const bool failing : {false, true}) {
        const char* name = failing ? "failed" : "left";
        try {
            // The unit ends at the block's close or while the throw leaves it. Either way its
            // write is rolled back and the transaction left inactive.
            TWriteUnit unit(dm);
            insert.setString("NAME", name);
            insert.execute();
            if (failing)
                throw QuilloryError(QStringLiteral("refused before the commit"));
        } catch (const QuilloryError&) {
            QVERIFY(failing);
        }
        QVERIFY(!dm.transDefault.active());
        QCOMPARE(othersSee(name), 0);
    }
}

// Work left in the default transaction becomes durable when the connection
// closes, as the options dialog's writes rely on.
void TestDataModule::closingCommits() {
    // Deletes saved query 1 without a commit. Only CloseConnection can make the delete durable,
    // and the reopened connection's list of one query shows it did.
    dm.RestartTransaction(dm.transDefault);
    dm.qrDeleteQuery.setInteger("ID_QUERY", 1);
    dm.qrDeleteQuery.execute();
    QCOMPARE(dm.qrDeleteQuery.rowsAffected(), 1);
    dm.CloseConnection();
    QVERIFY(!dm.dbServer.connected());
    QVERIFY(!dm.transDefault.active());
    dm.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    login("admin");
    dm.UpdateQueriesList();
    QCOMPARE(dm.QueriesList.size(), 1);
    QCOMPARE(dm.QueriesList.first().Name, QStringLiteral("Assigned to john"));
}

// A main of its own, so dbtestkit::prepare runs once, after the application object exists and
// before any case.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    dbtestkit::prepare();
    TestDataModule test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_datamodule.moc"
