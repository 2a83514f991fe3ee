#pragma once

class QTreeView;
class TIncidentsModel;

// Makes view the list of an incident window (the browser's, the incidents
// list's) over model: a read-only report view, one whole row selected at a
// time, status pictures of 20 by 20 pixels, rows of one height (a long list
// never measures its rows), no sorting by the view (rows stay in the order
// they were loaded). The view does not take ownership of the model.
void SetupIncidentListView(QTreeView* view, TIncidentsModel* model);
