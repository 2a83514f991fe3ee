/*
 * A browser for one project's incidents, with a folder tree beside a filtered incident list. A
 * change of tree node restarts a single-shot timer; when it fires, SelectFolder stores
 * CurrentFolderId and the loader runs that folder's statement into listModel, which the view shows
 * through the listShown proxy. RefreshAllFromDatabase rebuilds the tree from nothing and selects
 * the project node. ReloadFolderTree, driven by team events through TLiveRefresh, rebuilds it
 * while keeping expanded nodes, scroll position and the nearest selection that still exists. Menu
 * actions and keys open the incident editor through a window hook, run the folder dialog, or
 * delete an incident or an empty folder.
 */
#include "uBrowse.h"

#include "uColumnState.h"
#include "uConfirm.h"
#include "uErrors.h"
#include "uFolder.h"
#include "uFolderTree.h"
#include "uIncidentDelete.h"
#include "uIncidentListView.h"
#include "uIncidentsLoader.h"
#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"
#include "uLiveRefresh.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uQuickFilter.h"
#include "uSlotGuard.h"
#include "uTeamEvents.h"
#include "uWindowHooks.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QAction>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollBar>
#include <QSet>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <memory>

namespace {

// Each folder node keeps its FolderNodeData under this role. The project node has none, so
// folderData returns a default-constructed value for it.
constexpr int FolderDataRole = Qt::UserRole + 1;

bool hasFolderData(const QTreeWidgetItem* node) {
    return node && node->data(0, FolderDataRole).canConvert<FolderNodeData>();
}

FolderNodeData folderData(const QTreeWidgetItem* node) {
    return hasFolderData(node) ? node->data(0, FolderDataRole).value<FolderNodeData>()
                               : FolderNodeData();
}

// Image 0 normally, image 1 while selected (folders); image 0 alone (project).
QIcon folderImage(const QStyle* style, bool withSelected) {
    QIcon icon;
    const QIcon closed = style->standardIcon(QStyle::SP_DirClosedIcon);
    const QIcon open = style->standardIcon(QStyle::SP_DirOpenIcon);
    icon.addPixmap(closed.pixmap(20, 20), QIcon::Normal);
    icon.addPixmap((withSelected ? open : closed).pixmap(20, 20), QIcon::Selected);
    return icon;
}

// Builds the tree depth first: each node's Children become child items of its own item, and every
// node gets the same icon.
void addFolderNodes(QTreeWidgetItem* parent, const std::vector<TFolderNode>& nodes,
                    const QIcon& icon) {
    for (const TFolderNode& node : nodes) {
        auto* item = new QTreeWidgetItem(parent, QStringList{node.Name});
        item->setIcon(0, icon);
        item->setData(0, FolderDataRole, QVariant::fromValue(node.Data));
        addFolderNodes(item, node.Children, icon);
    }
}

// Repainting stays off while the tree fills, and comes back on however the
// load ends.
class UpdatesSuspended {
public:
    // Copying is deleted, so each object restores repainting exactly once. This includes the path
    // where BuildFolderTree rethrows.
    explicit UpdatesSuspended(QWidget* widget) : widget_(widget) {
        widget_->setUpdatesEnabled(false);
    }
    ~UpdatesSuspended() { widget_->setUpdatesEnabled(true); }
    UpdatesSuspended(const UpdatesSuspended&) = delete;
    UpdatesSuspended& operator=(const UpdatesSuspended&) = delete;

private:
    QWidget* widget_;
};

// The statement of the incidents filed directly in a folder (0: in no
// folder): the data module's text, run by the browser's own loader.
struct FolderStatement {
    QString Sql;
    TIncidentsLoader::Parameters Parameters;
};

// Folder 0 runs the root statement with the project alone. Folder 17 in project 3 runs
// qrGetIncidents with ID_PARENT=17 and ID_PROJECT=3.
FolderStatement folderStatement(int projectId, int folderId) {
    if (folderId == 0)
        return {dmData->qrGetRootIncidents.sql(), {{QStringLiteral("ID_PROJECT"), projectId}}};
    return {dmData->qrGetIncidents.sql(),
            {{QStringLiteral("ID_PARENT"), folderId}, {QStringLiteral("ID_PROJECT"), projectId}}};
}

QAction* newAction(QObject* parent, const char* name) {
    auto* action = new QAction(parent);
    action->setObjectName(name);
    return action;
}

} // namespace

TFBrowseIncidents::TFBrowseIncidents(QWidget* parent) : QWidget(parent) {
    setObjectName("FBrowseIncidents");
    setWindowIcon(style()->standardIcon(QStyle::SP_DirIcon));

    panelHeader = new QFrame(this);
    panelHeader->setObjectName("panelHeader");
    panelHeader->setAutoFillBackground(true);
    QPalette band = panelHeader->palette();
    band.setColor(QPalette::Window, QColor(58, 110, 165));
    band.setColor(QPalette::WindowText, Qt::white);
    panelHeader->setPalette(band);
    lbHeader = new QLabel(panelHeader);
    lbHeader->setObjectName("lbHeader");
    butRefresh = new QToolButton(panelHeader);
    butRefresh->setObjectName("butRefresh");
    butRefresh->setAutoRaise(true);
    butRefresh->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    butContentMenu = new QToolButton(panelHeader);
    butContentMenu->setObjectName("butContentMenu");
    butContentMenu->setAutoRaise(true);
    butContentMenu->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    auto* headerLayout = new QHBoxLayout(panelHeader);
    headerLayout->setContentsMargins(6, 2, 2, 2);
    headerLayout->addWidget(lbHeader, 1);
    headerLayout->addWidget(butRefresh);
    headerLayout->addWidget(butContentMenu);

    // Created without a parent; the splitter takes ownership when addWidget reparents it.
    treeList = new QTreeWidget;
    treeList->setObjectName("treeList");
    treeList->setHeaderHidden(true);
    treeList->setColumnCount(1);
    treeList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeList->setSelectionMode(QAbstractItemView::SingleSelection);
    treeList->setSelectionBehavior(QAbstractItemView::SelectRows);
    treeList->setIconSize(QSize(20, 20));

    listModel = new TIncidentsModel(this);
    listModel->setObjectName("listModel");
    // Without dmData the loader gets no server.
    Loader = new TIncidentsLoader(dmData ? &dmData->dbServer : nullptr, listModel, this);
    Loader->setObjectName("Loader");
    // Load failures go to the application-wide error report and are not thrown back to the caller.
    Loader->setErrorHandler(
        [](const std::exception& error) { QuilloryApplication::showUnhandledError(error); });
    listPanel = new QWidget;
    listPanel->setObjectName("listPanel");
    ViewList = new QTreeView(listPanel);
    ViewList->setObjectName("ViewList");
    // The view shows the proxy that SetupIncidentListView returns. Row numbers from the view must
    // go through sourceRow before listModel is asked about them, as SelectedRow does.
    listShown = SetupIncidentListView(ViewList, listModel);
    KeepColumns(ViewList, ColumnSettings::BrowseList, TIncidentsModel::ColumnSubject);
    editFilter = CreateQuickFilter(listPanel, this, listShown);
    lbFilterCount = new QLabel(listPanel);
    lbFilterCount->setObjectName("lbFilterCount");
    auto* filterLayout = new QHBoxLayout;
    filterLayout->setContentsMargins(2, 2, 2, 2);
    filterLayout->addWidget(editFilter, 1);
    filterLayout->addWidget(lbFilterCount);
    auto* listLayout = new QVBoxLayout(listPanel);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    listLayout->addLayout(filterLayout);
    listLayout->addWidget(ViewList, 1);

    splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName("splitter");
    splitter->addWidget(treeList);
    splitter->addWidget(listPanel);
    splitter->setStretchFactor(1, 1);
    // Starts at 220 and 600 pixels, and the stretch factor gives any extra width to the list.
    splitter->setSizes({220, 600});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(panelHeader);
    layout->addWidget(splitter, 1);

    popupMenu = new QMenu(this);
    popupMenu->setObjectName("popupMenu");
    MenuOpenIncident = newAction(this, "MenuOpenIncident");
    MenuAddIncident = newAction(this, "MenuAddIncident");
    MenuAddFolder = newAction(this, "MenuAddFolder");
    MenuDeleteIncident = newAction(this, "MenuDeleteIncident");
    MenuDeleteFolder = newAction(this, "MenuDeleteFolder");
    MenuRefresh = newAction(this, "MenuRefresh");
    MenuProperties = newAction(this, "MenuProperties");
    popupMenu->addAction(MenuOpenIncident);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuAddIncident);
    popupMenu->addAction(MenuAddFolder);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuDeleteIncident);
    popupMenu->addAction(MenuDeleteFolder);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuRefresh);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuProperties);

    // Keys: Enter and Delete act on the list or the tree that has the focus,
    // the others anywhere in the window. A disabled entry's key does nothing.
    MenuOpenIncident->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    MenuOpenIncident->setShortcutContext(Qt::WidgetShortcut);
    ViewList->addAction(MenuOpenIncident);
    MenuDeleteIncident->setShortcut(QKeySequence::Delete);
    MenuDeleteIncident->setShortcutContext(Qt::WidgetShortcut);
    ViewList->addAction(MenuDeleteIncident);
    // Delete is bound to two actions, but each one is limited to its own widget, so the focused
    // widget decides which action runs.
    MenuDeleteFolder->setShortcut(QKeySequence::Delete);
    MenuDeleteFolder->setShortcutContext(Qt::WidgetShortcut);
    treeList->addAction(MenuDeleteFolder);
    MenuAddIncident->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    MenuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    for (QAction* action : {MenuAddIncident, MenuRefresh}) {
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(action);
    }

    // Opening an editor or the folder dialog and refreshing read the database.
    connect(MenuOpenIncident, &QAction::triggered, this,
            guardedSlot(this, &TFBrowseIncidents::SelectIncident));
    connect(MenuAddIncident, &QAction::triggered, this,
            guardedSlot(this, &TFBrowseIncidents::AddNewIncident));
    connect(MenuAddFolder, &QAction::triggered, this,
            guardedSlot(this, &TFBrowseIncidents::AddNewFolder));
    connect(MenuDeleteIncident, &QAction::triggered, this, &TFBrowseIncidents::DeleteIncident);
    connect(MenuDeleteFolder, &QAction::triggered, this, &TFBrowseIncidents::DeleteFolder);
    connect(MenuRefresh, &QAction::triggered, this,
            guardedSlot(this, &TFBrowseIncidents::RefreshAllFromDatabase));
    connect(MenuProperties, &QAction::triggered, this,
            guardedSlot(this, &TFBrowseIncidents::EditFolder));
    connect(butRefresh, &QToolButton::clicked, this,
            guardedSlot(this, &TFBrowseIncidents::RefreshAllFromDatabase));
    connect(butContentMenu, &QToolButton::clicked, this, &TFBrowseIncidents::ShowMenu);
    for (QAbstractItemView* view :
         {static_cast<QAbstractItemView*>(treeList), static_cast<QAbstractItemView*>(ViewList)}) {
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        // Both views open the same menu, at the click point mapped from viewport to screen
        // coordinates.
        connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& at) {
            popupMenu->popup(view->viewport()->mapToGlobal(at));
        });
    }
    connect(ViewList, &QAbstractItemView::doubleClicked, this,
            guardedSlot(this, &TFBrowseIncidents::SelectIncident));
    // Each change in the shown rows refreshes the count label.
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(listShown, signal, this, &TFBrowseIncidents::showFilterCount);
    connect(listShown, &QAbstractItemModel::modelReset, this, &TFBrowseIncidents::showFilterCount);
    connect(listShown, &QAbstractItemModel::layoutChanged, this,
            &TFBrowseIncidents::showFilterCount);
    // A filter that hides no row changes no row.
    connect(editFilter, &QLineEdit::textChanged, this, &TFBrowseIncidents::showFilterCount);
    // During a load, each progress step refreshes the label with the number of rows so far.
    connect(Loader, &TIncidentsLoader::progress, this, &TFBrowseIncidents::showFilterCount);
    connect(Loader, &TIncidentsLoader::stateChanged, this, &TFBrowseIncidents::showFilterCount);
    setTabOrder(treeList, editFilter);
    setTabOrder(editFilter, ViewList);

    // Fast moves through the tree, such as holding an arrow key, start one load only, after the
    // last move has rested for the whole interval.
    selectionDelay_.setSingleShot(true);
    selectionDelay_.setInterval(SelectionDelayMs);
    connect(&selectionDelay_, &QTimer::timeout, this,
            guardedSlot(this, &TFBrowseIncidents::ReportSelection));
    connect(treeList, &QTreeWidget::currentItemChanged, this,
            &TFBrowseIncidents::TreeSelectionChanged);

    // The callback gets a bit mask and may reload both, folders first.
    liveRefresh_ = new TLiveRefresh(this, [this](int kinds) {
        if (kinds & RefreshFolders)
            ReloadFolderTree();
        if (kinds & RefreshIncidents)
            ReloadIncidentList();
    });
    liveRefresh_->setObjectName("liveRefresh");
    // Without teamEvents there is no live refresh, and only the user's refreshes reload.
    if (teamEvents) {
        connect(teamEvents, &TTeamEvents::foldersChanged, liveRefresh_,
                [this] { liveRefresh_->request(RefreshFolders); });
        connect(teamEvents, &TTeamEvents::incidentsChanged, liveRefresh_,
                [this] { liveRefresh_->request(RefreshIncidents); });
    }

    LoadMessages();
}

TFBrowseIncidents::~TFBrowseIncidents() {
    // No delayed selection may reach a tree that is being torn down.
    selectionDelay_.stop();
    disconnect(treeList, nullptr, this, nullptr);
}

// Runs again on each activation, so the texts follow whatever MessagesManager holds at that time.
void TFBrowseIncidents::LoadMessages() {
    const auto& t = MessagesManager->BrowseIncidents;
    setWindowTitle(t.Caption);
    butRefresh->setToolTip(t.RefreshHint);
    MenuRefresh->setText(t.RefreshHint);
    listModel->setCaptions(IncidentColumnCaptions(t));
    MenuAddIncident->setText(t.MenuAddIncident);
    MenuAddFolder->setText(t.MenuAddFolder);
    MenuDeleteIncident->setText(t.MenuDeleteIncident);
    MenuDeleteFolder->setText(t.MenuDeleteFolder);
    MenuProperties->setText(t.MenuProperties);
    butContentMenu->setToolTip(t.ContentMenu);
    MenuOpenIncident->setText(t.MenuOpenIncident);
    // Buttons with pictures only and the two lists, as a screen reader
    // names them.
    butRefresh->setAccessibleName(t.RefreshHint);
    butContentMenu->setAccessibleName(t.ContentMenu);
    treeList->setAccessibleName(t.TreeName);
    ViewList->setAccessibleName(t.ListName);
    SetQuickFilterText(editFilter, t.Filter);
    showFilterCount();
}

// Later shows, for example after the window is minimised, do not refresh the window again.
void TFBrowseIncidents::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_)
        return;
    shown_ = true;
    FormShow();
}

// WindowActivate counts only while this widget is a top-level window; in the main window,
// activation arrives through FrameStateChanged.
bool TFBrowseIncidents::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        if (isWindow())
            FormActivate();
        break;
    case QEvent::ParentChange:
        // Inside the main window the frame, not this widget, is what gets
        // activated.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    &TFBrowseIncidents::FrameStateChanged, Qt::UniqueConnection);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Only a change from inactive to active counts, and it runs guarded because FormActivate reads the
// database.
void TFBrowseIncidents::FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
        runGuarded([this] { FormActivate(); });
}

void TFBrowseIncidents::FormShow() {
    const TProject* project = dmData->CurrentProject();
    // Without a project the header reads " - " followed by the user name.
    lbHeader->setText((project ? project->Name : QString()) + " - " + dmData->UserName);
    RefreshAllFromDatabase();
}

void TFBrowseIncidents::FormActivate() {
    // A load that runs reads what is committed by now.
    if (!Loader->loading())
        ReloadIncidentList();
    // Nothing in this class turns these actions back on.
    if (dmData->SecurityLevel == slGuest) {
        MenuAddIncident->setEnabled(false);
        MenuAddFolder->setEnabled(false);
        MenuProperties->setEnabled(false);
    }
    LoadMessages();
}

// The list is not loaded here directly: setCurrentItem fires currentItemChanged, and the selection
// timer then loads the project node's incidents.
void TFBrowseIncidents::RefreshAllFromDatabase() {
    treeList->clear();
    const TProject* project = dmData->CurrentProject();
    auto* projectNode =
        new QTreeWidgetItem(treeList, QStringList{project ? project->Name : QString()});
    projectNode->setIcon(0, folderImage(style(), false));
    BuildFolderTree(projectNode);
    treeList->setCurrentItem(projectNode);
    projectNode->setExpanded(true);
}

void TFBrowseIncidents::BuildFolderTree(QTreeWidgetItem* projectNode) {
    // Declared first, so it is destroyed last, after the rethrow has left the function.
    UpdatesSuspended suspended(treeList);
    std::vector<TFolderNode> roots;
    std::exception_ptr failure;
    try {
        LoadFolderTree(*dmData, dmData->CurrentProjectId(), roots);
    } catch (const std::exception&) {
        failure = std::current_exception(); // rethrown once the folders read so far are shown
    }
    addFolderNodes(projectNode, roots, folderImage(style(), true));
    if (failure)
        std::rethrow_exception(failure);
}

// The view is disabled only for the length of the start call.
void TFBrowseIncidents::LoadIncidentList(int folderId) {
    ViewList->setEnabled(false);
    const FolderStatement statement = folderStatement(dmData->CurrentProjectId(), folderId);
    Loader->start(statement.Sql, statement.Parameters);
    ViewList->setEnabled(true);
}

void TFBrowseIncidents::ReloadIncidentList() {
    // The list is not disabled meanwhile: that would take the focus away.
    const FolderStatement statement = folderStatement(dmData->CurrentProjectId(), CurrentFolderId);
    if (Loader->state() != TIncidentsLoader::State::Finished) {
        // Part of the rows, or none yet: the statement runs again from the
        // start.
        Loader->start(statement.Sql, statement.Parameters);
    } else {
        // After a finished load, reload keeps the selection and scroll position through the saved
        // view state.
        const TIncidentListViewState state = SaveIncidentListViewState(ViewList);
        Loader->reload(statement.Sql, statement.Parameters);
        RestoreIncidentListViewState(ViewList, state);
    }
    // A list whose last load failed is whole again.
    ViewList->setEnabled(true);
}

void TFBrowseIncidents::ReloadFolderTree() {
    // The folder the user chose last (perhaps still waiting out its delay),
    // and the folders above it, nearest first: where the selection goes when
    // that folder is gone.
    std::vector<int> wanted;
    // A selected folder 12 inside folder 5 gives {12, 5, and the project node's id}, so the
    // nearest surviving ancestor wins.
    for (const QTreeWidgetItem* node = treeList->currentItem(); node; node = node->parent())
        wanted.push_back(folderData(node).FolderId);
    // With no current node, the folder whose incidents are listed stands in.
    if (wanted.empty())
        wanted.push_back(CurrentFolderId);
    QSet<int> expanded; // folder ids; 0: the project node
    for (QTreeWidgetItemIterator it(treeList); *it; ++it)
        if ((*it)->isExpanded())
            expanded.insert(folderData(*it).FolderId);
    // The top visible node, restored below so the view does not jump. -1 when the tree is empty.
    const QTreeWidgetItem* top = treeList->itemAt(0, 0);
    const int topFolder = top ? folderData(top).FolderId : -1;
    const int scroll = treeList->verticalScrollBar()->value();

    std::vector<TFolderNode> roots;
    LoadFolderTree(*dmData, dmData->CurrentProjectId(), roots); // nothing changes on a failure

    QTreeWidgetItem* selected = nullptr;
    QTreeWidgetItem* topNode = nullptr;
    {
        // The rebuilt tree is not a selection of the user's: it reaches
        // neither the selection delay nor the list.
        const QSignalBlocker quiet(treeList);
        UpdatesSuspended suspended(treeList);
        treeList->clear();
        const TProject* project = dmData->CurrentProject();
        auto* projectNode =
            new QTreeWidgetItem(treeList, QStringList{project ? project->Name : QString()});
        projectNode->setIcon(0, folderImage(style(), false));
        addFolderNodes(projectNode, roots, folderImage(style(), true));
        // A lower index in wanted wins. If folder 12 is gone but 5 remains, rank falls to 1 and
        // folder 5 is selected.
        std::size_t rank = wanted.size();
        for (QTreeWidgetItemIterator it(treeList); *it; ++it) {
            const int id = folderData(*it).FolderId;
            if (expanded.contains(id))
                (*it)->setExpanded(true);
            // The first node with the old top id is used.
            if (id == topFolder && !topNode)
                topNode = *it;
            const auto at = std::find(wanted.begin(), wanted.end(), id);
            if (at != wanted.end() && std::size_t(at - wanted.begin()) < rank) {
                rank = std::size_t(at - wanted.begin());
                selected = *it;
            }
        }
        if (!selected)
            selected = projectNode;
        treeList->setCurrentItem(selected);
    }
    if (topNode)
        treeList->scrollToItem(topNode, QAbstractItemView::PositionAtTop);
    else
        treeList->verticalScrollBar()->setValue(scroll);
    // A selection still waiting out its delay is reported as usual; a folder
    // that is gone hands the list over to the one selected instead.
    const int selectedId = folderData(selected).FolderId;
    // The blocker kept currentItemChanged from starting the timer, so the list is handed over here
    // directly.
    if (!selectionDelay_.isActive() && selectedId != CurrentFolderId)
        SelectFolder(selected);
}

// Restarting an active timer starts its interval over.
void TFBrowseIncidents::TreeSelectionChanged() {
    selectionDelay_.start();
}

// Reports the node that is current when the timer fires, not the one current when it started.
void TFBrowseIncidents::ReportSelection() {
    if (QTreeWidgetItem* node = treeList->currentItem())
        SelectFolder(node);
}

void TFBrowseIncidents::SelectFolder(QTreeWidgetItem* node) {
    CurrentFolderId = folderData(node).FolderId;
    LoadIncidentList(CurrentFolderId);
}

// Folder 0 matches the project node, the only node without folder data. If no node matches, the
// current node is reloaded and expanded instead.
void TFBrowseIncidents::PutFocusOnFolder(int folderId) {
    QTreeWidgetItem* found = nullptr;
    for (QTreeWidgetItemIterator it(treeList); *it && !found; ++it) {
        const bool match =
            folderId == 0 ? !hasFolderData(*it) : folderData(*it).FolderId == folderId;
        if (match)
            found = *it;
    }
    if (found)
        treeList->setCurrentItem(found);
    if (QTreeWidgetItem* node = treeList->currentItem()) {
        SelectFolder(node);
        node->setExpanded(true);
    }
}

// Only the first selected row counts; -1 means none.
int TFBrowseIncidents::SelectedRow() const {
    const QModelIndexList rows = ViewList->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : listShown->sourceRow(rows.first().row());
}

void TFBrowseIncidents::showFilterCount() {
    // The browser shows no count of its own: only a load's progress, or a
    // filter's result.
    if (Loader->loading())
        lbFilterCount->setText(
            MessagesManager->IncidentsList.Loading.arg(QLocale().toString(listModel->rowCount())));
    else
        lbFilterCount->setText(
            listShown->isFiltering()
                ? ShownRowsText(*listShown, MessagesManager->BrowseIncidents.FilteredCount)
                : QString());
}

void TFBrowseIncidents::SelectIncident() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The editor hook reads the incident from dmData, so the id must be set before the hook runs.
    dmData->IncidentToOpen = listModel->incidentId(row);
    runHook(WindowHooks.openIncidentEditor);
}

void TFBrowseIncidents::AddNewIncident() {
    // -1 together with the current folder is what this action hands to the hook.
    dmData->IncidentToOpen = -1;
    dmData->NewIncidentFolder = CurrentFolderId;
    runHook(WindowHooks.openIncidentEditor);
}

// A folder id of 0 opens the dialog for a new folder. The unique_ptr deletes the dialog once exec
// returns, and the result is its Saved flag.
bool TFBrowseIncidents::RunFolderDialog(const QString& name, int folderId, int parentId) {
    auto dialog = std::make_unique<TFFolderDetails>(window());
    dialog->FolderName = name;
    dialog->FolderId = folderId;
    dialog->ParentFolderId = parentId;
    dialog->exec();
    return dialog->Saved;
}

void TFBrowseIncidents::AddNewFolder() {
    // The new folder goes under the current folder, and after the rebuild the selection returns to
    // that parent.
    if (!RunFolderDialog(QString(), 0, CurrentFolderId))
        return;
    RefreshAllFromDatabase();
    PutFocusOnFolder(CurrentFolderId);
}

void TFBrowseIncidents::EditFolder() {
    // The project node has no folder dialog.
    if (CurrentFolderId == 0)
        return;
    const QTreeWidgetItem* node = treeList->currentItem();
    if (!node)
        return;
    // The parent id comes from the node's own data.
    if (!RunFolderDialog(node->text(0), CurrentFolderId, folderData(node).ParentId))
        return;
    RefreshAllFromDatabase();
    PutFocusOnFolder(CurrentFolderId);
}

void TFBrowseIncidents::DeleteIncident() {
    const int row = SelectedRow();
    if (row < 0)
        return;
    // The incident asked about, whatever the list holds when it is answered.
    const int incident = listModel->incidentId(row);
    if (ConfirmAndDeleteIncident(this, incident) == TIncidentDeleteResult::Deleted)
        listModel->removeIncidentRow(listModel->rowOfIncident(incident));
}

void TFBrowseIncidents::DeleteFolder() {
    if (CurrentFolderId == 0)
        return;
    QTreeWidgetItem* node = treeList->currentItem();
    if (!node)
        return;
    // A folder with child folders, or with incidents in the list last loaded for it, is refused.
    if (node->childCount() > 0 || listModel->rowCount() > 0) {
        TMessageBox::warning(this, MessagesManager->BrowseIncidents.FolderNotEmpty);
        return;
    }
    // The folder asked about, whatever the tree holds when it is answered.
    const int folder = CurrentFolderId;
    FConfirm->QuestionText = MessagesManager->BrowseIncidents.ConfirmDeleteFolder;
    FConfirm->DefaultAnswer = QStringLiteral("No");
    FConfirm->exec();
    // Any answer other than exactly "Yes" leaves the folder in place.
    if (FConfirm->Answer != QLatin1String("Yes"))
        return;
    try {
        DeleteFolderRecord(*dmData, folder);
    } catch (const std::exception& error) {
        TMessageBox::error(
            this, failureText(MessagesManager->BrowseIncidents.ErrorDeletingFolder, error));
        return;
    }
    showStatus(MessagesManager->BrowseIncidents.StatusFolderDeleted);
    // The tree selects another node, reported like any selection.
    for (QTreeWidgetItemIterator it(treeList); *it; ++it)
        if (folderData(*it).FolderId == folder) {
            // Deleting a QTreeWidgetItem also removes it from the tree.
            delete *it;
            break;
        }
}

void TFBrowseIncidents::ShowMenu() {
    const QPoint origin = window()->geometry().topLeft();
    popupMenu->popup(origin + butContentMenu->pos() + QPoint(5, 5));
}

void OpenBrowseWindow() {
    // Each call adds a new browser window to the workspace.
    Workspace::AddChildWindow(new TFBrowseIncidents);
}
