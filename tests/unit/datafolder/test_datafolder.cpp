// Where the program finds its languages and help: beside itself first (a
// build folder), then in the share folder of an installed tree. A copy of this
// test program placed in a fake tree reports what it finds from there.

#include "uDataFolder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// When this variable is set in the environment, main skips the tests and only prints the two
// folders that DataFolder::find reports, so a copy of this program can be run as a probe.
constexpr const char* ReportVariable = "QUILLORY_REPORT_DATA_FOLDERS";

void makeFolder(const QString& path) {
    QVERIFY(QDir().mkpath(path));
}
} // namespace

class TestDataFolder : public QObject {
    Q_OBJECT
private slots:
    void foundFromTheProgramsPlace_data();
    void foundFromTheProgramsPlace();
};

// Each row lists folders to create under a fresh root, beside the always-created bin folder, and
// the languages and help paths, relative to that root, which the probe must print.
void TestDataFolder::foundFromTheProgramsPlace_data() {
    QTest::addColumn<QStringList>("folders"); // made under the tree's root
    QTest::addColumn<QString>("languages");   // what the program finds, from the root
    QTest::addColumn<QString>("help");

    QTest::newRow("installed") << QStringList{"share/quillory/Languages", "share/quillory/Help"}
                               << "share/quillory/Languages"
                               << "share/quillory/Help";
    QTest::newRow("beside the program wins")
        << QStringList{"bin/Languages", "share/quillory/Languages", "share/quillory/Help"}
        << "bin/Languages"
        << "share/quillory/Help";
    // With neither folder present anywhere, both lookups still answer with the folder beside the
    // program, although it does not exist.
    QTest::newRow("nowhere: beside the program") << QStringList{} << "bin/Languages"
                                                 << "bin/Help";
}

void TestDataFolder::foundFromTheProgramsPlace() {
    QFETCH(QStringList, folders);
    QFETCH(QString, languages);
    QFETCH(QString, help);

    QTemporaryDir tree;
    QVERIFY(tree.isValid());
    const QDir root(tree.path());
    makeFolder(root.filePath(QStringLiteral("bin")));
    for (const QString& folder : folders)
        makeFolder(root.filePath(folder));
    const QString program = root.filePath(QStringLiteral("bin/quillory-probe"));
    // The test program copies itself into the fake bin folder, so the copy's applicationDirPath is
    // that folder and the search starts from the fake tree.
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));

    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(ReportVariable), QStringLiteral("1"));
    probe.setProcessEnvironment(environment);
    probe.start(program, {});
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);
    const QStringList found =
        QString::fromUtf8(probe.readAllStandardOutput()).split(QLatin1Char('\n'));
    // The probe ends each path with a newline, so splitting yields a trailing empty string and at
    // least two entries when both paths were printed.
    QVERIFY(found.size() >= 2);
    QCOMPARE(found[0], QDir::cleanPath(root.filePath(languages)));
    QCOMPARE(found[1], QDir::cleanPath(root.filePath(help)));
}

// A hand-written main replaces the usual test macro, so the same binary can act as the probe: with
// the variable set it prints and exits with 0 before any test runs.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsSet(ReportVariable)) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        out << DataFolder::find(QStringLiteral("Languages")) << '\n'
            << DataFolder::find(QStringLiteral("Help")) << '\n';
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestDataFolder test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_datafolder.moc"
