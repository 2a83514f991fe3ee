/*
 * Checks SettingsStore with no secret service answering. Before every test, init points user-scope
 * INI settings at a fresh temporary folder, so SettingsStore::fileName() lies inside it and each
 * test starts without a file; writeRaw plants hand-written contents there. The tests cover reads
 * from a missing file, typed round trips, how hand-edited values parse as integers and booleans,
 * the Create and NoCreate open modes, reporting of failed writes, the file's permission bits, and
 * passwords kept in plain text.
 */
#include "uSettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>

// The store over a settings folder of the test's own.
class TestSettingsStore : public QObject {
    Q_OBJECT
private slots:
    void init();
    void freshUserReadsNothing();
    void valuesRoundTrip();
    void handEditedValues_data();
    void handEditedValues();
    void emptyCountsAsMissing();
    void openingWithoutCreateLeavesNoFile();
    void writesThatDoNotReachTheFileAreReported();
    void fileIsReadableByItsOwnerOnly_data();
    void fileIsReadableByItsOwnerOnly();
    void plainPasswordWorksWithoutSecretStore();

private:
    void writeRaw(const QByteArray& ini);
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSettingsStore::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
}

void TestSettingsStore::writeRaw(const QByteArray& ini) {
    QDir().mkpath(QFileInfo(SettingsStore::fileName()).absolutePath());
    QFile file(SettingsStore::fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
}

void TestSettingsStore::freshUserReadsNothing() {
    const SettingsStore store;
    // With no file, strings read empty and integers and booleans read as absent.
    QCOMPARE(store.ReadString(QStringLiteral("Server")), QString());
    for (const char* name : {"Project", "DefaultState", "WindowsTop", "WindowWidth"})
        QVERIFY2(!store.ReadInteger(QLatin1String(name)), name);
    for (const char* name : {"MailNotify", "TrayIcon", "WindowMaximized"})
        QVERIFY2(!store.ReadBool(QLatin1String(name)), name);
    // readStringOr falls back to the given default when the key has no value, here giving English.
    QCOMPARE(readStringOr(store, QStringLiteral("Language"),
                          QString::fromLatin1(SettingsDefaults::Language)),
             QStringLiteral("English"));
}

void TestSettingsStore::valuesRoundTrip() {
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        // A value containing a comma and a slash must come back as one string, not a list.
        store.WriteString(QStringLiteral("Database"), QStringLiteral("/data/bugs, main.fdb"));
        // Negative numbers, including -1, round-trip as integers.
        store.WriteInteger(QStringLiteral("WindowsTop"), -12);
        store.WriteInteger(QStringLiteral("DefaultState"), -1);
        store.WriteBool(QStringLiteral("TrayIcon"), true);
        store.WriteBool(QStringLiteral("MailNotify"), false);
    }
    const SettingsStore store;
    QCOMPARE(store.ReadString(QStringLiteral("Database")), QStringLiteral("/data/bugs, main.fdb"));
    QCOMPARE(store.ReadInteger(QStringLiteral("WindowsTop")), std::optional<int>(-12));
    QCOMPARE(store.ReadInteger(QStringLiteral("DefaultState")), std::optional<int>(-1));
    QCOMPARE(store.ReadBool(QStringLiteral("TrayIcon")), std::optional<bool>(true));
    QCOMPARE(store.ReadBool(QStringLiteral("MailNotify")), std::optional<bool>(false));
}

void TestSettingsStore::handEditedValues_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("integer"); // INT_MIN: the read fails
    QTest::addColumn<int>("boolean"); // -1: the read fails

    // Any nonzero number also reads as true, so 42 gives the integer 42 and the boolean true.
    QTest::newRow("number") << QByteArray("V=42") << 42 << 1;
    QTest::newRow("zero") << QByteArray("V=0") << 0 << 0;
    QTest::newRow("text where a number belongs") << QByteArray("V=abc") << INT_MIN << -1;
    QTest::newRow("empty") << QByteArray("V=") << INT_MIN << -1;
    // The quotes are removed and the blanks around 7 are trimmed, so both reads succeed.
    QTest::newRow("blanks around") << QByteArray("V=\" 7 \"") << 7 << 1;
    // Eleven digits exceed the int range, so the integer read fails rather than wrapping, and the
    // boolean read fails with it.
    QTest::newRow("too large") << QByteArray("V=99999999999") << INT_MIN << -1;
    // The word true is a boolean but not a number.
    QTest::newRow("word true") << QByteArray("V=true") << INT_MIN << 1;
    // QSettings reads an unquoted comma as a list, which is neither an integer nor a boolean.
    QTest::newRow("list") << QByteArray("V=1, 2") << INT_MIN << -1;
}

void TestSettingsStore::handEditedValues() {
    QFETCH(QByteArray, line);
    QFETCH(int, integer);
    QFETCH(int, boolean);
    writeRaw("[General]\n" + line + "\n");
    const SettingsStore store;
    const auto i = store.ReadInteger(QStringLiteral("V"));
    const auto b = store.ReadBool(QStringLiteral("V"));
    // A read succeeds exactly when the row's column is not its failure value.
    QCOMPARE(i.has_value(), integer != INT_MIN);
    if (i)
        QCOMPARE(*i, integer);
    QCOMPARE(b.has_value(), boolean != -1);
    if (b)
        QCOMPARE(int(*b), boolean);
}

void TestSettingsStore::emptyCountsAsMissing() {
    // An empty User falls back to the default SYSDBA, while a written Password is used as it is.
    writeRaw("[General]\nUser=\nPassword=secret\n");
    const SettingsStore store;
    QCOMPARE(
        readStringOr(store, QStringLiteral("User"), QString::fromLatin1(SettingsDefaults::User)),
        QStringLiteral("SYSDBA"));
    QCOMPARE(readStringOr(store, QStringLiteral("Password"),
                          QString::fromLatin1(SettingsDefaults::Password)),
             QStringLiteral("secret"));
}

void TestSettingsStore::openingWithoutCreateLeavesNoFile() {
    { const SettingsStore store; }
    QVERIFY(!QFile::exists(SettingsStore::fileName()));
    { const SettingsStore store(SettingsStore::OpenMode::Create); }
    QVERIFY(QFile::exists(SettingsStore::fileName()));
}

void TestSettingsStore::writesThatDoNotReachTheFileAreReported() {
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteString(QStringLiteral("Server"), QStringLiteral("db"));
        QVERIFY(!store.WriteFailed());
    }
    // A folder in place of the file: no user, not even root, can write it.
    QVERIFY(QFile::remove(SettingsStore::fileName()));
    QVERIFY(QDir().mkpath(SettingsStore::fileName()));
    SettingsStore store(SettingsStore::OpenMode::Create);
    store.WriteInteger(QStringLiteral("Project"), 4);
    // WriteFailed reports the failure instead of letting the write go missing silently.
    QVERIFY(store.WriteFailed());
}

void TestSettingsStore::fileIsReadableByItsOwnerOnly_data() {
    QTest::addColumn<bool>("existing");
    QTest::newRow("new file") << false;
    QTest::newRow("file readable by everyone") << true;
}

void TestSettingsStore::fileIsReadableByItsOwnerOnly() {
    QFETCH(bool, existing);
    constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto mode = [] {
        // Reads the exact mode bits, so any group or other bit makes the comparison with owner
        // read and write fail.
        return std::filesystem::status(SettingsStore::fileName().toStdString()).permissions();
    };
    constexpr auto ReadWriteOwner =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    const QString folder = QFileInfo(SettingsStore::fileName()).absolutePath();
    QVERIFY(QDir().mkpath(folder));
    // Recorded so the test can show that only the file's mode changes, never the folder's.
    const QFileDevice::Permissions folderBefore = QFile::permissions(folder);
    if (existing) {
        writeRaw("[General]\nServer=db\n");
        // Makes the existing file readable by group and others, mode 0644.
        QVERIFY(QFile::setPermissions(SettingsStore::fileName(),
                                      OwnerOnly | QFileDevice::ReadGroup | QFileDevice::ReadOther));
    }
    SettingsStore store(existing ? SettingsStore::OpenMode::NoCreate
                                 : SettingsStore::OpenMode::Create);
    // A file the store creates is already 0600, owner read and write, before anything is written.
    if (!existing)
        QVERIFY(mode() == ReadWriteOwner);
    store.WriteString(QStringLiteral("Password"), QStringLiteral("secret"));
    QVERIFY(!store.WriteFailed());
    // After a password is written, both kinds of file end at 0600, so the world-readable one has
    // been narrowed.
    QVERIFY(mode() == ReadWriteOwner);
    QCOMPARE(QFile::permissions(folder), folderBefore);
}

// No secret store answers here (the tests' session bus address leads
// nowhere): passwords stay in the file, as written by earlier versions, and
// asking the missing store costs no wait.
void TestSettingsStore::plainPasswordWorksWithoutSecretStore() {
    // Plants a plain-text password written by hand.
    writeRaw("[General]\nPassword=old secret\n");
    QElapsedTimer clock;
    clock.start();
    {
        SettingsStore store;
        QCOMPARE(store.ReadString(QStringLiteral("Password")), QStringLiteral("old secret"));
        // An unrelated write succeeds and leaves the plain password readable.
        store.WriteInteger(QStringLiteral("Project"), 2);
        QVERIFY(!store.WriteFailed());
    }
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Password")), QStringLiteral("old secret"));
    {
        SettingsStore store;
        store.WriteString(QStringLiteral("Password"), QStringLiteral("new secret"));
        QVERIFY(!store.WriteFailed());
    }
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Password")), QStringLiteral("new secret"));
    // Reads the file with a bare QSettings to confirm that the new password sits in it as plain
    // text.
    QSettings raw(SettingsStore::fileName(), QSettings::IniFormat);
    QCOMPARE(raw.value(QStringLiteral("Password")).toString(), QStringLiteral("new secret"));
    // All the stores above together finish within a second, so no call waits on the absent
    // service.
    QVERIFY(clock.elapsed() < 1000);
}

// No widgets are involved, so no GUI application is created.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "test_settings_store.moc"
