#pragma once

#include <QString>

class QHeaderView;
class QTreeView;

// The settings values that keep the columns of each kind of list.
namespace ColumnSettings {
inline constexpr const char* BrowseList = "ColumnsBrowseList";
inline constexpr const char* IncidentsList = "ColumnsIncidentsList";
inline constexpr const char* HistoryList = "ColumnsHistoryList";
} // namespace ColumnSettings

// The order and widths of a header's columns as one settings text: the
// columns from left to right as "column:width" (the column's own number, as
// the model counts them), joined by commas, e.g. "0:60,2:90,1:300".
QString ColumnStateText(const QHeaderView* header);
// Puts the columns in the order and at the widths of text. A text that does
// not name every column of header exactly once, or with a width that is not
// a positive number, is left aside whole: the header keeps its columns.
// True when applied.
bool ApplyColumnStateText(QHeaderView* header, const QString& text);

// Makes view's columns readable and keeps them for the next time:
// - the columns take the order and widths stored under settingName, read now;
//   later moves and resizes by the user are written back there (shortly
//   after they happen, and when the view goes away), so that every list of
//   that kind, in this copy or the next, opens with them;
// - stretchColumn takes the room the other columns leave, never less than
//   its own width (the user's, or the one it had): the view shows no empty
//   band on the right and scrolls sideways only when the others need it;
// - a cell whose text is cut off shows it whole in a tool tip.
// Call once the view has its model, with the model's columns. UI thread.
void KeepColumns(QTreeView* view, const QString& settingName, int stretchColumn);
