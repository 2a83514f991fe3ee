#include "uDbTestKit.h"
#include "uFbConnection.h"
#include "uFbEnvironment.h"
#include "uFbError.h"
#include "uMessagesManager.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <iostream>
#include <string>

// Every process that opens one embedded database file must coordinate
// through one lock area; one that cannot is refused before the engine reads
// the file. The other processes are copies of this test program started with
// another home (another user's lock folder) or another lock folder.
class TestLockArea : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void anotherLockAreaIsRefused_data();
    void anotherLockAreaIsRefused();
    void unpreparedLockFolderRefusesLocalFiles();
    void deletedLockFolderRefusesUntilEveryCopyHasEnded();

private:
    // A copy of this program that opens path with the given environment
    // changes, says OPEN or REFUSED and, when hold is set, keeps the database
    // open until told to end.
    struct Copy {
        QProcess process;
        QString said;
    };
    void start(Copy& copy, const QString& path, const QString& home, bool hold);
    static void end(Copy& copy);
    QTemporaryDir homes_;
};

void TestLockArea::initTestCase() {
    dbtestkit::prepare();
    QVERIFY(homes_.isValid());
}

void TestLockArea::start(Copy& copy, const QString& path, const QString& home, bool hold) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("FIREBIRD"));
    env.remove(QStringLiteral("FIREBIRD_LOCK"));
    env.remove(QStringLiteral("XDG_CACHE_HOME"));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("QUILLORY_LOCKAREA_CHILD"), path);
    if (hold)
        env.insert(QStringLiteral("QUILLORY_LOCKAREA_HOLD"), QStringLiteral("1"));
    copy.process.setProcessEnvironment(env);
    copy.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.process.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(copy.process.waitForStarted());
    QVERIFY(copy.process.waitForReadyRead(60000));
    copy.said = QString::fromUtf8(copy.process.readLine()).trimmed();
}

void TestLockArea::end(Copy& copy) {
    copy.process.write("end\n");
    copy.process.closeWriteChannel();
    copy.process.waitForFinished(60000);
}

void TestLockArea::anotherLockAreaIsRefused_data() {
    QTest::addColumn<bool>("otherFirst");
    QTest::newRow("another user's copy holds the file") << true;
    QTest::newRow("another user's copy comes second") << false;
}

void TestLockArea::anotherLockAreaIsRefused() {
    QFETCH(bool, otherFirst);
    const QString path = dbtestkit::newDatabase();
    const QString otherHome = homes_.filePath(QStringLiteral("other-user"));
    const QString refused =
        QStringLiteral("REFUSED ") + catalogueText("Login", "EmbeddedOtherLockArea");
    if (otherFirst) {
        Copy other;
        start(other, path, otherHome, true);
        QCOMPARE(other.said, QStringLiteral("OPEN"));
        TFbConnection db;
        try {
            db.open(QString(), path, QStringLiteral("SYSDBA"), QString());
            QFAIL("the file was opened beside a copy with another lock folder");
        } catch (const EFbError& error) {
            QCOMPARE(error.message(), catalogueText("Login", "EmbeddedOtherLockArea"));
        }
        QVERIFY(!db.connected());
        end(other);
        db.open(QString(), path, QStringLiteral("SYSDBA"), QString()); // free again
        db.close();
    } else {
        TFbConnection db;
        db.open(QString(), path, QStringLiteral("SYSDBA"), QString());
        Copy other;
        start(other, path, otherHome, false);
        QCOMPARE(other.said, refused);
        end(other);
        // A copy with the same lock folder shares the file as before.
        Copy same;
        start(same, path, QDir::homePath(), false);
        QCOMPARE(same.said, QStringLiteral("OPEN"));
        end(same);
    }
}

// A lock folder that cannot be made (the home's cache folder is a plain
// file) leaves local files closed with the reason, instead of opening them
// with the engine's default lock folder.
void TestLockArea::unpreparedLockFolderRefusesLocalFiles() {
    const QString path = dbtestkit::newDatabase();
    const QString home = homes_.filePath(QStringLiteral("home-without-cache"));
    QVERIFY(QDir().mkpath(home));
    QFile cache(home + QStringLiteral("/.cache"));
    QVERIFY(cache.open(QIODevice::WriteOnly));
    cache.close();
    Copy copy;
    start(copy, path, home, false);
    const QString folder = home + QStringLiteral("/.cache/quillory/firebird-lock");
    const QString expected = QStringLiteral("REFUSED ") +
                             catalogueText("Login", "EmbeddedUnavailable").arg(folder, QString());
    QVERIFY2(copy.said.startsWith(expected.section(QLatin1Char('('), 0, 0)), qPrintable(copy.said));
    end(copy);
}

// A lock folder deleted while a copy holds a file: a copy started afterwards
// makes a new one and is refused that file; the first copy refuses to open
// further files until it is started again.
void TestLockArea::deletedLockFolderRefusesUntilEveryCopyHasEnded() {
    const QString path = dbtestkit::newDatabase();
    const QString next = dbtestkit::newDatabase();
    TFbConnection db;
    db.open(QString(), path, QStringLiteral("SYSDBA"), QString());
    QVERIFY(QDir(lockAreaFolder()).removeRecursively());

    Copy later;
    start(later, path, QDir::homePath(), false);
    QCOMPARE(later.said,
             QStringLiteral("REFUSED ") + catalogueText("Login", "EmbeddedOtherLockArea"));
    end(later);
    TFbConnection second;
    try {
        second.open(QString(), next, QStringLiteral("SYSDBA"), QString());
        QFAIL("a file was opened after the lock folder was deleted");
    } catch (const EFbError& error) {
        QCOMPARE(error.message(),
                 catalogueText("Login", "EmbeddedLockFolderGone").arg(lockAreaFolder()));
    }
    db.close();
    // Every copy of the old lock folder has ended: a new copy opens the file.
    Copy fresh;
    start(fresh, path, QDir::homePath(), false);
    QCOMPARE(fresh.said, QStringLiteral("OPEN"));
    end(fresh);
}

// The other copy's side.
static int runCopy(const QString& path) {
    std::string said;
    TFbConnection db;
    try {
        try {
            prepareFirebirdEnvironment();
        } catch (const QuilloryError&) {
            // As the program does: the start goes on, and local files are
            // refused with the reason when they are opened.
        }
        db.open(QString(), path, QStringLiteral("SYSDBA"), QString());
        said = "OPEN";
    } catch (const QuilloryError& error) {
        said = "REFUSED " + error.message().toStdString();
    }
    std::printf("%s\n", said.c_str());
    std::fflush(stdout);
    std::string line;
    if (qEnvironmentVariableIsSet("QUILLORY_LOCKAREA_HOLD"))
        std::getline(std::cin, line);
    return 0;
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet("QUILLORY_LOCKAREA_CHILD"))
        return runCopy(qEnvironmentVariable("QUILLORY_LOCKAREA_CHILD"));
    QCoreApplication app(argc, argv);
    TestLockArea test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_lockarea.moc"
