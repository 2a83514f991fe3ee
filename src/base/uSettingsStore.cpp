#include "uSettingsStore.h"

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
} // namespace

SettingsStore::SettingsStore(OpenMode mode) : settings_(openSettings()) {
    if (mode == OpenMode::Create) {
        const QString path = settings_->fileName();
        if (!QFileInfo::exists(path)) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            // A store that cannot be created behaves as an empty one.
            if (file.open(QIODevice::WriteOnly))
                file.close();
        }
    }
}

SettingsStore::~SettingsStore() = default;

QString SettingsStore::fileName() {
    return openSettings()->fileName();
}

QString SettingsStore::ReadString(const QString& name) const {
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
    settings_->sync();
    if (settings_->status() != QSettings::NoError)
        writeFailed_ = true;
}

QString readStringOr(const SettingsStore& store, const QString& name, const QString& fallback) {
    const QString text = store.ReadString(name);
    return text.isEmpty() ? fallback : text;
}
