/*
 * Exercises the connection, transaction and query classes and their error types against a real
 * database made by dbtestkit. The cases cover connect failures and their advice text, text round
 * trips with NULL, Latin-1 and length limits, statement reuse across a reconnect, waits and lock
 * conflicts between attachments, cursor and guard cleanup, recovery after a killed attachment, and
 * two processes sharing one embedded file. Most cases open their own Attachment objects on path_,
 * so committed rows pile up in that one database and each case writes under names of its own. main
 * also serves as the child process when QUILLORY_SHARE_CHILD is set.
 */
#include "uDbTestKit.h"
#include "uFbConnection.h"
#include "uFbError.h"
#include "uFbQuery.h"
#include "uFbReasons.h"
#include "uFbTransaction.h"
#include "uMessagesManager.h"

#include <QDir>
#include <QProcess>
#include <QtTest>
#include <thread>

// The Firebird layer over a real embedded database (and the loopback server
// where a case needs one).
class TestFbLayer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void connectErrors_data();
    void connectErrors();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void nonLatin1RefusedBeforeWriting();
    void overlongTextRefused_data();
    void overlongTextRefused();
    void preparedOnceReusedAndAfterReconnect();
    void readWaitsForAWriterThenSeesItsRow();
    void lockConflictReportedWithinTheTimeOut();
    void pathsOutsideAscii_data();
    void pathsOutsideAscii();
    void guardRollsBackUncommittedWork();
    void cursorClosesOnEveryExit();
    void lostConnectionComesBackOnTheNextCall();
    void twoProcessesShareAnEmbeddedDatabase();

private:
    // A second attachment with its own transaction.
    struct Attachment {
        TFbConnection db;
        // Declared after db so that db already exists when tr takes its address; members are built
        // in declaration order and destroyed in reverse, so tr goes first.
        TFbTransaction tr{&db};
        explicit Attachment(const QString& path) {
            // An empty server name opens through the embedded engine, as in the other embedded
            // opens in this file.
            db.open(QString(), path, QStringLiteral("SYSDBA"), QStringLiteral("x"));
        }
    };
    // Counts SYSTEM_TABLE rows with the given PROPERTY_NAME inside a's own transaction, so rows
    // that a has written but not committed are counted too.
    int countProperties(Attachment& a, const QString& name);
    // Set once in initTestCase and shared by every case that uses Attachment.
    QString path_;
};

void TestFbLayer::initTestCase() {
    dbtestkit::prepare();
    path_ = dbtestkit::newDatabase();
}

int TestFbLayer::countProperties(Attachment& a, const QString& name) {
    TFbQuery q(&a.db, &a.tr);
    q.setSQL(QStringLiteral("SELECT COUNT(*) FROM SYSTEM_TABLE WHERE PROPERTY_NAME = :N"));
    q.setString(QStringLiteral("N"), name);
    q.open();
    q.next();
    // COUNT(*) always yields exactly one row, so the result of next() is not checked.
    return q.asInteger(0);
}

void TestFbLayer::connectErrors_data() {
    QTest::addColumn<bool>("overServer");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("fragment"); // of the database's own message
    QTest::addColumn<QString>("reason");   // the Options entry that says what to correct

    QTest::newRow("embedded: missing file") << false << QString() << "/nonexistent/folder/none.fdb"
                                            << "x"
                                            << "/nonexistent/folder/none.fdb"
                                            << "ConnectionNoFile";
    QTest::newRow("embedded: not a database")
        << false << QString() << QString(QUILLORY_SOURCE_DIR "/db/create.sql") << "x"
        << "not a valid database"
        << "ConnectionNotDatabase";
    // overServer is false here but the server field is not empty, so these rows go out over the
    // network without needing the loopback server to be available.
    QTest::newRow("unknown host") << false << "no-such-host.invalid"
                                  << "/x.fdb"
                                  << "x"
                                  << "no-such-host.invalid"
                                  << "ConnectionUnknownHost";
    // The host/port form asks for port 1 on localhost, where nothing is expected to listen; that
    // gives the server-down reason rather than the unknown-host one.
    QTest::newRow("server down") << false << "localhost/1"
                                 << "/x.fdb"
                                 << "x"
                                 << "localhost"
                                 << "ConnectionServerDown";
    // The empty database and password are filled in from serverTarget() below, so only the field
    // under test differs from a working login.
    QTest::newRow("server: wrong password") << true << QString() << QString() << "wrong"
                                            << "password"
                                            << "ConnectionBadLogin";
    QTest::newRow("server: missing file")
        << true << QString() << "/nonexistent/none.fdb" << QString() << "/nonexistent/none.fdb"
        << "ConnectionNoFile";
}

// Every failed connect names what to correct, then gives the database's words.
void TestFbLayer::connectErrors() {
    QFETCH(bool, overServer);
    QFETCH(QString, server);
    QFETCH(QString, database);
    QFETCH(QString, password);
    QFETCH(QString, fragment);
    QFETCH(QString, reason);
    QString user = QStringLiteral("SYSDBA");
    if (overServer) {
        if (!dbtestkit::serverAvailable())
            QSKIP(dbtestkit::serverMissingReason());
        const dbtestkit::Target target = dbtestkit::serverTarget();
        server = target.server;
        if (database.isEmpty())
            database = target.database;
        if (password.isEmpty())
            password = target.password;
    }
    TFbConnection db;
    try {
        db.open(server, database, user, password);
        QFAIL("the connection was opened");
    } catch (const EFbError& error) {
        QVERIFY2(error.message().contains(fragment, Qt::CaseInsensitive),
                 qPrintable(error.message()));
        // The advice is looked up by the reason's name. If it contains %1, host and down reasons
        // fill it with the server, and the others with the database path; for example,
        // ConnectionUnknownHost would receive "no-such-host.invalid".
        QString expected = catalogueText("Options", reason.toLatin1().constData());
        if (expected.contains(QLatin1String("%1")))
            expected = expected.arg(reason.endsWith(QLatin1String("Host")) ||
                                            reason.endsWith(QLatin1String("Down"))
                                        ? server
                                        : database);
        // The expected form is the advice, one blank line, then the engine's message unchanged.
        QCOMPARE(connectionFailureText(error, server, database),
                 expected + QStringLiteral("\n\n") + error.message());
    }
    // A failed open must leave the connection closed, not half open.
    QVERIFY(!db.connected());
}

void TestFbLayer::valuesRoundTrip_data() {
    QTest::addColumn<QVariant>("value");
    QTest::newRow("null") << QVariant();
    QTest::newRow("empty text is not null") << QVariant(QString());
    QTest::newRow("latin-1 text") << QVariant(QStringLiteral("Größe, café, naïve, ÿ"));
    // The column holds 150 characters, since overlongTextRefused treats 151 as one more than the
    // column, so this is the longest value that must still fit.
    QTest::newRow("150 characters") << QVariant(QString(150, QLatin1Char('x')));
    QTest::newRow("quotes and markers") << QVariant(QStringLiteral("it's :NAME -- /*"));
}

// Text goes in and comes back unchanged, NULL told apart from empty text.
void TestFbLayer::valuesRoundTrip() {
    QFETCH(QVariant, value);
    Attachment a(path_);
    TFbQuery insert(&a.db, &a.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) "
                                 "VALUES (:NAME, :VALUE)"));
    // The data tag becomes the row's name, so each row writes its own key into the shared
    // database.
    const QString name = QString::fromLatin1(QTest::currentDataTag());
    insert.setString(QStringLiteral("NAME"), name);
    if (value.isNull())
        insert.setNull(QStringLiteral("VALUE"));
    else
        insert.setString(QStringLiteral("VALUE"), value.toString());
    insert.execute();
    QCOMPARE(insert.rowsAffected(), 1);
    a.tr.commit();

    // A second attachment reads after a's commit, so the value is checked as the database stored
    // it.
    Attachment b(path_);
    TFbQuery select(&b.db, &b.tr);
    select.setSQL(
        QStringLiteral("SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = :NAME"));
    // The lower-case parameter name here and the column name below still match, so both lookups
    // ignore case.
    select.setString(QStringLiteral("name"), name);
    select.open();
    QVERIFY(select.next());
    QCOMPARE(select.isNull(QStringLiteral("PROPERTY_VALUE")), value.isNull());
    QCOMPARE(select.value(0).isNull(), value.isNull());
    QCOMPARE(select.asString(QStringLiteral("property_value")), value.toString());
    QVERIFY(!select.next());
}

void TestFbLayer::nonLatin1RefusedBeforeWriting() {
    Attachment a(path_);
    TFbQuery insert(&a.db, &a.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) "
                                 "VALUES (:NAME, :VALUE)"));
    insert.setString(QStringLiteral("NAME"), QStringLiteral("euro"));
    try {
        // setString itself throws, before any execute, because the euro sign lies outside Latin-1.
        insert.setString(QStringLiteral("VALUE"), QStringLiteral("costs 5 €"));
        QFAIL("text with a euro sign was accepted");
    } catch (const EFbTextEncoding& error) {
        QVERIFY2(error.message().contains(QStringLiteral("U+20AC")), qPrintable(error.message()));
    }
    QVERIFY(!a.tr.active()); // nothing was sent
    // The count runs in a transaction begun only now and must find no "euro" row.
    QCOMPARE(countProperties(a, QStringLiteral("euro")), 0);
}

void TestFbLayer::overlongTextRefused_data() {
    QTest::addColumn<int>("length");
    QTest::newRow("one more than the column") << 151;
    QTest::newRow("more than any text column") << 40000;
    // A length kept in 16 bits would wrap to 10 here and fit the column.
    QTest::newRow("65,536 more than fits") << 65536 + 10;
}

// Text longer than its parameter can hold fails; never is a part of it stored.
void TestFbLayer::overlongTextRefused() {
    QFETCH(int, length);
    Attachment a(path_);
    TFbQuery insert(&a.db, &a.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE (PROPERTY_NAME, PROPERTY_VALUE) "
                                 "VALUES (:NAME, :VALUE)"));
    const QString name = QStringLiteral("long%1").arg(length);
    insert.setString(QStringLiteral("NAME"), name);
    try {
        insert.setString(QStringLiteral("VALUE"), QString(length, QLatin1Char('x')));
        // The refusal may come from setString or from execute, so both sit inside the try.
        insert.execute();
        QFAIL("over-long text was accepted");
    } catch (const EFbError& error) {
        QVERIFY(!error.message().isEmpty());
    }
    // The transaction is rolled back only if the failure came after it had begun; otherwise the
    // count starts a new one.
    if (a.tr.active())
        a.tr.rollback();
    // Zero shows that no cut-down prefix was stored under this row's name.
    QCOMPARE(countProperties(a, name), 0);
}

void TestFbLayer::preparedOnceReusedAndAfterReconnect() {
    Attachment a(path_);
    TFbQuery insert(&a.db, &a.tr);
    // With no column list, values bind in the table's column order: NAME fills PROPERTY_NAME and
    // VALUE fills PROPERTY_VALUE.
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES (:NAME, :VALUE)"));
    insert.prepare();
    // prepare() alone is enough to report the parameter names, in the order they appear in the
    // SQL.
    QCOMPARE(insert.parameterNames(), (QStringList{"NAME", "VALUE"}));
    // A longer value follows a shorter one, then a shorter one again, all through one prepared
    // statement.
    const QStringList values{QStringLiteral("a"), QStringLiteral("a much longer value than a"),
                             QStringLiteral("b")};
    for (int i = 0; i < values.size(); ++i) {
        insert.setString(QStringLiteral("NAME"), QStringLiteral("reuse%1").arg(i));
        insert.setString(QStringLiteral("VALUE"), values[i]);
        insert.execute();
        QVERIFY(insert.prepared());
    }
    a.tr.commit();
    // After the connection is closed and opened again, the same object
    // prepares itself again.
    a.db.close();
    // Closing the connection drops the preparation of every query on it.
    QVERIFY(!insert.prepared());
    a.db.open(QString(), path_, QStringLiteral("SYSDBA"), QString());
    TFbQuery select(&a.db, &a.tr);
    select.setSQL(QStringLiteral("SELECT PROPERTY_VALUE FROM SYSTEM_TABLE "
                                 "WHERE PROPERTY_NAME STARTING WITH 'reuse' ORDER BY 1"));
    select.open();
    QStringList read;
    while (select.next())
        read << select.asString(0);
    // ORDER BY 1 sorts by value: "a" before "a much longer value than a" before "b".
    QCOMPARE(read, (QStringList{"a", "a much longer value than a", "b"}));
    // VALUE is not set again here; execute must prepare the statement again on the reopened
    // connection and still insert one row.
    insert.setString(QStringLiteral("NAME"), QStringLiteral("reuse3"));
    insert.execute();
    QCOMPARE(insert.rowsAffected(), 1);
    // Rolled back so that reuse3 is never committed to the shared database.
    a.tr.rollback();
}

// A read that meets a row another transaction is writing waits for that
// transaction and then reads what it committed; it never reads an older
// version of the row, whose chase loses rows when other processes collect
// garbage meanwhile.
void TestFbLayer::readWaitsForAWriterThenSeesItsRow() {
    Attachment writer(path_), reader(path_);
    TFbQuery insert(&writer.db, &writer.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES ('pending', 'x')"));
    insert.execute();
    // The writer sees its own uncommitted row.
    QCOMPARE(countProperties(writer, QStringLiteral("pending")), 1);
    std::thread committer([&writer] {
        QThread::msleep(300);
        writer.tr.commit();
    });
    // This count runs while the writer is still uncommitted. It must block on the pending row and
    // return only after the commit 300 ms later, so seen is 1 rather than 0.
    const int seen = countProperties(reader, QStringLiteral("pending"));
    committer.join();
    QCOMPARE(seen, 1);
}

void TestFbLayer::lockConflictReportedWithinTheTimeOut() {
    Attachment first(path_), second(path_);
    TFbQuery update1(&first.db, &first.tr), update2(&second.db, &second.tr);
    const QString sql = QStringLiteral("UPDATE SYSTEM_TABLE SET PROPERTY_VALUE = :V "
                                       "WHERE PROPERTY_NAME = 'Version'");
    update1.setSQL(sql);
    update2.setSQL(sql);
    update1.setString(QStringLiteral("V"), QStringLiteral("first"));
    update2.setString(QStringLiteral("V"), QStringLiteral("second"));
    // first now holds an uncommitted change to the Version row, which the second update must meet.
    update1.execute();
    try {
        update2.execute(); // an endless wait would hang here
        QFAIL("the second update did not conflict");
    } catch (const EFbError& error) {
        QVERIFY2(error.isLockConflict(), qPrintable(error.message()));
        // Lock conflicts arrive as the EFbLockConflict subtype, so callers can catch them on their
        // own.
        QVERIFY(dynamic_cast<const EFbLockConflict*>(&error) != nullptr);
    }
    // Both are rolled back, so the shared database's Version row keeps its value.
    first.tr.rollback();
    second.tr.rollback();
}

void TestFbLayer::pathsOutsideAscii_data() {
    QTest::addColumn<bool>("overServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

// A database in a folder whose name is not ASCII opens, on the embedded
// engine and on a server (the name travels as UTF-8).
void TestFbLayer::pathsOutsideAscii() {
    QFETCH(bool, overServer);
    if (overServer && !dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    // On a server the folder must be one that the server can reach, taken from the environment.
    const QString base =
        overServer ? qEnvironmentVariable("QUILLORY_TEST_FB_DIR") : QFileInfo(path_).absolutePath();
    // The bool becomes 0 or 1, which gives the embedded and server rows separate folders.
    const QString folder = base + QStringLiteral("/josé ü ș %1").arg(overServer);
    QVERIFY(QDir().mkpath(folder));
    // Others get full access too, so a server process running as another user can enter the folder
    // and write the file.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    const QString path = folder + QStringLiteral("/bugs.fdb");
    // Removes any file left from an earlier run, because QFile::copy does not overwrite an
    // existing target.
    QFile::remove(path);
    // A fresh copy is used rather than path_, so this database has had no writes from earlier
    // cases.
    QVERIFY(QFile::copy(dbtestkit::newDatabase(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                    QFile::WriteOther);
    const QString server = overServer ? qEnvironmentVariable("QUILLORY_TEST_FB_SERVER") : QString();
    const QString password =
        overServer ? qEnvironmentVariable("QUILLORY_TEST_FB_PASSWORD") : QString();
    TFbConnection db;
    db.open(server, path, QStringLiteral("SYSDBA"), password);
    TFbTransaction tr(&db);
    TFbQuery q(&db, &tr);
    q.setSQL(QStringLiteral("SELECT PROPERTY_VALUE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = "
                            "'Version'"));
    q.open();
    QVERIFY(q.next());
    // A new database's Version row holds 2.4.
    QCOMPARE(q.asString(0), QStringLiteral("2.4"));
    q.close();
    tr.commit();
    db.close();
}

void TestFbLayer::guardRollsBackUncommittedWork() {
    Attachment a(path_);
    TFbQuery insert(&a.db, &a.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES ('guarded', 'x')"));
    try {
        // The exception leaves the guard's scope without a commit, and the guard's destruction
        // must roll the insert back.
        TFbTransactionGuard guard(a.tr);
        insert.execute();
        throw QuilloryError(QStringLiteral("something failed before the commit"));
    } catch (const QuilloryError&) {
    }
    QVERIFY(!a.tr.active());
    QCOMPARE(countProperties(a, QStringLiteral("guarded")), 0);
    {
        TFbTransactionGuard guard(a.tr);
        insert.execute();
        // Committed through the guard, so leaving the scope afterwards must not undo the insert.
        guard.commit();
    }
    Attachment other(path_);
    // A separate attachment proves the row was committed, not just visible to a.
    QCOMPARE(countProperties(other, QStringLiteral("guarded")), 1);
}

void TestFbLayer::cursorClosesOnEveryExit() {
    Attachment a(path_);
    // Rows 1 and 2 read; row 3 divides by zero while it is fetched.
    TFbQuery query(&a.db, &a.tr);
    // N runs from 1 to 5; 6/(3-1) gives 3, 6/(3-2) gives 6, and 6/(3-3) fails.
    query.setSQL(QStringLiteral("WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL "
                                "SELECT I + 1 FROM N WHERE I < 5) SELECT 6 / (3 - I) FROM N"));
    int read = 0;
    try {
        // The cursor opens the query and closes it on leaving its scope, also when next() throws.
        TFbCursor cursor(query);
        while (cursor.next())
            ++read;
        QFAIL("the third row did not fail");
    } catch (const EFbError&) {
    }
    QCOMPARE(read, 2);
    QVERIFY(!query.isOpen());

    // A reading that ends early leaves it closed too, its transaction running.
    query.setSQL(QStringLiteral("SELECT RDB$RELATION_ID FROM RDB$RELATIONS"));
    {
        TFbCursor cursor(query);
        QVERIFY(cursor.next());
        QVERIFY(query.isOpen());
    }
    QVERIFY(!query.isOpen());
    // The cursor closes only the query; the transaction it ran in stays active until rolled back
    // here.
    QVERIFY(a.tr.active());
    a.tr.rollback();
}

// An attachment killed under the program: the call that meets it fails, the
// next one opens the database again. Writes the loss took with it are not
// silently left behind: the unit of work they belonged to fails.
void TestFbLayer::lostConnectionComesBackOnTheNextCall() {
    Attachment victim(path_), admin(path_);
    // Learns victim's attachment id through CURRENT_CONNECTION, then deletes that id's
    // MON$ATTACHMENTS row from admin. That makes the engine end the attachment once admin commits.
    auto kill = [&] {
        TFbQuery id(&victim.db, &victim.tr);
        id.setSQL(QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE"));
        id.open();
        id.next();
        const qint64 attachment = id.asInt64(0);
        id.close();
        TFbQuery drop(&admin.db, &admin.tr);
        drop.setSQL(QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = :ID"));
        drop.setInt64(QStringLiteral("ID"), attachment);
        drop.execute();
        admin.tr.commit();
    };
    TFbQuery read(&victim.db, &victim.tr);
    read.setSQL(QStringLiteral("SELECT COUNT(*) FROM SYSTEM_TABLE"));
    kill();
    try {
        // The first call on the dead attachment fails and marks the connection as lost.
        read.open();
        read.next();
        QFAIL("a read on a killed attachment succeeded");
    } catch (const EFbError& error) {
        QVERIFY2(error.isConnectionLost(), qPrintable(error.message()));
    }
    QVERIFY(victim.db.lost());
    read.open(); // the database is opened again
    QVERIFY(read.next());
    QVERIFY(read.asInteger(0) > 0);
    read.close();
    QVERIFY(!victim.db.lost());

    // Uncommitted writes lost with the attachment.
    victim.tr.commit();
    TFbQuery insert(&victim.db, &victim.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES ('lost write', 'x')"));
    // This write is still uncommitted when the attachment is killed.
    insert.execute();
    kill();
    try {
        read.open();
        QFAIL("a read on a killed attachment succeeded");
    } catch (const EFbError& error) {
        QVERIFY2(error.isConnectionLost(), qPrintable(error.message()));
    }
    try {
        // The second call does not simply reconnect: the lost transaction held writes, so it fails
        // with the catalogue's unsaved-work message.
        read.open();
        QFAIL("the unit of work went on without its writes");
    } catch (const EFbError& error) {
        QCOMPARE(error.message(), catalogueText("Login", "ConnectionLostUnsaved"));
    }
    // Only the third call reopens the database and runs.
    read.open();
    read.next();
    read.close();
    // The insert was never committed, so after reconnecting no such row exists.
    QCOMPARE(countProperties(victim, QStringLiteral("lost write")), 0);
    victim.tr.commit();
}

// Two processes write to one embedded database at the same time: each sees
// the other's committed rows.
void TestFbLayer::twoProcessesShareAnEmbeddedDatabase() {
    Attachment parent(path_); // held open while the child works
    TFbQuery insert(&parent.db, &parent.tr);
    insert.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES ('from parent', 'x')"));
    insert.execute();
    // Committed before the child starts, so the child's own attachment can see the row.
    parent.tr.commit();

    QProcess child;
    // Merged channels put the child's stderr into readAll(), which becomes the failure message
    // below.
    child.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // This variable makes main run runShareChild on path_ instead of the tests.
    env.insert(QStringLiteral("QUILLORY_SHARE_CHILD"), path_);
    child.setProcessEnvironment(env);
    // The child is this same executable, started with no arguments.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    QVERIFY2(child.exitCode() == 0, child.readAll().constData());
    // parent's attachment stayed open throughout; its transaction was committed, so this count
    // starts a new one that sees the child's commit.
    QCOMPARE(countProperties(parent, QStringLiteral("from child")), 1);
}

// The child's side: reads the parent's row and adds its own.
static int runShareChild(const QString& path) {
    // Returns 0 on success, 2 if the parent's row is not visible, and 1 on any QuilloryError,
    // writing the reason to stderr for the parent to show.
    try {
        // The child is a new process, so it runs dbtestkit::prepare itself before opening, as
        // initTestCase does in the parent.
        dbtestkit::prepare();
        TFbConnection db;
        db.open(QString(), path, QStringLiteral("SYSDBA"), QString());
        TFbTransaction tr(&db);
        TFbQuery q(&db, &tr);
        q.setSQL(QStringLiteral(
            "SELECT COUNT(*) FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'from parent'"));
        q.open();
        q.next();
        if (q.asInteger(0) != 1) {
            fprintf(stderr, "the parent's row is not visible\n");
            return 2;
        }
        q.close();
        // The same query object is reused with new SQL after close().
        q.setSQL(QStringLiteral("INSERT INTO SYSTEM_TABLE VALUES ('from child', 'y')"));
        q.execute();
        tr.commit();
        db.close();
        return 0;
    } catch (const QuilloryError& error) {
        fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}

int main(int argc, char** argv) {
    // Checked before any QCoreApplication or QTest setup, so the child returns its own exit code
    // without running the tests.
    if (qEnvironmentVariableIsSet("QUILLORY_SHARE_CHILD"))
        return runShareChild(qEnvironmentVariable("QUILLORY_SHARE_CHILD"));
    QCoreApplication app(argc, argv);
    TestFbLayer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_fblayer.moc"
