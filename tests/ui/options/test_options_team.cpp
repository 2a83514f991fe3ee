// The options dialog of one administrator while another workstation changes
// accounts and projects: two attachments to one embedded demo database, the
// dialog's (the data module's) and one of the test's own that commits at once.
#include "uDbTestKit.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uOptions.h"
#include "uOptionsConnection.h"
#include "uOptionsGeneral.h"
#include "uOptionsProjects.h"
#include "uOptionsUsers.h"
#include "uTeamEvents.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

using dbtestkit::commitElsewhere;

namespace {
// Scans only the top-level rows, comparing column 0, and returns the first row whose text equals
// the name exactly; it returns nullptr when none matches, and callers pass that straight to
// setCurrentItem.
QTreeWidgetItem* rowNamed(QTreeWidget* list, const QString& name) {
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return list->topLevelItem(i);
    return nullptr;
}

// The text of a column of the row of that name; empty when there is none.
QString cell(QTreeWidget* list, const QString& name, int column) {
    const QTreeWidgetItem* row = rowNamed(list, name);
    return row ? row->text(column) : QString();
}

// The panel's way: select the row, Modify, change the e-mail, Save.
void editAccountEmail(TUsersPage* page, const QString& name, const QString& email) {
    page->listUsers->setCurrentItem(rowNamed(page->listUsers, name));
    page->EditSelectedUser();
    page->editEmail->setText(email);
    // On a refused save, QVERIFY in a void helper returns from the helper alone; QtTest still
    // records the failure, and the calling test carries on to its own checks.
    QVERIFY(page->SaveUserInMemory());
}

// Takes the same path as editAccountEmail but saves through the button, so a refused save is not
// caught here; the database counts that follow are what show it.
void editProjectVersion(TProjectsPage* page, const QString& name, const QString& version) {
    page->ListProjects->setCurrentItem(rowNamed(page->ListProjects, name));
    page->EditSelectedProject();
    page->editVersion->setText(version);
    page->butSaveProject->click();
}

// Sets only the name; every other field keeps what AddNewUser gave the new entry, and the account
// exists only in the dialog's memory until OK.
void addAccount(TUsersPage* page, const QString& name) {
    page->AddNewUser();
    page->editUserName->setText(name);
    QVERIFY(page->SaveUserInMemory());
}

// Looks in dmData->UsersList, the data module's list rather than the dialog's tree. The pointer
// points into that list, so it should be used before anything reloads or alters the list.
const TUser* accountNamed(const QString& name) {
    for (const TUser& user : std::as_const(dmData->UsersList))
        if (user.Name == name)
            return &user;
    return nullptr;
}

// teamEvents for one test.
struct TeamEventsInstalled {
    TTeamEvents events;
    // Points the global teamEvents at this member for the test's lifetime, and the destructor
    // clears it again, so no later test reaches a destroyed object. Declare it before the dialog:
    // locals are destroyed in reverse order, so the dialog goes first while teamEvents is still
    // set.
    TeamEventsInstalled() {
        events.setProject(uitestkit::demoProject);
        teamEvents = &events;
    }
    ~TeamEventsInstalled() { teamEvents = nullptr; }
};
} // namespace

// Each test function and each data row gets its own demo database from init, so no row sees
// another row's writes.
class TestOptionsTeam : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void okWritesOnlyWhatThisShowingChanged_data();
    void okWritesOnlyWhatThisShowingChanged();
    void editedRecordChangedElsewhereWritesNothing_data();
    void editedRecordChangedElsewhereWritesNothing();
    void newAccountNameTakenMeanwhileKeepsTheDialogOpen();
    void cancelDropsTheShowingsEdits();
    void listsFollowOtherCopiesUnlessEdited_data();
    void listsFollowOtherCopiesUnlessEdited();

private:
    std::unique_ptr<TFOptions> openDialog();
    // Reads through uitestkit::scalar on path_, a second attachment, so it sees only what has been
    // committed; besides COUNT(*) it also reads single integer columns such as SECURITY_LEVEL.
    int count(const QString& sql) { return uitestkit::scalar(path_, sql); }
    QString path_;
    uitestkit::Fixture kit_;
};

// QtTest calls init before every test function and every data row, so each starts on a fresh demo
// logged in as admin; path_ is that database's path, used by the second attachment.
void TestOptionsTeam::init() {
    kit_.startTest();
    path_ = kit_.logInToNewDemo();
}

void TestOptionsTeam::cleanup() {
    kit_.endTest();
}

// Shown as the main window shows it after this login.
std::unique_ptr<TFOptions> TestOptionsTeam::openDialog() {
    auto dialog = std::make_unique<TFOptions>();
    dialog->tabDataBase->editDatabase->setText(path_);
    // SetPagesForLevel runs before ReloadAdminLists, and the account and project lists are loaded
    // at this moment, so commits made after openDialog leave the dialog holding stale values.
    dialog->SetPagesForLevel(dmData->SecurityLevel);
    dialog->ReloadAdminLists();
    // open() shows the dialog and returns at once, so the test keeps driving it; the unique_ptr
    // destroys the dialog at the end of the test.
    dialog->open();
    return dialog;
}

void TestOptionsTeam::okWritesOnlyWhatThisShowingChanged_data() {
    // Each row names the login, what the showing changes before OK, and the e-mail John must have
    // in the database afterwards; only "edit john" expects a new one.
    QTest::addColumn<QString>("account"); // logged in as; its password is its name
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("johnsEmail"); // stored afterwards
    const QString demo = "john@example.com";
    QTest::newRow("language only") << "admin"
                                   << "language" << demo;
    QTest::newRow("a default only") << "admin"
                                    << "default" << demo;
    QTest::newRow("connection only") << "admin"
                                     << "connection" << demo;
    QTest::newRow("nothing") << "admin"
                             << "nothing" << demo;
    QTest::newRow("an edit put back") << "admin"
                                      << "put back" << demo;
    QTest::newRow("another account edited") << "admin"
                                            << "edit john"
                                            << "john@team.example";
    QTest::newRow("guest") << "guest"
                           << "language" << demo;
    QTest::newRow("operator") << "john"
                              << "nothing" << demo;
}

// Maria's account is disabled and a project changed on another workstation
// after the dialog loaded them; whatever this OK writes, those survive.
void TestOptionsTeam::okWritesOnlyWhatThisShowingChanged() {
    QFETCH(QString, account);
    QFETCH(QString, change);
    QFETCH(QString, johnsEmail);
    // init has already logged in as admin; any other account logs in again, using its name as its
    // password.
    if (account != "admin")
        kit_.logIn(path_, account, account);
    auto dialog = openDialog();
    // Committed after openDialog, so the dialog holds Maria's and Website's old values; writing
    // back everything the dialog holds would undo these changes.
    commitElsewhere(path_, {"UPDATE USERS SET SECURITY_LEVEL = 3 WHERE NAME = 'maria'",
                            "UPDATE PROJECTS SET DESCRIPTION = 'Moved' WHERE NAME = 'Website'"});

    TGeneralPage* general = dialog->tabSetariGenerale;
    if (change == "language") {
        general->comboLanguages->setCurrentIndex(general->comboLanguages->findText("Romana"));
    } else if (change == "default") {
        // Moves the default priority one entry on, wrapping around: with 4 entries, index 3
        // becomes (3 + 1) % 4 = 0, so the value differs unless the combo has a single entry.
        general->defaultPriority->setCurrentIndex((general->defaultPriority->currentIndex() + 1) %
                                                  general->defaultPriority->count());
    } else if (change == "connection") {
        dialog->tabDataBase->editAlias->setText("Team database");
    } else if (change == "put back") {
        editAccountEmail(dialog->tabUtilizatori, "john", "john@elsewhere.example");
        // Edited away and back again, the record ends as it was loaded, and the stored e-mail must
        // stay the demo one.
        editAccountEmail(dialog->tabUtilizatori, "john", "john@example.com");
    } else if (change == "edit john") {
        editAccountEmail(dialog->tabUtilizatori, "john", johnsEmail);
    }
    dialog->butOK->click();
    // takeShown returns the messages recorded so far and empties the record; here none may have
    // appeared.
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // Restores English after every row, since the OK of a "language" row can leave the shared
    // catalogue in another language for the checks and rows that follow.
    MessagesManager->LoadLanguage(languageFilePath("English"));

    // Maria's level must still be the other workstation's 3, which the test expects to equal
    // slInactive; the dialog's stale value must not overwrite it.
    QCOMPARE(count("SELECT SECURITY_LEVEL FROM USERS WHERE NAME = 'maria'"), int(slInactive));
    QCOMPARE(uitestkit::value(path_, "SELECT DESCRIPTION FROM PROJECTS WHERE NAME = 'Website'"),
             QVariant("Moved"));
    QCOMPARE(uitestkit::value(path_, "SELECT EMAIL FROM USERS WHERE NAME = 'john'"),
             QVariant(johnsEmail));
}

void TestOptionsTeam::editedRecordChangedElsewhereWritesNothing_data() {
    QTest::addColumn<QString>("edited"); // an account, or the project "Website"
    QTest::addColumn<QString>("elsewhere");
    QTest::addColumn<QString>("line");  // in the message
    QTest::addColumn<QString>("check"); // the other copy's change, which survives
    // expected is the count that check must return, both after the refusal and after the redo.
    QTest::addColumn<int>("expected");
    QTest::newRow("account changed")
        << "john"
        << "UPDATE USERS SET SECURITY_LEVEL = 2 WHERE NAME = 'john'"
        << "Account \"john\": changed"
        << "SELECT COUNT(*) FROM USERS WHERE NAME = 'john' AND SECURITY_LEVEL = 2" << 1;
    QTest::newRow("account deleted") << "former"
                                     << "DELETE FROM USERS WHERE NAME = 'former'"
                                     << "Account \"former\": deleted"
                                     << "SELECT COUNT(*) FROM USERS WHERE NAME = 'former'" << 0;
    QTest::newRow("project changed")
        << "Website"
        << "UPDATE PROJECTS SET ACTIV = 0 WHERE NAME = 'Website'"
        << "Project \"Website\": changed"
        << "SELECT COUNT(*) FROM PROJECTS WHERE NAME = 'Website' AND ACTIV = 0" << 1;
}

void TestOptionsTeam::editedRecordChangedElsewhereWritesNothing() {
    QFETCH(QString, edited);
    QFETCH(QString, elsewhere);
    QFETCH(QString, line);
    QFETCH(QString, check);
    QFETCH(int, expected);
    // Website is the only project row; every other row edits an account.
    const bool project = edited == "Website";
    auto dialog = openDialog();
    // A new account beside the edit: all or nothing, it must not be created.
    addAccount(dialog->tabUtilizatori, "newbie");
    if (project)
        editProjectVersion(dialog->tabProiecte, edited, "9.9");
    else
        editAccountEmail(dialog->tabUtilizatori, edited, "mine@example.org");
    // The other copy commits after the dialog's edits are in memory and before OK, so the edited
    // record is stale when the dialog tries to write it.
    commitElsewhere(path_, {elsewhere});

    dialog->butOK->click();
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    // Exactly one warning: the general ErrorChangedElsewhere text first, then a line for the stale
    // record, placed between line breaks.
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Warning);
    QVERIFY2(shown.first().text.startsWith(MessagesManager->Options.ErrorChangedElsewhere),
             qPrintable(shown.first().text));
    QVERIFY2(shown.first().text.contains("\n" + line + "\n"), qPrintable(shown.first().text));
    // The dialog stays open so the user can redo the edits.
    QVERIFY(dialog->isVisible());
    QCOMPARE(count(check), expected);
    // All or nothing: neither the extra account nor the edit reached the database, and the other
    // copy's change, counted by check, stands.
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE NAME = 'newbie'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS WHERE PROJECT_VERSION = '9.9'"), 0);

    // The lists hold what the database has now, the edits to be made again.
    QVERIFY(!accountNamed("newbie"));
    // After the refusal the dialog and dmData hold the database's current rows: the tree counts
    // match the reloaded lists, and the current project stays the demo one.
    QCOMPARE(dialog->tabUtilizatori->listUsers->topLevelItemCount(), dmData->UsersList.size());
    QCOMPARE(dialog->tabProiecte->ListProjects->topLevelItemCount(), dmData->ProjectsList.size());
    QCOMPARE(dmData->CurrentProjectId(), uitestkit::demoProject);
    if (project) {
        QCOMPARE(cell(dialog->tabProiecte->ListProjects, edited, 2),
                 MessagesManager->Options.ProjectInactive);
    } else if (expected == 0) {
        QVERIFY(!accountNamed(edited));
    } else {
        QVERIFY(accountNamed(edited));
        // John now has the other copy's level, which the test expects as slGuest, and his old
        // e-mail, since the edit was dropped.
        QCOMPARE(accountNamed(edited)->SecurityLevel, int(slGuest));
        QCOMPARE(accountNamed(edited)->Email, QString("john@example.com"));
    }
    // Redone on the fresh values, the edit goes through.
    if (project)
        editProjectVersion(dialog->tabProiecte, edited, "9.9");
    else
        editAccountEmail(dialog->tabUtilizatori, "maria", "mine@example.org");
    // For accounts the redo edits maria rather than the edited record, which may no longer exist;
    // either way the fresh edit is written and the other copy's change still counts.
    dialog->butOK->click();
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(count(check), expected);
    QCOMPARE(count(project ? "SELECT COUNT(*) FROM PROJECTS WHERE PROJECT_VERSION = '9.9'"
                           : "SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"),
             1);
}

void TestOptionsTeam::newAccountNameTakenMeanwhileKeepsTheDialogOpen() {
    auto dialog = openDialog();
    TUsersPage* page = dialog->tabUtilizatori;
    addAccount(page, "newbie");
    editAccountEmail(page, "john", "mine@example.org");
    // The other copy's row takes NEXT VALUE FOR GEN_USERS as its id and 'theirs' as PASSW, so its
    // survival can be told apart from the dialog's own newbie.
    commitElsewhere(path_, {"INSERT INTO USERS (ID_USER, ID_PROJECT, NAME, PASSW, SECURITY_LEVEL) "
                            "VALUES (NEXT VALUE FOR GEN_USERS, 1, 'newbie', 'theirs', 2)"});

    dialog->butOK->click();
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    // This time an error, not the changed-elsewhere warning: the save fails, and the message
    // starts with ErrorSavingSettings and names the account.
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    QVERIFY2(shown.first().text.startsWith(MessagesManager->Options.ErrorSavingSettings) &&
                 shown.first().text.contains("newbie"),
             qPrintable(shown.first().text));
    QVERIFY(dialog->isVisible());
    // John's e-mail edit was not written either, while the other copy's newbie is left as it
    // committed it.
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE NAME = 'newbie' AND PASSW = 'theirs'"), 1);

    // The edits are still there: another name, and everything is written.
    page->listUsers->setCurrentItem(rowNamed(page->listUsers, "newbie"));
    page->EditSelectedUser();
    // Renaming the pending account removes the clash, and the OK that follows writes the new
    // account and John's e-mail together.
    page->editUserName->setText("newcomer");
    QVERIFY(page->SaveUserInMemory());
    dialog->butOK->click();
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE NAME = 'newcomer'"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"), 1);
}

// A cancelled showing leaves nothing for a later OK to write, and no record
// the database lacks in the lists other windows read.
void TestOptionsTeam::cancelDropsTheShowingsEdits() {
    auto dialog = openDialog();
    // A copy of the list as loaded, used to compare the tree's row count after Cancel.
    const QList<TUser> loaded = dmData->UsersList;
    addAccount(dialog->tabUtilizatori, "newbie");
    editAccountEmail(dialog->tabUtilizatori, "john", "mine@example.org");
    dialog->butCancel->click();
    // Cancel removes the pending account from dmData->UsersList and puts John's loaded e-mail back
    // in that shared list.
    QVERIFY(!accountNamed("newbie"));
    QCOMPARE(accountNamed("john")->Email, QString("john@example.com"));
    QCOMPARE(dialog->tabUtilizatori->listUsers->topLevelItemCount(), loaded.size());

    // The same dialog object is opened again, and its OK must find no leftover edit to write.
    dialog->open();
    dialog->butOK->click();
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE NAME = 'newbie'"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"), 0);
}

void TestOptionsTeam::listsFollowOtherCopiesUnlessEdited_data() {
    QTest::addColumn<bool>("projects"); // else accounts
    QTest::addColumn<QString>("state"); // of the dialog when the event comes
    // Six rows: for accounts and then for projects, the dialog shown, shown while holding an
    // unsaved edit, and hidden by Cancel.
    for (const bool projects : {false, true}) {
        const char* kind = projects ? "projects, " : "accounts, ";
        QTest::newRow(qPrintable(kind + QString("shown"))) << projects << "shown";
        QTest::newRow(qPrintable(kind + QString("holding an edit"))) << projects << "editing";
        QTest::newRow(qPrintable(kind + QString("hidden"))) << projects << "hidden";
    }
}

// Another copy disables maria (or the Website project) while the dialog shows
// it selected.
void TestOptionsTeam::listsFollowOtherCopiesUnlessEdited() {
    QFETCH(bool, projects);
    QFETCH(QString, state);
    TeamEventsInstalled hub;
    auto dialog = openDialog();
    QTreeWidget* list =
        projects ? dialog->tabProiecte->ListProjects : dialog->tabUtilizatori->listUsers;
    const QString name = projects ? "Website" : "maria";
    // The state text is in column 2 of the projects tree and in column 1 of the accounts tree.
    const int stateColumn = projects ? 2 : 1;
    const QString before =
        projects ? MessagesManager->Options.ProjectActive : MessagesManager->Options.UserOperator;
    const QString after =
        projects ? MessagesManager->Options.ProjectInactive : MessagesManager->Options.UserInactive;
    // Selected now, so the checks below can see the selection kept across a refresh.
    list->setCurrentItem(rowNamed(list, name));
    if (state == "editing") {
        // The edit is on a different record from the one the other copy changes, so this tests
        // only that an edit is held, not a clash.
        if (projects)
            editProjectVersion(dialog->tabProiecte, "Legacy", "9.9");
        else
            editAccountEmail(dialog->tabUtilizatori, "john", "mine@example.org");
    }
    if (state == "hidden")
        dialog->butCancel->click();
    commitElsewhere(path_, {projects ? "UPDATE PROJECTS SET ACTIV = 0 WHERE NAME = 'Website'"
                                     : "UPDATE USERS SET SECURITY_LEVEL = 3 WHERE NAME = 'maria'"});
    // Hands the event to TTeamEvents as if it had come from the other copy.
    hub.events.received(projects ? TeamEventNames::Projects : TeamEventNames::Accounts);

    if (state == "editing") {
        // Waits three coalescing periods, long enough for a deferred refresh to have run. A dialog
        // holding an edit must not reload, so the row still shows the old state and nothing has
        // been written yet.
        QTest::qWait(3 * TTeamEvents::CoalesceMilliseconds);
        QCOMPARE(cell(list, name, stateColumn), before);
        QCOMPARE(count(projects ? "SELECT COUNT(*) FROM PROJECTS WHERE PROJECT_VERSION = '9.9'"
                                : "SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"),
                 0);
    } else {
        if (state == "hidden") {
            QTest::qWait(3 * TTeamEvents::CoalesceMilliseconds);
            // A dialog that was hidden when the event arrived is reopened after the same wait, and
            // must then show the new state.
            dialog->open();
        }
        // QTRY_COMPARE polls while processing events, until the refresh shows the new state or the
        // timeout runs out.
        QTRY_COMPARE(cell(list, name, stateColumn), after);
        // After the refresh the same name is current and selected again.
        QVERIFY(list->currentItem());
        QCOMPARE(list->currentItem()->text(0), name);
        QVERIFY(list->currentItem()->isSelected());
    }
    // The edit, if any, is written; the other copy's change stays.
    dialog->butOK->click();
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // The other copy's value survives the OK in every state: ACTIV 0 for the project, slInactive
    // for Maria.
    QCOMPARE(count(projects ? "SELECT ACTIV FROM PROJECTS WHERE NAME = 'Website'"
                            : "SELECT SECURITY_LEVEL FROM USERS WHERE NAME = 'maria'"),
             projects ? 0 : int(slInactive));
    // The pending edit reaches the database only in the "editing" rows.
    QCOMPARE(count(projects ? "SELECT COUNT(*) FROM PROJECTS WHERE PROJECT_VERSION = '9.9'"
                            : "SELECT COUNT(*) FROM USERS WHERE EMAIL = 'mine@example.org'"),
             state == "editing" ? 1 : 0);
}

QTEST_MAIN(TestOptionsTeam)
#include "test_options_team.moc"
