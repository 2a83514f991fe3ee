#include "uMain.h"

#include "uLiveRefresh.h"
#include "uMessagesManager.h"
#include "uResources.h"
#include "uSettingsStore.h"
#include "uSlotGuard.h"
#include "uTeamEvents.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QScreen>
#include <QShowEvent>
#include <QStatusBar>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <exception>
#include <functional>

TMainForm* MainForm = nullptr;
const char* TMainForm::HomePage = "https://www.varnetic.com/";

namespace {
// Menu hints show in the status bar and, like every hint of the program, as
// a tool tip.
void setHint(QAction* action, const QString& hint) {
    action->setStatusTip(hint);
    action->setToolTip(hint);
}

// The application is asked to quit from outside (the desktop session ends)
// while the main window is still open.
class QuitRequestWatcher : public QObject {
public:
    QuitRequestWatcher(QObject* parent, std::function<void()> onQuitRequest)
        : QObject(parent), onQuitRequest_(std::move(onQuitRequest)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Quit && watched == QCoreApplication::instance())
            onQuitRequest_();
        return false;
    }

private:
    std::function<void()> onQuitRequest_;
};

// Names (saved queries, window captions) shown as typed: a lone "&" in an
// entry's text would mark a shortcut key and vanish.
QString entryText(const QString& name) {
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A menu caption without its shortcut-key marks: "&Browse project" reads
// "Browse project", "a && b" reads "a & b".
QString plainCaption(const QString& caption) {
    QString text;
    for (int i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}
} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    initQuilloryResources();
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Varnetic Quillory"));
    setWindowIcon(QIcon(QStringLiteral(":/quillory.png")));
    setMinimumSize(500, 400);
    resize(798, 598);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(mdiArea_);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));

    createMenus();
    createToolBar();
    createTray();
    queriesRefresh_ = new TLiveRefresh(this, [this](int) { ReadQueriesAgain(); });
    queriesRefresh_->setObjectName(QStringLiteral("queriesRefresh"));
    FollowTeamEvents();
    // The session's end closes every window through the application's quit
    // request; it cannot wait for answers.
    QCoreApplication::instance()->installEventFilter(
        new QuitRequestWatcher(this, [this] { discardingEdits_ = true; }));
    LoadMessages();
}

QAction* TMainForm::addEntry(QMenu* menu, const char* name, void (TMainForm::*slot)()) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QLatin1String(name));
    // Commands open windows that read the database.
    if (slot)
        connect(action, &QAction::triggered, this, guardedSlot(this, slot));
    return action;
}

void TMainForm::createMenus() {
    auto makeMenu = [this](QMenu* parentMenu, const char* name) {
        QMenu* menu = parentMenu ? parentMenu->addMenu(QString()) : menuBar()->addMenu(QString());
        menu->setObjectName(QLatin1String(name));
        menu->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Action"));
        return menu;
    };

    ProgramItem = makeMenu(nullptr, "ProgramItem");
    ProgramOptionsItem =
        addEntry(ProgramItem, "ProgramOptionsItem", &TMainForm::ShowProgramOptions);
    MenuProgramSeparator = ProgramItem->addSeparator();
    MenuProgramSeparator->setObjectName(QStringLiteral("MenuProgramSeparator"));
    ProgramExitItem = addEntry(ProgramItem, "ProgramExitItem", nullptr);
    ProgramExitItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ProgramExitItem, &QAction::triggered, this, &QWidget::close);

    IncidentsItem = makeMenu(nullptr, "IncidentsItem");
    BrowseIncidentsItem =
        addEntry(IncidentsItem, "BrowseIncidentsItem", &TMainForm::ShowBrowseIncidentsDlg);
    AllIncidentsItem = addEntry(IncidentsItem, "AllIncidentsItem", &TMainForm::ViewAllIncidents);
    NewQueryItem = addEntry(IncidentsItem, "NewQueryItem", &TMainForm::GenerateNewQuery);
    GoToIncidentItem = addEntry(IncidentsItem, "GoToIncidentItem", &TMainForm::GoToIncident);
    GoToIncidentItem->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    IncidentsItem->addSeparator();
    SavedQueriesItem = addEntry(IncidentsItem, "SavedQueriesItem", &TMainForm::ViewSavedQueries);

    ReportsItem = makeMenu(nullptr, "ReportsItem");
    ProjectReportsItem = makeMenu(ReportsItem, "ProjectReportsItem");
    auto report = [this](const char* name, const QString& kind) {
        QAction* action = addEntry(ProjectReportsItem, name, nullptr);
        connect(action, &QAction::triggered, this, guardedSlot([this, kind] { ShowReport(kind); }));
        return action;
    };
    StateReportsItem = report("StateReportsItem", QStringLiteral("status"));
    CategoryReportsItem = report("CategoryReportsItem", QStringLiteral("category"));
    PriorityReportsItem = report("PriorityReportsItem", QStringLiteral("priority"));
    SeverityReportsItem = report("SeverityReportsItem", QStringLiteral("severity"));

    WindowsItem = makeMenu(nullptr, "WindowsItem");
    WindowCascadeItem = addEntry(WindowsItem, "WindowCascadeItem", nullptr);
    connect(WindowCascadeItem, &QAction::triggered, mdiArea_, &QMdiArea::cascadeSubWindows);
    WindowTileHItem = addEntry(WindowsItem, "WindowTileHItem", nullptr);
    WindowTileVItem = addEntry(WindowsItem, "WindowTileVItem", nullptr);
    // Horizontal tiling stacks the windows one above the other, vertical
    // tiling puts them side by side.
    auto tile = [this](bool sideBySide) {
        QList<QMdiSubWindow*> windows;
        for (QMdiSubWindow* w : mdiArea_->subWindowList())
            if (!w->isMinimized() && w->isVisible())
                windows << w;
        if (windows.isEmpty())
            return;
        const QRect area = mdiArea_->viewport()->rect();
        const int n = int(windows.size());
        for (int i = 0; i < n; ++i) {
            windows[i]->showNormal();
            if (sideBySide) {
                const int w = area.width() / n;
                windows[i]->setGeometry(i * w, 0, w, area.height());
            } else {
                const int h = area.height() / n;
                windows[i]->setGeometry(0, i * h, area.width(), h);
            }
        }
    };
    connect(WindowTileHItem, &QAction::triggered, this, [tile] { tile(false); });
    connect(WindowTileVItem, &QAction::triggered, this, [tile] { tile(true); });
    WindowMinimizeItem = addEntry(WindowsItem, "WindowMinimizeItem", nullptr);
    connect(WindowMinimizeItem, &QAction::triggered, this, [this] {
        for (QMdiSubWindow* w : mdiArea_->subWindowList())
            w->showMinimized();
    });
    WindowArrangeItem = addEntry(WindowsItem, "WindowArrangeItem", nullptr);
    connect(WindowArrangeItem, &QAction::triggered, this, [this] {
        // Minimised children line up along the bottom edge, left to right.
        int x = 0;
        const int bottom = mdiArea_->viewport()->height();
        for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
            if (!w->isMinimized())
                continue;
            w->move(x, bottom - w->height());
            x += w->width();
        }
    });
    WindowsItem->addSeparator();
    // Ctrl+W and Ctrl+F4 belong to each child window's own Close command,
    // and the frame moves on with Ctrl+Tab after every control had its
    // chance (the incident memo types a tab with it): these entries show the
    // keys without claiming them as their shortcuts.
    WindowCloseItem = addEntry(WindowsItem, "WindowCloseItem", nullptr);
    connect(WindowCloseItem, &QAction::triggered, mdiArea_, &QMdiArea::closeActiveSubWindow);
    WindowNextItem = addEntry(WindowsItem, "WindowNextItem", nullptr);
    connect(WindowNextItem, &QAction::triggered, mdiArea_, &QMdiArea::activateNextSubWindow);
    // Tab stays inside a child window, and Ctrl+Tab belongs to the child
    // windows: F6 (and Shift+F6), as in most desktop programs, moves the focus
    // between the toolbar and the active child window.
    WindowSwitchPaneItem = addEntry(WindowsItem, "WindowSwitchPaneItem", nullptr);
    WindowSwitchPaneItem->setShortcuts(
        {QKeySequence(Qt::Key_F6), QKeySequence(Qt::SHIFT | Qt::Key_F6)});
    connect(WindowSwitchPaneItem, &QAction::triggered, this, &TMainForm::SwitchFocusPane);
    connect(WindowsItem, &QMenu::aboutToShow, this, &TMainForm::fillWindowsMenu);

    HelpItem = makeMenu(nullptr, "HelpItem");
    HelpOnlineItem = addEntry(HelpItem, "HelpOnlineItem", &TMainForm::OpenVarneticHomePage);
    HelpShowDocumentation =
        addEntry(HelpItem, "HelpShowDocumentation", &TMainForm::ShowHelpContent);
    HelpShowDocumentation->setShortcut(QKeySequence(Qt::Key_F1));
    HelpItem->addSeparator();
    HelpAboutItem = addEntry(HelpItem, "HelpAboutItem", &TMainForm::ShowAboutBox);
}

void TMainForm::fillWindowsMenu() {
    // The fixed entries stay; the list of open child windows follows them.
    const QList<QAction*> actions = WindowsItem->actions();
    for (QAction* action : actions)
        if (action->property("childWindowEntry").toBool())
            WindowsItem->removeAction(action), action->deleteLater();
    const QList<QMdiSubWindow*> windows = mdiArea_->subWindowList();
    if (windows.isEmpty())
        return;
    QAction* separator = WindowsItem->addSeparator();
    separator->setProperty("childWindowEntry", true);
    for (QMdiSubWindow* window : windows) {
        QAction* entry = WindowsItem->addAction(entryText(window->windowTitle()));
        entry->setProperty("childWindowEntry", true);
        entry->setCheckable(true);
        entry->setChecked(window == mdiArea_->activeSubWindow());
        connect(entry, &QAction::triggered, this, [this, window] {
            if (window->isMinimized())
                window->showNormal();
            mdiArea_->setActiveSubWindow(window);
        });
    }
}

void TMainForm::createToolBar() {
    ToolBar = addToolBar(QString());
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setIconSize(QSize(32, 32));
    auto button = [this](const char* name, QStyle::StandardPixmap picture,
                         void (TMainForm::*slot)()) {
        QAction* action = ToolBar->addAction(style()->standardIcon(picture), QString());
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, guardedSlot(this, slot));
        ToolBar->addSeparator();
        return action;
    };
    ToolButtonOptions = button("ToolButtonOptions", QStyle::SP_FileDialogDetailedView,
                               &TMainForm::ShowProgramOptions);
    // The separator that follows the options button goes with it.
    ToolButtonOptionsSeparator = ToolBar->actions().constLast();
    ToolButtonOptionsSeparator->setObjectName(QStringLiteral("ToolButtonOptionsSeparator"));
    ToolButtonBrowse =
        button("ToolButtonBrowse", QStyle::SP_DirOpenIcon, &TMainForm::ShowBrowseIncidentsDlg);
    ToolButtonAllIncidents = button("ToolButtonAllIncidents", QStyle::SP_FileDialogListView,
                                    &TMainForm::ViewAllIncidents);
    ToolButtonBuildQuery = button("ToolButtonBuildQuery", QStyle::SP_FileDialogContentsView,
                                  &TMainForm::GenerateNewQuery);

    popupQueries = new QMenu(this);
    popupQueries->setObjectName(QStringLiteral("popupQueries"));
    connect(popupQueries, &QMenu::aboutToShow, this, &TMainForm::ReLoadQueries);
    connect(popupQueries, &QMenu::triggered, this,
            guardedSlot(this, &TMainForm::PopuupQueriesClick));
    ToolButtonFavorites = new QToolButton(ToolBar);
    ToolButtonFavorites->setObjectName(QStringLiteral("ToolButtonFavorites"));
    ToolButtonFavorites->setIcon(style()->standardIcon(QStyle::SP_DialogYesButton));
    ToolButtonFavorites->setMenu(popupQueries);
    ToolButtonFavorites->setPopupMode(QToolButton::InstantPopup);
    ToolButtonFavorites->setAutoRaise(true);
    ToolBar->addWidget(ToolButtonFavorites);
    // The toolbar is part of the window's Tab order, like every control.
    for (QAction* action : ToolBar->actions())
        if (auto* toolButton = qobject_cast<QToolButton*>(ToolBar->widgetForAction(action))) {
            toolButton->setFocusPolicy(Qt::TabFocus);
            if (toolButton->objectName().isEmpty())
                toolButton->setObjectName(action->objectName());
        }

    auto* spacer = new QWidget(ToolBar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    ToolBar->addWidget(spacer);
    LogoImage = new QLabel(ToolBar);
    LogoImage->setObjectName(QStringLiteral("LogoImage"));
    LogoImage->setPixmap(QPixmap(QStringLiteral(":/logo.png")));
    LogoImage->setCursor(Qt::PointingHandCursor);
    LogoImage->setToolTip(QStringLiteral("Varnetic Online"));
    LogoImage->setStatusTip(QStringLiteral("Varnetic Online"));
    LogoImage->installEventFilter(this);
    ToolBar->addWidget(LogoImage);
}

void TMainForm::createTray() {
    CoolTrayIcon = new QSystemTrayIcon(QIcon(QStringLiteral(":/quillory.png")), this);
    CoolTrayIcon->setObjectName(QStringLiteral("CoolTrayIcon"));
    CoolTrayIcon->setToolTip(QStringLiteral("Quillory"));
    popupCoolTray = new QMenu(this);
    popupCoolTray->setObjectName(QStringLiteral("popupCoolTray"));
    popupTrayShowProgram =
        addEntry(popupCoolTray, "popupTrayShowProgram", &TMainForm::ShowApplicationFromTrayIcon);
    popupCoolTray->setDefaultAction(popupTrayShowProgram);
    popupTrayOptions = addEntry(popupCoolTray, "popupTrayOptions", &TMainForm::ShowProgramOptions);
    popupCoolTray->addSeparator();
    popupTrayExit = addEntry(popupCoolTray, "popupTrayExit", nullptr);
    connect(popupTrayExit, &QAction::triggered, this, &QWidget::close);
    CoolTrayIcon->setContextMenu(popupCoolTray);
    connect(CoolTrayIcon, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (!trayEnabled_)
                    return;
                if (reason == QSystemTrayIcon::DoubleClick)
                    ShowApplicationFromTrayIcon();
                else if (reason == QSystemTrayIcon::Trigger)
                    popupCoolTray->popup(QCursor::pos());
            });
}

void TMainForm::LoadMessages() {
    const auto& m = MessagesManager->MainForm;
    auto entry = [](QAction* action, const QString& caption, const QString& hint) {
        action->setText(caption);
        setHint(action, hint);
    };
    entry(ProgramItem->menuAction(), m.MenuProgram, m.MenuProgramHint);
    entry(ProgramOptionsItem, m.MenuOptions, m.MenuOptionsHint);
    entry(ProgramExitItem, m.MenuExit, m.MenuExitHint);
    entry(IncidentsItem->menuAction(), m.MenuIncidents, m.MenuIncidentsHint);
    entry(BrowseIncidentsItem, m.MenuBrowseIncidents, m.MenuBrowseIncidentsHint);
    entry(AllIncidentsItem, m.MenuAllIncidents, m.MenuAllIncidentsHint);
    entry(NewQueryItem, m.MenuBuildQuery, m.MenuBuildQueryHint);
    entry(SavedQueriesItem, m.MenuSavedQueries, m.MenuSavedQueriesHint);
    entry(ReportsItem->menuAction(), m.MenuReports, m.MenuReportsHint);
    entry(ProjectReportsItem->menuAction(), m.MenuProjectReports, m.MenuProjectReportsHint);
    entry(StateReportsItem, m.MenuStatusReport, m.MenuStatusReportHint);
    entry(CategoryReportsItem, m.MenuCategoryReport, m.MenuCategoryReportHint);
    entry(PriorityReportsItem, m.MenuPriorityReport, m.MenuPriorityReportHint);
    entry(SeverityReportsItem, m.MenuSeverityReport, m.MenuSeverityReportHint);
    entry(WindowsItem->menuAction(), m.MenuWindow, m.MenuWindowHint);
    entry(WindowCascadeItem, m.MenuWindowCascade, m.MenuWindowCascadeHint);
    entry(WindowTileHItem, m.MenuWindowTileH, m.MenuWindowTileHHint);
    entry(WindowTileVItem, m.MenuWindowTileV, m.MenuWindowTilVHHint);
    entry(WindowMinimizeItem, m.MenuWindowMinimizeAll, m.MenuWindowMinimizeAllHint);
    entry(WindowArrangeItem, m.MenuWindowArangeAll, m.MenuWindowArangeAllHint);
    entry(HelpItem->menuAction(), m.MenuHelp, m.MenuHelpHint);
    entry(HelpOnlineItem, m.MenuHelpHomepage, m.MenuHelpHomepageHint);
    entry(HelpShowDocumentation, m.MenuHelpShowDocumentation, m.MenuHelpShowDocumentationHint);
    entry(HelpAboutItem, m.MenuHelpAbout, m.MenuHelpAboutHint);
    entry(GoToIncidentItem, m.MenuGoToIncident, m.MenuGoToIncidentHint);
    entry(WindowCloseItem, m.MenuWindowClose + QStringLiteral("\tCtrl+W"), m.MenuWindowCloseHint);
    entry(WindowNextItem, m.MenuWindowNext + QStringLiteral("\tCtrl+Tab"), m.MenuWindowNextHint);
    entry(WindowSwitchPaneItem, m.MenuWindowSwitchPane, m.MenuWindowSwitchPaneHint);

    setHint(ToolButtonOptions, m.MenuOptionsHint);
    setHint(ToolButtonBrowse, m.MenuBrowseIncidentsHint);
    setHint(ToolButtonAllIncidents, m.MenuAllIncidentsHint);
    setHint(ToolButtonBuildQuery, m.MenuBuildQueryHint);
    ToolButtonFavorites->setToolTip(m.MenuSavedQueriesHint);
    ToolButtonFavorites->setStatusTip(m.MenuSavedQueriesHint);
    // The buttons show pictures only; a screen reader names them after their
    // menu entries.
    const std::pair<QAction*, const QString*> named[] = {
        {ToolButtonOptions, &m.MenuOptions},
        {ToolButtonBrowse, &m.MenuBrowseIncidents},
        {ToolButtonAllIncidents, &m.MenuAllIncidents},
        {ToolButtonBuildQuery, &m.MenuBuildQuery}};
    for (const auto& [action, caption] : named)
        if (QWidget* toolButton = ToolBar->widgetForAction(action))
            toolButton->setAccessibleName(plainCaption(*caption));
    ToolButtonFavorites->setAccessibleName(plainCaption(m.MenuSavedQueries));

    popupTrayShowProgram->setText(m.PopupTrayShowProgram);
    popupTrayOptions->setText(m.PupupTrayOptions);
    popupTrayExit->setText(m.PupupTrayExit);
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return QMainWindow::event(event);
}

void TMainForm::FollowTeamEvents() {
    if (!teamEvents || followed_ == teamEvents)
        return;
    followed_ = teamEvents;
    connect(teamEvents, &TTeamEvents::queriesChanged, queriesRefresh_,
            [this] { queriesRefresh_->request(); });
}

void TMainForm::ReadQueriesAgain() {
    if (!dmData)
        return;
    // A failed read leaves the entries the user had.
    const QList<TQuerySQL> before = dmData->QueriesList;
    try {
        dmData->UpdateQueriesList();
    } catch (const std::exception&) {
        dmData->QueriesList = before;
        throw;
    }
    ReLoadQueries();
}

void TMainForm::FormActivate() {
    FollowTeamEvents();
    CoolTrayIcon->setIcon(windowIcon());
    // Shown only while the icon is already visible, so not at the first
    // activation after start-up.
    if (CoolTrayIcon->isVisible())
        CoolTrayIcon->showMessage(QStringLiteral("Quillory"),
                                  QStringLiteral("Bug tracker software"),
                                  QSystemTrayIcon::Information, 10000);
    ApplyTrayOption();
    // The options command stays for every level: operators and guests have
    // their own language, defaults, mail and tray settings there, and the
    // options dialog shows them only the pages of their level.
    for (QAction* action : ToolBar->actions())
        if (QWidget* button = ToolBar->widgetForAction(action))
            if (qobject_cast<QToolButton*>(button))
                button->setFixedHeight(40);
    runHook(WindowHooks.activateOptions);
}

void TMainForm::ApplyTrayOption() {
    // Without a notification area a window hidden in the tray could never
    // come back: the option then waits for a desktop that has one.
    const TWindowHooks& hooks = WindowHooks;
    const bool on = hooks.trayIconChecked && hooks.trayIconChecked() && hooks.trayAvailable &&
                    hooks.trayAvailable();
    trayEnabled_ = on;
    minimizeToTray_ = on;
    CoolTrayIcon->setVisible(on);
    // Without the icon a window hidden in the tray could never come back:
    // it returns to the taskbar, still minimised.
    if (!on && hiddenToTray_) {
        hiddenToTray_ = false;
        showMinimized();
    }
}

void TMainForm::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && minimizeToTray_ && isMinimized()) {
        hiddenToTray_ = true;
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    }
}

void TMainForm::closeEvent(QCloseEvent* event) {
    // The answers may take a while: a termination signal or the session's
    // end arriving meanwhile still ends the program.
    const auto& closeEditors = WindowHooks.closeModifiedEditors;
    if (!discardingEdits_ && closeEditors && !closeEditors() && !discardingEdits_) {
        event->ignore();
        return;
    }
    SaveWindowState();
    QMainWindow::closeEvent(event);
    // The program ends here even when no window closed for the last time: the
    // main window hidden in the tray, the help window still open.
    QMetaObject::invokeMethod(
        this, [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
}

void TMainForm::ShowStatus(const QString& text) {
    statusBar()->showMessage(text, StatusShownMs);
}

void TMainForm::CloseDiscardingEdits() {
    discardingEdits_ = true;
    close();
}

void TMainForm::showEvent(QShowEvent* event) {
    // Shown again, by whatever part of the program: no longer in the tray.
    // (The window system's own show events come with minimising and restoring.)
    if (!event->spontaneous())
        hiddenToTray_ = false;
    FollowTeamEvents();
    QMainWindow::showEvent(event);
}

void TMainForm::SaveWindowState() {
    CoolTrayIcon->hide();
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteBool(QStringLiteral("WindowMaximized"), isMaximized());
        // The bounds of the window as it is now: a maximised window is
        // restored later at its maximised size.
        const QRect bounds = geometry();
        store.WriteInteger(QStringLiteral("WindowsTop"), pos().y());
        store.WriteInteger(QStringLiteral("WindowLeft"), pos().x());
        store.WriteInteger(QStringLiteral("WindowWidth"), bounds.width());
        store.WriteInteger(QStringLiteral("WindowHeight"), bounds.height());
    }
    if (dmData && dmData->dbServer.connected()) {
        try {
            dmData->CloseConnection();
        } catch (const std::exception&) {
            // Nothing can be done about a connection that fails to close at
            // exit; the program is ending.
        }
    }
}

void TMainForm::ShowProgramOptions() {
    runHook(WindowHooks.showOptions);
    ApplyTrayOption();
    LoadMessages();
}

void TMainForm::SwitchFocusPane() {
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !ToolBar->isAncestorOf(focus)) {
        if (focus && mdiArea_->isAncestorOf(focus))
            paneReturn_ = focus;
        for (QAction* action : ToolBar->actions()) {
            QWidget* button = ToolBar->widgetForAction(action);
            if (qobject_cast<QToolButton*>(button) && button->isVisible() && button->isEnabled()) {
                button->setFocus(Qt::ShortcutFocusReason);
                return;
            }
        }
        return;
    }
    // Back to the control of the active child window that had the focus.
    QMdiSubWindow* child = mdiArea_->activeSubWindow();
    if (!child && !mdiArea_->subWindowList().isEmpty()) {
        child = mdiArea_->subWindowList().constFirst();
        mdiArea_->setActiveSubWindow(child);
    }
    if (!child || !child->widget())
        return;
    QWidget* target = paneReturn_ && child->isAncestorOf(paneReturn_)
                          ? paneReturn_.data()
                          : child->widget()->focusWidget();
    if (!target || !target->isVisible() || !target->isEnabled()) {
        target = nullptr;
        for (QWidget* next = child->widget()->nextInFocusChain(); next != child->widget();
             next = next->nextInFocusChain()) {
            if (!child->widget()->isAncestorOf(next))
                break;
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisible() && next->isEnabled()) {
                target = next;
                break;
            }
        }
    }
    (target ? target : child->widget())->setFocus(Qt::ShortcutFocusReason);
}

void TMainForm::ShowBrowseIncidentsDlg() {
    runHook(WindowHooks.browseIncidents);
}

void TMainForm::ViewAllIncidents() {
    if (!dmData)
        return;
    dmData->IncidentsSQL = QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = ") +
                           QString::number(dmData->CurrentProjectId());
    dmData->IncidentsKind = TIncidentsKind::AllIncidents;
    runHook(WindowHooks.openIncidentsList);
}

void TMainForm::GoToIncident() {
    runHook(WindowHooks.goToIncident);
}

void TMainForm::GenerateNewQuery() {
    runHook(WindowHooks.newQuery);
}
void TMainForm::ViewSavedQueries() {
    runHook(WindowHooks.savedQueries);
}

void TMainForm::ShowReport(const QString& kind) {
    if (dmData)
        dmData->ReportKind = kind;
    runHook(WindowHooks.showReport);
}

void TMainForm::ShowAboutBox() {
    runHook(WindowHooks.aboutBox);
}

void TMainForm::OpenVarneticHomePage() {
    if (WindowHooks.openUrl)
        WindowHooks.openUrl(QUrl(QString::fromLatin1(HomePage)));
}

void TMainForm::ShowHelpContent() {
    runHook(WindowHooks.helpContents);
}

void TMainForm::ShowApplicationFromTrayIcon() {
    hiddenToTray_ = false;
    showNormal();
    show();
    raise();
    activateWindow();
    minimizeToTray_ = trayEnabled_;
}

void TMainForm::ReLoadQueries() {
    popupQueries->clear();
    if (!dmData)
        return;
    for (const TQuerySQL& query : dmData->QueriesList)
        popupQueries->addAction(entryText(query.Name));
}

void TMainForm::PopuupQueriesClick(QAction* entry) {
    const int index = int(popupQueries->actions().indexOf(entry));
    if (index < 0 || !dmData)
        return;
    dmData->ExecuteQuery(index);
    runHook(WindowHooks.openIncidentsList);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == LogoImage && event->type() == QEvent::MouseButtonRelease) {
        OpenVarneticHomePage();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::BringToFront() {
    // Hidden in the tray is minimised as far as the user can tell: it comes
    // back as from the tray icon.
    if (hiddenToTray_ && !isVisible() && !QApplication::activeModalWidget()) {
        ShowApplicationFromTrayIcon();
        return;
    }
    // Before the login the main window is hidden: the dialog in front of the
    // user is what comes forward then.
    QWidget* target = isVisible() ? this : QApplication::activeModalWidget();
    if (!target)
        return;
    if (target->isMinimized())
        target->showNormal();
    target->raise();
    target->activateWindow();
}
