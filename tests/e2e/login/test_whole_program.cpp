#include "uDbTestKit.h"
#include "uFbConnection.h"

#include <QDir>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The real program on a virtual X display (Xvfb), driven by synthetic key
// presses (xdotool) the way a user would: each test has a home of its own.
class TestWholeProgram : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void logInToTheDemoProject();
    void noSettingsNoDatabaseCancelEnds();
    void terminationSignalEndsTheProgram();
    void startsRightAfterAnotherClientLeft();
    void startUpMessageOnTop_data();
    void startUpMessageOnTop();

private:
    QString xdo(const QStringList& arguments);
    QString waitForWindow(const QString& title, int timeoutMs = 20000);
    void startProgram(const QProcessEnvironment& extra = QProcessEnvironment(),
                      const QStringList& unset = {});
    QStringList visibleWindows();

    QProcess xvfb_;
    QString display_;
    std::unique_ptr<QTemporaryDir> home_;
    std::unique_ptr<QProcess> program_;
};

namespace {
// Xvfb listens on a socket file and, on Linux, on the abstract address of
// the same name (the only one when it cannot write /tmp/.X11-unix).
bool acceptsConnections(const QString& socketPath) {
    for (const auto option : {QLocalSocket::AbstractNamespaceOption, QLocalSocket::NoOptions}) {
        QLocalSocket socket;
        socket.setSocketOptions(option);
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(1000))
            return true;
    }
    return false;
}
} // namespace

void TestWholeProgram::initTestCase() {
    dbtestkit::prepare();
    // Xvfb picks a free display and writes its number to the descriptor.
    // Without -noreset it resets whenever its last client leaves (a program
    // that ended, an xdotool call), and a program starting meanwhile cannot
    // open the display.
    xvfb_.start(QStringLiteral("sh"),
                {QStringLiteral("-c"), QStringLiteral("exec Xvfb -displayfd 1 -noreset -screen 0 "
                                                      "1280x800x24 -nolisten tcp")});
    QVERIFY(xvfb_.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(xvfb_.canReadLine(), 15000);
    const QString number = QString::fromLatin1(xvfb_.readLine().trimmed());
    display_ = QLatin1Char(':') + number;
    QTRY_VERIFY_WITH_TIMEOUT(acceptsConnections(QStringLiteral("/tmp/.X11-unix/X") + number),
                             15000);
}

void TestWholeProgram::cleanupTestCase() {
    xvfb_.terminate();
    xvfb_.waitForFinished(5000);
}

void TestWholeProgram::init() {
    home_ = std::make_unique<QTemporaryDir>();
    QVERIFY(home_->isValid());
}

void TestWholeProgram::cleanup() {
    if (program_ && program_->state() != QProcess::NotRunning) {
        program_->kill();
        program_->waitForFinished();
    }
    program_.reset();
}

QString TestWholeProgram::xdo(const QStringList& arguments) {
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    process.waitForFinished(10000);
    return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
}

QString TestWholeProgram::waitForWindow(const QString& title, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QString ids =
            xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')});
        if (!ids.isEmpty())
            return ids.split(QLatin1Char('\n')).first();
        QTest::qWait(200);
    }
    return QString();
}

void TestWholeProgram::startProgram(const QProcessEnvironment& extra, const QStringList& unset) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display_);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("HOME"), home_->path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_->filePath(QStringLiteral(".config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_->path());
    env.insert(extra);
    for (const QString& name : unset)
        env.remove(name);
    program_ = std::make_unique<QProcess>();
    program_->setProcessEnvironment(env);
    program_->setProcessChannelMode(QProcess::ForwardedChannels);
    program_->start(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("quillory")), {});
    QVERIFY(program_->waitForStarted());
}

// Every window of the program on screen.
QStringList TestWholeProgram::visibleWindows() {
    return xdo({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                QString::number(program_->processId())})
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TestWholeProgram::logInToTheDemoProject() {
    const QString demo = dbtestkit::newDatabase(true);
    {
        QSettings settings(home_->filePath(QStringLiteral(".config/Varnetic/Quillory.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Server"), QString());
        settings.setValue(QStringLiteral("Database"), demo);
        settings.setValue(QStringLiteral("Alias"), QStringLiteral("Demo"));
    }
    startProgram();
    const QString login = waitForWindow(QStringLiteral("Log in"));
    QVERIFY2(!login.isEmpty(), "the login dialog did not appear");
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), login});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
         QStringLiteral("admin")});
    xdo({QStringLiteral("key"), QStringLiteral("Tab")});
    xdo({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("20"),
         QStringLiteral("vexil")});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});

    const QString main = waitForWindow(QStringLiteral("Varnetic Quillory - Demo"));
    QVERIFY2(!main.isEmpty(), "the main window did not open with the project's caption");

    // Program › Exit program, from the keyboard.
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main});
    xdo({QStringLiteral("key"), QStringLiteral("alt+p")});
    QTest::qWait(300);
    xdo({QStringLiteral("key"), QStringLiteral("x")});
    QVERIFY(program_->waitForFinished(20000));
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);

    QSettings settings(home_->filePath(QStringLiteral(".config/Varnetic/Quillory.ini")),
                       QSettings::IniFormat);
    QCOMPARE(settings.value(QStringLiteral("Project")).toInt(), 1);
    QVERIFY(settings.contains(QStringLiteral("WindowsTop")));
}

void TestWholeProgram::noSettingsNoDatabaseCancelEnds() {
    // The greeting comes first, alone on screen; Escape ends the program.
    startProgram();
    QString greeting = waitForWindow(QStringLiteral("Welcome to Quillory"));
    QVERIFY2(!greeting.isEmpty(), "the greeting did not open");
    QCOMPARE(visibleWindows(), QStringList{greeting});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), greeting});
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(program_->waitForFinished(20000));
    QCOMPARE(program_->exitCode(), 0);

    // Still no database: the next start greets again, and its third choice
    // leads to the connection settings.
    startProgram();
    greeting = waitForWindow(QStringLiteral("Welcome to Quillory"));
    QVERIFY2(!greeting.isEmpty(), "the greeting did not open again");
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), greeting});
    xdo({QStringLiteral("key"), QStringLiteral("alt+s")});
    const QString options = waitForWindow(QStringLiteral("Program settings"));
    QVERIFY2(!options.isEmpty(), "the connection settings did not open");
    QVERIFY(waitForWindow(QStringLiteral("Varnetic Quillory.*"), 500).isEmpty());
    // Nothing else of the program is on screen: the splash has stepped aside
    // instead of covering the settings.
    QCOMPARE(visibleWindows(), QStringList{options});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), options});
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(program_->waitForFinished(20000));
    QCOMPARE(program_->exitCode(), 0);
    // The main window never showed, so it stored no geometry.
    QSettings settings(home_->filePath(QStringLiteral(".config/Varnetic/Quillory.ini")),
                       QSettings::IniFormat);
    QVERIFY(!settings.contains(QStringLiteral("WindowsTop")));
}

void TestWholeProgram::terminationSignalEndsTheProgram() {
    // The embedded engine is loaded and connected by then: its own signal
    // handlers must not keep the program alive.
    const QString demo = dbtestkit::newDatabase(true);
    {
        QSettings settings(home_->filePath(QStringLiteral(".config/Varnetic/Quillory.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Database"), demo);
    }
    startProgram();
    QVERIFY2(!waitForWindow(QStringLiteral("Log in")).isEmpty(), "the login dialog did not appear");
    program_->terminate(); // SIGTERM
    QVERIFY2(program_->waitForFinished(15000), "the program ignored SIGTERM");
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
}

void TestWholeProgram::startsRightAfterAnotherClientLeft() {
    // What harnesses do: ask the display something, then start the program.
    // The display must not be resetting itself just then.
    for (int round = 0; round < 10; ++round) {
        xdo({QStringLiteral("getdisplaygeometry")});
        startProgram();
        QVERIFY2(!waitForWindow(QStringLiteral("Welcome to Quillory")).isEmpty(),
                 qPrintable(QStringLiteral("start %1 did not open its window").arg(round + 1)));
        cleanup();
    }
}

void TestWholeProgram::startUpMessageOnTop_data() {
    QTest::addColumn<QString>("database"); // "blank", "no project" or none
    QTest::addColumn<bool>("brokenCache"); // the engine's private folders cannot be made
    QTest::addColumn<QString>("next");     // the window after the message
    QTest::newRow("database without Quillory tables") << "blank" << false << "Program settings";
    QTest::newRow("no active project") << "no project" << false << "Log in";
    QTest::newRow("Firebird environment not prepared")
        << QString() << true << "Welcome to Quillory";
}

void TestWholeProgram::startUpMessageOnTop() {
    QFETCH(QString, database);
    QFETCH(bool, brokenCache);
    QFETCH(QString, next);
    QString path;
    if (database == QLatin1String("blank")) {
        path = home_->filePath(QStringLiteral("blank.fdb"));
        TFbConnection connection;
        connection.createDatabase(QString(), path, QStringLiteral("SYSDBA"), QString());
        connection.close();
    } else if (database == QLatin1String("no project")) {
        path = dbtestkit::newDatabase(false);
    }
    if (!path.isEmpty()) {
        QSettings settings(home_->filePath(QStringLiteral(".config/Varnetic/Quillory.ini")),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Database"), path);
    }
    QProcessEnvironment extra;
    QStringList unset;
    if (brokenCache) {
        // A file where the cache folder should be.
        const QString blocker = home_->filePath(QStringLiteral("cache"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        extra.insert(QStringLiteral("XDG_CACHE_HOME"), blocker);
        unset << QStringLiteral("FIREBIRD") << QStringLiteral("FIREBIRD_LOCK");
    }
    startProgram(extra, unset);

    // The message, and nothing of the program above or beside it.
    const QString message = waitForWindow(QStringLiteral("Quillory"));
    QVERIFY2(!message.isEmpty(), "no message appeared");
    QCOMPARE(visibleWindows(), QStringList{message});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), message});
    xdo({QStringLiteral("key"), QStringLiteral("Return")});

    const QString window = waitForWindow(next);
    QVERIFY2(!window.isEmpty(), qPrintable(next + QStringLiteral(" did not open")));
    QCOMPARE(visibleWindows(), QStringList{window});
    xdo({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    xdo({QStringLiteral("key"), QStringLiteral("Escape")});
    QVERIFY(program_->waitForFinished(20000));
    QCOMPARE(program_->exitStatus(), QProcess::NormalExit);
    QCOMPARE(program_->exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestWholeProgram)
#include "test_whole_program.moc"
