#pragma once

#include <QList>
#include <QString>

class TdmData;

// The distribution reports, without widgets: how the current project's
// incidents spread over the values of one lookup table.

// What a report kind ("status", "category", "priority", "severity", exactly)
// reads: the lookup table and its id column (also a column of incidents).
struct TReportKindInfo {
    QString Table;
    QString IdColumn;
};
// False for any other word.
bool ReportKindInfo(const QString& kind, TReportKindInfo& info);

// DESCRIPTION_RO when the language setting is exactly "Romana", otherwise
// DESCRIPTION_ENG.
QString ReportDescriptionColumn(const QString& language);

// The report statement for a kind: the lookup table's rows (ID, DESCRIPTION,
// NR null) in the table's own order, followed by the number of the project's
// incidents per value (ID, NR), counted in one pass; :ID_PROJECT keeps every
// count inside one project. Throws QuilloryError for an unknown kind.
QString ReportStatement(const QString& kind, const QString& descriptionColumn);

struct TReportRow {
    QString Description;
    int Nr = 0;
};

struct TIncidentsReport {
    QList<TReportRow> Rows; // one per lookup value, in the database's order
    int Total = 0;          // every incident of the project
};

// Runs the report statement in qrRapIncidents of the data module for the
// current project: one statement for the rows and the total, the total being
// the number of the project's incidents. Database errors propagate
// (EFbError); the query is closed either way.
TIncidentsReport BuildIncidentsReport(TdmData& data, const QString& kind, const QString& language);
