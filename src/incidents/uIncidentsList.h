#pragma once

#include "uIncidentsLoader.h"
#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"
#include "uListViewExport.h"
#include "uLiveRefresh.h"

#include <QWidget>

class QAction;
class QLabel;
class QMenu;
class QLineEdit;
class QModelIndex;
class QPushButton;
class QStatusBar;
class QTreeView;

// The incidents list: a child window that runs dmData->IncidentsSQL when
// first shown, and lists its rows. Double click opens the row's incident
// in an editor, and so does Enter (each selected row), F5 runs its statement
// again, Delete deletes the selected incidents; the filter box narrows the rows shown and the
// header sorts them; When other copies change incidents (teamEvents, or, while no events are heard,
// each time the window is activated again) it runs its statement again (TLiveRefresh: never in the
// middle of a dialog or a menu), keeping the selected incidents, the sort, the filter and the
// scroll position; Export hands the rows as shown to the export dialog and this window's own
// engine, and the status bar confirms a finished export. Read errors are
// not caught here: they reach the general error handler and leave the list
// disabled without count or captions.
//
// The rows are loaded in the background (TIncidentsLoader): the first screen
// at once, the rest in slices between which the window answers. Meanwhile
// the status bar counts the rows loaded, sorting and filtering apply to them
// as they arrive, and Stop (Escape) ends the load keeping the rows so far.
// Opening acts on the rows selected (loaded, then); Export waits for the end
// of the load (it is disabled until then, or until a stop: then it writes the
// rows loaded); a refresh during a load, or after a stop, loads again from
// the start. An error while loading in the background is shown by the general
// error handler and keeps the rows read.
class TFIncidentsList : public QWidget {
    Q_OBJECT
public:
    explicit TFIncidentsList(QWidget* parent = nullptr);

    void FormShow();
    void LoadMessages();
    void ViewIncidentDetails();
    void DoExportData();
    // Deletes the selected incidents (Delete key, context menu), each after
    // the browser's question; No keeps one and goes on, Cancel stops. Their
    // rows leave the list. Disabled for levels that may not delete.
    void DeleteIncidents();
    // Runs the window's statement again (F5).
    void Refresh();
    // Runs it again keeping what the user sees: the selected incidents, the
    // sort, the filter and the scroll position. Not before the first load.
    void Reload();

    TLiveRefresh* liveRefresh() const { return liveRefresh_; }

    // Ends a running load (Stop, Escape), keeping the rows read.
    void StopLoading();

    QPushButton* butExport;
    QPushButton* butStop;
    QLineEdit* editFilter;
    QLabel* lbIncidentsCount;
    QLabel* labelNrIncidents;
    QTreeView* ViewList;
    QStatusBar* StatusBar;
    TIncidentsModel* Incidents;
    // The rows as the view shows them: filtered and sorted.
    TIncidentsProxyModel* Shown;
    TqeListViewExport* qeListViewExport;
    QMenu* popupMenu;
    QAction* MenuOpen;
    QAction* MenuRefresh;
    QAction* MenuDelete;
    QAction* MenuStop;
    TIncidentsLoader* Loader;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now);

private:
    void showCount();
    void showLoadState();
    void Activated();

    TLiveRefresh* liveRefresh_;
    // Deactivated since the last load: what others changed meanwhile is not
    // shown yet.
    bool staleOnActivation_ = false;

    bool loaded_ = false;
    QString sql_; // the statement it lists, kept for Refresh
    TIncidentsKind kind_ = TIncidentsKind::AllIncidents;
    QString queryName_;
};

// The fixed configuration that an incidents list gives its export engine.
void ConfigureIncidentsListExport(TqeListViewExport& engine);

// The title of a list of that kind: "All incidents", "Incidents - <saved
// query's name>".
QString IncidentsListTitle(TIncidentsKind kind, const QString& queryName);

// Creates an incidents list for dmData->IncidentsSQL as a child window of the
// workspace and shows it (which loads it).
void OpenIncidentsListWindow();
