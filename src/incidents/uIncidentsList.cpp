/*
 * Builds the incidents list window and drives it: a tree view over a filtering, sorting proxy
 * (Shown) of TIncidentsModel, filled by a TIncidentsLoader that reads the window's statement in
 * background slices. The first showEvent starts the load through FormShow. From then on, the
 * loader's progress and stateChanged signals drive the status bar, the Stop button and Export's
 * enabled state, while the proxy's row signals and the filter text update the shown count.
 * Refreshes from F5, team events or reactivation all pass through TLiveRefresh into Refresh. Open,
 * delete and export act on the view's selected rows, read as proxy rows through Shown.
 */
#include "uIncidentsList.h"

#include "uColumnState.h"
#include "uExportSettings.h"
#include "uIncidentDelete.h"
#include "uIncidentListView.h"
#include "uMessagesManager.h"
#include "uQuickFilter.h"
#include "uSlotGuard.h"
#include "uTeamEvents.h"
#include "uWindowHooks.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QStatusBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

// Every child widget, the model and the actions are created before the signals are wired, because
// the connections name them. dmData may be null: kind and query name then keep their defaults,
// Delete stays enabled and the loader gets no connection.
TFIncidentsList::TFIncidentsList(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FIncidentsList"));
    resize(760, 420);

    butExport = new QPushButton(this);
    butExport->setObjectName(QStringLiteral("butExport"));
    butStop = new QPushButton(this);
    butStop->setObjectName(QStringLiteral("butStop"));
    // Visible only while a load runs; showLoadState toggles it.
    butStop->setVisible(false);
    lbIncidentsCount = new QLabel(this);
    lbIncidentsCount->setObjectName(QStringLiteral("lbIncidentsCount"));
    labelNrIncidents = new QLabel(this);
    labelNrIncidents->setObjectName(QStringLiteral("labelNrIncidents"));

    Incidents = new TIncidentsModel(this);
    Incidents->setObjectName(QStringLiteral("Incidents"));
    ViewList = new QTreeView(this);
    ViewList->setObjectName(QStringLiteral("ViewList"));
    // The view shows the proxy, so every row number taken from the view's selection below is a
    // proxy row and is mapped to an incident through Shown, not Incidents.
    Shown = SetupIncidentListView(ViewList, Incidents);
    KeepColumns(ViewList, ColumnSettings::IncidentsList, TIncidentsModel::ColumnSubject);
    // Several rows open, or export, together.
    ViewList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The quick filter works on the proxy, so it narrows what the view, the count and the export
    // see alike.
    editFilter = CreateQuickFilter(this, this, Shown);

    auto* strip = new QHBoxLayout;
    strip->addWidget(butExport);
    strip->addWidget(butStop);
    strip->addWidget(editFilter, 1);
    strip->addWidget(lbIncidentsCount);
    strip->addWidget(labelNrIncidents);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(strip);
    layout->addWidget(ViewList, 1);
    layout->addWidget(StatusBar);

    qeListViewExport = new TqeListViewExport(this);
    qeListViewExport->setObjectName(QStringLiteral("qeListViewExport"));
    ConfigureIncidentsListExport(*qeListViewExport);
    // Both in the view's rows: the export writes what is shown, as shown.
    qeListViewExport->setListView(Shown);
    qeListViewExport->setSelectionModel(ViewList->selectionModel());

    // Kind and query name are read once here; LoadMessages builds the window title from them.
    if (dmData) {
        kind_ = dmData->IncidentsKind;
        queryName_ = dmData->IncidentsQueryName;
    }

    // Enter opens from the list itself, F5 from anywhere in the window.
    MenuOpen = new QAction(this);
    MenuOpen->setObjectName(QStringLiteral("MenuOpen"));
    MenuOpen->setShortcuts({QKeySequence(Qt::Key_Enter), QKeySequence(Qt::Key_Return)});
    // WidgetShortcut: Enter opens incidents only while the tree has focus, so Enter typed in the
    // filter box opens nothing.
    MenuOpen->setShortcutContext(Qt::WidgetShortcut);
    ViewList->addAction(MenuOpen);
    MenuRefresh = new QAction(this);
    MenuRefresh->setObjectName(QStringLiteral("MenuRefresh"));
    MenuRefresh->setShortcut(QKeySequence(Qt::Key_F5));
    MenuRefresh->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(MenuRefresh);
    // Escape stops a load; the filter box claims it first while it holds text.
    MenuStop = new QAction(this);
    MenuStop->setObjectName(QStringLiteral("MenuStop"));
    MenuStop->setShortcut(QKeySequence(Qt::Key_Escape));
    MenuStop->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Stays disabled until showLoadState sees a load running.
    MenuStop->setEnabled(false);
    addAction(MenuStop);
    popupMenu = new QMenu(this);
    popupMenu->setObjectName(QStringLiteral("popupMenu"));
    MenuDelete = new QAction(this);
    MenuDelete->setObjectName(QStringLiteral("MenuDelete"));
    MenuDelete->setShortcut(QKeySequence::Delete);
    MenuDelete->setShortcutContext(Qt::WidgetShortcut);
    // Enabled by the user's security level; DeleteIncidents tests this same flag, so the key, the
    // menu item and a direct call obey one rule.
    MenuDelete->setEnabled(!dmData || MayDeleteIncidents(dmData->SecurityLevel));
    ViewList->addAction(MenuDelete);
    popupMenu->addAction(MenuOpen);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuDelete);
    popupMenu->addSeparator();
    popupMenu->addAction(MenuRefresh);
    popupMenu->addAction(MenuStop);
    ViewList->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ViewList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { popupMenu->popup(ViewList->viewport()->mapToGlobal(at)); });

    setTabOrder(editFilter, ViewList);
    setTabOrder(ViewList, butExport);
    setTabOrder(butExport, butStop);

    // The editor reads its incident as it opens.
    connect(ViewList, &QTreeView::doubleClicked, this,
            guardedSlot([this] { ViewIncidentDetails(); }));
    connect(MenuOpen, &QAction::triggered, this, guardedSlot([this] { ViewIncidentDetails(); }));
    connect(MenuDelete, &QAction::triggered, this, [this] { DeleteIncidents(); });
    // The callback ignores its int argument; F5, team events and reactivation only call request,
    // and TLiveRefresh decides when Refresh actually runs.
    liveRefresh_ = new TLiveRefresh(this, [this](int) { Refresh(); });
    liveRefresh_->setObjectName(QStringLiteral("liveRefresh"));
    connect(MenuRefresh, &QAction::triggered, liveRefresh_, [this] { liveRefresh_->request(); });
    if (teamEvents)
        connect(teamEvents, &TTeamEvents::incidentsChanged, liveRefresh_,
                [this] { liveRefresh_->request(); });
    connect(butExport, &QPushButton::clicked, this, [this] { DoExportData(); });
    Loader = new TIncidentsLoader(dmData ? &dmData->dbServer : nullptr, Incidents, this);
    Loader->setObjectName(QStringLiteral("Loader"));
    Loader->setErrorHandler(
        [](const std::exception& error) { QuilloryApplication::showUnhandledError(error); });
    // Both signals redraw the whole load state, so one handler serves each slice as well as each
    // start and end.
    connect(Loader, &TIncidentsLoader::progress, this, &TFIncidentsList::showLoadState);
    connect(Loader, &TIncidentsLoader::stateChanged, this, &TFIncidentsList::showLoadState);
    connect(MenuStop, &QAction::triggered, this, guardedSlot([this] { StopLoading(); }));
    connect(butStop, &QPushButton::clicked, this, guardedSlot([this] { StopLoading(); }));
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(Shown, signal, this, &TFIncidentsList::showCount);
    connect(Shown, &QAbstractItemModel::modelReset, this, &TFIncidentsList::showCount);
    connect(Shown, &QAbstractItemModel::layoutChanged, this, &TFIncidentsList::showCount);
    // A filter that hides no row changes no row.
    connect(editFilter, &QLineEdit::textChanged, this, &TFIncidentsList::showCount);
}

void TFIncidentsList::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loaded once, on the first showing; later showings (restoring the
    // child window) keep what was loaded.
    if (!loaded_) {
        loaded_ = true;
        FormShow();
    }
}

// Tracks activation of a top-level window: activation may refresh, deactivation marks the list
// stale. The base handler runs for every event, so normal processing is unchanged.
bool TFIncidentsList::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::WindowActivate:
        // Only when this widget is its own window; inside an MDI frame the frame's state changes
        // drive the same logic through FrameStateChanged.
        if (isWindow())
            Activated();
        break;
    case QEvent::WindowDeactivate:
        if (isWindow())
            staleOnActivation_ = true;
        break;
    case QEvent::ParentChange:
        // Inside the main window the frame, not this widget, is what gets
        // activated.
        if (auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget()))
            connect(frame, &QMdiSubWindow::windowStateChanged, this,
                    &TFIncidentsList::FrameStateChanged, Qt::UniqueConnection);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

// Reacts only to edges of the WindowActive flag. Example: before = Active|Maximized, now =
// Maximized marks the list stale; before = none, now = Active calls Activated. Changes that leave
// the flag as it was do nothing.
void TFIncidentsList::FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now) {
    if (now.testFlag(Qt::WindowActive) && !before.testFlag(Qt::WindowActive))
        Activated();
    else if (before.testFlag(Qt::WindowActive) && !now.testFlag(Qt::WindowActive))
        staleOnActivation_ = true;
}

void TFIncidentsList::Activated() {
    // Read and cleared first, so each deactivation leads to at most one refresh request.
    const bool stale = staleOnActivation_;
    staleOnActivation_ = false;
    // Heard changes are shown as they come. A refresh that failed is not
    // tried again by every activation: closing its error box activates the
    // window again. F5 tries again.
    if (stale && loaded_ && !TeamEventsHeard() && !liveRefresh_->lastFailed())
        liveRefresh_->request();
}

// Clears the model and starts a new background load of dmData->IncidentsSQL, keeping the statement
// in sql_ for later refreshes. If start throws, the view stays disabled and LoadMessages never
// runs, so a failed first read leaves neither count nor captions. dmData must be set here.
void TFIncidentsList::FormShow() {
    // While disabled, showCount writes nothing; Refresh later tests this disabled state to tell
    // whether start ever returned.
    ViewList->setEnabled(false);
    Incidents->clear();
    sql_ = dmData->IncidentsSQL;
    Loader->start(sql_);
    ViewList->setEnabled(true);
    LoadMessages();
}

void TFIncidentsList::StopLoading() {
    Loader->stop();
}

// Export is enabled only when no load runs and Stop only while one does. Row counts are locale
// formatted: 1500 rows read shows as "1,500" in an English locale.
void TFIncidentsList::showLoadState() {
    const auto& texts = MessagesManager->IncidentsList;
    const bool loading = Loader->loading();
    MenuStop->setEnabled(loading);
    butStop->setVisible(loading);
    butExport->setEnabled(!loading);
    const QString rows = QLocale().toString(Incidents->rowCount());
    switch (Loader->state()) {
    case TIncidentsLoader::State::Loading:
        StatusBar->showMessage(texts.Loading.arg(rows));
        break;
    case TIncidentsLoader::State::Stopped:
    case TIncidentsLoader::State::Failed: // a statement that failed at once lists nothing
        // Stopped always shows the kept-rows message, even at zero rows; Failed shows it only when
        // rows were kept, and a failure with no rows clears the bar.
        if (Incidents->rowCount() > 0 || Loader->state() == TIncidentsLoader::State::Stopped)
            StatusBar->showMessage(texts.LoadStopped.arg(rows));
        else
            StatusBar->clearMessage();
        break;
    // Idle and Finished leave the bar empty.
    default:
        StatusBar->clearMessage();
        break;
    }
}

// Connected to the proxy's row signals and the filter text, so it also fires during FormShow; the
// tests below keep it silent until a load has at least started successfully.
void TFIncidentsList::showCount() {
    // No count before the first load, as before the filter existed.
    if (loaded_ && ViewList->isEnabled())
        labelNrIncidents->setText(
            ShownRowsText(*Shown, MessagesManager->IncidentsList.FilteredCount));
}

// Applies every user-visible text from MessagesManager, then the count, whose format text comes
// from the same source.
void TFIncidentsList::LoadMessages() {
    const auto& texts = MessagesManager->IncidentsList;
    setWindowTitle(IncidentsListTitle(kind_, queryName_));
    ViewList->setAccessibleName(texts.ListName);
    MenuOpen->setText(texts.MenuOpen);
    MenuRefresh->setText(texts.MenuRefresh);
    MenuDelete->setText(texts.MenuDelete);
    MenuStop->setText(texts.Stop);
    butStop->setText(texts.Stop);
    lbIncidentsCount->setText(texts.Count);
    butExport->setText(texts.Export);
    // Captions are stored in the model, whose headerData serves them to the view.
    Incidents->setCaptions(IncidentColumnCaptions(texts));
    SetQuickFilterText(editFilter, texts.Filter);
    showCount();
}

// Opens one editor per selected row. Each id is written to dmData->IncidentToOpen immediately
// before its hook runs, so each editor reads its own id.
void TFIncidentsList::ViewIncidentDetails() {
    QModelIndexList selected = ViewList->selectionModel()->selectedRows();
    // In the order the rows stand, whatever order they were picked in.
    std::sort(selected.begin(), selected.end());
    for (const QModelIndex& index : selected) {
        dmData->IncidentToOpen = Shown->incidentId(index.row());
        runHook(WindowHooks.openIncidentEditor);
    }
}

// Checks the action's flag so a direct call follows the same security rule as the key and the
// menu.
void TFIncidentsList::DeleteIncidents() {
    if (!MenuDelete->isEnabled())
        return;
    QModelIndexList selected = ViewList->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end());
    // The incidents asked about, whatever the list holds when they are answered.
    QList<int> ids;
    for (const QModelIndex& index : selected)
        ids << Shown->incidentId(index.row());
    // Ids are collected before any question is asked, and each deleted row is found again by id in
    // the base model, because every removal shifts the rows after it. Kept moves on to the next
    // id; any other result ends the loop and leaves the later ids alone. A row no longer present
    // gives -1, which removeIncidentRow ignores.
    for (int id : ids) {
        const TIncidentDeleteResult result = ConfirmAndDeleteIncident(this, id);
        if (result == TIncidentDeleteResult::Deleted)
            Incidents->removeIncidentRow(Incidents->rowOfIncident(id));
        else if (result != TIncidentDeleteResult::Kept)
            break;
    }
    showCount();
}

// Chooses between an in-place reload and a complete new load, depending on whether the view is
// still force-disabled by FormShow.
void TFIncidentsList::Refresh() {
    // WA_ForceDisabled remains set only when FormShow's start threw before setEnabled(true) ran.
    if (!ViewList->testAttribute(Qt::WA_ForceDisabled)) {
        Reload();
        return;
    }
    // The last load did not end: load it as the first time.
    // Other windows may have run other statements since.
    dmData->IncidentsSQL = sql_;
    FormShow();
}

void TFIncidentsList::Reload() {
    if (!loaded_)
        return;
    // Any state other than Finished (Loading, Stopped, Failed or Idle) means the model may hold
    // only some of the rows, so a background load starts again.
    if (Loader->state() != TIncidentsLoader::State::Finished) {
        // Part of the rows: the statement runs again from the start.
        Loader->start(sql_);
        // Cleared so that an activation straight after this does not request yet another refresh.
        staleOnActivation_ = false;
        return;
    }
    // The list is not disabled meanwhile: that would take the focus away.
    const TIncidentListViewState state = SaveIncidentListViewState(ViewList);
    // reload blocks and updates the rows in place; the saved selection, sort and scroll are
    // applied again right after it.
    Loader->reload(sql_);
    RestoreIncidentListViewState(ViewList, state);
    staleOnActivation_ = false;
    showCount();
}

// A kind value outside the listed cases falls back to the generic caption.
QString IncidentsListTitle(TIncidentsKind kind, const QString& queryName) {
    const auto& texts = MessagesManager->IncidentsList;
    switch (kind) {
    case TIncidentsKind::AllIncidents:
        return texts.TitleAll;
    case TIncidentsKind::SavedQuery:
        return texts.TitleQuery.arg(queryName);
    case TIncidentsKind::NewQuery:
        return texts.TitleNewQuery;
    }
    return texts.Caption;
}

// Passes this window's engine to the free ::DoExportData. Only esExported writes a message, so a
// cancelled or failed export leaves the bar empty.
void TFIncidentsList::DoExportData() {
    // The bar speaks of the last export only.
    StatusBar->clearMessage();
    const TqeExportResult result = ::DoExportData(this, *qeListViewExport);
    if (result.Status == esExported)
        StatusBar->showMessage(ExportDoneText(result));
}

// Each option group is first replaced by a new default object and then given its fields, and every
// event callback is cleared, so nothing set on the engine earlier carries over.
void ConfigureIncidentsListExport(TqeListViewExport& engine) {
    engine.Options = TqeExportOptions(xoClipboardMessage) | xoFooterLine | xoHeaderLine |
                     xoShowExportDate | xoShowHeader | xoShowProgress | xoUseAlignments;
    engine.Captions.clear();
    engine.ColumnWidths.clear();

    engine.HTML = TqeHTMLOptions();
    engine.HTML.Options =
        hoShowGridLines | hoBoldHeaders | hoAutoLink | hoOddRowColoring | hoDisplayTitle;
    engine.HTML.Colors = TqeHTMLColors(); // the gray template
    engine.HTML.Title = QStringLiteral("Varnetic Doruvezu 2");
    engine.HTML.Extension = exHTML;

    // Shared by the RTF and Excel sections: the bold font for headers, the plain one everywhere
    // else.
    const TqeFont plain{QStringLiteral("MS Sans Serif"), 13, false, false, false, false};
    const TqeFont bold{QStringLiteral("MS Sans Serif"), 13, true, false, false, false};

    engine.DOC_RTF = TqeRTFOptions(); // the gray template's colours
    engine.DOC_RTF.ShowGridLines = true;
    engine.DOC_RTF.OddRowColoring = true;
    engine.DOC_RTF.CellWidth = 1400;
    engine.DOC_RTF.TopMargin = 101;
    engine.DOC_RTF.BottomMargin = 101;
    engine.DOC_RTF.LeftMargin = 461;
    engine.DOC_RTF.RightMargin = 562;
    engine.DOC_RTF.DefaultFont = plain;
    engine.DOC_RTF.HeaderFont = bold;
    engine.DOC_RTF.TableFont = plain;

    engine.EXCEL = TqeExcelOptions();
    engine.EXCEL.SetMargins = true;
    engine.EXCEL.UseBorders = true;
    engine.EXCEL.CellsAsText = false;
    engine.EXCEL.SetColumnWidths = false;
    engine.EXCEL.Protected = true;
    engine.EXCEL.Header = QStringLiteral("Varnetic Doruvezu 2");
    engine.EXCEL.Footer = QStringLiteral("&P");
    engine.EXCEL.LeftMargin = engine.EXCEL.RightMargin = 0.3;
    engine.EXCEL.TopMargin = engine.EXCEL.BottomMargin = 0.3;
    engine.EXCEL.ExcelVersion = xls50;
    engine.EXCEL.DefaultFont = plain;
    engine.EXCEL.HeaderFont = bold;
    engine.EXCEL.TableFont = plain;

    engine.Messages = TqeMessagesOptions();
    engine.Messages.Caption = QStringLiteral("Exporting DataSet");
    engine.Messages.Text = QStringLiteral("Processing...");
    engine.Messages.Width = 300;
    engine.Messages.Height = 80;
    engine.Messages.CreatedText = QStringLiteral("Created:");

    engine.OnBeginExport = nullptr;
    engine.OnEndExport = nullptr;
    engine.OnGetExtension = nullptr;
    engine.OnFileExist = nullptr;
    engine.OnGetHeader = nullptr;
    engine.OnGetFooter = nullptr;
    engine.OnExport = nullptr;
    engine.OnError = nullptr;
}

// The window is created with no parent and handed to the workspace; its rows load on the first
// showEvent, not here.
void OpenIncidentsListWindow() {
    Workspace::AddChildWindow(new TFIncidentsList);
}
