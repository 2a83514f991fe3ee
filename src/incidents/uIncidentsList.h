#pragma once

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

    QPushButton* butExport;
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

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now);

private:
    void showCount();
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
