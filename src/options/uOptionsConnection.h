#pragma once

#include "uFbConnection.h"
#include "uOptionsLogic.h"

#include <QWidget>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class SettingsStore;

// The options dialog's connection page (tabDataBase): the five connection
// fields that are the program's connection parameters, and a connection test
// on a connection of the page's own (dbServerTest), so the program's own
// connection is never touched. An empty server opens the database path with
// the embedded engine, exactly as the data module's OpenConnection does.
class TConnectionPage : public QWidget {
    Q_OBJECT
public:
    explicit TConnectionPage(QWidget* parent = nullptr);

    // Fills the fields from the store; an empty user or password shows its
    // default ("SYSDBA", "tessaract"), which is stored only by a later OK.
    void LoadSettings(const SettingsStore& store);
    // Server, Database, Alias, User, Password, in this order.
    void AppendSettings(QList<SettingValue>& values) const;
    void LoadMessages();

    // Opens and closes dbServerTest with the fields; false when it cannot
    // connect, with what to tell the user in reason when given: which field
    // to correct, then the database client's own text (uFbReasons.h).
    // Shows nothing.
    bool TryConnect(QString* reason = nullptr);
    // The test button: success, or the error box with the reason.
    void TestConnectionWithDatabase();
    // The browse button of editDatabase.
    void BrowseDatabase();

    TFbConnection dbServerTest;

    QLabel* lbSQLTabDescription;
    // An empty server means a local file: said where the fields are.
    QLabel* lbLocalDatabaseHint;
    QGroupBox* SQLGroupBox;
    QLabel* lbEditServer;
    QLineEdit* editServer;
    QLabel* lbEditDatabase;
    QLineEdit* editDatabase;
    QPushButton* butBrowseDatabase;
    QLabel* lbEditAlias;
    QLineEdit* editAlias;
    QLabel* lbEditAdminServerName;
    QLineEdit* editUser;
    QLabel* lbEditServerPassword;
    QLineEdit* editPassword;
    QPushButton* butTestConnection;
};
