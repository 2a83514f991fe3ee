#pragma once

#include <QTimer>
#include <QWidget>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QSplitter;
class QToolButton;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;
class TIncidentsLoader;
class TIncidentsModel;
class TIncidentsProxyModel;
class TLiveRefresh;

// The project tree browser: the current project's folders on the left, the
// incidents filed directly in the selected folder on the right. A child
// window of the main window, freed when closed; any number may be open, each
// with its own selection. Tree selections reach SelectFolder 50 ms after they
// happen, only the last of a quick series. When other copies change folders
// or incidents (teamEvents), the tree or the list is read again through
// TLiveRefresh (never in the middle of a dialog or a menu), keeping the
// selected folder, the expanded folders, the selected incident, the sort, the
// filter and the scroll positions. Read errors are left to the
// application's error handler; failed deletes roll back and are reported.
//
// A folder's incidents are loaded in the background (TIncidentsLoader): the
// first screen at once, the rest in slices between which the window answers;
// meanwhile the count beside the filter tells the rows loaded, and sorting,
// filtering, opening and deleting act on the rows loaded so far. Choosing
// another folder drops the load for the one before; a refresh during a load
// loads again from the start, while an activation lets the load go on (it
// reads the rows as they are committed by then).
class TFBrowseIncidents : public QWidget {
    Q_OBJECT
public:
    explicit TFBrowseIncidents(QWidget* parent = nullptr);
    ~TFBrowseIncidents() override;

    // The folder whose incidents the list shows; 0 = the project root.
    int CurrentFolderId = 0;

    static constexpr int SelectionDelayMs = 50;
    // A tree selection is waiting out its delay.
    bool SelectionPending() const { return selectionDelay_.isActive(); }

    void LoadMessages();
    void FormActivate();
    void RefreshAllFromDatabase();
    void LoadIncidentList(int folderId);
    // What other copies changed, read again without losing the user's place:
    // the tree keeps the selected folder (or, when it is gone, its nearest
    // remaining parent), the expanded folders and the top folder shown; the
    // list keeps the selected incident, the sort, the filter and the top
    // incident shown.
    void ReloadFolderTree();
    void ReloadIncidentList();
    enum RefreshKind { RefreshFolders = 1, RefreshIncidents = 2 };
    TLiveRefresh* liveRefresh() const { return liveRefresh_; }
    void PutFocusOnFolder(int folderId);
    void SelectFolder(QTreeWidgetItem* node);
    void SelectIncident();
    void AddNewIncident();
    void AddNewFolder();
    void EditFolder();
    void DeleteIncident();
    void DeleteFolder();
    void ShowMenu();

    QFrame* panelHeader;
    QLabel* lbHeader;
    QToolButton* butRefresh;
    QToolButton* butContentMenu;
    QSplitter* splitter;
    QTreeWidget* treeList;
    QWidget* listPanel;
    QLineEdit* editFilter;
    QLabel* lbFilterCount;
    QTreeView* ViewList;
    TIncidentsModel* listModel;
    // The rows as the view shows them: filtered and sorted.
    TIncidentsProxyModel* listShown;
    TIncidentsLoader* Loader;
    QMenu* popupMenu;
    QAction* MenuOpenIncident;
    QAction* MenuAddIncident;
    QAction* MenuAddFolder;
    QAction* MenuDeleteIncident;
    QAction* MenuDeleteFolder;
    QAction* MenuRefresh;
    QAction* MenuProperties;

protected:
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;

private slots:
    void FrameStateChanged(Qt::WindowStates before, Qt::WindowStates now);

private:
    void FormShow();
    void BuildFolderTree(QTreeWidgetItem* projectNode);
    void TreeSelectionChanged();
    void ReportSelection();
    // Runs the folder dialog; true when it saved.
    bool RunFolderDialog(const QString& name, int folderId, int parentId);
    // The model row of the selected incident; -1 when none is selected.
    int SelectedRow() const;
    void showFilterCount();

    QTimer selectionDelay_;
    TLiveRefresh* liveRefresh_;
    bool shown_ = false;
};

// Creates a browser for the current project and shows it in the workspace
// (the main window's "Browse project" command).
void OpenBrowseWindow();
