#pragma once

#include "uQueryCriteria.h"
#include "uRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// What the user reads for criteria: the descriptions and names that the ids
// of the query format stand for. The format itself keeps the ids (saved
// queries run unchanged in every copy); only what is shown changes. An id
// that nothing names (a lookup row that is not there, a deleted account or
// folder) is shown as the id. Non-visual, no database access; any thread.
namespace QueryCriteria {

struct Names {
    QList<TInfoCel> status, priority, severity, category;
    QList<TUser> users;
    // Folder id -> full path "\project\folder\sub"; 0 -> "\project".
    QHash<int, QString> folders;
};

// The text shown for a criterion's value (Criterion::value): the name of the
// id for the user, lookup and folder kinds, the value itself otherwise.
QString ValueName(Kind kind, const QString& value, const Names& names);

// One criterion read back from a criteria text.
struct Parsed {
    Kind kind = Kind::NrIncident;
    bool orOperator = false;
    QString comparison;
    QString value; // as Criterion::value gives it (dates in the regional format)
};

// A criteria text read criterion by criterion. The reading stops at the first
// part that is not a criterion of the builder (a text written by hand, say);
// rest holds the text from there on, trimmed, and is empty when all was read.
struct ParsedText {
    QList<Parsed> criteria;
    QString rest;
};
ParsedText Parse(const QString& criteriaText);

// The catalogue texts a readable criteria text is made of.
struct Captions {
    QString andOperator, orOperator;
    QStringList kinds;  // KindCount entries, in Kind order
    QString noCriteria; // for the empty criteria text
};

// One line per criterion: logical operator, criterion, comparison and the
// named value ("AND Status = Open"); a rest that could not be read follows
// as it stands, on a line of its own.
QString ReadableText(const QString& criteriaText, const Names& names, const Captions& captions);

} // namespace QueryCriteria
