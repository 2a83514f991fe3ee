#pragma once

#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QToolBar;
class QToolButton;
class TLiveRefresh;
class TTeamEvents;

// The program's main window: a frame of child windows (browsers, incident
// editors, incidents lists) with every command in its menus, toolbar,
// saved-queries drop-down and tray menu. Created hidden at start-up, shown
// only after a successful login; closing it ends the program, whatever other
// windows (the help) are still open.
//
// Closing by its commands or its close box first asks about every child
// window's unsaved edits (WindowHooks.closeModifiedEditors) and stays open
// when the user keeps one. A termination signal and the desktop session's end
// cannot wait for answers: they close it discarding such edits.
//
// The tray option takes effect only where the desktop has a notification
// area: minimised, the window then hides into the tray icon (and leaves the
// taskbar) until the icon brings it back. Elsewhere it minimises normally.
//
// The main window does not know the windows it opens nor the options dialog:
// it reaches them through WindowHooks (uWindowHooks.h), which start-up fills.
// An empty hook makes its command do nothing.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);

    QMdiArea* mdiArea() const { return mdiArea_; }
    QSystemTrayIcon* trayIcon() const { return CoolTrayIcon; }
    bool minimizeToTray() const { return minimizeToTray_; }
    bool trayEventsEnabled() const { return trayEnabled_; }
    // Hidden into the tray icon: no window, no taskbar button.
    bool taskbarButtonHidden() const { return hiddenToTray_ && !isVisible(); }

    void LoadMessages();
    void FormActivate();
    void SaveWindowState();
    void ShowProgramOptions();
    void ShowBrowseIncidentsDlg();
    void ViewAllIncidents();
    void GenerateNewQuery();
    // Asks for an incident number and opens it (WindowHooks.goToIncident).
    void GoToIncident();
    void ViewSavedQueries();
    void ShowReport(const QString& kind);
    void ShowAboutBox();
    void OpenVarneticHomePage();
    void ShowHelpContent();
    void ShowApplicationFromTrayIcon();
    // F6: from the active child window to the toolbar's first button, and
    // from the toolbar back to the control of the child that had the focus.
    void SwitchFocusPane();
    void ReLoadQueries();
    // The saved queries of the current user, read again from the database
    // (another copy saved or deleted one), then the drop-down's entries.
    void ReadQueriesAgain();
    // Hears of other copies' changes through teamEvents, once it exists (it is
    // made around the login, after this window).
    void FollowTeamEvents();
    TLiveRefresh* queriesRefresh() const { return queriesRefresh_; }
    void PopuupQueriesClick(QAction* entry);
    // Another copy of the program asked this one to come forward.
    void BringToFront();
    // Ends the program without asking about unsaved edits, which are lost.
    void CloseDiscardingEdits();
    // Confirms what the user just did in the status bar, for StatusShownMs
    // (a hint under the pointer replaces it sooner). WindowHooks.showStatus.
    void ShowStatus(const QString& text);
    static constexpr int StatusShownMs = 5000;

    static const char* HomePage;

protected:
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createMenus();
    void createToolBar();
    void createTray();
    void ApplyTrayOption();
    void fillWindowsMenu();
    QAction* addEntry(QMenu* menu, const char* name, void (TMainForm::*slot)());

    QMdiArea* mdiArea_;
    QMenu* ProgramItem;
    QAction* ProgramOptionsItem;
    QAction* MenuProgramSeparator;
    QAction* ProgramExitItem;
    QMenu* IncidentsItem;
    QAction* BrowseIncidentsItem;
    QAction* AllIncidentsItem;
    QAction* NewQueryItem;
    QAction* GoToIncidentItem;
    QAction* SavedQueriesItem;
    QMenu* ReportsItem;
    QMenu* ProjectReportsItem;
    QAction* StateReportsItem;
    QAction* CategoryReportsItem;
    QAction* PriorityReportsItem;
    QAction* SeverityReportsItem;
    QMenu* WindowsItem;
    QAction* WindowCascadeItem;
    QAction* WindowTileHItem;
    QAction* WindowTileVItem;
    QAction* WindowMinimizeItem;
    QAction* WindowArrangeItem;
    QAction* WindowCloseItem;
    QAction* WindowNextItem;
    QAction* WindowSwitchPaneItem;
    QMenu* HelpItem;
    QAction* HelpOnlineItem;
    QAction* HelpShowDocumentation;
    QAction* HelpAboutItem;

    QToolBar* ToolBar;
    QAction* ToolButtonOptions;
    QAction* ToolButtonOptionsSeparator;
    QAction* ToolButtonBrowse;
    QAction* ToolButtonAllIncidents;
    QAction* ToolButtonBuildQuery;
    QToolButton* ToolButtonFavorites;
    QLabel* LogoImage;
    QMenu* popupQueries;

    QSystemTrayIcon* CoolTrayIcon;
    QMenu* popupCoolTray;
    QAction* popupTrayShowProgram;
    QAction* popupTrayOptions;
    QAction* popupTrayExit;
    bool trayEnabled_ = false;
    bool minimizeToTray_ = false;
    bool hiddenToTray_ = false; // minimised into the tray icon, window hidden
    bool discardingEdits_ = false;
    // Waits while a dialog (the saved queries, which numbers them) or the
    // drop-down is open.
    TLiveRefresh* queriesRefresh_;
    QPointer<TTeamEvents> followed_;
    QPointer<QWidget> paneReturn_; // where F6 returns to from the toolbar
};

extern TMainForm* MainForm;
