/*
 * Checks SettingsStore against a real Secret Service: a keyring daemon on a session bus that the
 * wrapper script starts for the run. Each test gets a fresh temporary settings folder and a call
 * to SecretStore::forgetUnavailable before it runs. writeRaw plants a settings file by hand and
 * fileText reads its raw bytes, so a check can see whether a password reached the file.
 */
#include "uSecretStore.h"
#include "uSettingsStore.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

// The settings store with a real Secret Service: GNOME's keyring daemon on a
// session bus of the test's own (with-secret-service.sh), its keyring
// unlocked, or locked for lockedStoreLeavesPasswordsInTheFile.
class TestSecretStore : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void writtenPasswordNeverReachesTheFile_data();
    void writtenPasswordNeverReachesTheFile();
    void plainPasswordMovesToTheStoreAtTheNextWrite();
    void eachSettingsFileHasItsOwnSecret();
    void lockedStoreLeavesPasswordsInTheFile();

private:
    void writeRaw(const QByteArray& ini);
    QByteArray fileText() const;
    std::unique_ptr<QTemporaryDir> dir_;
};

void TestSecretStore::initTestCase() {
    // Without a session bus there is no service to talk to, so the run stops here with a hint.
    QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"),
             "run through with-secret-service.sh");
}

void TestSecretStore::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
    SecretStore::forgetUnavailable();
}

void TestSecretStore::writeRaw(const QByteArray& ini) {
    // Creates the folder first, because the settings file sits in a folder that a fresh temporary
    // directory does not have yet.
    QDir().mkpath(QFileInfo(SettingsStore::fileName()).absolutePath());
    QFile file(SettingsStore::fileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini);
}

QByteArray TestSecretStore::fileText() const {
    QFile file(SettingsStore::fileName());
    // A missing file reads as empty, so a contains check on it finds nothing.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestSecretStore::writtenPasswordNeverReachesTheFile_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("database password") << QStringLiteral("Password");
    QTest::newRow("mail password") << QStringLiteral("MailPassword");
}

void TestSecretStore::writtenPasswordNeverReachesTheFile() {
    QFETCH(QString, name);
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteString(QStringLiteral("Server"), QStringLiteral("db"));
        store.WriteString(name, QStringLiteral("s3cret"));
        QVERIFY(!store.WriteFailed());
    }
    // The raw bytes lack the password, yet a new store reads it back, so it is kept outside the
    // file.
    QVERIFY(!fileText().contains("s3cret"));
    QCOMPARE(SettingsStore().ReadString(name), QStringLiteral("s3cret"));
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Server")), QStringLiteral("db"));
}

void TestSecretStore::plainPasswordMovesToTheStoreAtTheNextWrite() {
    // A password in plain text is read as it is and stays in the file until the next write.
    writeRaw("[General]\nPassword=old secret\nServer=db\n");
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Password")), QStringLiteral("old secret"));
    QVERIFY(fileText().contains("old secret"));
    // A write of an unrelated key is enough to move the password out of the file.
    SettingsStore(SettingsStore::OpenMode::Create).WriteInteger(QStringLiteral("Project"), 3);
    QVERIFY(!fileText().contains("old secret"));
    const SettingsStore store;
    QCOMPARE(store.ReadString(QStringLiteral("Password")), QStringLiteral("old secret"));
    QCOMPARE(store.ReadInteger(QStringLiteral("Project")), std::optional<int>(3));
}

void TestSecretStore::eachSettingsFileHasItsOwnSecret() {
    SettingsStore(SettingsStore::OpenMode::Create)
        .WriteString(QStringLiteral("Password"), QStringLiteral("first"));
    QTemporaryDir other;
    // Switches to a second settings folder, so there is a second file with its own password.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, other.path());
    SettingsStore(SettingsStore::OpenMode::Create)
        .WriteString(QStringLiteral("Password"), QStringLiteral("second"));
    // Back in the first folder, reading first rather than second shows that the two passwords are
    // kept apart per file.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_->path());
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Password")), QStringLiteral("first"));
}

// A store that cannot store without asking the user, who is not there: the
// program neither hangs nor loses the password.
void TestSecretStore::lockedStoreLeavesPasswordsInTheFile() {
    // Runs with the keyring locked: storing would need an answer from a user, and none comes.
    writeRaw("[General]\nPassword=old secret\n");
    QElapsedTimer clock;
    clock.start();
    {
        SettingsStore store;
        store.WriteInteger(QStringLiteral("Project"), 3);
        // The write still succeeds, and the plain password stays in the file rather than being
        // dropped.
        QVERIFY(!store.WriteFailed());
    }
    QVERIFY(fileText().contains("old secret"));
    SettingsStore().WriteString(QStringLiteral("Password"), QStringLiteral("new secret"));
    QCOMPARE(SettingsStore().ReadString(QStringLiteral("Password")), QStringLiteral("new secret"));
    // A hang on the locked keyring would push the steps above past twice the store's timeout.
    QVERIFY(clock.elapsed() < 2 * SecretStore::TimeoutMilliseconds);
}

QTEST_GUILESS_MAIN(TestSecretStore)
#include "test_secret_store.moc"
