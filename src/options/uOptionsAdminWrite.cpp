/*
 * Finds the accounts and projects an administrator added or edited since the lists were last
 * loaded, and writes them in one unit of work. SendChangedAccountsAndProjects gets the changed
 * records through changed(), then opens a TWriteUnit. Inside it, changedElsewhere() reads each
 * edited record's stored row with a lock and compares it with the loaded values. Only when none
 * differs does send() pass every changed record to the add/edit stored procedures, and then the
 * unit commits. New records (Id -1) have no stored row and skip the comparison.
 */
#include "uOptionsAdminWrite.h"

#include "udmData.h"

#include <optional>

// Serves two comparisons: loaded against current, to find edits, and stored against loaded, to
// find changes made by someone else. The Id takes part, so records with different ids are never
// the same.
bool SameUser(const TUser& a, const TUser& b) {
    return a.Id == b.Id && a.Name == b.Name && a.SecurityLevel == b.SecurityLevel &&
           a.Password == b.Password && a.Email == b.Email;
}

bool SameProject(const TProject& a, const TProject& b) {
    return a.Id == b.Id && a.Name == b.Name && a.Description == b.Description &&
           a.Active == b.Active && a.Version == b.Version;
}

namespace {
// Linear search that returns the first match when ids repeat. The pointer points into list and
// holds only while that list is not changed.
template <class Record> const Record* byId(const QList<Record>& list, int id) {
    for (const Record& record : list)
        if (record.Id == id)
            return &record;
    return nullptr;
}

// A record of current is returned when its Id is -1, when its id is not in loaded, or when any
// field differs. Example: loaded {1 "ana"}, current {1 "ana"}, {2 "bob"}, {-1 "new"} returns the
// last two. A loaded record missing from current yields nothing.
template <class Record, class Same>
QList<Record> changed(const QList<Record>& loaded, const QList<Record>& current, Same same) {
    QList<Record> result;
    for (const Record& record : current) {
        const Record* before = record.Id == -1 ? nullptr : byId(loaded, record.Id);
        if (!before || !same(*before, record))
            result.append(record);
    }
    return result;
}

// The stored row of an account or project, read with a lock that lasts until
// the unit of work ends; nothing when it is gone.
std::optional<TUser> lockedUser(TFbQuery& query, int id) {
    // The same prepared query serves every id, so the parameter is set again before each cursor.
    // Only the first row is read.
    query.setInteger(QStringLiteral("ID_USER"), id);
    TFbCursor cursor(query);
    if (!cursor.next())
        return std::nullopt;
    TUser user;
    // The SELECT does not return the id, so the argument fills it in. Without it, SameUser's Id
    // comparison against the loaded record would fail.
    user.Id = id;
    user.Name = query.asString(QStringLiteral("NAME"));
    user.Password = query.asString(QStringLiteral("PASSW"));
    user.SecurityLevel = query.asInteger(QStringLiteral("SECURITY_LEVEL"));
    user.Email = query.asString(QStringLiteral("EMAIL"));
    return user;
}

std::optional<TProject> lockedProject(TFbQuery& query, int id) {
    query.setInteger(QStringLiteral("ID_PROJECT"), id);
    TFbCursor cursor(query);
    if (!cursor.next())
        return std::nullopt;
    TProject project;
    // Set from the argument for the same reason as in lockedUser, so that SameProject can match.
    project.Id = id;
    project.Name = query.asString(QStringLiteral("NAME"));
    project.Description = query.asString(QStringLiteral("DESCRIPTION"));
    project.Active = query.asInteger(QStringLiteral("ACTIV"));
    project.Version = query.asString(QStringLiteral("PROJECT_VERSION"));
    return project;
}

QList<TChangedElsewhere> changedElsewhere(TdmData& data, const TAdminLists& loaded,
                                          const QList<TUser>& users,
                                          const QList<TProject>& projects) {
    QList<TChangedElsewhere> found;
    TFbQuery userRow(&data.dbServer, &data.transDefault);
    userRow.setSQL(QStringLiteral("SELECT NAME, PASSW, SECURITY_LEVEL, EMAIL FROM USERS "
                                  "WHERE ID_USER = :ID_USER WITH LOCK"));
    // Each record is checked against what the dialog loaded (before), not against the edit,
    // because the question is whether the database moved since loading. The loop does not stop at
    // the first mismatch, so every conflicting record is listed. Each one carries its loaded name,
    // and deleted is true when the row is gone.
    for (const TUser& record : users) {
        const TUser* before = record.Id == -1 ? nullptr : byId(loaded.users, record.Id);
        if (!before)
            continue;
        const std::optional<TUser> stored = lockedUser(userRow, record.Id);
        if (!stored || !SameUser(*stored, *before))
            found.append({TChangedElsewhere::Kind::Account, before->Name, !stored});
    }
    TFbQuery projectRow(&data.dbServer, &data.transDefault);
    projectRow.setSQL(
        QStringLiteral("SELECT NAME, DESCRIPTION, ACTIV, PROJECT_VERSION FROM PROJECTS "
                       "WHERE ID_PROJECT = :ID_PROJECT WITH LOCK"));
    for (const TProject& record : projects) {
        const TProject* before = record.Id == -1 ? nullptr : byId(loaded.projects, record.Id);
        if (!before)
            continue;
        const std::optional<TProject> stored = lockedProject(projectRow, record.Id);
        if (!stored || !SameProject(*stored, *before))
            found.append({TChangedElsewhere::Kind::Project, before->Name, !stored});
    }
    return found;
}

// Users go first, then projects. Every user gets the same project id, read once before the loop.
// clearParameters runs before each record so nothing carries over from the one before. A new
// record's Id -1 goes to the procedure as it is.
void send(TdmData& data, const QList<TUser>& users, const QList<TProject>& projects) {
    const int projectId = data.CurrentProjectId();
    TFbStoredProc& user = data.procAddEditUser;
    for (const TUser& record : users) {
        user.clearParameters();
        user.setInteger(QStringLiteral("ID_USER"), record.Id);
        user.setInteger(QStringLiteral("ID_PROJECT"), projectId);
        user.setString(QStringLiteral("NAME"), record.Name);
        user.setString(QStringLiteral("PASSW"), record.Password);
        user.setInteger(QStringLiteral("SECURITY_LEVEL"), record.SecurityLevel);
        user.setString(QStringLiteral("EMAIL"), record.Email);
        user.execute();
    }
    TFbStoredProc& project = data.procAddEditProject;
    for (const TProject& record : projects) {
        project.clearParameters();
        project.setInteger(QStringLiteral("ID_PROJECT"), record.Id);
        project.setString(QStringLiteral("NAME"), record.Name);
        project.setString(QStringLiteral("DESCRIPTION"), record.Description);
        project.setInteger(QStringLiteral("ACTIV"), record.Active);
        project.setString(QStringLiteral("PROJECT_VERSION"), record.Version);
        project.execute();
    }
}
} // namespace

QList<TUser> ChangedUsers(const QList<TUser>& loaded, const QList<TUser>& current) {
    return changed(loaded, current, SameUser);
}

QList<TProject> ChangedProjects(const QList<TProject>& loaded, const QList<TProject>& current) {
    return changed(loaded, current, SameProject);
}

TAdminWriteResult SendChangedAccountsAndProjects(TdmData& data, const TAdminLists& loaded) {
    const QList<TUser> users = ChangedUsers(loaded.users, data.UsersList);
    const QList<TProject> projects = ChangedProjects(loaded.projects, data.ProjectsList);
    TAdminWriteResult result;
    // Nothing changed: no unit is opened, written stays false and changedElsewhere stays empty.
    if (users.isEmpty() && projects.isEmpty())
        return result;
    // All or nothing: a half-sent list must not become durable with the
    // next commit of some other window.
    TWriteUnit unit(data);
    result.changedElsewhere = changedElsewhere(data, loaded, users, projects);
    if (!result.changedElsewhere.isEmpty())
        return result; // the unit rolls back, releasing the locks
    // An exception from send leaves the unit uncommitted and leaves this function. Written is set
    // only after the commit succeeds.
    send(data, users, projects);
    unit.commit();
    result.written = true;
    return result;
}
