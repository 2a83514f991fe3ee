// Program › Options for an operator and a guest, opened from the main window's
// menu as they would, on an embedded demo database that another workstation
// changes meanwhile.
#include "uDbTestKit.h"
#include "uMain.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uOptions.h"
#include "uOptionsConnection.h"
#include "uOptionsGeneral.h"
#include "uSettingsStore.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QtTest>

using dbtestkit::commitElsewhere;

class TestOptionsLevels : public QObject {
    Q_OBJECT
private slots:
    void init() { kit_.startTest(); }
    void cleanup() { kit_.endTest(); }
    void personalSettingsFromTheMenu_data();
    void personalSettingsFromTheMenu();

private:
    uitestkit::Fixture kit_;
};

void TestOptionsLevels::personalSettingsFromTheMenu_data() {
    QTest::addColumn<QString>("account"); // its password is its name
    QTest::addColumn<int>("level");
    QTest::newRow("operator") << "john" << int(slOperator);
    QTest::newRow("guest") << "guest" << int(slGuest);
}

void TestOptionsLevels::personalSettingsFromTheMenu() {
    QFETCH(QString, account);
    QFETCH(int, level);
    const QString path = kit_.logInToNewDemo(account, account);
    QCOMPARE(dmData->SecurityLevel, level);
    // As the login and start-up leave the options dialog and the main window.
    kit_.installForTest(FOptions);
    FOptions->tabDataBase->editDatabase->setText(path);
    FOptions->SetPagesForLevel(dmData->SecurityLevel);
    FOptions->ReloadAdminLists();
    WindowHooks.showOptions = [] { FOptions->exec(); };
    WindowHooks.activateOptions = [] { FOptions->ActivateDefaults(); };
    WindowHooks.trayIconChecked = [] { return FOptions->isTrayIconChecked(); };
    TMainForm form;
    form.show();
    form.FormActivate();
    QAction* menuEntry = form.findChild<QAction*>(QStringLiteral("ProgramOptionsItem"));
    QVERIFY(menuEntry);
    QVERIFY(menuEntry->isVisible());
    QVERIFY(menuEntry->isEnabled());

    // Meanwhile an administrator elsewhere changes an account and a project,
    // which this user's lists still hold as they were at the login.
    commitElsewhere(path, {"UPDATE USERS SET EMAIL = 'maria@elsewhere.org' WHERE NAME = 'maria'",
                           "UPDATE PROJECTS SET DESCRIPTION = 'Changed elsewhere', "
                           "PROJECT_VERSION = '9.9' WHERE ID_PROJECT = 1"});

    const auto& texts = MessagesManager->Options;
    QStringList nodes;
    auto answer = uitestkit::answerModal<TFOptions>([&nodes](TFOptions* dialog) {
        for (int i = 0; i < dialog->TreeOptions->topLevelItemCount(); ++i)
            nodes << dialog->TreeOptions->topLevelItem(i)->text(0);
        dialog->TreeOptions->setCurrentItem(dialog->TreeOptions->topLevelItem(1));
        dialog->tabSetariGenerale->editMailServer->setText(QStringLiteral("mail.personal.org"));
        dialog->butOK->click();
    });
    menuEntry->trigger();
    QVERIFY(answer->seen);
    QCOMPARE(nodes, QStringList({texts.SQLServer, texts.GeneralSettings}));
    QCOMPARE(FOptions->result(), int(QDialog::Accepted));
    QCOMPARE(TMessageBox::takeShown().size(), 0);

    // The personal settings are stored; the accounts and projects are not
    // written, even once the session's transaction commits.
    const SettingsStore store(SettingsStore::OpenMode::NoCreate);
    QCOMPARE(store.ReadString(QStringLiteral("EmailServer")), QString("mail.personal.org"));
    kit_.logOut();
    QCOMPARE(uitestkit::value(path, "SELECT EMAIL FROM USERS WHERE NAME = 'maria'").toString(),
             QString("maria@elsewhere.org"));
    QCOMPARE(
        uitestkit::value(path, "SELECT DESCRIPTION FROM PROJECTS WHERE ID_PROJECT = 1").toString(),
        QString("Changed elsewhere"));
    QCOMPARE(uitestkit::value(path, "SELECT PROJECT_VERSION FROM PROJECTS WHERE ID_PROJECT = 1")
                 .toString(),
             QString("9.9"));
}

QTEST_MAIN(TestOptionsLevels)
#include "test_options_levels.moc"
