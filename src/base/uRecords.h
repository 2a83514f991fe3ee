#pragma once

// The rows the program keeps in memory once logged in, and the enumerations
// that go with them. Plain values, no database access: libraries that only
// pass these around (the notification mail, the row formatting) include this
// header and need not link the Firebird layer.

#include <QList>
#include <QString>

// An account of the current project (USERS row).
struct TUser {
    int Id = 0;
    QString Name;
    int SecurityLevel = 0; // 0 Administrator, 1 Operator, 2 Guest, 3 Inactive
    QString Password;
    QString Email;
};

// A project (PROJECTS row).
struct TProject {
    int Id = 0;
    QString Name;
    QString Description;
    int Active = 0; // ACTIV: 1 active, 0 inactive
    QString Version;
};

// One entry of a lookup list: id and description in the chosen language.
struct TInfoCel {
    int Id = 0;
    QString Description;
};

// A saved query of the logged-in user (QUERY row).
struct TQuerySQL {
    int Id = 0;
    QString Name;
    QString SQL;
};

// The four lookup tables, in the order the login loads them.
enum class LookupKind { Status, Priority, Severity, Category };

// Security levels of an account.
enum SecurityLevels { slAdministrator = 0, slOperator = 1, slGuest = 2, slInactive = 3 };
