#pragma once

#include "uIncidentHistory.h"

class QIcon;
class QTreeWidget;

// The incident editor's history list: its columns kept like every list's
// (uColumnState.h, the subject filling the room), and a header click that
// sorts by that column, a second one the other way: the modification date as
// a date, the other columns by their text with the locale's collation. The
// rows open in their path order, without a sort indicator.
void SetupHistoryList(QTreeWidget* list);
// Replaces the list's rows by rows, in path order (SortHistoryRows), each
// with icon. A sort the user chose stays.
void ShowHistoryRows(QTreeWidget* list, const QList<THistoryRow>& rows, const QIcon& icon);
