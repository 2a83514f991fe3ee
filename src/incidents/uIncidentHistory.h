#pragma once

#include "udmData.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

// The change history of an incident as its editor lists it: one row of
// twelve texts per HISTORY row, ids turned into names and descriptions.
enum HistoryColumn {
    hcId, // holds the path, as the list has always shown it
    hcSubject,
    hcState,
    hcPriority,
    hcSeverity,
    hcCategory,
    hcFrom,
    hcTo,
    hcPath,
    hcLastModify,
    hcLastModifyDate,
    hcProjectVersion,
    HistoryColumnCount
};

// One history row: its twelve texts, and the stored modification date that
// the date text was made from (invalid when NULL), to sort by.
struct THistoryRow {
    QStringList Texts;
    QDateTime Modified;
};

// Appends the incident's history rows to rows in the order qrGetHistory
// delivers them (the query is closed again afterwards). Read errors
// (EFbError) propagate; rows then holds the rows read before the failure.
void LoadHistoryRows(TdmData& data, int incidentId, QList<THistoryRow>& rows);
// The same, texts only.
void LoadHistoryRows(TdmData& data, int incidentId, QList<QStringList>& rows);

// Orders rows by their first text with the user locale's case-sensitive
// collation; rows with equal text keep their order.
void SortHistoryRows(QList<THistoryRow>& rows);

// Whether history row a stands before b when the rows are sorted by column,
// ascending: the modification date as a date (no date first), every other
// column by its text with the user locale's collation.
bool HistoryRowLess(const QStringList& aTexts, const QDateTime& aModified,
                    const QStringList& bTexts, const QDateTime& bModified, int column);
