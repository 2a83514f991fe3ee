/*
 * Calls each stored procedure through the data module's procedure objects and checks the rows left
 * behind, or the refusal text and unchanged counts when it fails. write() runs one call inside a
 * TWriteUnit and commits only after execute returns; an EFbError ends the unit uncommitted and
 * comes back as its message. newProject, newFolder and newIncident build fixtures through write()
 * and throw QuilloryError when it fails, while rows() and scalar() read results back as text
 * through transDefault. Tests create their own projects in one shared database opened in
 * initTestCase, so rows do not depend on each other's data. racingWritesOneRefused adds a second
 * data module on target_ to run two transactions side by side.
 */
#include "uDbTestKit.h"
#include "udmData.h"

#include <QtTest>
#include <thread>

// The contracts of the seven stored procedures, called through the data
// module's procedure objects as the windows call them: in a write unit
// (restart, parameters by name, execute, commit; rollback on failure). Built once for
// the embedded engine and once for the loopback server.
class TestProcedures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void addEditUser_data();
    void addEditUser();
    void addEditProject_data();
    void addEditProject();
    void addEditIncident_data();
    void addEditIncident();
    void incidentHistory();
    void addEditFolder_data();
    void addEditFolder();
    void addEditQuery_data();
    void addEditQuery();
    void deleteIncidents();
    void deleteFolder_data();
    void deleteFolder();
    void racingWritesOneRefused_data();
    void racingWritesOneRefused();

private:
    // A row of a statement as "v1|v2|..." (NULL shown as <null>).
    QStringList rows(const QString& sql);
    // Value of the first column of the first row, or -1 when the statement returns no row.
    int scalar(const QString& sql);
    int newProject(const QString& name = QStringLiteral("P"));
    int newFolder(int project, int parent, const QString& name);
    int newIncident(int project, int folder, int user,
                    const QString& subject = QStringLiteral("s"));
    // The user named 'admin' that the project procedure creates with every new project.
    int adminOf(int project);
    // Runs the write pattern; returns the error text ("" on success).
    QString write(TFbStoredProc& proc, const std::function<void()>& setParameters);

    // One data module for all tests; its procedure objects keep their output values after execute,
    // which is how callers read RESULT_ID and RET.
    TdmData dm;
    // Kept so the race test can open a second connection to the same database.
    dbtestkit::Target target_;
};

void TestProcedures::initTestCase() {
#ifdef OVER_SERVER
    if (!dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    const dbtestkit::Target target = dbtestkit::serverTarget(false);
#else
    const dbtestkit::Target target = dbtestkit::embeddedTarget(false);
#endif
    target_ = target;
    dm.OpenConnection(target.server, target.database, target.user, target.password);
}

void TestProcedures::cleanupTestCase() {
    dm.CloseConnection();
}

QStringList TestProcedures::rows(const QString& sql) {
    TFbQuery q(&dm.dbServer, &dm.transDefault);
    q.setSQL(sql);
    q.open();
    QStringList result;
    while (q.next()) {
        QStringList cells;
        for (int i = 0; i < q.fieldCount(); ++i)
            cells << (q.isNull(i) ? QStringLiteral("<null>") : q.asString(i));
        result << cells.join(QLatin1Char('|'));
    }
    return result;
}

int TestProcedures::scalar(const QString& sql) {
    TFbQuery q(&dm.dbServer, &dm.transDefault);
    q.setSQL(sql);
    q.open();
    return q.next() ? q.asInteger(0) : -1;
}

// clearParameters runs before the caller's setter so values from an earlier call on the same
// procedure object do not carry over.
QString TestProcedures::write(TFbStoredProc& proc, const std::function<void()>& setParameters) {
    try {
        TWriteUnit unit(dm);
        proc.clearParameters();
        setParameters();
        proc.execute();
        // Reached only if execute did not throw; on an exception the unit is left without this
        // commit.
        unit.commit();
        return QString();
    } catch (const EFbError& error) {
        // An empty message is replaced with "?" so that an empty return always means success.
        return error.message().isEmpty() ? QStringLiteral("?") : error.message();
    }
}

int TestProcedures::newProject(const QString& name) {
    // -1 asks for a new project; its id is read afterwards from RESULT_ID.
    const QString error = write(dm.procAddEditProject, [&] {
        dm.procAddEditProject.setInteger("ID_PROJECT", -1);
        dm.procAddEditProject.setString("NAME", name);
        dm.procAddEditProject.setString("DESCRIPTION", "d");
        dm.procAddEditProject.setInteger("ACTIV", 1);
        dm.procAddEditProject.setString("PROJECT_VERSION", "1.0");
    });
    if (!error.isEmpty())
        throw QuilloryError(error);
    return dm.procAddEditProject.asInteger("RESULT_ID");
}

int TestProcedures::adminOf(int project) {
    return scalar(
        QStringLiteral("SELECT ID_USER FROM USERS WHERE ID_PROJECT = %1 AND NAME = 'admin'")
            .arg(project));
}

int TestProcedures::newFolder(int project, int parent, const QString& name) {
    const QString error = write(dm.procAddEditFolder, [&] {
        // For folders, 0 rather than -1 creates a new one; parent 0 puts it at the top.
        dm.procAddEditFolder.setInteger("ID_FOLDER", 0);
        dm.procAddEditFolder.setInteger("ID_PARENT", parent);
        dm.procAddEditFolder.setInteger("ID_PROJECT", project);
        dm.procAddEditFolder.setString("NAME", name);
    });
    if (!error.isEmpty())
        throw QuilloryError(error);
    // The procedure is not asked for an id here; the new folder is taken to be the one with the
    // highest id.
    return scalar(QStringLiteral("SELECT MAX(ID_FOLDER) FROM FOLDERS"));
}

int TestProcedures::newIncident(int project, int folder, int user, const QString& subject) {
    // -1 creates; folder 0 puts the incident at the project's root, and the given user fills all
    // three user fields.
    TFbStoredProc& p = dm.procAddEditIncident;
    const QString error = write(p, [&] {
        p.setInteger("ID_INCIDENT", -1);
        p.setInteger("ID_PARENT", folder);
        p.setString("DESCRIPTION", subject);
        p.setString("TEXT", "body");
        p.setString("PROJECT_VERSION", "1.0");
        p.setInteger("FROM_USER", user);
        p.setInteger("TO_USER", user);
        p.setInteger("LAST_MODIFIED_BY", user);
        p.setInteger("ID_PROJECT", project);
        p.setInteger("ID_PRIORITY", 1);
        p.setInteger("ID_SEVERITY", 1);
        p.setInteger("ID_CATEGORY", 1);
        p.setInteger("ID_STATUS", 1);
    });
    if (!error.isEmpty())
        throw QuilloryError(error);
    return p.asInteger("RESULT_ID");
}

// ---------------------------------------------------------------- users

void TestProcedures::addEditUser_data() {
    QTest::addColumn<bool>("update"); // update the project's admin, else create (-1)
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("email"); // null QVariant: NULL
    QTest::addColumn<QString>("error");  // fragment of the refusal, "" when it succeeds
    QTest::addColumn<QString>("row");    // the account afterwards

    QTest::newRow("create operator") << false << "john" << QVariant("j@x.org") << ""
                                     << "john|pw|1|j@x.org";
    QTest::newRow("create, no e-mail") << false << "ann" << QVariant() << ""
                                       << "ann|pw|1|<null>";
    QTest::newRow("update admin") << true << "boss" << QVariant("b@x.org") << ""
                                  << "boss|pw|1|b@x.org";
    // Every new project already has a user named "admin", so a second one is refused with a
    // message containing "already has".
    QTest::newRow("name taken in the project") << false << "admin" << QVariant() << "already has"
                                               << "";
    // 51 characters; the engine's truncation error is expected and no user row may be added.
    QTest::newRow("name too long") << false << QString(51, 'n') << QVariant() << "truncation"
                                   << "";
}

void TestProcedures::addEditUser() {
    QFETCH(bool, update);
    QFETCH(QString, name);
    QFETCH(QVariant, email);
    QFETCH(QString, error);
    QFETCH(QString, row);
    const int project = newProject();
    // Taken after newProject, so its administrator is already counted; a refused call must leave
    // this number unchanged.
    const int before = scalar("SELECT COUNT(*) FROM USERS");
    TFbStoredProc& p = dm.procAddEditUser;
    const QString failure = write(p, [&] {
        // Update targets the project's administrator; -1 creates a new account.
        p.setInteger("ID_USER", update ? adminOf(project) : -1);
        p.setInteger("ID_PROJECT", project);
        p.setString("NAME", name);
        p.setString("PASSW", "pw");
        p.setInteger("SECURITY_LEVEL", 1);
        // A null QVariant binds NULL, read back as "<null>" in the expected row.
        p.setValue("EMAIL", email);
    });
    if (!error.isEmpty()) {
        QVERIFY2(failure.contains(error, Qt::CaseInsensitive), qPrintable(failure));
        QCOMPARE(scalar("SELECT COUNT(*) FROM USERS"), before);
        return;
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const int id = p.asInteger("RESULT_ID");
    QCOMPARE(rows(QStringLiteral("SELECT NAME, PASSW, SECURITY_LEVEL, EMAIL FROM USERS "
                                 "WHERE ID_USER = %1 AND ID_PROJECT = %2")
                      .arg(id)
                      .arg(project)),
             QStringList{row});
    // One more account after a create, the same number after an update.
    QCOMPARE(scalar("SELECT COUNT(*) FROM USERS"), before + (update ? 0 : 1));
}

// ------------------------------------------------------------- projects

void TestProcedures::addEditProject_data() {
    QTest::addColumn<bool>("update");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("active");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("row");

    QTest::newRow("create") << false << "New" << 1 << ""
                            << "New|desc|1|2.0";
    QTest::newRow("create inactive") << false << "Old" << 0 << ""
                                     << "Old|desc|0|2.0";
    QTest::newRow("update") << true << "Renamed" << 0 << ""
                            << "Renamed|desc|0|2.0";
    QTest::newRow("name too long") << false << QString(51, 'n') << 1 << "truncation"
                                   << "";
}

void TestProcedures::addEditProject() {
    QFETCH(bool, update);
    QFETCH(QString, name);
    QFETCH(int, active);
    QFETCH(QString, error);
    QFETCH(QString, row);
    // The project to update is made before the counts are taken, so only this call's effect is
    // measured.
    const int existing = update ? newProject() : -1;
    const int projectsBefore = scalar("SELECT COUNT(*) FROM PROJECTS");
    const int usersBefore = scalar("SELECT COUNT(*) FROM USERS");
    TFbStoredProc& p = dm.procAddEditProject;
    const QString failure = write(p, [&] {
        p.setInteger("ID_PROJECT", existing);
        p.setString("NAME", name);
        p.setString("DESCRIPTION", "desc");
        p.setInteger("ACTIV", active);
        p.setString("PROJECT_VERSION", "2.0");
    });
    if (!error.isEmpty()) {
        QVERIFY2(failure.contains(error, Qt::CaseInsensitive), qPrintable(failure));
        QCOMPARE(scalar("SELECT COUNT(*) FROM PROJECTS"), projectsBefore);
        QCOMPARE(scalar("SELECT COUNT(*) FROM USERS"), usersBefore);
        return;
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const int id = p.asInteger("RESULT_ID");
    // An update must return the id it was given, not create a new project.
    if (update)
        QCOMPARE(id, existing);
    QCOMPARE(rows(QStringLiteral("SELECT NAME, DESCRIPTION, ACTIV, PROJECT_VERSION FROM PROJECTS "
                                 "WHERE ID_PROJECT = %1")
                      .arg(id)),
             QStringList{row});
    // A new project comes with its Administrator admin / vexil, and only then.
    QCOMPARE(
        rows(QStringLiteral("SELECT NAME, PASSW, SECURITY_LEVEL FROM USERS WHERE ID_PROJECT = %1")
                 .arg(id)),
        QStringList{"admin|vexil|0"});
    QCOMPARE(scalar("SELECT COUNT(*) FROM USERS"), usersBefore + (update ? 0 : 1));
}

// ------------------------------------------------------------ incidents

void TestProcedures::addEditIncident_data() {
    QTest::addColumn<QString>("target"); // "new", "existing", "missing"
    QTest::addColumn<QString>("folder"); // "root", "sub", "foreign"
    QTest::addColumn<int>("textLength");
    QTest::addColumn<QString>("error");

    QTest::newRow("create at the root") << "new"
                                        << "root" << 10 << "";
    QTest::newRow("create in a sub-folder") << "new"
                                            << "sub" << 10 << "";
    QTest::newRow("update, moved to a sub-folder") << "existing"
                                                   << "sub" << 10 << "";
    // 32762 characters are stored and read back whole; one more must fail with a truncation error.
    QTest::newRow("longest text") << "new"
                                  << "root" << 32762 << "";
    QTest::newRow("text one too long") << "new"
                                       << "root" << 32763 << "truncation";
    QTest::newRow("folder of another project") << "new"
                                               << "foreign" << 10 << "does not exist";
    QTest::newRow("update of a deleted incident") << "missing"
                                                  << "root" << 10 << "does not exist";
}

void TestProcedures::addEditIncident() {
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QFETCH(int, textLength);
    QFETCH(QString, error);
    const int project = newProject(QStringLiteral("Inc"));
    const int user = adminOf(project);
    const int top = newFolder(project, 0, "Top");
    const int sub = newFolder(project, top, "Sub");
    const int other = newProject(QStringLiteral("Other"));
    const int foreign = newFolder(other, 0, "Elsewhere");
    // "root" maps to 0 (no folder), "sub" to Top's child, "foreign" to a folder of the other
    // project.
    const int folderId = folder == "root" ? 0 : folder == "sub" ? sub : foreign;
    int id = -1;
    // The existing incident is saved before the counts below, and 999999 stands for an id no
    // incident has here.
    if (target == "existing")
        id = newIncident(project, 0, user);
    else if (target == "missing")
        id = 999999;
    // A refused save must add neither an incident nor a history row.
    const int incidentsBefore = scalar("SELECT COUNT(*) FROM INCIDENTS");
    const int historyBefore = scalar("SELECT COUNT(*) FROM HISTORY");
    const QString text(textLength, 't');
    TFbStoredProc& p = dm.procAddEditIncident;
    const QString failure = write(p, [&] {
        p.setInteger("ID_INCIDENT", id);
        p.setInteger("ID_PARENT", folderId);
        p.setString("DESCRIPTION", "Subject");
        p.setString("TEXT", text);
        p.setString("PROJECT_VERSION", "1.1");
        p.setInteger("FROM_USER", user);
        p.setInteger("TO_USER", user);
        p.setInteger("LAST_MODIFIED_BY", user);
        p.setInteger("ID_PROJECT", project);
        p.setInteger("ID_PRIORITY", 2);
        p.setInteger("ID_SEVERITY", 3);
        p.setInteger("ID_CATEGORY", 4);
        p.setInteger("ID_STATUS", 5);
    });
    if (!error.isEmpty()) {
        QVERIFY2(failure.contains(error, Qt::CaseInsensitive), qPrintable(failure));
        QCOMPARE(scalar("SELECT COUNT(*) FROM INCIDENTS"), incidentsBefore);
        QCOMPARE(scalar("SELECT COUNT(*) FROM HISTORY"), historyBefore);
        return;
    }
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const int result = p.asInteger("RESULT_ID");
    if (id != -1)
        QCOMPARE(result, id);
    dm.qrGetIncident.setInteger("ID_INCIDENT", result);
    dm.qrGetIncident.open();
    QVERIFY(dm.qrGetIncident.next());
    const TFbQuery& q = dm.qrGetIncident;
    // At the root the parent is NULL, and the next line then expects asInteger to read it as 0.
    QCOMPARE(q.isNull("ID_PARENT"), folderId == 0);
    QCOMPARE(q.asInteger("ID_PARENT"), folderId);
    QCOMPARE(q.asString("TEXT"), text);
    QCOMPARE(q.asInteger("ID_STATUS"), 5);
    QCOMPARE(q.asInteger("ID_CATEGORY"), 4);
    QCOMPARE(q.asString("PROJECT_VERSION"), QStringLiteral("1.1"));
    QVERIFY(!q.isNull("DATE_START"));
    // The modification time may equal but never precede the start time.
    QVERIFY(q.asDateTime("DATE_LAST_MODIFIED") >= q.asDateTime("DATE_START"));
    dm.qrGetIncident.close();
    // One more incident after a create, none after an update.
    QCOMPARE(scalar("SELECT COUNT(*) FROM INCIDENTS"), incidentsBefore + (id == -1 ? 1 : 0));
}

// Every save leaves one history row with the state saved and the folder path.
void TestProcedures::incidentHistory() {
    const int project = newProject(QStringLiteral("Hist"));
    const int user = adminOf(project);
    const int top = newFolder(project, 0, "Client");
    const int sub = newFolder(project, top, "User interface");
    // First save, at the root with status 1 and priority 1; the second save below moves it into
    // Client\User interface.
    const int id = newIncident(project, 0, user, "first");
    TFbStoredProc& p = dm.procAddEditIncident;
    const QString failure = write(p, [&] {
        p.setInteger("ID_INCIDENT", id);
        p.setInteger("ID_PARENT", sub);
        p.setString("DESCRIPTION", "second");
        p.setString("TEXT", "x");
        // A NULL project version is accepted.
        p.setNull("PROJECT_VERSION");
        p.setInteger("FROM_USER", user);
        p.setInteger("TO_USER", user);
        p.setInteger("LAST_MODIFIED_BY", user);
        p.setInteger("ID_PROJECT", project);
        p.setInteger("ID_PRIORITY", 3);
        p.setInteger("ID_SEVERITY", 1);
        p.setInteger("ID_CATEGORY", 1);
        p.setInteger("ID_STATUS", 7);
    });
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    dm.qrGetHistory.setInteger("ID_INCIDENT", id);
    dm.qrGetHistory.open();
    QStringList history;
    // Each history row as PATH|DESCRIPTION|status|priority; "|no date" is appended when
    // MODIFIED_DATE is NULL, so the expected list also requires every row to have a date.
    while (dm.qrGetHistory.next())
        history << dm.qrGetHistory.asString("PATH") + "|" +
                       dm.qrGetHistory.asString("DESCRIPTION") + "|" +
                       dm.qrGetHistory.asString("ID_STATUS") + "|" +
                       dm.qrGetHistory.asString("ID_PRIORITY") +
                       (dm.qrGetHistory.isNull("MODIFIED_DATE") ? "|no date" : "");
    dm.qrGetHistory.close();
    // One row per save, in order; the path starts with a backslash and the project name, and the
    // first one is just "\Hist" because that save was at the root.
    QCOMPARE(history,
             (QStringList{"\\Hist|first|1|1", "\\Hist\\Client\\User interface|second|7|3"}));
}

// -------------------------------------------------------------- folders

void TestProcedures::addEditFolder_data() {
    // In a tree A > B > C of the project, plus D in another project.
    QTest::addColumn<QString>("folder"); // "new", "A", "B", "C"
    // "top" and "new" both mean id 0; "missing" is an id no folder has.
    QTest::addColumn<QString>("parent"); // "top", "A", "B", "C", "D", "missing"
    QTest::addColumn<QString>("error");
    // Entries sorted by name; "-" marks a top-level folder.
    QTest::addColumn<QString>("tree"); // NAME:PARENT of the project's folders afterwards

    QTest::newRow("create at the top") << "new"
                                       << "top"
                                       << ""
                                       << "A:-,B:A,C:B,N:-";
    QTest::newRow("create under B") << "new"
                                    << "B"
                                    << ""
                                    << "A:-,B:A,C:B,N:B";
    // B keeps its place under A but is named N, so C now shows N as its parent.
    QTest::newRow("rename B") << "B"
                              << "A"
                              << ""
                              << "A:-,C:N,N:A";
    // C is named N by the save, so the tree shows N at the top instead of C.
    QTest::newRow("move C to the top") << "C"
                                       << "top"
                                       << ""
                                       << "A:-,B:A,N:-";
    QTest::newRow("move C under A") << "C"
                                    << "A"
                                    << ""
                                    << "A:-,B:A,N:A";
    // Refused cases must leave the tree exactly as built.
    QTest::newRow("under itself") << "B"
                                  << "B"
                                  << "under itself"
                                  << "A:-,B:A,C:B";
    QTest::newRow("under its child") << "A"
                                     << "B"
                                     << "under itself"
                                     << "A:-,B:A,C:B";
    QTest::newRow("under its grandchild") << "A"
                                          << "C"
                                          << "under itself"
                                          << "A:-,B:A,C:B";
    QTest::newRow("under another project's folder") << "C"
                                                    << "D"
                                                    << "does not exist"
                                                    << "A:-,B:A,C:B";
    QTest::newRow("under a missing folder") << "new"
                                            << "missing"
                                            << "does not exist"
                                            << "A:-,B:A,C:B";
}

void TestProcedures::addEditFolder() {
    QFETCH(QString, folder);
    QFETCH(QString, parent);
    QFETCH(QString, error);
    QFETCH(QString, tree);
    const int project = newProject(QStringLiteral("Folders"));
    QHash<QString, int> ids;
    ids["A"] = newFolder(project, 0, "A");
    ids["B"] = newFolder(project, ids["A"], "B");
    ids["C"] = newFolder(project, ids["B"], "C");
    // D is the only folder of a second project.
    ids["D"] = newFolder(newProject(QStringLiteral("Elsewhere")), 0, "D");
    ids["top"] = 0;
    // Saving with id 0 creates a new folder, named N like every save here.
    ids["new"] = 0;
    ids["missing"] = 999999;
    TFbStoredProc& p = dm.procAddEditFolder;
    const QString failure = write(p, [&] {
        p.setInteger("ID_FOLDER", ids.value(folder));
        p.setInteger("ID_PARENT", ids.value(parent));
        p.setInteger("ID_PROJECT", project);
        // Every save uses the name N, so the folder created or changed shows up as N in the
        // expected tree.
        p.setString("NAME", "N");
    });
    if (error.isEmpty())
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    else
        QVERIFY2(failure.contains(error, Qt::CaseInsensitive), qPrintable(failure));
    // Parent name from a self join, '-' when there is no parent.
    const QStringList actual =
        rows(QStringLiteral("SELECT F.NAME || ':' || COALESCE(P.NAME, '-') FROM FOLDERS F "
                            "LEFT JOIN FOLDERS P ON P.ID_FOLDER = F.ID_PARENT "
                            "WHERE F.ID_PROJECT = %1 ORDER BY F.NAME")
                 .arg(project));
    QCOMPARE(actual.join(','), tree);
    // A top-level folder is stored with ID_PARENT NULL and listed as such.
    dm.qrGetRootFolders.setInteger("ID_PROJECT", project);
    dm.qrGetRootFolders.open();
    QStringList roots;
    while (dm.qrGetRootFolders.next())
        roots << dm.qrGetRootFolders.asString("NAME");
    dm.qrGetRootFolders.close();
    QStringList expectedRoots;
    // Expected roots are the tree entries ending in ":-"; for "A:-,B:A,N:-" that is A then N, in
    // the name order the tree is sorted by.
    for (const QString& entry : tree.split(','))
        if (entry.endsWith(":-"))
            expectedRoots << entry.chopped(2);
    QCOMPARE(roots, expectedRoots);
}

// -------------------------------------------------------------- queries

void TestProcedures::addEditQuery_data() {
    QTest::addColumn<QString>("owner"); // "same" or "other" user than the first save
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sqlLength");
    // RET above 0 means the name is taken; -1 means execute throws.
    QTest::addColumn<int>("ret");    // 0 stored, 1 name taken, -1 error
    // Counted only for the user of the second save.
    QTest::addColumn<int>("stored"); // rows of QUERY afterwards for the user

    QTest::newRow("new name") << "same"
                              << "other name" << 20 << 0 << 2;
    QTest::newRow("name taken") << "same"
                                << "mine" << 20 << 1 << 1;
    QTest::newRow("name differs in case") << "same"
                                          << "MINE" << 20 << 0 << 2;
    QTest::newRow("name taken by another user") << "other"
                                                << "mine" << 20 << 0 << 1;
    QTest::newRow("no criteria") << "same"
                                 << "all" << 0 << 0 << 2;
    QTest::newRow("longest criteria") << "same"
                                      << "long" << 5000 << 0 << 2;
    QTest::newRow("criteria too long") << "same"
                                       << "longer" << 5001 << -1 << 1;
}

void TestProcedures::addEditQuery() {
    QFETCH(QString, owner);
    QFETCH(QString, name);
    QFETCH(int, sqlLength);
    QFETCH(int, ret);
    QFETCH(int, stored);
    const int project = newProject(QStringLiteral("Queries"));
    const int first = adminOf(project);
    int user = first;
    TFbStoredProc& p = dm.procAddEditQuery;
    // ID_QUERY 0 saves a new query; the write pattern commits it when execute succeeds.
    auto save = [&](int id, const QString& queryName, const QString& sql) {
        return write(p, [&] {
            p.setInteger("ID_QUERY", 0);
            p.setString("NAME", queryName);
            p.setTextBlob("SQL", sql);
            p.setInteger("ID_USER", id);
        });
    };
    // "mine" with criteria is saved for the administrator before the row's own save.
    QCOMPARE(save(first, "mine", " AND ID_STATUS = 1"), QString());
    QCOMPARE(p.asInteger("RET"), 0);
    // A second user in the same project, so the name "mine" is taken only by the first.
    if (owner == "other") {
        TFbStoredProc& u = dm.procAddEditUser;
        QCOMPARE(write(u,
                       [&] {
                           u.setInteger("ID_USER", -1);
                           u.setInteger("ID_PROJECT", project);
                           u.setString("NAME", "second");
                           u.setString("PASSW", "pw");
                           u.setInteger("SECURITY_LEVEL", 1);
                           u.setNull("EMAIL");
                       }),
                 QString());
        user = u.asInteger("RESULT_ID");
    }
    // The prefix " AND ID_STATUS = 1" is 18 characters and the x padding makes the length exactly
    // sqlLength (5000 gives 18 + 4982); length 0 sends an empty string.
    const QString sql = sqlLength ? " AND ID_STATUS = 1" + QString(sqlLength - 18, 'x') : QString();
    {
        // Written by hand instead of through write(): an exception must reach
        // QVERIFY_THROWS_EXCEPTION, and a refused save must end with the unit uncommitted.
        TWriteUnit unit(dm);
        p.clearParameters();
        p.setInteger("ID_QUERY", 0);
        p.setString("NAME", name);
        p.setTextBlob("SQL", sql);
        p.setInteger("ID_USER", user);
        if (ret < 0) {
            QVERIFY_THROWS_EXCEPTION(EFbError, p.execute());
        } else {
            p.execute();
            // Compared as yes or no: any positive RET counts as name taken.
            QCOMPARE(p.asInteger("RET") > 0, ret > 0);
            // The program rolls back a refused save; a stored one is committed.
            if (ret == 0)
                unit.commit();
        }
    }
    // For example "new name" leaves "mine" and "other name" (2); "name taken" and "criteria too
    // long" leave only "mine" (1); for the other user only its own new row counts (1).
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUERY WHERE ID_USER = %1").arg(user)),
             stored);
    // Read back through rows(), which shows NULL as "<null>", so with no criteria the stored text
    // must come back empty, not NULL.
    if (ret == 0)
        QCOMPARE(rows(QStringLiteral("SELECT SQL FROM QUERY WHERE ID_USER = %1 AND NAME = '%2'")
                          .arg(user)
                          .arg(name)),
                 QStringList{sql});
}

// ------------------------------------------------------------- deletion

void TestProcedures::deleteIncidents() {
    const int project = newProject(QStringLiteral("Del"));
    const int user = adminOf(project);
    const int gone = newIncident(project, 0, user, "gone");
    const int kept = newIncident(project, 0, user, "kept");
    TFbStoredProc& p = dm.procDelIncident;
    // Deleting one incident must take its history rows with it.
    QCOMPARE(write(p, [&] { p.setInteger("ID_INCIDENT", gone); }), QString());
    QCOMPARE(
        rows(
            QStringLiteral("SELECT DESCRIPTION FROM INCIDENTS WHERE ID_PROJECT = %1").arg(project)),
        QStringList{"kept"});
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(gone)), 0);
    // The kept incident still has the one history row from its single save.
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(kept)), 1);
}

void TestProcedures::deleteFolder_data() {
    QTest::addColumn<QString>("content"); // what the folder holds
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "nothing"
                           << "";
    QTest::newRow("with a sub-folder") << "folder"
                                       << "sub-folders";
    QTest::newRow("with an incident") << "incident"
                                      << "incidents";
}

void TestProcedures::deleteFolder() {
    QFETCH(QString, content);
    QFETCH(QString, error);
    const int project = newProject(QStringLiteral("DelF"));
    const int folder = newFolder(project, 0, "F");
    if (content == "folder")
        newFolder(project, folder, "Child");
    else if (content == "incident")
        newIncident(project, folder, adminOf(project));
    TFbStoredProc& p = dm.procDelFolder;
    const QString failure = write(p, [&] { p.setInteger("ID_FOLDER", folder); });
    // Here the refusal text is matched case-sensitively: "sub-folders" or "incidents".
    QVERIFY2(error.isEmpty() ? failure.isEmpty() : failure.contains(error), qPrintable(failure));
    // A refused delete leaves the folder in place.
    QCOMPARE(
        scalar(QStringLiteral("SELECT COUNT(*) FROM FOLDERS WHERE ID_FOLDER = %1").arg(folder)),
        error.isEmpty() ? 0 : 1);
}

// ------------------------------------------------------------ races

void TestProcedures::racingWritesOneRefused_data() {
    QTest::addColumn<bool>("folders");
    QTest::newRow("A under B here, B under A there") << true;
    QTest::newRow("one query name saved twice") << false;
}

// Two copies write at the same moment: the second one's check must see the
// first one's write, so that of the two only one passes.
void TestProcedures::racingWritesOneRefused() {
    QFETCH(bool, folders);
    const int project = newProject(QStringLiteral("Race"));
    const int user = adminOf(project);
    // A and B both start at the top level, so each move alone would be accepted.
    const int a = newFolder(project, 0, QStringLiteral("A"));
    const int b = newFolder(project, 0, QStringLiteral("B"));
    // Its own connection and transaction, as if a second program were writing.
    TdmData other;
    other.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    auto move = [&](TdmData& data, int folder, int parent, const char* name) {
        TFbStoredProc& p = data.procAddEditFolder;
        p.clearParameters();
        p.setInteger("ID_FOLDER", folder);
        p.setInteger("ID_PARENT", parent);
        p.setInteger("ID_PROJECT", project);
        p.setString("NAME", name);
        p.execute();
    };
    auto saveQuery = [&](TdmData& data) {
        TFbStoredProc& p = data.procAddEditQuery;
        p.clearParameters();
        p.setInteger("ID_QUERY", 0);
        p.setString("NAME", "race");
        p.setTextBlob("SQL", " AND 1 = 1");
        p.setInteger("ID_USER", user);
        p.execute();
        return p.asInteger("RET");
    };
    // This copy's write, not committed yet when the other copy's arrives.
    dm.RestartTransaction(dm.transDefault);
    if (folders)
        move(dm, a, b, "A");
    else
        QCOMPARE(saveQuery(dm), 0);
    std::thread committer([this] {
        QThread::msleep(300);
        dm.CommitIfActive(dm.transDefault);
    });
    QString refusal;
    int ret = 0;
    try {
        other.RestartTransaction(other.transDefault);
        if (folders)
            move(other, b, a, "B");
        else
            ret = saveQuery(other);
        // A positive RET means the name was found taken, and that save is rolled back as the
        // program does.
        if (ret == 0)
            other.CommitIfActive(other.transDefault);
        else
            other.RollbackIfActive(other.transDefault);
    } catch (const EFbError& error) {
        refusal = error.message();
        other.RollbackIfActive(other.transDefault);
    }
    // Joined before the results are read, so dm's transaction has been committed by then.
    committer.join();
    other.CloseConnection();
    if (folders) {
        QVERIFY2(!refusal.isEmpty(), "both moves passed the check");
        // Ordered by id, A then B: A ends under B and B stays at the top, so the first move stands
        // and the second is refused.
        QCOMPARE(rows(QStringLiteral("SELECT ID_PARENT FROM FOLDERS WHERE ID_FOLDER IN (%1, %2) "
                                     "ORDER BY ID_FOLDER")
                          .arg(a)
                          .arg(b)),
                 (QStringList{QString::number(b), QStringLiteral("<null>")}));
    } else {
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        // The second save finds the committed "race" and reports it taken, leaving one row.
        QCOMPARE(ret, 1);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM QUERY WHERE ID_USER = %1 AND "
                                       "NAME = 'race'")
                            .arg(user)),
                 1);
    }
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Called once before any test case runs.
    dbtestkit::prepare();
    TestProcedures test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_procedures.moc"
