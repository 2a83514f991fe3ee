#include "uIncidentListView.h"

#include "uIncidentsModel.h"

#include <QHeaderView>
#include <QTreeView>

void SetupIncidentListView(QTreeView* view, TIncidentsModel* model) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSortingEnabled(false);
    view->setIconSize(QSize(20, 20));
    view->setModel(model);
    view->header()->setStretchLastSection(false);
    view->header()->resizeSection(TIncidentsModel::ColumnSubject, 260);
}
