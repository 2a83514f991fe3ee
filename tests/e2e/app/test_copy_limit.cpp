/*
 * Starts the built program six times under one temporary home and runtime folder, and checks that
 * only five of them keep running. start() launches a copy with the shared environment and keeps
 * its QProcess. registered() counts the lock files in the matching subfolders of the runtime
 * folder. The loop waits for that count to reach i before starting the next copy, so the copies
 * never race.
 */
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Real copies of the program, started one after another by the same user:
// five run together, the sixth ends at once with code 0.
class TestCopyLimit : public QObject {
    Q_OBJECT
private slots:
    void sixthCopyEnds();
};

void TestCopyLimit::sixthCopyEnds() {
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString runtime = home.filePath(QStringLiteral("run"));
    QVERIFY(QDir().mkpath(runtime));
    // Owner-only access, the 0700 mode that XDG_RUNTIME_DIR is expected to have.
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    // Offscreen, so the copies need no display.
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath("quillory");
    std::vector<std::unique_ptr<QProcess>> copies;
    auto start = [&] {
        auto copy = std::make_unique<QProcess>();
        copy->setProcessEnvironment(env);
        copy->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        copy->start(program, {QStringLiteral("--from-test")});
        QVERIFY(copy->waitForStarted());
        copies.push_back(std::move(copy));
    };
    auto registered = [&] {
        int count = 0;
        const QDir rt(runtime);
        for (const QString& folder : rt.entryList({QStringLiteral("quillory-*")}, QDir::Dirs))
            count += QDir(rt.filePath(folder)).entryList({QStringLiteral("*.lock")}).size();
        return count;
    };

    for (int i = 1; i <= 5; ++i) {
        start();
        // Polls for up to 15 seconds until copy i has registered its lock.
        QTRY_COMPARE_WITH_TIMEOUT(registered(), i, 15000);
    }
    start();
    QProcess& sixth = *copies.back();
    // The sixth must end by itself with code 0, while the first five keep running and the lock
    // count stays at five.
    QVERIFY(sixth.waitForFinished(20000));
    QCOMPARE(sixth.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sixth.exitCode(), 0);

    for (int i = 0; i < 5; ++i)
        QCOMPARE(copies[i]->state(), QProcess::Running);
    QCOMPARE(registered(), 5);

    // Killed rather than closed: no exit path of the first five is under test.
    for (auto& copy : copies) {
        copy->kill();
        copy->waitForFinished();
    }
}

QTEST_GUILESS_MAIN(TestCopyLimit)
#include "test_copy_limit.moc"
