#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The options dialog's accounts page (tabUtilizatori), for administrators.
// It edits dmData->UsersList (the current project's accounts) in place: row
// i of listUsers always shows record i. An edit is kept in memory only after
// the checks of CheckUserEdit pass; the dialog's OK sends the list. Any
// change of the list's selection hides the panel and drops what it held.
class TUsersPage : public QWidget {
    Q_OBJECT
public:
    explicit TUsersPage(QWidget* parent = nullptr);

    // Rebuilds listUsers from dmData->UsersList and hides the panel; the
    // record that was selected stays selected (found by its id).
    void ReloadList();
    // Whether the open panel holds text that differs from its record.
    bool PanelHoldsEdits() const;
    void LoadMessages();

    void AddNewUser();
    void EditSelectedUser();
    // Shows an error box and keeps the panel open when a check fails;
    // returns whether the record was written.
    bool SaveUserInMemory();
    void ChangeSelectedUser();

    // Position of the record the panel shows; -1 before any Add or Modify.
    int EditedUserIndex = -1;

    QTreeWidget* listUsers;
    QPushButton* butAddUser;
    QPushButton* butModifyUser;
    QWidget* pnlEditUser;
    QLabel* lbUserName;
    QLineEdit* editUserName;
    QLabel* lbPassword;
    QLineEdit* editUserPassword;
    QLabel* lbConfirmPassword;
    QLineEdit* editUserPassword2;
    QLabel* lbSecurityLevel;
    QComboBox* comboUserAcces;
    QLabel* lbEmail;
    QLineEdit* editEmail;
    QPushButton* butSaveUser;

private:
    void showRecord(QTreeWidgetItem* row, int index);
    void fillPanel(int index);
};
