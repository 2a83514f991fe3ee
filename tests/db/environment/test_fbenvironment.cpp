/*
 * Checks prepareFirebirdEnvironment in two cases. When FIREBIRD and FIREBIRD_LOCK are unset, it
 * points them at privateFirebirdRoot() and privateFirebirdLock() and leaves behind a lock folder,
 * a firebird.conf in SuperClassic mode and a real, non-empty intl library. When both variables are
 * already set, it changes neither. init clears both variables before each case, so no case
 * inherits another's settings.
 */
#include "uFbEnvironment.h"

#include <QFileInfo>
#include <QtTest>

// The private Firebird root and lock folder that let several copies share
// an embedded database without the firebird group.
class TestFbEnvironment : public QObject {
    Q_OBJECT
private slots:
    void init();
    void preparesPrivateRootOnce();
    void keepsWhatTheEnvironmentNames();
};

void TestFbEnvironment::init() {
    qunsetenv("FIREBIRD");
    qunsetenv("FIREBIRD_LOCK");
}

void TestFbEnvironment::preparesPrivateRootOnce() {
    for (int round = 0; round < 2; ++round) { // a second call finds it ready
        prepareFirebirdEnvironment();
        const QString root = qEnvironmentVariable("FIREBIRD");
        QCOMPARE(root, privateFirebirdRoot());
        QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), privateFirebirdLock());
        QVERIFY(QFileInfo(privateFirebirdLock()).isDir());
        QFile conf(root + "/firebird.conf");
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        QVERIFY(text.contains("ServerMode = SuperClassic"));
        const QFileInfo intl(root + "/intl/libfbintl.so");
        QVERIFY(intl.isFile());
        QVERIFY(!intl.isSymLink()); // the engine refuses a linked library
        QVERIFY(intl.size() > 0);
        // Both are cleared so the second round calls prepare again with nothing set, as on a first
        // start, and must accept the root that the first round already built.
        qunsetenv("FIREBIRD");
        qunsetenv("FIREBIRD_LOCK");
    }
}

void TestFbEnvironment::keepsWhatTheEnvironmentNames() {
    qputenv("FIREBIRD", "/opt/own-root");
    qputenv("FIREBIRD_LOCK", "/tmp/own-lock");
    prepareFirebirdEnvironment();
    QCOMPARE(qEnvironmentVariable("FIREBIRD"), QStringLiteral("/opt/own-root"));
    QCOMPARE(qEnvironmentVariable("FIREBIRD_LOCK"), QStringLiteral("/tmp/own-lock"));
}

QTEST_GUILESS_MAIN(TestFbEnvironment)
#include "test_fbenvironment.moc"
