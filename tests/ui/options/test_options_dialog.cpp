// The options dialog driven as a user would, on a real embedded database with
// the demo data, logged in as the login would leave the data module.
#include "uLimitedTextEdit.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uOptions.h"
#include "uOptionsConnection.h"
#include "uOptionsGeneral.h"
#include "uOptionsProjects.h"
#include "uOptionsUsers.h"
#include "uSettingsStore.h"
#include "uUiTestKit.h"
#include "udmData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QStackedWidget>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// Id of the project logInToNewDemo logs into. The current project must still be this one after OK
// saves new projects.
constexpr int demoProject = 1;

// Empties the user-scope INI settings under the names given here and writes that out at once with
// sync.
void clearSettings() {
    QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Varnetic", "Quillory");
    settings.clear();
    settings.sync();
}

// Keeps only the texts of recorded boxes, so a whole list, order included, is compared in one
// QCOMPARE.
QStringList boxTexts(const QList<TMessageBox::Shown>& shown) {
    QStringList texts;
    for (const auto& box : shown)
        texts << box.text;
    return texts;
}
} // namespace

class TestOptionsDialog : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void freshSettingsShowDefaults();
    void okWritesEveryValueInOrder();
    void connectionOnlyDefaultsKeepStoredValues();
    void settingsThatCannotBeStoredAreReported_data();
    void settingsThatCannotBeStoredAreReported();
    void connectionOnlyOk_data();
    void connectionOnlyOk();
    void testButtonReportsAndStaysOpen();
    void cancelKeepsEditsAndWritesNothing_data();
    void cancelKeepsEditsAndWritesNothing();
    void enterAnywhereRunsOk_data();
    void enterAnywhereRunsOk();
    void pagesForLevel_data();
    void pagesForLevel();
    void trayNoteWithoutNotificationArea();
    void accountChecks_data();
    void accountChecks();
    void selectingAnotherRowHidesPanel();
    void addedProjectAndUserAreWrittenOnce();
    void failingCallRollsBackEverything_data();
    void failingCallRollsBackEverything();
    void descriptionRefusesTextPastItsWidth();

private:
    // Each dialog starts with its Database field on this test's database copy, so OK and the
    // connection test reach a real file.
    std::unique_ptr<TFOptions> makeDialog();
    int count(const QString& sql);
    // The copy logInToNewDemo made for this test; count reads it too.
    QString path_;
    // Holds the globals for the suite; startTest in init and endTest in cleanup bracket every
    // test.
    uitestkit::Fixture kit_;
};

void TestOptionsDialog::init() {
    // Settings and recorded boxes are emptied before logging in, so nothing from a previous test
    // reaches this one.
    kit_.startTest();
    // Logged in as the demo project's administrator.
    path_ = kit_.logInToNewDemo();
}

void TestOptionsDialog::cleanup() {
    kit_.endTest();
}

std::unique_ptr<TFOptions> TestOptionsDialog::makeDialog() {
    auto dialog = std::make_unique<TFOptions>();
    dialog->tabDataBase->editDatabase->setText(path_);
    return dialog;
}

// Counted on an attachment of its own: only committed rows are seen.
int TestOptionsDialog::count(const QString& sql) {
    // scalar returns -1 when there is no row, so a failed count never equals a real one.
    return uitestkit::scalar(path_, sql);
}

// Built without makeDialog, so the Database field keeps its empty default.
void TestOptionsDialog::freshSettingsShowDefaults() {
    TFOptions dialog;
    const TConnectionPage* page = dialog.tabDataBase;
    QCOMPARE(page->editServer->text(), QString());
    QCOMPARE(page->editDatabase->text(), QString());
    QCOMPARE(page->editAlias->text(), QString());
    QCOMPARE(page->editUser->text(), QString("SYSDBA"));
    // The connection password has this default and is masked.
    QCOMPARE(page->editPassword->text(), QString("tessaract"));
    QCOMPARE(page->editPassword->echoMode(), QLineEdit::Password);
    QVERIFY(!dialog.isTrayIconChecked());
    QVERIFY(!dialog.tabSetariGenerale->checkSendMail->isChecked());
    QCOMPARE(dialog.tabSetariGenerale->comboLanguages->currentText(), QString("English"));
    QCOMPARE(dialog.lbPanelCaption->text(), QString("Varnetic Quillory"));
    // Before SetPagesForLevel or SetConnectionOnlyMode, the tree holds a single node.
    QCOMPARE(dialog.TreeOptions->topLevelItemCount(), 1);

    // The lists show the second status, the fourth priority, the first
    // severity and the first category.
    dialog.ActivateDefaults();
    const TGeneralPage* general = dialog.tabSetariGenerale;
    // The state box has one entry per status loaded at login.
    QCOMPARE(general->defaultState->count(), dmData->StatusList.size());
    QCOMPARE(general->defaultState->currentIndex(), 1);
    QCOMPARE(general->defaultPriority->currentIndex(), 3);
    QCOMPARE(general->defaultSeverity->currentIndex(), 0);
    QCOMPARE(general->defaultCategory->currentIndex(), 0);
    QCOMPARE(general->defaultState->currentText(), dmData->StatusList.at(1).Description);
}

void TestOptionsDialog::okWritesEveryValueInOrder() {
    {
        // Stored before the dialog reads them: a lower-case language name and a severity index
        // past the end of its list.
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteString("Language", "romana");
        store.WriteInteger("DefaultSeverity", 99); // outside the list
    }
    auto dialog = makeDialog();
    // The lower-case stored name selects the Romana entry; OK later writes the entry's spelling
    // back.
    QCOMPARE(dialog->tabSetariGenerale->comboLanguages->currentText(), QString("Romana"));
    // Operator level shows only the connection and general pages, so the projects and users pages
    // take no part in this OK.
    dialog->SetPagesForLevel(slOperator);
    dialog->open();
    TGeneralPage* general = dialog->tabSetariGenerale;
    // An index past the list selects nothing (-1), and OK stores that -1, not the 99 it read.
    QCOMPARE(general->defaultSeverity->currentIndex(), -1);
    dialog->tabDataBase->editServer->setText("db.example.org");
    dialog->tabDataBase->editAlias->setText("Team");
    dialog->tabDataBase->editUser->setText("BOB");
    dialog->tabDataBase->editPassword->setText("pw");
    general->defaultState->setCurrentIndex(5);
    general->defaultPriority->setCurrentIndex(0);
    general->defaultCategory->setCurrentIndex(2);
    general->checkSendMail->setChecked(true);
    general->editMailServer->setText("smtp.example.org");
    general->checkTrayIcon->setChecked(true);

    // CollectSettings lists every value in write order, untouched ones such as MailPort included:
    // connection, defaults, mail, tray, then language.
    const QList<SettingValue> values = dialog->CollectSettings();
    QStringList names;
    for (const SettingValue& value : values)
        names << value.name;
    QCOMPARE(names,
             (QStringList{"Server", "Database", "Alias", "User", "Password", "DefaultState",
                          "DefaultSeverity", "DefaultCategory", "DefaultPriority", "MailNotify",
                          "EmailServer", "MailPort", "MailSecurity", "MailUser", "MailPassword",
                          "MailCaFile", "TrayIcon", "Language"}));

    dialog->butOK->click();
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QVERIFY(!dialog->isVisible());
    QCOMPARE(TMessageBox::takeShown().size(), 0);

    const SettingsStore store;
    QCOMPARE(store.ReadString("Server"), QString("db.example.org"));
    QCOMPARE(store.ReadString("Database"), path_);
    QCOMPARE(store.ReadString("Alias"), QString("Team"));
    QCOMPARE(store.ReadString("User"), QString("BOB"));
    QCOMPARE(store.ReadString("Password"), QString("pw"));
    QCOMPARE(store.ReadInteger("DefaultState"), std::optional<int>(5));
    QCOMPARE(store.ReadInteger("DefaultSeverity"), std::optional<int>(-1));
    QCOMPARE(store.ReadInteger("DefaultCategory"), std::optional<int>(2));
    QCOMPARE(store.ReadInteger("DefaultPriority"), std::optional<int>(0));
    QCOMPARE(store.ReadBool("MailNotify"), std::optional<bool>(true));
    QCOMPARE(store.ReadString("EmailServer"), QString("smtp.example.org"));
    QCOMPARE(store.ReadBool("TrayIcon"), std::optional<bool>(true));
    // The name as the file spells it, and the catalogue now speaks it.
    QCOMPARE(store.ReadString("Language"), QString("Romana"));
    // Choosing Romana reloads the catalogue, so the English caption is gone; English is loaded
    // back right after.
    QVERIFY(MessagesManager->Options.Caption != QString("Program settings"));
    MessagesManager->LoadLanguage(languageFilePath("English"));
}

void TestOptionsDialog::connectionOnlyDefaultsKeepStoredValues() {
    {
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteInteger("DefaultPriority", 2);
    }
    // Before any login there is nothing to choose from.
    dmData->StatusList.clear();
    dmData->PriorityList.clear();
    dmData->SeverityList.clear();
    dmData->CategoryList.clear();
    auto dialog = makeDialog();
    // Connection-only mode still collects the defaults. With empty lists, the stored
    // DefaultPriority 2 passes through, while the unset state and severity come out as 1 and 0,
    // the rows ActivateDefaults picks in freshSettingsShowDefaults.
    dialog->SetConnectionOnlyMode();
    dialog->open();
    QList<SettingValue> values = dialog->CollectSettings();
    QHash<QString, QVariant> byName;
    for (const SettingValue& value : values)
        byName.insert(value.name, value.value);
    QCOMPARE(byName.value("DefaultPriority").toInt(), 2);
    QCOMPARE(byName.value("DefaultState").toInt(), 1);
    QCOMPARE(byName.value("DefaultSeverity").toInt(), 0);
    dialog->reject();
}

void TestOptionsDialog::settingsThatCannotBeStoredAreReported_data() {
    QTest::addColumn<bool>("connectionOnly");
    QTest::newRow("connection settings before login") << true;
    QTest::newRow("all settings after login") << false;
}

void TestOptionsDialog::settingsThatCannotBeStoredAreReported() {
    QFETCH(bool, connectionOnly);
    // A folder where the settings file belongs: no write can reach it.
    const QString file = SettingsStore::fileName();
    QFile::remove(file);
    // mkpath puts a directory where the settings file belongs, so opening it as a file for writing
    // fails.
    QVERIFY(QDir().mkpath(file));
    auto dialog = makeDialog();
    if (connectionOnly)
        dialog->SetConnectionOnlyMode();
    else
        dialog->SetPagesForLevel(slOperator);
    dialog->open();
    dialog->tabDataBase->editAlias->setText("Team");
    dialog->butOK->click();

    const QStringList shown = boxTexts(TMessageBox::takeShown());
    // Exactly one box: the message, a blank line, then the file's path.
    QCOMPARE(shown, QStringList{QString("Error saving settings.\n\n") + file});
    // The values still serve this run: the dialog does the rest of its OK.
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    // AliasText still gives the typed alias after the failed save.
    QCOMPARE(dialog->AliasText(), QString("Team"));

    // The folder is removed and the settings emptied, so later tests can write the file again.
    QVERIFY(QDir(file).removeRecursively());
    clearSettings();
}

void TestOptionsDialog::connectionOnlyOk_data() {
    QTest::addColumn<bool>("rightPath");
    QTest::newRow("wrong path") << false;
    QTest::newRow("right path") << true;
}

void TestOptionsDialog::connectionOnlyOk() {
    QFETCH(bool, rightPath);
    auto dialog = makeDialog();
    dialog->SetConnectionOnlyMode();
    // In connection-only mode the panel caption is the SQL server page's title.
    QCOMPARE(dialog->lbPanelCaption->text(), MessagesManager->Options.SQLServer);
    if (!rightPath)
        dialog->tabDataBase->editDatabase->setText(path_ + ".missing");
    // Counted before OK and again after, so any user rows OK committed would show.
    const int usersBefore = count("SELECT COUNT(*) FROM USERS");
    dialog->open();
    dialog->butOK->click();

    const QStringList shown = boxTexts(TMessageBox::takeShown());
    if (rightPath) {
        QCOMPARE(shown, QStringList());
        QVERIFY(!dialog->isVisible());
        QCOMPARE(dialog->result(), int(QDialog::Accepted));
    } else {
        // What to correct, then the database client's reason.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(
                     MessagesManager->Options.ConnectionNoFile.arg(path_ + ".missing") + "\n\n"),
                 qPrintable(shown.first()));
        // A failed connection keeps the dialog open for correction; reject closes it.
        QVERIFY(dialog->isVisible());
        dialog->reject();
    }
    // Settings are written either way; the program's own connection and the
    // lists are left alone.
    QCOMPARE(SettingsStore().ReadString("Database"), dialog->DatabaseText());
    QVERIFY(dmData->dbServer.connected());
    QCOMPARE(count("SELECT COUNT(*) FROM USERS"), usersBefore);
}

void TestOptionsDialog::testButtonReportsAndStaysOpen() {
    auto dialog = makeDialog();
    dialog->SetConnectionOnlyMode();
    dialog->open();
    // The test button connects on its own dbServerTest and reports success in a box without
    // closing the dialog.
    dialog->tabDataBase->butTestConnection->click();
    QCOMPARE(boxTexts(TMessageBox::takeShown()),
             QStringList{MessagesManager->Options.ErrorConnectionSucces});
    dialog->tabDataBase->editPassword->setText("wrong");
    // Both the password and the file are wrong; the expected report is about the missing file.
    dialog->tabDataBase->editDatabase->setText("/nonexistent/quillory.fdb");
    dialog->tabDataBase->butTestConnection->click();
    const QStringList shown = boxTexts(TMessageBox::takeShown());
    QCOMPARE(shown.size(), 1);
    QVERIFY2(
        shown.first().startsWith(
            MessagesManager->Options.ConnectionNoFile.arg("/nonexistent/quillory.fdb") + "\n\n"),
        qPrintable(shown.first()));
    QVERIFY(dialog->isVisible());
    // The test connection is closed after the failure, while dmData's connection stays up.
    QVERIFY(!dialog->tabDataBase->dbServerTest.connected());
    QVERIFY(dmData->dbServer.connected());
    dialog->reject();
}

void TestOptionsDialog::cancelKeepsEditsAndWritesNothing_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("cancel button") << false;
    QTest::newRow("escape key") << true;
}

void TestOptionsDialog::cancelKeepsEditsAndWritesNothing() {
    QFETCH(bool, byEscape);
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->open();
    dialog->tabDataBase->editServer->setText("edited.example.org");
    dialog->tabSetariGenerale->checkTrayIcon->setChecked(true);
    // Escape in a line edit reaches the dialog's reject, as the Cancel button does.
    if (byEscape)
        QTest::keyClick(dialog->tabDataBase->editServer, Qt::Key_Escape);
    else
        dialog->butCancel->click();
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Rejected));
    // Either there is no settings file or it holds no server, so cancel wrote nothing.
    QVERIFY(!QFile::exists(SettingsStore::fileName()) ||
            SettingsStore().ReadString("Server").isEmpty());
    QVERIFY(!SettingsStore().ReadBool("TrayIcon").has_value());

    // The next showing finds the edits; the main window reads the tray box.
    dialog->open();
    QCOMPARE(dialog->ServerText(), QString("edited.example.org"));
    QVERIFY(dialog->isTrayIconChecked());
    dialog->reject();
}

void TestOptionsDialog::enterAnywhereRunsOk_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("widget");
    // page is the tree node to select; widget, found by object name, receives the Return key.
    QTest::newRow("server field") << 0 << "editServer";
    // Return on a button other than OK, and on the tree, must still run OK.
    QTest::newRow("test button") << 0 << "butTestConnection";
    QTest::newRow("page tree") << 0 << "TreeOptions";
    QTest::newRow("language list") << 1 << "comboLanguages";
    QTest::newRow("project description") << 2 << "editProjectDescription";
    QTest::newRow("user name field") << 3 << "editUserName";
}

void TestOptionsDialog::enterAnywhereRunsOk() {
    QFETCH(int, page);
    QFETCH(QString, widget);
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    // Fills the projects and users pages, so their edit panels can be opened below.
    dialog->ReloadAdminLists();
    dialog->open();
    dialog->TreeOptions->setCurrentItem(dialog->TreeOptions->topLevelItem(page));
    QCOMPARE(dialog->pageControl->currentIndex(), page);
    // The edit panels of project 0 and user 1 are opened, so editProjectDescription and
    // editUserName are live targets.
    dialog->tabProiecte->ListProjects->setCurrentItem(
        dialog->tabProiecte->ListProjects->topLevelItem(0));
    dialog->tabProiecte->EditSelectedProject();
    dialog->tabUtilizatori->listUsers->setCurrentItem(
        dialog->tabUtilizatori->listUsers->topLevelItem(1));
    dialog->tabUtilizatori->EditSelectedUser();
    auto* target = dialog->findChild<QWidget*>(widget);
    QVERIFY(target);
    // Kept to show that Return in the multi-line description ran OK instead of adding a line
    // break.
    const QString description = dmData->ProjectsList.at(0).Description;

    QTest::keyClick(target, Qt::Key_Return);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    // The stored Database shows that OK itself ran and the dialog did not just close.
    QCOMPARE(SettingsStore().ReadString("Database"), path_);
    QCOMPARE(dialog->tabProiecte->editProjectDescription->toPlainText(), description);
}

void TestOptionsDialog::pagesForLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<QStringList>("nodes");
    // Node captions come from the catalogue; only level 0 gets the projects and users pages.
    const auto& texts = MessagesManager->Options;
    QTest::newRow("administrator")
        << 0 << QStringList{texts.SQLServer, texts.GeneralSettings, texts.Projects, texts.Users};
    QTest::newRow("operator") << 1 << QStringList{texts.SQLServer, texts.GeneralSettings};
    QTest::newRow("guest") << 2 << QStringList{texts.SQLServer, texts.GeneralSettings};
}

void TestOptionsDialog::pagesForLevel() {
    QFETCH(int, level);
    QFETCH(QStringList, nodes);
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(level);
    dialog->open();
    QStringList shown;
    for (int i = 0; i < dialog->TreeOptions->topLevelItemCount(); ++i)
        shown << dialog->TreeOptions->topLevelItem(i)->text(0);
    QCOMPARE(shown, nodes);
    // Whatever the level, the dialog opens on the connection page.
    QCOMPARE(dialog->pageControl->currentWidget()->objectName(), QString("tabDataBase"));
    QVERIFY(!dialog->IsConnectionOnlyMode());

    // Node i opens page i and puts its caption in the header.
    const int last = int(nodes.size()) - 1;
    dialog->TreeOptions->setCurrentItem(dialog->TreeOptions->topLevelItem(last));
    QCOMPARE(dialog->pageControl->currentIndex(), last);
    QCOMPARE(dialog->lbPanelCaption->text(), nodes.at(last));
    dialog->reject();
}

void TestOptionsDialog::trayNoteWithoutNotificationArea() {
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen, like a bare X server
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slOperator);
    dialog->open();
    dialog->TreeOptions->setCurrentItem(dialog->TreeOptions->topLevelItem(1));
    const TGeneralPage* general = dialog->tabSetariGenerale;
    QVERIFY(general->isVisible());
    // Without a notification area, the general page shows this note.
    QVERIFY(general->lbTrayUnavailable->isVisible());
    QCOMPARE(general->lbTrayUnavailable->text(),
             QString("This desktop has no notification area: the program minimizes to the "
                     "taskbar."));
    // The choice stays to be made: it is stored for desktops that have a tray.
    QVERIFY(general->checkTrayIcon->isEnabled());
    dialog->reject();
}

void TestOptionsDialog::accountChecks_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password2");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("message"); // empty: kept in memory
    const auto& texts = MessagesManager->Options;
    // Demo accounts: admin, john, maria, guest, former; row 1 is john ("john").
    QTest::newRow("mismatched passwords") << 1 << "john"
                                          << "other"
                                          << "" << texts.ErrorConfirmPassword;
    QTest::newRow("invalid e-mail") << 1 << "john"
                                    << "john"
                                    << "john@example" << texts.ErrorInvalidMail;
    // Names are compared with letter case: another account's name in the same case is refused, in
    // another case accepted.
    QTest::newRow("name of another, same case") << 1 << "maria"
                                                << "john"
                                                << "" << texts.ErrorUserExists;
    QTest::newRow("name of another, other case") << 1 << "Maria"
                                                 << "john"
                                                 << "" << QString();
    // Keeping one's own name is no clash.
    QTest::newRow("own unchanged name") << 1 << "john"
                                        << "john"
                                        << "j@x.org" << QString();
    // An empty e-mail passes the mail check.
    QTest::newRow("empty e-mail") << 1 << "john"
                                  << "john"
                                  << "" << QString();
}

void TestOptionsDialog::accountChecks() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, password2);
    QFETCH(QString, email);
    QFETCH(QString, message);
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->ReloadAdminLists();
    dialog->open();
    TUsersPage* page = dialog->tabUtilizatori;
    QCOMPARE(page->listUsers->topLevelItemCount(), dmData->UsersList.size());
    // Copied before editing, because a refused save must leave the list entry equal to this copy.
    const TUser before = dmData->UsersList.at(row);
    QCOMPARE(before.Name, QString("john"));
    page->listUsers->setCurrentItem(page->listUsers->topLevelItem(row));
    page->EditSelectedUser();
    QVERIFY(!page->pnlEditUser->isHidden());
    // Editing fills the confirmation with the stored password, so only a changed confirmation can
    // mismatch.
    QCOMPARE(page->editUserPassword2->text(), before.Password);
    // The level is changed to guest too, so success shows in the access column and a refusal
    // leaves it untouched.
    page->comboUserAcces->setCurrentIndex(slGuest);
    page->editUserName->setText(name);
    page->editUserPassword2->setText(password2);
    page->editEmail->setText(email);
    // A passing save updates UsersList and the list row; a refusal shows one box and keeps the
    // panel open.
    page->butSaveUser->click();

    const QStringList shown = boxTexts(TMessageBox::takeShown());
    const TUser& after = dmData->UsersList.at(row);
    if (message.isEmpty()) {
        QCOMPARE(shown, QStringList());
        QVERIFY(page->pnlEditUser->isHidden());
        QCOMPARE(after.Name, name);
        QCOMPARE(after.Email, email);
        QCOMPARE(after.SecurityLevel, int(slGuest));
        QCOMPARE(page->listUsers->topLevelItem(row)->text(0), name);
        QCOMPARE(page->listUsers->topLevelItem(row)->text(1), MessagesManager->Options.UserGuest);
    } else {
        QCOMPARE(shown, QStringList{message});
        QVERIFY(!page->pnlEditUser->isHidden());
        QCOMPARE(after.Name, before.Name);
        QCOMPARE(after.Email, before.Email);
        QCOMPARE(after.SecurityLevel, before.SecurityLevel);
        QCOMPARE(page->editUserName->text(), name);
        QCOMPARE(page->editEmail->text(), email);
        // Only a password mismatch empties both password fields; other refusals keep what was
        // typed.
        const bool mismatch = message == MessagesManager->Options.ErrorConfirmPassword;
        QCOMPARE(page->editUserPassword->text().isEmpty(), mismatch);
        QCOMPARE(page->editUserPassword2->text().isEmpty(), mismatch);
    }
    dialog->reject();
}

void TestOptionsDialog::selectingAnotherRowHidesPanel() {
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->ReloadAdminLists();
    dialog->open();
    TUsersPage* users = dialog->tabUtilizatori;
    // AddNewUser appends an entry named NewUser to UsersList and selects its row with the panel
    // open.
    users->AddNewUser();
    QVERIFY(!users->pnlEditUser->isHidden());
    QCOMPARE(users->listUsers->currentItem(),
             users->listUsers->topLevelItem(users->listUsers->topLevelItemCount() - 1));
    users->editUserName->setText("changed");
    // Selecting another row closes the panel without saving: the typed name is dropped and the
    // entry keeps its new-user name.
    users->listUsers->setCurrentItem(users->listUsers->topLevelItem(0));
    QVERIFY(users->pnlEditUser->isHidden());
    QCOMPARE(dmData->UsersList.last().Name, MessagesManager->Options.NewUser);

    // Selecting another row closes the project panel in the same way.
    TProjectsPage* projects = dialog->tabProiecte;
    projects->ListProjects->setCurrentItem(projects->ListProjects->topLevelItem(1));
    projects->EditSelectedProject();
    QVERIFY(!projects->pnlEditProject->isHidden());
    projects->ListProjects->setCurrentItem(projects->ListProjects->topLevelItem(0));
    QVERIFY(projects->pnlEditProject->isHidden());
    dialog->reject();
}

void TestOptionsDialog::addedProjectAndUserAreWrittenOnce() {
    const int projectsBefore = count("SELECT COUNT(*) FROM PROJECTS");
    // Only the demo project's users are counted; the new project's own account is checked apart.
    const int usersBefore = count("SELECT COUNT(*) FROM USERS WHERE ID_PROJECT = 1");
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->ReloadAdminLists();
    dialog->open();
    // Only a version is typed. The name stays the catalogue's new-project name, which the query
    // below expects as New Project.
    dialog->tabProiecte->AddNewProject();
    dialog->tabProiecte->editVersion->setText("0.1");
    dialog->tabProiecte->butSaveProject->click();
    dialog->tabUtilizatori->AddNewUser();
    dialog->tabUtilizatori->editUserName->setText("newbie");
    dialog->tabUtilizatori->editEmail->setText("newbie@example.org");
    // The save passes its checks; the entry keeps id -1 until OK writes it.
    QVERIFY(dialog->tabUtilizatori->SaveUserInMemory());
    // Unsaved projects carry id -1 until OK inserts them.
    QCOMPARE(dmData->ProjectsList.last().Id, -1);
    dialog->butOK->click();
    QCOMPARE(boxTexts(TMessageBox::takeShown()), QStringList());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));

    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS"), projectsBefore + 1);
    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS WHERE NAME = 'New Project' AND ACTIV = 1 "
                   "AND PROJECT_VERSION = '0.1'"),
             1);
    // The new project gets an account with the logged-in administrator's name and password.
    QCOMPARE(count("SELECT COUNT(*) FROM USERS U JOIN PROJECTS P ON P.ID_PROJECT = U.ID_PROJECT "
                   "WHERE P.NAME = 'New Project' AND U.NAME = 'admin' AND U.PASSW = 'vexil'"),
             1);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE ID_PROJECT = 1"), usersBefore + 1);
    // The new user is stored at level 1 with the typed e-mail.
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE ID_PROJECT = 1 AND NAME = 'newbie' "
                   "AND SECURITY_LEVEL = 1 AND EMAIL = 'newbie@example.org'"),
             1);

    // The lists now carry the real ids, and the current project is unchanged.
    for (const TProject& project : std::as_const(dmData->ProjectsList))
        QVERIFY(project.Id > 0);
    for (const TUser& user : std::as_const(dmData->UsersList))
        QVERIFY(user.Id > 0);
    QCOMPARE(dmData->CurrentProjectId(), demoProject);
    QCOMPARE(dialog->tabProiecte->ListProjects->topLevelItemCount(), dmData->ProjectsList.size());
    QCOMPARE(dialog->tabUtilizatori->listUsers->topLevelItemCount(), dmData->UsersList.size());

    // A second OK must not insert them again. They now carry real ids, so the counts stay one
    // above the first ones.
    dialog->open();
    dialog->butOK->click();
    QCOMPARE(boxTexts(TMessageBox::takeShown()), QStringList());
    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS"), projectsBefore + 1);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE ID_PROJECT = 1"), usersBefore + 1);
}

void TestOptionsDialog::failingCallRollsBackEverything_data() {
    QTest::addColumn<QString>("projectName");
    QTest::addColumn<QString>("projectVersion");
    // Both rows make only the project insert fail: a character its column cannot store, or a
    // version of 15 characters where the edit box stops at 14.
    QTest::newRow("character outside Latin-1") << QString::fromUtf8("Proiect \u20ac") << "1";
    QTest::newRow("version longer than its column") << "Fine" << QString(15, QChar('9'));
}

void TestOptionsDialog::failingCallRollsBackEverything() {
    QFETCH(QString, projectName);
    QFETCH(QString, projectVersion);
    const int projectsBefore = count("SELECT COUNT(*) FROM PROJECTS");
    const int usersBefore = count("SELECT COUNT(*) FROM USERS");
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->ReloadAdminLists();
    dialog->open();
    // Accounts go first: a new one and a changed one, both to be undone.
    dialog->tabUtilizatori->AddNewUser();
    dialog->tabUtilizatori->editUserName->setText("newbie");
    QVERIFY(dialog->tabUtilizatori->SaveUserInMemory());
    // Changed directly in the list, as an edit saved in memory would leave it.
    dmData->UsersList[1].Email = "changed@example.org";
    // A record set directly in the list, past what the edit boxes allow.
    dmData->ProjectsList.append(TProject{-1, projectName, QString(), 1, projectVersion});

    // The failing project is written after the user writes, so the counts below show those writes
    // rolled back with it.
    dialog->butOK->click();
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    QVERIFY2(shown.first().text.startsWith(MessagesManager->Options.ErrorSavingSettings),
             qPrintable(shown.first().text));
    QVERIFY(dialog->isVisible());

    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS"), projectsBefore);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS"), usersBefore);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'changed@example.org'"), 0);
    // No transaction is left open after the rollback.
    QVERIFY(!dmData->transDefault.active());
    // Nothing of the user's work is lost: the dialog stays open with it, and
    // a corrected OK sends it all.
    QCOMPARE(dmData->UsersList.last().Name, QString("newbie"));
    QCOMPARE(dmData->UsersList.last().Id, -1);
    // The entry is corrected in place, and the next OK sends the user, the e-mail change and the
    // project once each.
    dmData->ProjectsList.last().Name = "Fixed";
    dmData->ProjectsList.last().Version = "1";
    dialog->butOK->click();
    QCOMPARE(boxTexts(TMessageBox::takeShown()), QStringList());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    QCOMPARE(count("SELECT COUNT(*) FROM PROJECTS"), projectsBefore + 1);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE NAME = 'newbie'"), 1);
    QCOMPARE(count("SELECT COUNT(*) FROM USERS WHERE EMAIL = 'changed@example.org'"), 1);
}

void TestOptionsDialog::descriptionRefusesTextPastItsWidth() {
    auto dialog = makeDialog();
    dialog->SetPagesForLevel(slAdministrator);
    dialog->ReloadAdminLists();
    dialog->open();
    TProjectsPage* page = dialog->tabProiecte;
    page->AddNewProject();
    // The edit boxes stop at 50 characters for names and e-mail and at 14 for the version.
    QCOMPARE(page->editProjectName->maxLength(), 50);
    QCOMPARE(page->editVersion->maxLength(), 14);
    QCOMPARE(dialog->tabUtilizatori->editEmail->maxLength(), 50);
    TLimitedTextEdit* description = page->editProjectDescription;
    description->setFocus();
    // 498 characters plus 2 more makes exactly 500, which is accepted.
    description->insertPlainText(QString(498, QChar('a')));
    description->insertPlainText("bc");
    QCOMPARE(description->toPlainText().length(), 500);
    // Past 500 the whole insertion is refused, not cut to fit, so the text is unchanged.
    description->insertPlainText("too long");
    QCOMPARE(description->toPlainText(), QString(498, QChar('a')) + "bc");
    dialog->reject();
}

QTEST_MAIN(TestOptionsDialog)
#include "test_options_dialog.moc"
