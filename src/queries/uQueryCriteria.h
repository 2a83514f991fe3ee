#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// The query format shared by the query builder, the saved queries and the
// incidents list: one SQL condition fragment per criterion, each beginning
// with its logical operator ("AND ID_STATUS = 1"). Saved queries store the
// fragments joined as the criteria text; the statement keeps them inside the
// current project. Non-visual, no database access; any thread.
namespace QueryCriteria {

// The criteria in the order of the builder's criteria list and pages.
enum class Kind {
    NrIncident,
    NrFolder,
    CreationDate,
    ModifiedDate,
    FromUser,
    ToUser,
    Priority,
    Severity,
    Category,
    State,
    ProjectVersion,
};
constexpr int KindCount = 11;

// The six comparisons offered, in the order of the builder's drop-down.
const QStringList& Comparisons();

// What the builder read from its fields for one criterion.
struct Input {
    Kind kind = Kind::NrIncident;
    bool orOperator = false;  // the second logical operator: "OR"
    QString comparison = "="; // put into the SQL as it stands
    int number = 0;           // incident or folder number
    QDate date;               // the date criteria; invalid: today
    int userId = 0;           // the user criteria; 0 when none is chosen
    int position = -1;        // lookup criteria: 0-based entry, -1 none
    QString text;             // the project version, as typed
};

// One criterion: its SQL fragment and the value the builder's row shows.
struct Criterion {
    QString fragment;
    QString value;
};

Criterion Build(const Input& input);

// "dd.mm.yyyy" whatever the user's regional settings.
QString DateText(const QDate& date);
// text between single quotes, each quote inside doubled.
QString QuotedText(const QString& text);

// The criteria text that a saved query stores: each fragment preceded by one
// blank; empty without fragments.
QString CriteriaText(const QStringList& fragments);
// The statement that selects the project's incidents matching the fragments.
QString Statement(int projectId, const QStringList& fragments);

} // namespace QueryCriteria
