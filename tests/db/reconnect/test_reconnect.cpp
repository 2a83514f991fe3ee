#include "uDbTestKit.h"
#include "uErrors.h"
#include "uIncidentRecord.h"
#include "udmData.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

// A server that stops and comes back: the program goes on without a restart.
// The test runs a server of its own (scripts/fb-test-server.sh), so that
// stopping it disturbs no other test.
class TestReconnect : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void saveAfterServerRestart();
    void saveWhileServerIsDownThenBack();

private:
    void server(const char* action);
    TIncidentRecord openEditor();
    QTemporaryDir dir_;
    QString server_, database_, password_;
    TdmData dm_;
};

void TestReconnect::server(const char* action) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/fb-test-server.sh"),
                 {QString::fromLatin1(action), dir_.path()});
    QVERIFY(script.waitForFinished(60000));
    QVERIFY2(script.exitCode() == 0, script.readAll().constData());
}

void TestReconnect::initTestCase() {
    dbtestkit::prepare();
    QVERIFY(dir_.isValid());
    server("start");
    QFile env(dir_.filePath(QStringLiteral("env")));
    QVERIFY(env.open(QIODevice::ReadOnly));
    const QString text = QString::fromLocal8Bit(env.readAll());
    auto value = [&text](const char* name) {
        const QRegularExpression line(QStringLiteral("export %1=(.*)").arg(QLatin1String(name)));
        return line.match(text).captured(1).trimmed();
    };
    server_ = value("QUILLORY_TEST_FB_SERVER");
    password_ = value("QUILLORY_TEST_FB_PASSWORD");
    database_ = value("QUILLORY_TEST_FB_DIR") + QStringLiteral("/reconnect.fdb");
    QProcess create;
    create.setProcessChannelMode(QProcess::MergedChannels);
    create.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/create-db.sh"),
                 {server_ + QLatin1Char(':') + database_, QStringLiteral("--demo"),
                  QStringLiteral("--user"), QStringLiteral("SYSDBA"), QStringLiteral("--password"),
                  password_, QStringLiteral("--no-forced-writes")});
    QVERIFY(create.waitForFinished(120000));
    QVERIFY2(create.exitCode() == 0, create.readAll().constData());
    try {
        dm_.OpenConnection(server_, database_, QStringLiteral("SYSDBA"), password_);
        dm_.UserName = QStringLiteral("admin");
        dm_.LoadUsers(1);
    } catch (const std::exception& error) {
        QFAIL(qPrintable(errorText(error))); // cleanupTestCase still stops the server
    }
}

void TestReconnect::cleanupTestCase() {
    try {
        dm_.CloseConnection();
    } catch (const EFbError&) {
        // The server may be the one that is gone; the test is over either way.
    }
    server("stop");
}

// What an incident editor holds once it has loaded: the record, and the
// default transaction left running by the read.
TIncidentRecord TestReconnect::openEditor() {
    TIncidentRecord record = LoadIncident(dm_, 1);
    record.Text = QStringLiteral("edited before the outage");
    record.LastModifiedBy = dm_.CurrentUser()->Id;
    return record;
}

// A database error in a test function fails that function here: escaping
// it would end the test program before cleanupTestCase stops the server.
void TestReconnect::saveAfterServerRestart() {
    try {
        const TIncidentRecord record = openEditor();
        QVERIFY(dm_.transDefault.active());
        server("restart");
        QCOMPARE(SaveIncident(dm_, record, 1), 1); // the first save after the restart
        QCOMPARE(LoadIncident(dm_, 1).Text, record.Text);
    } catch (const std::exception& error) {
        QFAIL(qPrintable(errorText(error)));
    }
}

void TestReconnect::saveWhileServerIsDownThenBack() {
    try {
        TIncidentRecord record = openEditor();
        record.Text = QStringLiteral("saved once the server was back");
        server("stop");
        try {
            SaveIncident(dm_, record, 1);
            QFAIL("a save succeeded with the server down");
        } catch (const EFbError& error) {
            QVERIFY(!error.message().isEmpty());
        }
        server("restart");
        QCOMPARE(SaveIncident(dm_, record, 1), 1); // the same edits, kept by the caller
        QCOMPARE(LoadIncident(dm_, 1).Text, record.Text);
    } catch (const std::exception& error) {
        QFAIL(qPrintable(errorText(error)));
    }
}

QTEST_GUILESS_MAIN(TestReconnect)
#include "test_reconnect.moc"
