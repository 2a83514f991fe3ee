#pragma once

#include "uQueryNames.h"

#include <QDialog>

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

// The logged-in user's saved queries (dmData->QueriesList, position i =
// entry i): run one in a new incidents list, rename or delete one, and read
// the selected one's criteria (memoCriteria, read-only, in the names the
// builder shows). Modal, created by its caller for one showing; the list is
// filled, and the project's folders read for their names, each time it is
// shown (a read error of the folders is shown; their numbers stand in).
//
// A rename (F2) asks for the name in the save-query dialog, with its rules,
// and is committed at once; the other views of the list hear of it.
//
// A delete is asked first through the confirmation dialog (FConfirm), with
// No as the answer Enter gives; once confirmed it is committed at once, so it
// holds even when the program ends without a clean close, and the other views
// of the list hear of it (WindowHooks.queriesChanged). When the database
// refuses it, the entry stays and the error is shown with its reason.
class TFSavedQueries : public QDialog {
    Q_OBJECT
public:
    explicit TFSavedQueries(QWidget* parent = nullptr);

    void LoadMessages();
    void FormShow();
    void ExecuteQuery();
    void DeleteQuery();
    void RenameQuery();

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedIndex() const;
    void showCriteria();
    void reloadQueries();

    QueryCriteria::Names names_;
    QLabel* lbQueries;
    QListWidget* listQuery;
    QLabel* lbCriteria;
    QPlainTextEdit* memoCriteria;
    QPushButton* butExecute;
    QPushButton* butRename;
    QPushButton* butDelete;
    QPushButton* butCancel;
};

// Shows the saved-queries dialog modally and frees it (the "Saved queries"
// command).
void ShowSavedQueriesDialog(QWidget* parent);
