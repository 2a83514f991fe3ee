#pragma once

#include <QString>
#include <functional>

class QMdiArea;
class QUrl;
class QWidget;

// Where the database is, as the options dialog's connection page holds it.
struct TConnectionFields {
    QString server, database, alias, user, password;
};

// How the program's windows reach each other without linking each other's
// libraries: a window that needs another calls a hook here, and start-up
// (main.cpp) fills every hook, in one place, once the windows exist. Each
// hook says who provides it and who calls it. A caller skips an empty hook,
// so a window shown on its own (as in tests) does nothing there. Tests fill
// the hooks they need and reset the set between cases. UI thread only.
struct TWindowHooks {
    // The workspace: the main window's frame of child windows.

    // Provided by the main window (its frame). Read by AddChildWindow, which
    // shows windows as top-level ones while it is null, and by
    // CloseModifiedIncidentEditors.
    QMdiArea* childArea = nullptr;
    // Creates and shows an incident editor for dmData->IncidentToOpen (-1: a
    // new incident in dmData->NewIncidentFolder).
    // Provided by the incident editor. Called by the tree browser and the
    // incidents list.
    std::function<void()> openIncidentEditor;
    // Creates and shows an incidents list that runs dmData->IncidentsSQL.
    // Provided by the incidents list. Called by the main window (all
    // incidents, a saved query from its drop-down), the query builder and
    // the saved-queries dialog.
    std::function<void()> openIncidentsList;
    // Asks about each incident editor's unsaved edits as closing it would;
    // false when the user keeps one (Cancel, a failed save).
    // Provided by the incident editor. Called by the main window before it
    // closes.
    std::function<bool()> closeModifiedEditors;
    // The saved-queries list (dmData->QueriesList) changed.
    // Provided by the main window: rebuilds its saved-queries drop-down.
    // Called by the login and by the saved-queries dialog after a delete.
    std::function<void()> queriesChanged;

    // Confirms in the main window's status bar, for a few seconds, what the
    // user just did ("Incident 12 saved"). Provided by the main window.
    // Called by the windows after a save, an add, a rename or a delete.
    std::function<void(const QString&)> showStatus;

    // The main window itself. Provided by the main window. Read by the login,
    // which gives it the project's caption and the stored geometry.
    QWidget* mainWindow = nullptr;

    // The options dialog. Provided by it.

    // The connection fields of its connection page. Called by the login to
    // connect.
    std::function<TConnectionFields()> connectionFields;
    // Shows it reduced to its connection page, modally; true on OK, which it
    // gives only after its own connection test succeeded. Called by the login
    // while connecting fails and by its "change database" link.
    std::function<bool()> showConnectionSettings;
    // Rebuilds its page tree for a security level. Called by the login once
    // the account is known.
    std::function<void(int)> preparePagesForLevel;
    // Refills its project and account lists. Called by the login.
    std::function<void()> reloadAdminLists;
    // Whether its tray switch is on. Called by the main window.
    std::function<bool()> trayIconChecked;
    // Its activation step: refills the default lists with the stored
    // defaults. Called by the main window at each of its activations.
    std::function<void()> activateOptions;
    // Shows it modally. Called by the main window (the Options command, the
    // tray menu's Options).
    std::function<void()> showOptions;

    // The main window's commands that open other windows. Provided by each
    // window's library; called by the main window's menus and toolbar.

    std::function<void()> browseIncidents; // a new tree browser child window
    std::function<void()> newQuery;        // the query builder, modal
    std::function<void()> goToIncident;    // asks a number, opens that incident's editor
    std::function<void()> savedQueries;    // the saved-queries dialog, modal
    std::function<void()> showReport;      // the report window for dmData->ReportKind
    std::function<void()> aboutBox;        // the about box, modal
    std::function<void()> helpContents;    // the help window's table of contents

    // The desktop. Provided by start-up; called by the main window.

    std::function<void(const QUrl&)> openUrl; // the desktop's browser
    std::function<bool()> trayAvailable;      // the desktop has a notification area
};

// The one set of the running program.
extern TWindowHooks WindowHooks;

// Calls hook when it is set.
inline void runHook(const std::function<void()>& hook) {
    if (hook)
        hook();
}

// Shows text in the main window's status bar when there is one.
inline void showStatus(const QString& text) {
    if (WindowHooks.showStatus)
        WindowHooks.showStatus(text);
}
