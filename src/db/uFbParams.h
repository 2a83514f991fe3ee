#pragma once

#include <QString>
#include <QStringList>

// A statement with :NAME parameters turned into the positional form that
// Firebird's DSQL accepts.
struct TFbNamedSql {
    QString sql;       // every :NAME replaced by ?
    QStringList names; // names of the ? markers, in order (upper case; may repeat)
};

// Replaces :NAME markers (letters, digits, _ and $, starting with a letter or
// _) by ?, leaving alone text inside '...' literals, "..." identifiers,
// -- line comments and /* */ comments. Names are matched case-insensitively,
// as Firebird does for unquoted identifiers. A ? already in the text is kept
// and gets an empty name (it can only be set by position). Pure function.
TFbNamedSql mapNamedParameters(const QString& sql);
