#pragma once

#include "uOptionsAdminWrite.h"
#include "uOptionsLogic.h"

#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class TConnectionPage;
class TGeneralPage;
class TProjectsPage;
class TTeamEvents;
class TUsersPage;

// The options dialog: one instance for the whole run, created at start-up
// (after the main window, before the login) and kept until the end, so its
// fields survive between showings. Its connection fields are the program's
// connection parameters; its tray box and default lists are read by the main
// window and the incident editor.
//
// Two modes, told apart only by the number of nodes of TreeOptions:
// connection-only (one node; OK closes the dialog only after a successful
// test connection) and full (two or four nodes; OK stores the settings and,
// when the projects and users pages are shown, sends the accounts and
// projects added or edited in this showing, in one transaction).
//
// Outside a showing the account and project lists hold what was last loaded
// from the database: Cancel puts back what the showing changed, and an OK
// that could not write keeps the dialog open. An OK whose edited record was
// changed meanwhile by someone else writes nothing, says which record, and
// reloads the lists. While shown, the lists follow teamEvents' account and
// project signals unless they hold unsaved edits.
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
    // Whether the projects and users pages are in the tree (an administrator).
    bool HasAdminPages() const;
    // Rebuilds ListProjects and listUsers from dmData->ProjectsList and
    // dmData->UsersList (the login calls it after loading them); what they
    // hold becomes what edits are told apart from.
    void ReloadAdminLists();
    // The lists as last loaded, which the OK compares the database with.
    const TAdminLists& LoadedAdminLists() const { return loaded_; }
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
    // connection (connection-only mode) or sends what changed in the lists
    // (full mode).
    void SaveSetings();
    // Cancel: closes with Rejected; nothing is written, fields keep their
    // edits for the next showing, the lists go back to what was loaded.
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
    // Whether the lists' changes are in the database (or there were none);
    // false keeps the dialog open.
    bool sendLists();
    void reportChangedElsewhere(const QList<TChangedElsewhere>& records);
    // Both lists from the database, or, when that fails, the ones last loaded
    // (with a message; the next showing tries again).
    void reloadAdminListsFromDatabase();
    void listenToTeam();
    void accountsChanged();
    void projectsChanged();
    void refreshStaleLists();
    bool refreshAccounts();
    bool refreshProjects();
    bool accountsHoldEdits() const;
    bool projectsHoldEdits() const;

    int chosenPage_ = -1; // the page whose caption the header shows
    TAdminLists loaded_;
    // A signal arrived while the list could not be reloaded (hidden,
    // holding edits, or unreadable): reloaded at the next showing.
    bool accountsStale_ = false;
    bool projectsStale_ = false;
    QPointer<TTeamEvents> heard_;
};

// The one options dialog of the running program (set by whoever creates it).
extern TFOptions* FOptions;
