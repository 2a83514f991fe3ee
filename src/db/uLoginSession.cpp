#include "uLoginSession.h"

#include "uSettingsStore.h"

namespace LoginSession {

std::optional<TUser> Open(TdmData& data, int projectId, const QString& name,
                          const QString& password) {
    const std::optional<TUser> account = data.VerifyUser(projectId, name, password);
    if (!account)
        return std::nullopt;
    // The account's own spelling: the database let "admin " in as "admin",
    // and every later look-up of the user compares names exactly.
    data.UserName = account->Name;
    data.SecurityLevel = account->SecurityLevel;
    data.LoadUsers(projectId);
    data.LoadAllProjects(projectId);
    data.UpdateQueriesList();
    const QString language = readStringOr(SettingsStore(), QStringLiteral("Language"),
                                          QString::fromLatin1(SettingsDefaults::Language));
    data.LoadLookupLists(language == QLatin1String("Romana"));
    return account;
}

} // namespace LoginSession
