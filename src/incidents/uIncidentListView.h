#pragma once

#include <QList>

class QTreeView;
class TIncidentsModel;
class TIncidentsProxyModel;

// Makes view the list of an incident window (the browser's, the incidents
// list's) over model, through a sorting and filtering proxy that it returns
// (owned by the view): a read-only report view, one whole row selected at a
// time, status pictures of 20 by 20 pixels, rows of one height (a long list
// never measures its rows). The rows open in the order they were loaded,
// without a sort indicator; a header click sorts by that column, a second
// one the other way. The view's indexes and selection are the proxy's: map
// them with the proxy before asking model. The view does not take ownership
// of the model.
TIncidentsProxyModel* SetupIncidentListView(QTreeView* view, TIncidentsModel* model);

// What a reload of an incident list view keeps, by incident id rather than by
// row (rows move when others add or delete incidents): the selected incidents,
// the current one, the incident at the top of the view and the horizontal
// scroll position. The sort order and the filter live in the proxy and stay
// by themselves.
struct TIncidentListViewState {
    QList<int> SelectedIds;
    int CurrentId = -1;
    int TopId = -1;
    int VerticalScroll = 0;
    int HorizontalScroll = 0;
};
TIncidentListViewState SaveIncidentListViewState(const QTreeView* view);
// Selects again those of the incidents that are still shown, makes the
// current one current again and scrolls the top incident back to the top
// (when it is gone, the view keeps its scroll position). Sets no focus.
void RestoreIncidentListViewState(QTreeView* view, const TIncidentListViewState& state);
