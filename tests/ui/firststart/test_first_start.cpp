/*
 * Drives the first-start greeting and the new-database dialog on real widgets, then checks what
 * they left in the settings store and in the database files they created. Before each test, init
 * makes a fresh temporary folder and points XDG_DATA_HOME into it, so the demo database path falls
 * under that folder. A modal dialog is answered by a callback that is registered before the click
 * that opens it. Message boxes are read back through TMessageBox::takeShown, and their count is
 * checked. The data-driven tests run once per row of their _data method.
 */
#include "uFirstStart.h"
#include "uLoginSession.h"
#include "uNewDatabase.h"
#include "uSettingsStore.h"
#include "uUiTestKit.h"

#include <QCommandLinkButton>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <unistd.h>

// The greeting of a program without a database, on real widgets and real
// embedded databases.
class TestFirstStart : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void greetsOnlyWithoutDatabase_data();
    void greetsOnlyWithoutDatabase();
    void createsDatabaseToLogInto();
    void opensTheDemo();
    void badPathLosesNothing_data();
    void badPathLosesNothing();

private:
    // Sets the dialog's four inputs, finding each one by object name; findChild returns null for a
    // name the dialog does not use.
    static void fill(TFNewDatabase& dialog, const QString& path, const QString& project,
                     const QString& password, const QString& confirm);
    uitestkit::Fixture fixture_;
    // Held by pointer so init can swap in a fresh folder for each test; the replaced QTemporaryDir
    // is destroyed, and with it its folder.
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestFirstStart::initTestCase() {
    dbtestkit::prepare();
}

void TestFirstStart::init() {
    fixture_.startTest();
    // A new folder per test, so no file left by an earlier test or row can change the outcome.
    dir_ = std::make_unique<QTemporaryDir>();
    // opensTheDemo expects NewDatabase::demoPath to lie under this data folder, so the demo is
    // created inside the test's own folder.
    qputenv("XDG_DATA_HOME", dir_->filePath(QStringLiteral("data")).toLocal8Bit());
}

void TestFirstStart::cleanup() {
    fixture_.endTest();
}

void TestFirstStart::fill(TFNewDatabase& dialog, const QString& path, const QString& project,
                          const QString& password, const QString& confirm) {
    dialog.findChild<QLineEdit*>(QStringLiteral("editFile"))->setText(path);
    dialog.findChild<QLineEdit*>(QStringLiteral("editProject"))->setText(project);
    dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"))->setText(password);
    dialog.findChild<QLineEdit*>(QStringLiteral("editConfirm"))->setText(confirm);
}

void TestFirstStart::greetsOnlyWithoutDatabase_data() {
    QTest::addColumn<QByteArray>("ini"); // empty: no settings file
    QTest::addColumn<bool>("greets");
    QTest::newRow("no settings") << QByteArray() << true;
    QTest::newRow("settings naming no database") << QByteArray("Language=English\n") << true;
    QTest::newRow("settings naming a database") << QByteArray("Database=/data/bugs.fdb\n") << false;
}

void TestFirstStart::greetsOnlyWithoutDatabase() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, greets);
    // Removed first, so the "no settings" row really starts without a file even when an earlier
    // row wrote one.
    QFile::remove(SettingsStore::fileName());
    if (!ini.isEmpty()) {
        // The settings folder may not exist yet in the fresh data folder.
        QVERIFY(QDir().mkpath(QFileInfo(SettingsStore::fileName()).absolutePath()));
        QFile file(SettingsStore::fileName());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The rows hold only key lines, and the [General] header puts them in the ungrouped
        // section; for example, "Language=English\n" gives a file with no Database key.
        file.write("[General]\n" + ini);
    }
    // Only a Database key stops the greeting: the Language row still expects IsDue to be true.
    QCOMPARE(TFFirstStart::IsDue(), greets);
}

void TestFirstStart::createsDatabaseToLogInto() {
    // The space in the file name and the ampersand in the project name are checked to come back
    // unchanged.
    const QString path = dir_->filePath(QStringLiteral("team bugs.fdb"));
    TFFirstStart greeting;
    greeting.show();
    // The button click opens TFNewDatabase modally, and that modal call does not return on its
    // own, so the answer must be in place first; it fills the dialog and presses OK from inside.
    auto answer = uitestkit::answerModal<TFNewDatabase>([&](TFNewDatabase* dialog) {
        fill(*dialog, path, QStringLiteral("Bugs & Co"), QStringLiteral("pw-1"),
             QStringLiteral("pw-1"));
        dialog->findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    });
    greeting.findChild<QCommandLinkButton*>(QStringLiteral("btnCreate"))->click();
    QVERIFY(answer->seen);
    // No message box means the creation raised no error or warning.
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(greeting.result(), int(QDialog::Accepted));

    const SettingsStore settings;
    QCOMPARE(settings.ReadString(QStringLiteral("Database")), path);
    // The embedded database is opened by path alone, so no Server is expected.
    QCOMPARE(settings.ReadString(QStringLiteral("Server")), QString());
    QCOMPARE(uitestkit::scalar(path, QStringLiteral("SELECT COUNT(*) FROM STATUS")), 14);
    const QList<QVariantList> projects =
        uitestkit::rows(path, QStringLiteral("SELECT ID_PROJECT, NAME, ACTIV FROM PROJECTS"));
    QCOMPARE(projects.size(), 1);
    QCOMPARE(projects[0][1].toString(), QStringLiteral("Bugs & Co"));
    // The project id is read back because logging in needs it.
    const int project = projects[0][0].toInt();
    QCOMPARE(uitestkit::scalar(path, QStringLiteral("SELECT COUNT(*) FROM USERS WHERE NAME = "
                                                    "'admin' AND SECURITY_LEVEL = 0")),
             1);
    // A wrong password must be refused with QuilloryError before the right one is tried; the
    // second call fails the test only if it throws.
    QVERIFY_THROWS_EXCEPTION(QuilloryError, fixture_.logIn(path, QStringLiteral("admin"),
                                                           QStringLiteral("vexil"), project));
    fixture_.logIn(path, QStringLiteral("admin"), QStringLiteral("pw-1"), project);
}

void TestFirstStart::opensTheDemo() {
    // Built from the data folder that init set, not from the current folder.
    const QString expected =
        dir_->filePath(QStringLiteral("data")) + QStringLiteral("/Varnetic/Quillory/demo.fdb");
    QCOMPARE(NewDatabase::demoPath(), expected);
    TFFirstStart greeting;
    greeting.show();
    // No modal is answered here: the demo is expected to open without asking anything.
    greeting.findChild<QCommandLinkButton*>(QStringLiteral("btnDemo"))->click();
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(greeting.result(), int(QDialog::Accepted));
    QVERIFY(QFile::exists(expected));
    const SettingsStore settings;
    QCOMPARE(settings.ReadString(QStringLiteral("Database")), expected);
    QCOMPARE(settings.ReadString(QStringLiteral("Alias")), QStringLiteral("Demo"));
    fixture_.logIn(expected);
}

void TestFirstStart::badPathLosesNothing_data() {
    QTest::addColumn<QString>("where");   // file under the test folder
    QTest::addColumn<QString>("message"); // what the refusal says, %1 the path
    // Each row pairs a path inside the test folder with the message the refusal must begin with.
    const auto& m = MessagesManager->Login;
    QTest::newRow("existing file") << QStringLiteral("kept.fdb") << m.NewDatabaseFileExists;
    // kept.fdb is a plain file, so a path through it has no real parent folder and gets the same
    // message as a missing folder.
    QTest::newRow("folder that is a file")
        << QStringLiteral("kept.fdb/new.fdb") << m.NewDatabaseNoFolder;
    QTest::newRow("missing folder") << QStringLiteral("nowhere/new.fdb") << m.NewDatabaseNoFolder;
    QTest::newRow("read-only folder") << QStringLiteral("locked/new.fdb") << m.NewDatabaseFailed;
}

void TestFirstStart::badPathLosesNothing() {
    QFETCH(QString, where);
    QFETCH(QString, message);
    // Rewritten in every row, so each row can show that the refusal left it untouched.
    const QString kept = dir_->filePath(QStringLiteral("kept.fdb"));
    {
        QFile file(kept);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("someone's data");
    }
    const QString locked = dir_->filePath(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(locked));
    // Owner may read and enter but not write, so creating new.fdb inside should fail.
    QVERIFY(QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // A process running as root ignores these permissions, so the locked row could not fail as
    // expected.
    if (where.startsWith(QLatin1String("locked")) && geteuid() == 0)
        QSKIP("root writes into a read-only folder");

    const QString path = dir_->filePath(where);
    TFNewDatabase dialog;
    dialog.show();
    fill(dialog, path, QStringLiteral("Bugs"), QStringLiteral("pw"), QStringLiteral("pw"));
    dialog.findChild<QPushButton*>(QStringLiteral("BtnOK"))->click();
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // Only the first line of the expected text, with %1 replaced by the path, must begin the shown
    // text; anything after that line is not compared.
    QVERIFY2(shown[0].text.startsWith(message.arg(path).section(QLatin1Char('\n'), 0, 0)),
             qPrintable(shown[0].text));
    // After a refusal the dialog stays open, keeping the path and password for correction.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("editFile"))->text(), path);
    QCOMPARE(dialog.findChild<QLineEdit*>(QStringLiteral("editPassword"))->text(),
             QStringLiteral("pw"));
    QFile file(kept);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone's data"));
    // Even the row that did reach a real folder must leave no file behind.
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("locked/new.fdb"))));
    // A refused creation must not record any database in the settings.
    QVERIFY(SettingsStore().ReadString(QStringLiteral("Database")).isEmpty());
}

QTEST_MAIN(TestFirstStart)
#include "test_first_start.moc"
