#pragma once

#include "udmData.h"

#include <QString>
#include <optional>

// The login without its dialog: what becomes of the data module once a user
// has chosen a project and given a name and a password. The login dialog
// runs it on OK and shows the result; tests run it to start from the state
// a real login leaves.
namespace LoginSession {

// Verifies name and password against the project's accounts
// (TdmData::VerifyUser). Without a match it returns nothing and changes
// nothing. With one it fills the login state of data, in this order:
// UserName (the account's stored name, which lacks any trailing blanks that
// were typed) and SecurityLevel; UsersList with the project's accounts;
// ProjectsList with every project and ProjectIndex at projectId; QueriesList
// with the user's saved queries; the four lookup lists, with the Romanian
// descriptions when the Language setting is exactly "Romana". It returns
// the account.
//
// Non-visual; UI thread only. A read error (EFbError) after the account
// matched leaves the state partly filled, and a later call fills it anew.
// Errors of the lookup lists are swallowed: the login succeeds with the
// entries read so far.
std::optional<TUser> Open(TdmData& data, int projectId, const QString& name,
                          const QString& password);

} // namespace LoginSession
