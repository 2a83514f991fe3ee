#pragma once

#include "uOptionsLogic.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TConnectionPage;
class TGeneralPage;
class TProjectsPage;
class TUsersPage;

// The options dialog: one instance for the whole run, created at start-up
// (after the main window, before the login) and kept until the end, so its
// fields survive between showings. Its connection fields are the program's
// connection parameters; its tray box and default lists are read by the main
// window and the incident editor.
//
// Two modes, told apart only by the number of nodes of TreeOptions:
// connection-only (one node; OK closes the dialog only after a successful
// test connection) and full (two or four nodes; OK stores the settings and
// sends the account and project lists to the database in one transaction).
// Every message box goes through TMessageBox. UI thread only.
class TFOptions : public QDialog {
    Q_OBJECT
public:
    // Creation: reads the connection and general settings into the fields
    // and builds the language list. The page tree starts with the connection
    // node alone.
    explicit TFOptions(QWidget* parent = nullptr);

    // The connection fields, as the login passes them to OpenConnection.
    QString ServerText() const;
    QString DatabaseText() const;
    QString AliasText() const;
    QString UserText() const;
    QString PasswordText() const;

    // Connection-only mode: the tree holds the single "SQL Server and
    // Database" node, the connection page is shown and the header carries
    // its caption.
    void SetConnectionOnlyMode();
    // Full mode after a login with this security level: connection and
    // general settings, plus projects and users for an administrator (0);
    // the connection page is shown.
    void SetPagesForLevel(int securityLevel);
    bool IsConnectionOnlyMode() const;
    // Rebuilds ListProjects and listUsers from dmData->ProjectsList and
    // dmData->UsersList (the login calls it after loading them).
    void ReloadAdminLists();
    // Refills the four default lists from the lookup lists and selects the
    // stored defaults. Runs at each showing; the main window calls it at each
    // of its activations.
    void ActivateDefaults();
    // The tray switch as it stands in the dialog (saved or not).
    bool isTrayIconChecked() const;
    // Every text of the dialog from the message catalogue.
    void LoadMessages();

    // The values OK stores, in the order it writes them.
    QList<SettingValue> CollectSettings() const;
    // OK: stores the settings, reloads the catalogue, then tests the
    // connection (connection-only mode) or sends the lists (full mode).
    void SaveSetings();
    // Cancel: closes with Rejected; nothing is written, fields keep their
    // edits for the next showing.
    void OnCancel();
    void TreeOptionsClick();

    QLabel* lbPanelCaption;
    QTreeWidget* TreeOptions;
    QStackedWidget* pageControl;
    TConnectionPage* tabDataBase;
    TGeneralPage* tabSetariGenerale;
    TProjectsPage* tabProiecte;
    TUsersPage* tabUtilizatori;
    QPushButton* butOK;
    QPushButton* butCancel;

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildTree(int nodeCount);
    void selectConnectionPage();
    void sendLists();

    int chosenPage_ = -1; // the page whose caption the header shows
};

// The one options dialog of the running program (set by whoever creates it).
extern TFOptions* FOptions;
