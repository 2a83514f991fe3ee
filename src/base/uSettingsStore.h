#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

// The per-user settings of the program: one INI file (organisation "Varnetic",
// application "Quillory"), every value directly at its top level.
//
// Each object opens the store for one use and closes it when destroyed; keep
// it short-lived so that no handle outlives the reads or writes it was made
// for. Integer and boolean reads of a missing value, or of a value that does
// not hold that type (edited by hand), give no value: the caller applies its
// own default.
//
// The file is readable by its owner only: every write makes it so, also a
// file that existed before with wider permissions (its folder is left alone).
// The values named by SecretNames() (passwords) go to the desktop's secret
// store (uSecretStore.h) when one answers, and stay in the file otherwise;
// callers read and write them like any other text. A plain secret in the
// file is always read first (it is the newest: a store holds a value only
// while the file does not), and moves to the store at the next write that
// finds one, leaving the file only once the store confirmed it.
class SettingsStore {
public:
    enum class OpenMode { Create, NoCreate };

    explicit SettingsStore(OpenMode mode = OpenMode::NoCreate);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    QString ReadString(const QString& name) const;
    std::optional<int> ReadInteger(const QString& name) const;
    std::optional<bool> ReadBool(const QString& name) const;

    void WriteString(const QString& name, const QString& text);
    void WriteInteger(const QString& name, int number);
    void WriteBool(const QString& name, bool flag);
    // True once a write of this object did not reach the file (a folder or
    // file the user may not write): the value then lives only in this run.
    bool WriteFailed() const { return writeFailed_; }

    // Where the store lives; tests point QSettings at a folder of their own.
    static QString fileName();
    // The values kept in the secret store when there is one.
    static const QStringList& SecretNames();

private:
    void syncWrite();
    void moveSecretsToStore();

    std::unique_ptr<QSettings> settings_;
    bool writeFailed_ = false;
};

// The values whose default "empty counts as missing".
namespace SettingsDefaults {
inline constexpr const char* Language = "English";
inline constexpr const char* User = "SYSDBA";
inline constexpr const char* Password = "tessaract";
inline constexpr int Project = 1;
inline constexpr int DefaultState = 1;
inline constexpr int DefaultPriority = 3;
inline constexpr int DefaultSeverity = 0;
inline constexpr int DefaultCategory = 0;
} // namespace SettingsDefaults

// ReadString with the "empty counts as missing" rule applied.
QString readStringOr(const SettingsStore& store, const QString& name, const QString& fallback);

// Points the settings at a local database file: no server (so the embedded
// engine opens it), the file and the alias the login shows.
void storeLocalDatabase(SettingsStore& store, const QString& database, const QString& alias);
// The demo database (alias "Demo") becomes the connection when the settings
// name no database yet; otherwise they are left alone. True when written.
bool storeDemoDatabaseIfUnset(SettingsStore& store, const QString& database);
