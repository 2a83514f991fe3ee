#pragma once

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
