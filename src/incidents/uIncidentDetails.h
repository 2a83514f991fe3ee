#pragma once

#include "uIncidentRecord.h"

#include <QWidget>

class QLabel;
class QTabWidget;
class QTreeWidget;
class TChangedBar;
class TFilesPage;
class TIncidentGeneralPage;
class TKeptText;
struct THistoryRow;

// The incident editor: a child window in which one incident is read, created
// or changed. It takes the incident to open (dmData->IncidentToOpen, -1 for a
// new one in dmData->NewIncidentFolder) when it is first shown; a new one
// starts with the stored defaults (StoredDefaultPosition). There is no save
// button: closing asks through the confirmation dialog (FConfirm) and saves
// on "Yes", then mails the assigned user when MailNotify is on.
//
// The save writes only over the incident as the editor loaded it: when
// another copy saved it meanwhile, the user is shown what changed and
// chooses (TFCollision); an incident deleted meanwhile is reported, never
// made again. When another copy changes the incident while the editor is
// open (teamEvents' incidentsChanged, or on activation when no events are
// heard), an editor without edits shows the stored incident at once; one
// with edits says so in a bar with a Reload button. Reloading over edits
// keeps the user's subject and description on show, to be copied.
//
// The Files tab (TFilesPage) keeps the files added or removed until the
// save, which writes them in the incident's own transaction, with a line for
// each in the description; a change of another copy reloads its list.
//
// A failed save keeps the window open with every edit and shows the error;
// read errors while opening are not caught here and reach the application's
// general error handler, leaving what was loaded. A guest sees the incident
// read-only, with a note saying so, and is never asked to save. UI thread only.
class TFIncidentDetails : public QWidget {
    Q_OBJECT
public:
    explicit TFIncidentDetails(QWidget* parent = nullptr);

    int IncidentId = -1;    // -1 until a new incident is saved
    int ParentFolderId = 0; // 0: the project root
    bool IsModified = false;

    // Loads the incident or prepares a new one (runs at the first showing).
    void ShowForm();
    void ChangeModifiedState();
    // Decides whether to save, asks, saves. True when the window may close.
    bool FormClose();
    // Closing would ask whether to save: something was changed, another
    // folder chosen in the path box, or files added or removed.
    bool HasUnsavedChanges() const;
    void LoadMessages();
    // Mails the notice of a save; reports its own problems as warnings and
    // never fails the save it follows.
    void SendNotificationMail();
    // Reads the stored incident (no lock) and compares it with what the
    // editor loaded: reloads an editor without edits, shows the bar
    // otherwise. Read errors are let go: the save checks again.
    void CheckStoredIncident();
    // Takes the stored incident instead of the edits, which stay on show.
    void ReloadTheirs();

    TChangedBar* barChanged;
    TKeptText* groupKeptText;
    QLabel* lbReadOnly; // shown to guests
    QTabWidget* pageControl;
    TIncidentGeneralPage* tabGeneral;
    QWidget* tabHistory;
    QTreeWidget* ViewHistoryList;
    TFilesPage* tabFiles;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void fillLists();
    void showReadOnly();
    void placeCaretUnderStamp(const QString& text, const QString& stamp);
    int chosenFolder() const;
    // Something typed or chosen on the General page (files aside).
    bool hasFieldEdits() const;
    void prepareNewIncident();
    void loadIncident();
    void showRecord(const TIncidentRecord& record, bool takeFocus);
    void takeStored(const TIncidentRecord& stored);
    void frameStateChanged(Qt::WindowStates before, Qt::WindowStates now);
    void fillHistory();
    void addHistoryItems(const QList<THistoryRow>& rows);
    TIncidentRecord collectRecord() const;
    bool save();
    // The user's choice over another copy's save; false when nothing more
    // is to be written.
    bool resolveCollision(const TIncidentRecord& stored, const TIncidentRecord& mine);

    bool shown_ = false;
    bool readOnly_ = false;
    QString stamp_; // the stamp line added at the opening; empty for guests
    // The incident as stored when the editor loaded it, or as its last save
    // left it: what a save may write over.
    TIncidentRecord base_;
    bool baseFound_ = false; // the loaded id had a row
    bool saving_ = false;    // a save (and its questions) is under way
};

// Creates an incident editor for dmData->IncidentToOpen (and
// dmData->NewIncidentFolder) and shows it as a child window of the workspace.
void OpenIncidentEditorWindow();

// Asks for an incident number and opens that incident of the current project
// in an editor; a warning says so when the project has no such incident.
// Read errors (EFbError) propagate.
void GoToIncident(QWidget* parent);

// Asks each incident editor of the workspace that holds unsaved changes, one
// after the other, as closing it would: Yes saves and closes it, No closes it
// without saving. False, with that editor still open and the rest untouched,
// when the user answers Cancel or a save fails: the program must go on.
bool CloseModifiedIncidentEditors();
