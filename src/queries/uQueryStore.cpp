/*
 * Renames a saved query inside one write unit. A select in the same transaction looks for another
 * query of the user with that name, then an update by id and user writes the new name. Only a
 * successful update commits. A duplicate-key error from the update counts as a taken name, and any
 * other database error is rethrown.
 */
#include "uQueryStore.h"

#include "udmData.h"

namespace QueryStore {

namespace {

// The status codes of a duplicate in a unique index (isc_no_dup,
// isc_unique_key_violation).
constexpr long duplicateCodes[] = {335544349L, 335544665L};

bool isDuplicate(const EFbError& error) {
    for (long code : duplicateCodes)
        if (error.hasCode(code))
            return true;
    return false;
}

} // namespace

RenameResult RenameSavedQuery(TdmData& data, int queryId, int userId, const QString& name) {
    TWriteUnit unit(data);
    {
        TFbQuery taken(&data.dbServer, &data.transDefault);
        taken.setSQL(QStringLiteral("SELECT 1 FROM QUERY WHERE ID_USER = :ID_USER AND NAME = "
                                    ":NAME AND ID_QUERY <> :ID_QUERY"));
        taken.setInteger(QStringLiteral("ID_USER"), userId);
        taken.setString(QStringLiteral("NAME"), name);
        taken.setInteger(QStringLiteral("ID_QUERY"), queryId);
        TFbCursor cursor(taken);
        // The query's own id is left out, so giving a query its current name again is no conflict
        // and goes on to the update.
        if (cursor.next())
            return RenameResult::NameTaken;
    }
    TFbQuery rename(&data.dbServer, &data.transDefault);
    rename.setSQL(QStringLiteral(
        "UPDATE QUERY SET NAME = :NAME WHERE ID_QUERY = :ID_QUERY AND ID_USER = :ID_USER"));
    rename.setString(QStringLiteral("NAME"), name);
    rename.setInteger(QStringLiteral("ID_QUERY"), queryId);
    rename.setInteger(QStringLiteral("ID_USER"), userId);
    try {
        rename.execute();
    } catch (const EFbError& error) {
        if (isDuplicate(error))
            return RenameResult::NameTaken; // the unit rolls back
        throw;
    }
    // Zero rows means that no query of that id belongs to this user; returning before the commit
    // rolls the unit back.
    if (rename.rowsAffected() == 0)
        return RenameResult::Missing;
    unit.commit();
    return RenameResult::Renamed;
}

} // namespace QueryStore
