/*
 * Free helpers of the options dialog: a check of an e-mail address's form, a check of an account
 * edit, catalogue texts for security levels and project states, listing and selecting language
 * files, writing typed setting values, and the stored names and fallback positions of the lookup
 * defaults. The storedDefaults table is the one place that holds each LookupKind's setting name
 * and fallback; DefaultSettingName and StoredDefaultPosition both read it through storedDefault.
 */
#include "uOptionsLogic.h"

#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "udmData.h"

#include <QDir>
#include <QFileInfo>

bool IsValidEmail(const QString& s) {
    const int at = s.indexOf(QLatin1Char('@'));
    if (at <= 0 || at == s.length() - 1)
        return false;
    if (s.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    QString tail = s;
    while (tail.contains(QLatin1Char('.'))) {
        const int dot = tail.indexOf(QLatin1Char('.'));
        if (dot == tail.length() - 1)
            return false;
        tail = tail.mid(dot + 1);
    }
    // tail is what follows the last "."; the "@" must come before that dot.
    return at + 1 < s.length() - tail.length() + 1;
}

// An editedIndex outside the list, such as -1, makes every record count in the name check.
UserEditProblem CheckUserEdit(const QList<TUser>& users, int editedIndex, const QString& name,
                              const QString& password, const QString& confirmation,
                              const QString& email) {
    if (password != confirmation)
        return UserEditProblem::PasswordMismatch;
    if (!email.trimmed().isEmpty() && !IsValidEmail(email))
        return UserEditProblem::InvalidEmail;
    for (int i = 0; i < users.size(); ++i) {
        if (i != editedIndex && users.at(i).Name == name)
            return UserEditProblem::NameExists;
    }
    return UserEditProblem::None;
}

QString SecurityLevelText(int level) {
    const auto& texts = MessagesManager->Options;
    switch (level) {
    case 0:
        return texts.UserAdministrator;
    case 1:
        return texts.UserOperator;
    case 2:
        return texts.UserGuest;
    case 3:
        return texts.UserInactive;
    default:
        return QString();
    }
}

QString ProjectStateText(int active) {
    if (active == 0)
        return MessagesManager->Options.ProjectInactive;
    if (active == 1)
        return MessagesManager->Options.ProjectActive;
    return QString();
}

QStringList LanguageNames(const QString& folder) {
    // The Hidden and System flags keep such files in the list. Directories that match the pattern
    // are dropped in the loop below.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        {QStringLiteral("*.lang")},
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDir::Name | QDir::IgnoreCase);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        if (entry.isDir())
            continue;
        // chopped(5) removes the ".lang" extension.
        names.append(entry.fileName().chopped(5));
    }
    return names;
}

int LanguageIndex(const QStringList& names, const QString& language) {
    int found = -1;
    // The loop does not stop at a match, so the last match wins. For example, names "English" and
    // "english" with "ENGLISH" give 1.
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).toUpper() == language.toUpper())
            found = i;
    }
    if (found < 0 && !names.isEmpty())
        found = 0;
    return found;
}

void WriteSettingValues(SettingsStore& store, const QList<SettingValue>& values) {
    for (const SettingValue& entry : values) {
        // The variant's type picks the writer. Any type other than bool or int is written as its
        // string form.
        switch (entry.value.typeId()) {
        case QMetaType::Bool:
            store.WriteBool(entry.name, entry.value.toBool());
            break;
        case QMetaType::Int:
            store.WriteInteger(entry.name, entry.value.toInt());
            break;
        default:
            store.WriteString(entry.name, entry.value.toString());
            break;
        }
    }
}

namespace {
struct StoredDefault {
    LookupKind kind;
    const char* name;
    int fallback;
};

const StoredDefault storedDefaults[] = {
    {LookupKind::Status, "DefaultState", SettingsDefaults::DefaultState},
    {LookupKind::Priority, "DefaultPriority", SettingsDefaults::DefaultPriority},
    {LookupKind::Severity, "DefaultSeverity", SettingsDefaults::DefaultSeverity},
    {LookupKind::Category, "DefaultCategory", SettingsDefaults::DefaultCategory},
};

const StoredDefault& storedDefault(LookupKind kind) {
    for (const StoredDefault& entry : storedDefaults)
        if (entry.kind == kind)
            return entry;
    return std::end(storedDefaults)[-1]; // not reached: every kind is listed
}
} // namespace

QString DefaultSettingName(LookupKind kind) {
    return QLatin1String(storedDefault(kind).name);
}

int StoredDefaultPosition(const SettingsStore& store, LookupKind kind) {
    const StoredDefault& entry = storedDefault(kind);
    return store.ReadInteger(QLatin1String(entry.name)).value_or(entry.fallback);
}

void ReloadAccountsAndProjects(TdmData& data) {
    // The project id is read once, before either reload, so both loads receive the same id.
    const int projectId = data.CurrentProjectId();
    data.LoadUsers(projectId);
    data.LoadAllProjects(projectId);
}
