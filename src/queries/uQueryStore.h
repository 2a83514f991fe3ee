#pragma once

#include <QString>

class TdmData;

// Writes to a saved query other than its creation (ADD_EDIT_QUERY, in the
// save-query dialog) and its deletion. UI thread; database errors come out as
// EFbError, after the write was rolled back.
namespace QueryStore {

enum class RenameResult {
    Renamed,   // committed
    NameTaken, // the user has another query of that name; nothing written
    Missing,   // no query of that id and user (another copy deleted it)
};

// Renames the user's query in the data module's write pattern, committed at
// once. The name is checked first, so that databases without the unique key
// QUERY (ID_USER, NAME) keep names unique too; where the key is there, a name
// that another copy takes between the check and the write is caught by it.
// Names are compared as the database compares them (trailing blanks do not
// count), the name itself is written as given.
RenameResult RenameSavedQuery(TdmData& data, int queryId, int userId, const QString& name);

} // namespace QueryStore
