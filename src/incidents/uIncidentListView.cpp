/*
 * Sets up a QTreeView as an incident list over a sorting and filtering proxy, and carries its
 * selection, current row and scroll position across a reload. Saving reads everything through the
 * proxy and turns shown rows into incident ids. Restoring goes the other way: it finds each id's
 * source row in one pass over the model and maps it back through the proxy, so the sort and filter
 * in force decide where the rows now stand. Saving reads the view as it stands, so it belongs
 * before the model reloads and restoring after.
 */
#include "uIncidentListView.h"

#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelection>
#include <QScrollBar>
#include <QTreeView>
#include <algorithm>
#include <vector>

TIncidentsProxyModel* SetupIncidentListView(QTreeView* view, TIncidentsModel* model) {
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setUniformRowHeights(true);
    view->setAllColumnsShowFocus(true);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The proxy is parented to the view, so it is deleted with the view; the returned pointer
    // lives only as long as the view does.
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

namespace {

// Null when the view shows some other model; in that case saving returns an empty state and
// restoring does nothing.
const TIncidentsProxyModel* proxyOf(const QTreeView* view) {
    return qobject_cast<const TIncidentsProxyModel*>(view->model());
}

} // namespace

TIncidentListViewState SaveIncidentListViewState(const QTreeView* view) {
    TIncidentListViewState state;
    const TIncidentsProxyModel* proxy = proxyOf(view);
    if (!proxy)
        return state;
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        state.SelectedIds << proxy->incidentId(index.row());
    state.CurrentId = proxy->incidentId(view->currentIndex().row());
    // The row at the viewport's top-left corner is the first visible row.
    state.TopId = proxy->incidentId(view->indexAt(QPoint(0, 0)).row());
    state.VerticalScroll = view->verticalScrollBar()->value();
    state.HorizontalScroll = view->horizontalScrollBar()->value();
    return state;
}

void RestoreIncidentListViewState(QTreeView* view, const TIncidentListViewState& state) {
    const TIncidentsProxyModel* proxy = proxyOf(view);
    if (!proxy || !proxy->incidents())
        return;
    const TIncidentsModel& model = *proxy->incidents();
    // One pass over the rows finds every incident that was asked for: a long
    // list with many rows selected costs no more than its load.
    QHash<int, int> wanted; // id -> shown row, -1 until found
    for (int id : state.SelectedIds)
        wanted.insert(id, -1);
    wanted.insert(state.CurrentId, -1);
    wanted.insert(state.TopId, -1);
    // A row the filter hides maps to proxy row -1 and so stays not found. A later source row with
    // the same id may still claim it: the first shown row wins.
    for (int row = 0; row < model.rowCount(); ++row) {
        auto found = wanted.find(model.incidentId(row));
        if (found != wanted.end() && found.value() < 0)
            found.value() = proxy->mapFromSource(model.index(row, 0)).row();
    }
    // CurrentId and TopId default to -1, which never stands for an incident here.
    auto shownRow = [&](int id) { return id < 0 ? -1 : wanted.value(id, -1); };

    std::vector<int> selectedRows;
    for (int id : state.SelectedIds)
        if (const int row = shownRow(id); row >= 0)
            selectedRows.push_back(row);
    std::sort(selectedRows.begin(), selectedRows.end());
    QItemSelection selection;
    const int lastColumn = proxy->columnCount() - 1;
    // Consecutive rows merge into one range that spans every column: rows 2, 3, 4 and 7 make the
    // ranges 2–4 and 7. A row listed twice joins its neighbour through the <= test.
    for (size_t i = 0; i < selectedRows.size();) {
        size_t end = i + 1;
        while (end < selectedRows.size() && selectedRows[end] <= selectedRows[end - 1] + 1)
            ++end;
        selection.select(proxy->index(selectedRows[i], 0),
                         proxy->index(selectedRows[end - 1], lastColumn));
        i = end;
    }
    QItemSelectionModel* selectionModel = view->selectionModel();
    // NoUpdate moves the current index without touching the selection, which the next call then
    // replaces whole; an empty selection clears whatever was selected before.
    if (const int current = shownRow(state.CurrentId); current >= 0)
        selectionModel->setCurrentIndex(proxy->index(current, 0), QItemSelectionModel::NoUpdate);
    selectionModel->select(selection, QItemSelectionModel::ClearAndSelect);

    if (const int top = shownRow(state.TopId); top >= 0)
        view->scrollTo(proxy->index(top, 0), QAbstractItemView::PositionAtTop);
    else
        view->verticalScrollBar()->setValue(state.VerticalScroll);
    view->horizontalScrollBar()->setValue(state.HorizontalScroll);
}
