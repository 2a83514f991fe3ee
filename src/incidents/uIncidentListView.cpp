#include "uIncidentListView.h"

#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"

#include <QHeaderView>
#include <QTreeView>

TIncidentsProxyModel* SetupIncidentListView(QTreeView* view, TIncidentsModel* model) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* proxy = new TIncidentsProxyModel(view);
    proxy->setObjectName(QStringLiteral("proxyModel"));
    proxy->setSourceModel(model);
    view->setIconSize(QSize(20, 20));
    view->setModel(proxy);
    view->header()->setStretchLastSection(false);
    view->header()->resizeSection(TIncidentsModel::ColumnSubject, 260);
    // No column: enabling sorting then keeps the loaded order.
    view->header()->setSortIndicator(-1, Qt::AscendingOrder);
    view->setSortingEnabled(true);
    return proxy;
}
