#pragma once

#include <QString>

class QLineEdit;
class QWidget;
class TIncidentsProxyModel;

// Makes a quick filter box over proxy, a child of parent (the caller places
// it in a layout): typing filters the rows at once, Escape in the box clears
// it, and Ctrl+F anywhere in window (the box's window: a list window or an
// MDI child) puts the caret in it with its text selected.
QLineEdit* CreateQuickFilter(QWidget* parent, QWidget* window, TIncidentsProxyModel* proxy);

// The box's label for screen readers and its placeholder text.
void SetQuickFilterText(QLineEdit* box, const QString& text);

// "12 of 30,000" (ofText has %1 for the rows shown and %2 for all rows, the
// numbers written in the user locale) while proxy filters; the number of
// rows alone otherwise.
QString ShownRowsText(const TIncidentsProxyModel& proxy, const QString& ofText);
