#include "uSettingsStore.h"

#include "uSecretStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {
std::unique_ptr<QSettings> openSettings() {
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Varnetic"), QStringLiteral("Quillory"));
}

// Integers written by hand may carry blanks; anything else that is not a
// whole 32-bit number is not an integer.
std::optional<int> toInteger(const QVariant& value) {
    if (!value.isValid() || value.userType() == QMetaType::QStringList)
        return std::nullopt;
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

constexpr QFileDevice::Permissions OwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
constexpr QFileDevice::Permissions GroupAndOthers =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Anything but a plain file is left as it is: the write that follows fails
// and says so.
void narrowPermissions(const QString& path) {
    if (QFileInfo(path).isFile() && (QFile::permissions(path) & GroupAndOthers) != 0)
        QFile::setPermissions(path, OwnerOnly);
}

// Creates the file readable by its owner only, or narrows an existing one,
// before anything is written to it.
void makePrivate(const QString& path) {
    const QFileInfo info(path);
    if (info.exists()) {
        narrowPermissions(path);
        return;
    }
    QDir().mkpath(info.absolutePath());
    QFile file(path);
    // A store that cannot be created behaves as an empty one.
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, OwnerOnly))
        file.close();
}

// The store marks each secret it holds, so that a program whose secrets are
// all in the file never asks a store at all.
QString storedMark(const QString& name) {
    return name + QStringLiteral("InSecretStore");
}

// One entry per secret and settings file: tests and other settings folders
// never share a secret.
QString secretKey(const QString& name, const QString& path) {
    return name + QStringLiteral(" (") + path + QLatin1Char(')');
}
} // namespace

SettingsStore::SettingsStore(OpenMode mode) : settings_(openSettings()) {
    if (mode == OpenMode::Create && !QFileInfo::exists(settings_->fileName()))
        makePrivate(settings_->fileName());
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() {
    return openSettings()->fileName();
}

const QStringList& SettingsStore::SecretNames() {
    static const QStringList names{QStringLiteral("Password"), QStringLiteral("MailPassword")};
    return names;
}

QString SettingsStore::ReadString(const QString& name) const {
    if (SecretNames().contains(name) && !settings_->contains(name)) {
        if (!toInteger(settings_->value(storedMark(name))).value_or(0))
            return QString();
        return SecretStore::read(secretKey(name, settings_->fileName())).text;
    }
    const QVariant value = settings_->value(name);
    if (!value.isValid())
        return QString();
    // QSettings splits a hand-written value with commas into a list; the
    // text as written is what the user meant.
    if (value.userType() == QMetaType::QStringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

std::optional<int> SettingsStore::ReadInteger(const QString& name) const {
    return toInteger(settings_->value(name));
}

std::optional<bool> SettingsStore::ReadBool(const QString& name) const {
    const QVariant value = settings_->value(name);
    if (const auto number = toInteger(value))
        return *number != 0;
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void SettingsStore::WriteString(const QString& name, const QString& text) {
    settings_->setValue(name, text);
    syncWrite();
}

void SettingsStore::WriteInteger(const QString& name, int number) {
    settings_->setValue(name, number);
    syncWrite();
}

void SettingsStore::WriteBool(const QString& name, bool flag) {
    settings_->setValue(name, flag ? 1 : 0);
    syncWrite();
}

void SettingsStore::syncWrite() {
    moveSecretsToStore();
    const QString path = settings_->fileName();
    makePrivate(path);
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        writeFailed_ = true;
    // The file is written anew beside the old one and renamed: make sure the
    // new one did not get wider permissions than the old.
    narrowPermissions(path);
}

void SettingsStore::moveSecretsToStore() {
    for (const QString& name : SecretNames()) {
        if (!settings_->contains(name) || !SecretStore::mayBeAvailable())
            continue;
        const QString key = secretKey(name, settings_->fileName());
        if (SecretStore::write(key, ReadString(name)) != SecretStore::Outcome::Done)
            continue;
        settings_->remove(name);
        settings_->setValue(storedMark(name), 1);
    }
}

QString readStringOr(const SettingsStore& store, const QString& name, const QString& fallback) {
    const QString text = store.ReadString(name);
    return text.isEmpty() ? fallback : text;
}

void storeLocalDatabase(SettingsStore& store, const QString& database, const QString& alias) {
    store.WriteString(QStringLiteral("Server"), QString());
    store.WriteString(QStringLiteral("Database"), database);
    store.WriteString(QStringLiteral("Alias"), alias);
}

bool storeDemoDatabaseIfUnset(SettingsStore& store, const QString& database) {
    if (!store.ReadString(QStringLiteral("Database")).isEmpty())
        return false;
    storeLocalDatabase(store, database, QStringLiteral("Demo"));
    return true;
}
