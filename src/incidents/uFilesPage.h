#pragma once

#include "uIncidentFiles.h"

#include <QTemporaryDir>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QMimeData;
class QPushButton;
class QTreeWidget;
class QUrl;

// The editor's Files tab: the incident's stored files and the ones added or
// removed since it was loaded, with a preview of a selected image. Adding
// (file dialog, drop from the desktop, paste from the clipboard) and removing
// only change the list: the editor writes the changes with its incident's
// save (pendingChanges, changesSaved), so a cancelled editor adds nothing.
// Guests open and save copies but neither add nor remove. On a database
// without the files table (not upgraded) the tab says so and offers nothing.
//
// Opened files are copies in a folder of the page's own, removed with it.
// Refusals (a file over the limit, a name the database cannot store) show a
// message naming the file and the rule and add nothing; read errors while
// loading propagate. UI thread only.
class TFilesPage : public QWidget {
    Q_OBJECT
public:
    explicit TFilesPage(QWidget* parent = nullptr);
    ~TFilesPage() override;

    void LoadMessages();
    // Reads whether the database has the table, the limit and the incident's
    // stored files (none for -1, a new incident); pending changes are dropped.
    void load(int incidentId, bool readOnly);
    // The stored files again, as another copy's save left them; pending
    // changes stay.
    void reloadStored();
    bool hasPendingChanges() const;
    TFileChanges pendingChanges() const;
    // After a committed save of incidentId: nothing pending, the list read
    // again.
    void changesSaved(int incidentId);
    bool tableExists() const { return tableExists_; }

    // What the buttons, a drop and Ctrl+V do, without their dialogs.
    // Adds each acceptable file; a message for each refused one.
    void addFiles(const QStringList& paths);
    // Files copied (as local URLs) are added; an image is added as a PNG
    // named after the date and time.
    void paste(const QMimeData* copied);
    // A local copy of the file on row (read from the database once), or its
    // own file for one not saved yet; empty, after a message, on failure.
    QString localCopy(int row);
    void openFile(int row);
    // Writes the file on row to path; false after a message.
    bool saveFileAs(int row, const QString& path);
    // Asks (the confirmation dialog), then removes the selected file.
    void deleteSelected();
    int currentRow() const;

    // How a copy is handed to the desktop's program for its type
    // (QDesktopServices::openUrl); a test puts its own in place.
    static std::function<bool(const QUrl&)> openUrl;

    QTreeWidget* ViewFiles;
    QPushButton* butAdd;
    QPushButton* butPaste;
    QPushButton* butOpen;
    QPushButton* butSaveAs;
    QPushButton* butDelete;
    QLabel* lbNotice; // not upgraded, or a guest
    QLabel* imgPreview;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    struct Entry;
    void fill();
    void updateButtons();
    void showPreview();
    bool canChange() const;
    void chooseFiles();
    void chooseSaveAs();
    QString newImageFolder();
    const Entry* entry(int row) const;

    int incidentId_ = -1;
    bool readOnly_ = false;
    bool tableExists_ = false;
    qint64 limitBytes_ = 0;
    QList<TIncidentFile> stored_;
    QList<TPendingFile> added_;
    QList<TIncidentFile> removed_;
    QHash<int, QString> copies_; // stored file id -> local copy
    std::unique_ptr<QTemporaryDir> folder_;
    int folders_ = 0;
};

// A progress dialog with Cancel (shown only for work that takes longer than
// half a second) as a transfer's progress; the dialog goes with the last copy
// of the function.
TTransferProgress FilesTransferProgress(QWidget* parent, const QString& label);
