#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TdmData;
class SettingsStore;
struct TUser;
enum class LookupKind;

// Column widths of the records the projects and accounts pages edit; the edit
// boxes never accept longer text, so nothing is cut when it is written.
namespace OptionsLimits {
inline constexpr int ProjectName = 50;
inline constexpr int ProjectDescription = 500;
inline constexpr int ProjectVersion = 14;
inline constexpr int UserName = 50;
inline constexpr int UserPassword = 50;
inline constexpr int UserEmail = 50;
} // namespace OptionsLimits

// True when s has exactly one "@", neither first nor last, and its last "."
// comes after that "@" and is not the last character. Nothing else is
// checked: blanks, empty parts between dots and any other character pass.
bool IsValidEmail(const QString& s);

// What stops an account edit from being kept, in the order it is checked.
enum class UserEditProblem {
    None,
    PasswordMismatch, // the two password texts differ (exact comparison)
    InvalidEmail,     // a non-blank e-mail that IsValidEmail refuses
    NameExists        // another record already has exactly this name
};

// Checks an edited account against the list it belongs to. editedIndex is
// the position of the record being edited; its own name never counts as a
// duplicate. Names are compared exactly (letter case matters).
UserEditProblem CheckUserEdit(const QList<TUser>& users, int editedIndex, const QString& name,
                              const QString& password, const QString& confirmation,
                              const QString& email);

// The catalogue texts of a security level (0 to 3) and of a project state
// (0 inactive, 1 active); empty for any other value.
QString SecurityLevelText(int level);
QString ProjectStateText(int active);

// The language names offered by the options dialog: every "*.lang" entry of
// folder that is not a directory, without its extension, in name order.
QStringList LanguageNames(const QString& folder);
// The position in names to select for the stored language: the last name
// equal to it ignoring letter case, else 0, or -1 for an empty list.
int LanguageIndex(const QStringList& names, const QString& language);

// One value the options dialog stores, in the order it is written.
struct SettingValue {
    QString name;
    QVariant value; // QString, int or bool
};
// Writes the values in list order with the store's typed writers.
void WriteSettingValues(SettingsStore& store, const QList<SettingValue>& values);

// The value under which the options dialog stores the default of a lookup
// list for new incidents: DefaultState, DefaultPriority, DefaultSeverity or
// DefaultCategory.
QString DefaultSettingName(LookupKind kind);
// The stored default of a lookup list for new incidents, a 0-based position
// in that list: what the options dialog selects and saves, and what a new
// incident starts with. A missing value gives 1, 3, 0 and 0 (status,
// priority, severity, category). The position is not checked against the
// list; one outside it means "no default chosen".
int StoredDefaultPosition(const SettingsStore& store, LookupKind kind);

// Reloads both lists from the database for the current project, so records
// created by the dialog's OK carry their real ids (a second OK creates
// nothing) and ProjectIndex still points at the current project.
// Read errors are thrown.
void ReloadAccountsAndProjects(TdmData& data);
