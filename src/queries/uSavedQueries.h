#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

// The logged-in user's saved queries (dmData->QueriesList, position i =
// entry i): run one in a new incidents list, or delete one. Modal, created
// by its caller for one showing; the list is filled each time it is shown.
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

protected:
    void showEvent(QShowEvent* event) override;

private:
    int selectedIndex() const;

    QListWidget* listQuery;
    QPushButton* butExecute;
    QPushButton* butDelete;
    QPushButton* butCancel;
};

// Shows the saved-queries dialog modally and frees it (the "Saved queries"
// command).
void ShowSavedQueriesDialog(QWidget* parent);
