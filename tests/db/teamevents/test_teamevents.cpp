/*
 * Checks TTeamEvents against real databases from dbtestkit, on the embedded engine and, when its
 * variables are set, on the loopback server. Most tests start a hub on a fresh target, record the
 * names its listener hears through listenTo, and make changes from a separate process through
 * TEventWriter, so that each commit comes from another attachment. QSignalSpy on the hub checks
 * which change signal each commit produces. One test runs a bare TFbEvents against a local port
 * that refuses or never answers. Another starts, restarts and stops a private server through the
 * scripts.
 */
#include "uDbTestKit.h"
#include "uEventWriter.h"
#include "uFbConnection.h"
#include "uFbEvents.h"
#include "uFbQuery.h"
#include "uFbTransaction.h"
#include "uTeamEvents.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QtTest>

// The database's events on both engines: a commit in another process (the
// writer) reaches the listener within a second, as the one signal of its kind;
// a transaction that changes many rows is heard once; a database without the
// triggers and a server that cannot be reached leave the program as it was,
// without an error and without holding up its thread; a server that restarts
// is listened to again, and everything it may have changed is signalled.
class TestTeamEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void commitsReachTheOtherCopy_data();
    void commitsReachTheOtherCopy();
    void databaseWithoutTriggers_data();
    void databaseWithoutTriggers();
    void unreachableServerNeverBlocks_data();
    void unreachableServerNeverBlocks();
    void listensAgainAfterServerRestart();

private:
    static void addEngines();
};

namespace {

// Nanoseconds per second, the unit of TEventWriter::now() and of the times the writer reports.
constexpr qint64 Second = 1000000000LL;

// The names the listener heard, with the clock when each reached this thread.
struct Heard {
    QStringList names;
    QList<qint64> times;
    void clear() {
        names.clear();
        times.clear();
    }
};

// Stamps each name with TEventWriter::now(), the same monotonic clock the writer process reports.
// The difference between the two is the delivery delay. heard must stay valid for as long as
// events can arrive.
void listenTo(TTeamEvents& hub, Heard* heard) {
    QObject::connect(hub.listener(), &TFbEvents::eventReceived, &hub, [heard](const QString& name) {
        heard->names << name;
        heard->times << TEventWriter::now();
    });
}

// Each statement gets a transaction of its own on a fresh attachment, so a failing statement
// throws with the earlier ones already committed.
void execute(const dbtestkit::Target& target, const QStringList& statements) {
    TFbConnection connection;
    connection.open(target.server, target.database, target.user, target.password);
    for (const QString& sql : statements) {
        TFbTransaction transaction(&connection);
        transaction.start();
        TFbQuery query(&connection, &transaction);
        query.setSQL(sql);
        query.execute();
        transaction.commit();
    }
    connection.close();
}

} // namespace

// The Firebird environment must be ready before the first Firebird call of any test.
void TestTeamEvents::initTestCase() {
    dbtestkit::prepare();
}

void TestTeamEvents::cleanupTestCase() {
    // The listeners' threads end before the client library does.
    QVERIFY(TFbEvents::waitForStopped(30000));
}

// One row per engine. Tests fetch overServer and skip the server row when
// dbtestkit::serverAvailable() is false.
void TestTeamEvents::addEngines() {
    QTest::addColumn<bool>("overServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

void TestTeamEvents::commitsReachTheOtherCopy_data() {
    addEngines();
}

void TestTeamEvents::commitsReachTheOtherCopy() {
    QFETCH(bool, overServer);
    if (overServer && !dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    // Demo data is needed because the cases below refer to projects 1 and 2 and to their incidents
    // and users.
    const dbtestkit::Target target = dbtestkit::newTarget(overServer, true);
    TTeamEvents hub;
    // Project 1 is the hub's project, so the cases can tell its changes from those of project 2,
    // which must raise no signal.
    hub.setProject(1);
    hub.listen(target.server, target.database, target.user, target.password);
    Heard heard;
    listenTo(hub, &heard);
    // Commits start only once the listener is attached; a commit made before that could go
    // unheard.
    QTRY_VERIFY_WITH_TIMEOUT(hub.listening(), 20000);
    const char* const kinds[] = {SIGNAL(incidentsChanged()), SIGNAL(foldersChanged()),
                                 SIGNAL(accountsChanged()), SIGNAL(projectsChanged()),
                                 SIGNAL(queriesChanged())};
    // The spies are index-aligned with kinds, so each case names its expected signal by index.
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (const char* signal : kinds)
        spies.push_back(std::make_unique<QSignalSpy>(&hub, signal));
    // The constructor returns only after the writer process prints "ready".
    TEventWriter writer(target);

    // A subquery rather than a fixed id, so each statement works on whatever incident of project 1
    // is lowest at that moment, even after an earlier case has deleted one.
    const QString firstOfDemo =
        QStringLiteral("(SELECT MIN(ID_INCIDENT) FROM INCIDENTS WHERE ID_PROJECT = 1)");
    struct Case {
        const char* what;
        QStringList statements;
        int signal; // index in kinds; -1: none
    } const cases[] = {
        {"an incident saved",
         {QStringLiteral("UPDATE INCIDENTS SET DESCRIPTION = 'Changed elsewhere' WHERE "
                         "ID_INCIDENT = ") +
          firstOfDemo},
         0},
        {"three incidents saved in one transaction",
         {QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 2 WHERE ID_INCIDENT = ") + firstOfDemo,
          QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 3 WHERE ID_INCIDENT = ") + firstOfDemo,
          QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 4 WHERE ID_PROJECT = 1")},
         0},
        {"an incident of another project saved",
         {QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 2 WHERE ID_PROJECT = 2")},
         -1},
        {"an incident moved to another project",
         {QStringLiteral("UPDATE INCIDENTS SET ID_PROJECT = 2, ID_PARENT = NULL WHERE "
                         "ID_INCIDENT = (SELECT MAX(ID_INCIDENT) FROM INCIDENTS WHERE "
                         "ID_PROJECT = 1)")},
         0},
        {"an incident deleted",
         {QStringLiteral("EXECUTE PROCEDURE DELETE_INCIDENTS ") + firstOfDemo},
         0},
        {"a folder added",
         {QStringLiteral("INSERT INTO FOLDERS (ID_FOLDER, NAME, ID_PARENT, ID_PROJECT) VALUES "
                         "(NEXT VALUE FOR GEN_FOLDERS, 'Team', NULL, 1)")},
         1},
        {"a folder of another project added",
         {QStringLiteral("INSERT INTO FOLDERS (ID_FOLDER, NAME, ID_PARENT, ID_PROJECT) VALUES "
                         "(NEXT VALUE FOR GEN_FOLDERS, 'Team', NULL, 2)")},
         -1},
        {"an account disabled",
         {QStringLiteral("UPDATE USERS SET SECURITY_LEVEL = 0 WHERE ID_USER = (SELECT "
                         "MAX(ID_USER) FROM USERS)")},
         2},
        {"a project renamed",
         {QStringLiteral("UPDATE PROJECTS SET NAME = 'Web' WHERE ID_PROJECT = 2")},
         3},
        {"a saved query deleted", {QStringLiteral("DELETE FROM QUERY")}, 4},
        {"nothing changed", {QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 1 WHERE 1 = 0")}, -1},
    };
    // The cases run in order on the same database, and later cases see what earlier ones changed.
    // Both heard and the spies are cleared first, so every count below belongs to the current
    // case.
    for (const Case& c : cases) {
        heard.clear();
        for (auto& spy : spies)
            spy->clear();
        // The writer's clock reading when its commit returned.
        const qint64 committed = writer.commit(c.statements);
        if (c.signal >= 0) {
            // The expected spy must reach exactly one within 2 s.
            QTRY_COMPARE_WITH_TIMEOUT(spies[c.signal]->count(), 1, 2000);
            // The first heard time minus the commit time must be under one second. For example,
            // committed = 5 000 000 000 and heard = 5 300 000 000 gives 300 ms, which passes.
            // value(0) on an empty list yields 0 and a negative difference; the size check below
            // catches that case.
            QVERIFY2(heard.times.value(0) - committed < Second,
                     qPrintable(QStringLiteral("%1: heard after %2 ms")
                                    .arg(QLatin1String(c.what))
                                    .arg((heard.times.value(0) - committed) / 1000000)));
        }
        // Whatever else would come has come by now.
        QTest::qWait(300 + TTeamEvents::CoalesceMilliseconds);
        // Exactly one name over the whole wait. A three-update transaction must therefore be heard
        // once, and a change to another project or to no rows must be heard zero times.
        QVERIFY2(heard.names.size() == (c.signal >= 0 ? 1 : 0),
                 qPrintable(QLatin1String(c.what) + QStringLiteral(": heard ") +
                            heard.names.join(QLatin1Char(','))));
        // Only the expected kind fires. kinds[s] + 1 skips the one-character prefix that SIGNAL()
        // puts before the signature, for the failure message.
        for (int s = 0; s < int(spies.size()); ++s)
            QVERIFY2(spies[s]->count() == (s == c.signal ? 1 : 0),
                     qPrintable(QLatin1String(c.what) + QStringLiteral(": ") +
                                QLatin1String(kinds[s] + 1)));
    }
    QVERIFY(hub.listening());
    // stopListening waits up to 5 s and returns whether the listener ended.
    QVERIFY(hub.stopListening(5000));
    QVERIFY(!hub.listening());
}

void TestTeamEvents::databaseWithoutTriggers_data() {
    addEngines();
}

void TestTeamEvents::databaseWithoutTriggers() {
    QFETCH(bool, overServer);
    if (overServer && !dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    // The triggers are dropped on a fresh demo database before the hub attaches, so these commits
    // post no events at all.
    const dbtestkit::Target target = dbtestkit::newTarget(overServer, true);
    QStringList drops;
    for (const char* name : {"TR_INCIDENTS_EVENT", "TR_FOLDERS_EVENT", "TR_USERS_EVENT",
                             "TR_PROJECTS_EVENT", "TR_QUERY_EVENT"})
        drops << QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name));
    execute(target, drops);

    TTeamEvents hub;
    hub.setProject(1);
    hub.listen(target.server, target.database, target.user, target.password);
    Heard heard;
    listenTo(hub, &heard);
    QTRY_VERIFY_WITH_TIMEOUT(hub.listening(), 20000);
    TEventWriter writer(target);
    // Changes that would signal with the triggers present: incidents of the hub's project and the
    // users table.
    writer.commit({QStringLiteral("UPDATE INCIDENTS SET ID_STATUS = 2 WHERE ID_PROJECT = 1"),
                   QStringLiteral("UPDATE USERS SET EMAIL = 'x@example.com'")});
    QTest::qWait(700);
    QVERIFY2(heard.names.isEmpty(), qPrintable(heard.names.join(QLatin1Char(','))));
    // Missing triggers must not take the hub out of listening.
    QVERIFY(hub.listening());
}

void TestTeamEvents::unreachableServerNeverBlocks_data() {
    QTest::addColumn<bool>("answersConnect");
    // Nothing listens on the port: refused at once, again and again.
    QTest::newRow("refused") << false;
    // Something takes the connection and never says a word, as a server
    // behind a firewall that drops its answers.
    QTest::newRow("silent") << true;
}

void TestTeamEvents::unreachableServerNeverBlocks() {
    QFETCH(bool, answersConnect);
    dbtestkit::prepare();
    // The OS picks a free local port. For "silent" the socket stays open but stops accepting, so
    // connects are left without an answer. For "refused" it is destroyed, freeing the port.
    quint16 port = 0;
    auto silent = std::make_unique<QTcpServer>();
    QVERIFY(silent->listen(QHostAddress::LocalHost));
    port = silent->serverPort();
    if (answersConnect)
        silent->pauseAccepting();
    else
        silent.reset();

    TFbEvents listener;
    // Settings small enough that several retries and a connect time-out fall inside the 3.5 s wait
    // below.
    listener.setConnectTimeout(2);
    listener.setRetryInterval(300);
    QSignalSpy changes(&listener, &TFbEvents::listeningChanged);
    QElapsedTimer clock;
    clock.start();
    listener.start(QStringLiteral("127.0.0.1/%1").arg(port), QStringLiteral("/nowhere.fdb"),
                   QStringLiteral("SYSDBA"), QStringLiteral("x"),
                   {QStringLiteral("QUILLORY_QUERIES")});
    // start must return at once, so attaching cannot happen on this thread.
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));

    // The thread goes on with its work meanwhile, through several retries
    // and a connect time-out.
    QElapsedTimer gap;
    gap.start();
    qint64 longest = 0;
    QTimer ticker;
    ticker.setInterval(10);
    // Every 10 ms tick records the time since the previous tick. If the thread were held up for a
    // second, longest would be about 1000 and fail the 250 ms bound.
    connect(&ticker, &QTimer::timeout, this, [&] { longest = std::max(longest, gap.restart()); });
    ticker.start();
    QTest::qWait(3500);
    ticker.stop();
    QVERIFY2(longest < 250, qPrintable(QStringLiteral("held up for %1 ms").arg(longest)));
    QVERIFY(!listener.listening());
    // No attempt ever counted as listening, so listeningChanged never fired.
    QCOMPARE(changes.count(), 0);

    clock.restart();
    // A zero wait, and stop must still return within 200 ms while a connect may be pending.
    listener.stop(0);
    QVERIFY2(clock.elapsed() < 200, qPrintable(QString::number(clock.elapsed())));
    silent.reset();
}

namespace {

// Output is merged and read even on failure, for the message. The result is true only when the
// script finished within 120 s with exit code 0.
bool runScript(const char* script, const QStringList& arguments, QString* output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/") + QLatin1String(script),
                  arguments);
    const bool done = process.waitForFinished(120000);
    *output = QString::fromLocal8Bit(process.readAll());
    return done && process.exitCode() == 0;
}

} // namespace

// A server of the test's own (stopping it disturbs no other test).
void TestTeamEvents::listensAgainAfterServerRestart() {
    // Holds the private server's files and the env file that the start script writes.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString output;
    QVERIFY2(runScript("fb-test-server.sh", {QStringLiteral("start"), dir.path()}, &output),
             qPrintable(output));
    QFile env(dir.filePath(QStringLiteral("env")));
    QVERIFY(env.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(env.readAll());
    // Reads the value of an "export NAME=value" line from the env file, or an empty string when
    // there is none.
    auto value = [&text](const char* name) {
        const QRegularExpression line(QStringLiteral("export %1=(.*)").arg(QLatin1String(name)));
        return line.match(text).captured(1).trimmed();
    };
    const dbtestkit::Target target{value("QUILLORY_TEST_FB_SERVER"),
                                   value("QUILLORY_TEST_FB_DIR") + QStringLiteral("/restart.fdb"),
                                   QStringLiteral("SYSDBA"), value("QUILLORY_TEST_FB_PASSWORD")};
    // The result is kept instead of verified at once, because a failing QVERIFY returns early.
    // Deferring every check lets the stop script below always run.
    const bool created =
        runScript("create-db.sh",
                  {target.server + QLatin1Char(':') + target.database, QStringLiteral("--demo"),
                   QStringLiteral("--user"), target.user, QStringLiteral("--password"),
                   target.password, QStringLiteral("--no-forced-writes")},
                  &output);
    {
        TTeamEvents hub;
        hub.setProject(1);
        if (created) {
            hub.listen(target.server, target.database, target.user, target.password);
            // Set on the hub's listener after listen, so reconnecting after the restart fits
            // within the 20 s wait.
            hub.listener()->setRetryInterval(500);
        }
        QSignalSpy changes(&hub, &TTeamEvents::listeningChanged);
        QSignalSpy incidents(&hub, &TTeamEvents::incidentsChanged);
        QSignalSpy queries(&hub, &TTeamEvents::queriesChanged);
        // Each step runs only when the one before it succeeded, and each waits with qWaitFor so
        // events keep being processed.
        const bool listened = created && QTest::qWaitFor([&] { return hub.listening(); }, 20000);
        const bool restarted =
            listened &&
            runScript("fb-test-server.sh", {QStringLiteral("restart"), dir.path()}, &output);
        // Heard at once: the server closes the event connection as it stops.
        const bool lost = restarted && QTest::qWaitFor([&] { return !hub.listening(); }, 5000);
        const bool back = lost && QTest::qWaitFor([&] { return hub.listening(); }, 20000);
        // After reconnecting, the hub signals incidents and queries once each, whether or not
        // anything changed.
        const bool signalled =
            back &&
            QTest::qWaitFor([&] { return incidents.count() == 1 && queries.count() == 1; }, 2000);
        // The hub stops and the server is stopped before any check can end the test.
        hub.stopListening(5000);
        runScript("fb-test-server.sh", {QStringLiteral("stop"), dir.path()}, &output);
        QVERIFY2(created, qPrintable(output));
        QVERIFY(listened);
        QVERIFY2(restarted, qPrintable(output));
        QVERIFY(lost);
        QVERIFY(back);
        QVERIFY(signalled);
        QCOMPARE(changes.count(), 4); // on, off, on and off at the end
    }
}

QTEST_GUILESS_MAIN(TestTeamEvents)
#include "test_teamevents.moc"
