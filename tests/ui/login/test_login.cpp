/*
 * Drives the login dialog against real embedded databases (and a server one when available) and
 * checks what each login leaves in the data module, the settings store, the recorded message boxes
 * and the plain QWidget given as main window. Each test builds the dialog through makeLogin, which
 * first fills WindowHooks with lambdas that read and update this object's counters and targets.
 * init resets those counters, the settings folder and a fresh TdmData before every test, and
 * cleanup empties the hooks before freeing the module. A database is prepared by opening dmData,
 * running SQL through run and closing it again before makeLogin, because the dialog connects as it
 * is built.
 */
#include "uDbTestKit.h"
#include "uErrors.h"
#include "uLogin.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The login dialog on real embedded databases. The options dialog and the
// main window are stood in for by the hooks; the data module is real.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void successFillsLoginState();
    void failedAttempts_data();
    void failedAttempts();
    void threeFailuresThenSuccess();
    void retryAfterFailedLoadingKeepsTheChosenProject();
    void trailingBlankLogsInAsTheAccount();
    void savedProjectPreselection_data();
    void savedProjectPreselection();
    void noActiveProject();
    void unreachableDatabase();
    void databaseThatCannotBeLoggedInto_data();
    void databaseThatCannotBeLoggedInto();
    void wrongDatabaseThenAGoodOne();
    void accountWithoutReadRights_data();
    void accountWithoutReadRights();
    void lookupLanguage_data();
    void lookupLanguage();
    void geometryStopsAtFirstMissingValue();

private:
    std::unique_ptr<TFLogin> makeLogin(const dbtestkit::Target& target);
    bool tryLogin(TFLogin& login, const QString& name, const QString& password);
    void run(const QString& sql);

    // Installed as MessagesManager for the whole suite and loaded with an empty language path
    // once; the tests then compare English texts.
    TMessagesManager catalogue_;
    // User-scope INI settings are redirected here in init, so the settings file that tests delete
    // and write lives only in this temporary folder.
    QTemporaryDir settingsDir_;
    // Owns the module dmData points to. It is made anew in init and freed in cleanup, so no test
    // sees another test's connection or lists.
    std::unique_ptr<TdmData> data_;
    // Given to the dialog as hooks.mainWindow. Its title and geometry are reset in init because a
    // login renames it and stored geometry moves it.
    QWidget mainWindow_;
    // Counts calls of the showConnectionSettings hook, which the dialog makes when it cannot use
    // the configured database.
    int settingsShown_ = 0;
    // Last level passed to preparePagesForLevel; -1 means it was never called in this test.
    int pagesLevel_ = -1;
    // Counts reloadAdminLists calls that did not throw.
    int adminListsReloads_ = 0;
    int adminListsFailures_ = 0; // how many refills of the admin lists fail
    // What the connection settings hold; confirming them (when correctedTarget_
    // names a database) puts that one there.
    dbtestkit::Target settingsTarget_;
    dbtestkit::Target correctedTarget_;
    // Demo database created once for the suite and used by tests that do not change projects;
    // tests that alter a database create their own.
    QString demoPath_;
};

// Runs once: the catalogue and the message-box recording stay installed for every test, and
// dbtestkit::prepare comes before any database is made.
void TestLogin::initTestCase() {
    dbtestkit::prepare();
    MessagesManager = &catalogue_;
    catalogue_.LoadLanguage(QString());
    // Boxes are recorded, not shown, so no refused login blocks the run. Each test reads its own
    // with takeShown.
    TMessageBox::setRecording(true);
    demoPath_ = dbtestkit::newDatabase(true);
}

void TestLogin::init() {
    // The settings path must be set before SettingsStore::fileName is asked. Removing the file
    // then gives every test an empty store.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    QFile::remove(SettingsStore::fileName());
    // dmData must point at a module before makeLogin, since the dialog works through the global.
    data_ = std::make_unique<TdmData>();
    dmData = data_.get();
    settingsShown_ = 0;
    pagesLevel_ = -1;
    adminListsReloads_ = 0;
    adminListsFailures_ = 0;
    // An empty database here makes the showConnectionSettings hook answer Cancel.
    correctedTarget_ = {};
    // The baseline title and geometry: a login appends the project name to this title, and
    // geometryStopsAtFirstMissingValue expects this size to stay.
    mainWindow_.setWindowTitle(QStringLiteral("Varnetic Quillory"));
    mainWindow_.setGeometry(100, 100, 798, 598);
    // Drops boxes left by the previous test, so takeShown returns only this test's boxes.
    TMessageBox::takeShown();
}

void TestLogin::cleanup() {
    // Every hook is emptied, so the next test starts with only the hooks its makeLogin installs.
    WindowHooks = {};
    // The global is cleared before the module is freed, so it never points at a deleted object.
    dmData = nullptr;
    data_.reset();
}

// The hooks and settingsTarget_ must be in place before TFLogin is constructed. Its constructor
// already connects, fills the project box and may open the connection settings.
std::unique_ptr<TFLogin> TestLogin::makeLogin(const dbtestkit::Target& target) {
    settingsTarget_ = target;
    TWindowHooks& hooks = WindowHooks;
    // settingsTarget_ is read on every call, so a target confirmed in the settings hook is used by
    // the next connection attempt. The alias is always "Test".
    hooks.connectionFields = [this] {
        const dbtestkit::Target& t = settingsTarget_;
        return TConnectionFields{t.server, t.database, QStringLiteral("Test"), t.user, t.password};
    };
    // Each call is counted. With no correction it answers Cancel; otherwise correctedTarget_
    // becomes the settings and it answers OK.
    hooks.showConnectionSettings = [this] {
        ++settingsShown_;
        if (correctedTarget_.database.isEmpty())
            return false;
        settingsTarget_ = correctedTarget_;
        return true;
    };
    hooks.preparePagesForLevel = [this](int level) { pagesLevel_ = level; };
    // Throws while adminListsFailures_ is positive and decrements it each time. For example, a
    // value of 1 fails the first OK after the account is verified and lets the second OK through.
    hooks.reloadAdminLists = [this] {
        if (adminListsFailures_ > 0) {
            --adminListsFailures_;
            throw QuilloryError(QStringLiteral("The lists could not be shown."));
        }
        ++adminListsReloads_;
    };
    hooks.mainWindow = &mainWindow_;
    return std::make_unique<TFLogin>();
}

// Types both fields and clicks OK, then reports whether the dialog accepted. A refused attempt
// leaves the dialog open, so the same object can be tried again.
bool TestLogin::tryLogin(TFLogin& login, const QString& name, const QString& password) {
    login.findChild<QLineEdit*>("editName")->setText(name);
    login.findChild<QLineEdit*>("editRassword")->setText(password);
    login.findChild<QPushButton*>("BtnOK")->click();
    return login.result() == QDialog::Accepted;
}

// Executes one statement on the default transaction and commits it, so the dialog's later
// connection sees the change.
void TestLogin::run(const QString& sql) {
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.execute();
    dmData->CommitIfActive(dmData->transDefault);
}

// The expected counts are those of the demo data: two active projects in the box, five accounts,
// three projects and fourteen statuses.
void TestLogin::successFillsLoginState() {
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    // The label shows the alias returned by the connectionFields hook.
    QCOMPARE(login->findChild<QLabel*>("lbDatabaseAlias")->text(), QStringLiteral("Test"));
    auto* projects = login->findChild<QComboBox*>("comboProjects");
    QCOMPARE(projects->count(), 2); // the inactive project is not offered
    QCOMPARE(projects->currentText(), QStringLiteral("Demo"));

    QVERIFY(tryLogin(*login, QStringLiteral("admin"), QStringLiteral("vexil")));
    QCOMPARE(mainWindow_.windowTitle(), QStringLiteral("Varnetic Quillory - Demo"));
    QCOMPARE(dmData->UserName, QStringLiteral("admin"));
    QCOMPARE(dmData->SecurityLevel, 0);
    // Level 0, the administrator's level, must reach the pages hook, and the admin lists are
    // loaded once.
    QCOMPARE(pagesLevel_, 0);
    QCOMPARE(adminListsReloads_, 1);
    QCOMPARE(dmData->UsersList.size(), 5);
    QCOMPARE(dmData->ProjectsList.size(), 3);
    QCOMPARE(dmData->ProjectsList.at(dmData->ProjectIndex).Name, QStringLiteral("Demo"));
    QCOMPARE(dmData->StatusList.size(), 14);
    QVERIFY(!dmData->PriorityList.isEmpty());
    QVERIFY(!dmData->QueriesList.isEmpty());
    // The chosen project's id is stored as Project, which the next login uses to preselect the
    // box.
    QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("Project")),
             std::optional<int>(dmData->CurrentProjectId()));
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

// Every row must be refused. Names and passwords are compared with letter case, an inactive
// account or one of another project fails even with its own password, and empty fields fail too.
void TestLogin::failedAttempts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::newRow("name in another letter case") << "Admin"
                                                 << "vexil";
    QTest::newRow("password in another letter case") << "admin"
                                                     << "Vexil";
    QTest::newRow("inactive account, right password") << "former"
                                                      << "former";
    QTest::newRow("account of another project") << "editor"
                                                << "editor";
    QTest::newRow("empty") << ""
                           << "";
}

void TestLogin::failedAttempts() {
    QFETCH(QString, name);
    QFETCH(QString, password);
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    QVERIFY(!tryLogin(*login, name, password));
    // After a refusal both fields are emptied and both labels turn red, whichever value was wrong.
    QVERIFY(login->findChild<QLineEdit*>("editName")->text().isEmpty());
    QVERIFY(login->findChild<QLineEdit*>("editRassword")->text().isEmpty());
    for (const char* label : {"lbName", "lbPassword"})
        QCOMPARE(login->findChild<QLabel*>(label)->palette().color(QPalette::WindowText),
                 QColor(Qt::red));
    // On refusal the title and the module's user name stay as they were.
    QCOMPARE(mainWindow_.windowTitle(), QStringLiteral("Varnetic Quillory"));
    QVERIFY(dmData->UserName.isEmpty());
    QVERIFY(TMessageBox::takeShown().isEmpty()); // no message tells what was wrong
}

// Three refusals do not lock the dialog: the fourth, correct attempt logs in.
void TestLogin::threeFailuresThenSuccess() {
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    for (int i = 0; i < 3; ++i)
        QVERIFY(!tryLogin(*login, QStringLiteral("john"), QStringLiteral("wrong")));
    QVERIFY(tryLogin(*login, QStringLiteral("john"), QStringLiteral("john")));
    // This account logs in at level 1.
    QCOMPARE(dmData->SecurityLevel, 1);
    // The red colour left by the failures is not reset by the successful attempt.
    QCOMPARE(login->findChild<QLabel*>("lbName")->palette().color(QPalette::WindowText),
             QColor(Qt::red));
    // Repeated attempts must not load the look-up lists on top of each other. Ids run 1, 2, 3…
    // with no repeats, and the statuses stay at 14.
    for (const auto* list :
         {&dmData->StatusList, &dmData->PriorityList, &dmData->SeverityList, &dmData->CategoryList})
        for (int i = 0; i < list->size(); ++i)
            QCOMPARE(list->at(i).Id, i + 1); // each entry once, in id order
    QCOMPARE(dmData->StatusList.size(), 14);
}

void TestLogin::retryAfterFailedLoadingKeepsTheChosenProject() {
    // The demo's second project made inactive and its third active: the box
    // offers Demo and Legacy, while every project in id order is Demo,
    // Website, Legacy.
    const QString path = dbtestkit::newDatabase(true);
    const dbtestkit::Target target{QString(), path, QStringLiteral("SYSDBA"), QString()};
    // The connection is opened and closed around the change, so the dialog's own connection later
    // finds it committed.
    dmData->OpenConnection(target.server, target.database, target.user, target.password);
    run(QStringLiteral("UPDATE PROJECTS SET ACTIV = 1 - ACTIV WHERE ID_PROJECT IN (2, 3)"));
    dmData->CloseConnection();

    auto login = makeLogin(target);
    auto* box = login->findChild<QComboBox*>("comboProjects");
    QCOMPARE(box->count(), 2);
    // Legacy is at box index 1 but has project id 3, so a mix-up between box position and project
    // list would show in the checks below.
    box->setCurrentIndex(1);
    QCOMPARE(box->currentText(), QStringLiteral("Legacy"));
    login->findChild<QLineEdit*>("editName")->setText(QStringLiteral("admin"));
    login->findChild<QLineEdit*>("editRassword")->setText(QStringLiteral("vexil"));

    // The account is verified, then loading what follows fails: the error
    // reaches the general handler and the dialog stays open.
    adminListsFailures_ = 1;
    // OnOK is called directly, so the QuilloryError thrown by the reloadAdminLists hook comes back
    // to the test.
    QVERIFY_THROWS_EXCEPTION(QuilloryError, login->OnOK());
    QVERIFY(login->result() != QDialog::Accepted);

    // The box still stands for the active projects it shows.
    box->setCurrentIndex(0);
    box->setCurrentIndex(1);
    QCOMPARE(box->toolTip(), QStringLiteral("The retired first version, kept for reference."));
    QCOMPARE(login->SelectedProjectId, 3);

    // No failures are left, so this OK completes the login on project 3.
    login->OnOK();
    QCOMPARE(login->result(), int(QDialog::Accepted));
    QCOMPARE(dmData->CurrentProjectId(), 3);
    QCOMPARE(mainWindow_.windowTitle(), QStringLiteral("Varnetic Quillory - Legacy"));
    QCOMPARE(SettingsStore().ReadInteger(QStringLiteral("Project")), std::optional<int>(3));
}

void TestLogin::trailingBlankLogsInAsTheAccount() {
    // The database compares text with trailing blanks ignored and lets
    // "admin " in; from then on the program knows the user by the account's
    // own name, so that its saved queries (and every other look-up) find it.
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    QVERIFY(tryLogin(*login, QStringLiteral("admin "), QStringLiteral("vexil")));
    // UserName holds the stored name, without the typed blank.
    QCOMPARE(dmData->UserName, QStringLiteral("admin"));
    QVERIFY(dmData->CurrentUser());
    QVERIFY(!dmData->QueriesList.isEmpty());
}

void TestLogin::savedProjectPreselection_data() {
    QTest::addColumn<int>("savedOffset"); // which created project the setting names; -1 none
    QTest::addColumn<int>("expectedBox");
    // Offsets index ids, where only ids[1] and ids[4] stay active and fill box rows 0 and 1. A
    // saved ids[6] is inactive and falls back to row 0; a saved ids[4] selects row 1.
    QTest::newRow("saved project not active: first active") << 6 << 0;
    QTest::newRow("saved project active, second in the box") << 4 << 1;
    QTest::newRow("no saved project: id 1 is inactive") << -1 << 0;
}

void TestLogin::savedProjectPreselection() {
    QFETCH(int, savedOffset);
    QFETCH(int, expectedBox);
    // The check below expects exactly the seven projects created here, so this database starts
    // with none.
    const auto target = dbtestkit::embeddedTarget(false);
    dmData->OpenConnection(target.server, target.database, target.user, target.password);
    QList<int> ids;
    // Id -1 makes the procedure create a project. The tooltip check relies on ids in ascending
    // order matching creation order, so ids[4] carries d4.
    for (int i = 0; i < 7; ++i) {
        run(QStringLiteral("EXECUTE PROCEDURE ADD_EDIT_PROJECT(-1, 'P%1', 'd%1', 1, '1.0')")
                .arg(i));
    }
    {
        TFbQuery query(&dmData->dbServer, &dmData->transDefault);
        query.setSQL(QStringLiteral("SELECT ID_PROJECT FROM PROJECTS ORDER BY ID_PROJECT"));
        query.open();
        while (query.next())
            ids << query.asInteger(QStringLiteral("ID_PROJECT"));
    }
    QCOMPARE(ids.size(), 7);
    // Only the second and the fifth project stay active.
    run(QStringLiteral("UPDATE PROJECTS SET ACTIV = 0 WHERE ID_PROJECT NOT IN (%1, %2)")
            .arg(ids[1])
            .arg(ids[4]));
    // Created here because init removed the settings file.
    if (savedOffset >= 0)
        SettingsStore(SettingsStore::OpenMode::Create)
            .WriteInteger(QStringLiteral("Project"), ids[savedOffset]);
    // Closed so the dialog opens its own connection.
    dmData->CloseConnection();

    auto login = makeLogin(target);
    auto* box = login->findChild<QComboBox*>("comboProjects");
    QCOMPARE(box->count(), 2);
    QCOMPARE(box->currentIndex(), expectedBox);
    // Box row 0 maps to ids[1] and row 1 to ids[4], the two active projects in id order.
    QCOMPARE(login->SelectedProjectId, ids[expectedBox == 0 ? 1 : 4]);
    QCOMPARE(box->toolTip(), QStringLiteral("d%1").arg(expectedBox == 0 ? 1 : 4));
}

void TestLogin::noActiveProject() {
    auto login = makeLogin(dbtestkit::embeddedTarget(false));
    // Building the dialog reports the lack of projects once. OK then shows a second box instead of
    // logging in.
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, TMessageBox::Kind::Error);
    QCOMPARE(shown[0].text, QStringLiteral("There is no defined project on this database."));
    QCOMPARE(login->findChild<QComboBox*>("comboProjects")->count(), 0);
    QVERIFY(!tryLogin(*login, QStringLiteral("admin"), QStringLiteral("vexil")));
    QCOMPARE(TMessageBox::takeShown().value(0).text,
             QStringLiteral("Please select a project first."));
}

void TestLogin::unreachableDatabase() {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("missing.fdb"));
    auto login = makeLogin({QString(), missing, QStringLiteral("SYSDBA"), QString()});
    // A missing file opens the connection settings once. The hook answers Cancel because
    // correctedTarget_ is empty.
    QCOMPARE(settingsShown_, 1);
    QVERIFY(!dmData->dbServer.connected());
    // Which setting to correct, before the settings open.
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, TMessageBox::Kind::Error);
    // The catalogue's text for the missing file comes first, then a blank line. The database
    // client's own text that follows is not compared.
    QVERIFY2(shown[0].text.startsWith(MessagesManager->Options.ConnectionNoFile.arg(missing) +
                                      QStringLiteral("\n\n")),
             qPrintable(shown[0].text));
    // Shown without a connection, the dialog closes itself with Cancel.
    QCOMPARE(login->exec(), int(QDialog::Rejected));
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

void TestLogin::databaseThatCannotBeLoggedInto_data() {
    QTest::addColumn<QString>("sql"); // run on the database first, ";" between statements
    QTest::addColumn<bool>("blank");  // a new empty database instead of a Quillory one
    QTest::addColumn<QString>("message");
    QTest::newRow("empty database")
        << QString() << true
        << "This database has no Quillory tables. Please choose a Quillory database in the "
           "connection settings.";
    // Only two tables are created. The other nine are listed in the message in a fixed order.
    QTest::newRow("only some of the tables")
        << "CREATE TABLE PROJECTS (ID_PROJECT INTEGER);"
           "CREATE TABLE USERS (ID_USER INTEGER)"
        << true
        << "This database lacks the Quillory tables FOLDERS, INCIDENTS, HISTORY, QUERY, STATUS, "
           "PRIORITY, SEVERITY, CATEGORY, SYSTEM_TABLE. Please choose a complete Quillory "
           "database in the connection settings.";
    // Versions above and below 2.4 are both refused with the same wording.
    QTest::newRow("newer version")
        << "UPDATE SYSTEM_TABLE SET PROPERTY_VALUE = '3.0' WHERE PROPERTY_NAME = 'Version'" << false
        << "This database is of version 3.0, but this program works with databases of version "
           "2.4. Please choose a database of version 2.4 in the connection settings.";
    QTest::newRow("older version")
        << "UPDATE SYSTEM_TABLE SET PROPERTY_VALUE = '2.3' WHERE PROPERTY_NAME = 'Version'" << false
        << "This database is of version 2.3, but this program works with databases of version "
           "2.4. Please choose a database of version 2.4 in the connection settings.";
}

void TestLogin::databaseThatCannotBeLoggedInto() {
    QFETCH(QString, sql);
    QFETCH(bool, blank);
    QFETCH(QString, message);
    QTemporaryDir dir;
    dbtestkit::Target target{QString(), dir.filePath(QStringLiteral("blank.fdb")),
                             QStringLiteral("SYSDBA"), QString()};
    // A blank database is created at a temporary path; otherwise a fresh demo copy is taken and
    // then altered.
    if (blank)
        dmData->dbServer.createDatabase(target.server, target.database, target.user,
                                        target.password);
    else
        target = dbtestkit::embeddedTarget(true);
    // The module may already be connected after createDatabase; the demo copy is not connected
    // yet.
    if (!dmData->dbServer.connected())
        dmData->OpenConnection(target.server, target.database, target.user, target.password);
    // SkipEmptyParts yields no statement for rows with empty SQL.
    for (const QString& statement : sql.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        run(statement);
    dmData->CloseConnection();

    // The database answers, but there is nothing to log into: the reason,
    // then the connection settings; cancelling them ends the program.
    auto login = makeLogin(target);
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown[0].kind, TMessageBox::Kind::Error);
    QCOMPARE(shown[0].text, message);
    QCOMPARE(settingsShown_, 1);
    // The refused database is disconnected again before exec.
    QVERIFY(!dmData->dbServer.connected());
    QCOMPARE(login->exec(), int(QDialog::Rejected));
}

void TestLogin::wrongDatabaseThenAGoodOne() {
    // The connection settings accept a database as soon as it connects; an
    // empty one is refused again by the login, and the user corrects the path.
    QTemporaryDir dir;
    const QString blank = dir.filePath(QStringLiteral("blank.fdb"));
    dmData->dbServer.createDatabase(QString(), blank, QStringLiteral("SYSDBA"), QString());
    // Closed so the dialog starts without a connection.
    dmData->CloseConnection();
    // The settings hook confirms the demo path after the empty database is refused.
    correctedTarget_ = {QString(), demoPath_, QStringLiteral("SYSDBA"), QString()};
    auto login = makeLogin({QString(), blank, QStringLiteral("SYSDBA"), QString()});
    // One box about the empty database and one visit to the settings, after which the dialog is on
    // the demo and offers its projects.
    QCOMPARE(TMessageBox::takeShown().size(), 1);
    QCOMPARE(settingsShown_, 1);
    QCOMPARE(login->findChild<QComboBox*>("comboProjects")->currentText(), QStringLiteral("Demo"));
    QVERIFY(tryLogin(*login, QStringLiteral("admin"), QStringLiteral("vexil")));
    QVERIFY(TMessageBox::takeShown().isEmpty());
}

void TestLogin::accountWithoutReadRights_data() {
    QTest::addColumn<QStringList>("granted"); // tables the account may read
    QTest::addColumn<QString>("refused");     // the table the database names
    QTest::newRow("no rights at all") << QStringList() << "SYSTEM_TABLE";
    // With everything but HISTORY granted, the refusal names HISTORY; with no rights, SYSTEM_TABLE
    // is the first table refused.
    QTest::newRow("every table but the history")
        << QStringList{"PROJECTS", "USERS",    "FOLDERS",  "INCIDENTS", "QUERY",
                       "STATUS",   "PRIORITY", "SEVERITY", "CATEGORY",  "SYSTEM_TABLE"}
        << "HISTORY";
}

void TestLogin::accountWithoutReadRights() {
    QFETCH(QStringList, granted);
    QFETCH(QString, refused);
    // Server accounts need a server; without one the test is skipped, not failed.
    if (!dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    // A server account that may attach, with read rights on some tables only.
    const dbtestkit::Target owner = dbtestkit::serverTarget(true);
    // The process id keeps this account's name apart from that of another run against the same
    // server.
    const QString user = QStringLiteral("NORIGHTS%1").arg(QCoreApplication::applicationPid());
    const QString password = QStringLiteral("nr1");
    dmData->OpenConnection(owner.server, owner.database, owner.user, owner.password);
    run(QStringLiteral("CREATE OR ALTER USER %1 PASSWORD '%2'").arg(user, password));
    for (const QString& table : std::as_const(granted))
        run(QStringLiteral("GRANT SELECT ON %1 TO %2").arg(table, user));
    dmData->CloseConnection();
    // The dialog connects as the limited account while it is built. The account can therefore be
    // dropped at once, before any check can fail and leave it on the server.
    auto login = makeLogin({owner.server, owner.database, user, password});
    dmData->OpenConnection(owner.server, owner.database, owner.user, owner.password);
    run(QStringLiteral("DROP USER %1").arg(user));
    dmData->CloseConnection();
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // The database's own words follow the program's.
    QVERIFY2(shown[0].text.startsWith(
                 QStringLiteral("The program cannot read this database. The database says:\n\n")),
             qPrintable(shown[0].text));
    QVERIFY2(shown[0].text.contains(
                 QStringLiteral("no permission for SELECT access to TABLE %1").arg(refused)),
             qPrintable(shown[0].text));
    QCOMPARE(settingsShown_, 1);
    QCOMPARE(login->exec(), int(QDialog::Rejected));
}

void TestLogin::lookupLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("firstStatus");
    QTest::newRow("Romana") << "Romana"
                            << "Nou";
    // The login matches the language name with letter case, so romana gives English statuses. The
    // options dialog's language box instead shows romana as Romana.
    QTest::newRow("lower case is not Romana") << "romana"
                                              << "New";
    QTest::newRow("English") << "English"
                             << "New";
}

void TestLogin::lookupLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, firstStatus);
    // Written before makeLogin; the status descriptions loaded at login follow it.
    SettingsStore(SettingsStore::OpenMode::Create)
        .WriteString(QStringLiteral("Language"), language);
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    // The guest account is enough, since only the loaded lists are checked.
    QVERIFY(tryLogin(*login, QStringLiteral("guest"), QStringLiteral("guest")));
    QCOMPARE(dmData->StatusList.value(0).Description, firstStatus);
}

// Top and left are written but width is not. The test expects the window moved to (44, 33) with
// the size and state from init, so the height and maximized values after the gap are not applied.
void TestLogin::geometryStopsAtFirstMissingValue() {
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteInteger(QStringLiteral("WindowsTop"), 33);
        store.WriteInteger(QStringLiteral("WindowLeft"), 44);
        store.WriteInteger(QStringLiteral("WindowHeight"), 500);
        store.WriteBool(QStringLiteral("WindowMaximized"), true);
    }
    auto login = makeLogin({QString(), demoPath_, QStringLiteral("SYSDBA"), QString()});
    QCOMPARE(mainWindow_.pos(), QPoint(44, 33));
    QCOMPARE(mainWindow_.size(), QSize(798, 598));
    QVERIFY(!(mainWindow_.windowState() & Qt::WindowMaximized));
}

QTEST_MAIN(TestLogin)
#include "test_login.moc"
