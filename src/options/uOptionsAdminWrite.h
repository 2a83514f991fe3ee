#pragma once

#include "uRecords.h"

#include <QList>
#include <QString>

class TdmData;

// The account and project lists as the options dialog last loaded them from
// the database: what an administrator's edits are told apart from, and what
// a stored row is compared with before an edit of it is written.
struct TAdminLists {
    QList<TUser> users;
    QList<TProject> projects;
};

bool SameUser(const TUser& a, const TUser& b);
bool SameProject(const TProject& a, const TProject& b);

// The records of current that are new (Id -1) or differ from the loaded
// record of the same id, in list order. An edit put back to the loaded values
// is no change.
QList<TUser> ChangedUsers(const QList<TUser>& loaded, const QList<TUser>& current);
QList<TProject> ChangedProjects(const QList<TProject>& loaded, const QList<TProject>& current);

// A record the administrator edited that another user changed or deleted in
// the database after the dialog loaded it.
struct TChangedElsewhere {
    enum class Kind { Account, Project };
    Kind kind = Kind::Account;
    QString name; // as the dialog loaded it
    bool deleted = false;
};

// What SendChangedAccountsAndProjects did.
struct TAdminWriteResult {
    bool written = false; // something was committed
    // Not empty: nothing at all was written, because of these records.
    QList<TChangedElsewhere> changedElsewhere;
};

// Sends the accounts (ADD_EDIT_USER, in the current project) and then the
// projects (ADD_EDIT_PROJECT) of data's lists that differ from loaded, in one
// unit of work on data.transDefault (any work left open in it is committed
// first). Nothing changed: no transaction at all. Inside the unit, every
// edited (not new) record's stored row is read with a lock and compared with
// its loaded values first; when one differs or is gone, nothing is written
// and those records are returned. The locks keep a change by someone else
// from slipping in between the comparison and the write.
//
// All or nothing: a failing call rolls everything back and its error
// (EFbError, EFbLockConflict while another transaction holds a row) is
// rethrown; the lists are never changed here.
TAdminWriteResult SendChangedAccountsAndProjects(TdmData& data, const TAdminLists& loaded);
