#pragma once

#include "udmData.h"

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

// Appends the incident's history rows to rows in the order qrGetHistory
// delivers them (the query is closed again afterwards). Read errors
// (EFbError) propagate; rows then holds the rows read before the failure.
void LoadHistoryRows(TdmData& data, int incidentId, QList<QStringList>& rows);

// Orders rows by their first text with the user locale's case-sensitive
// collation; rows with equal text keep their order.
void SortHistoryRows(QList<QStringList>& rows);
