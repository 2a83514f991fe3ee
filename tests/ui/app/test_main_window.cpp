/*
 * Exercises the main window without a database: command keys, child-window keys, the options
 * command by security level, tray and minimise behaviour, ending the program with the help window
 * open, stored geometry, the saved-queries drop-down, language reload and status messages. For
 * each test, init installs a fresh TdmData as the global dmData, holding two projects with the
 * second selected, and creates a fresh TMainForm. Tests set WindowHooks lambdas to count what the
 * form asks for, or to change trayChecked_, which the tray-box hook returns. Cleanup clears every
 * hook first, then frees the form and then the data.
 */
#include "StoHtmlHelp.h"
#include "uFbEnvironment.h"
#include "uMain.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <QStatusBar>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QToolBar>
#include <QtTest>

// The main window's commands and states, without a database: the login
// state is set by hand as a login would leave it.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keysRunCommands_data();
    void keysRunCommands();
    void keysMoveBetweenChildWindows();
    void focusKeyMovesBetweenToolbarAndChild();
    void optionsCommandByLevel_data();
    void optionsCommandByLevel();
    void trayStateAppliedAfterOptionsCancel();
    void trayOffFromTheTrayMenuKeepsTheWindowReachable();
    void trayOptionWithoutNotificationAreaMinimisesNormally();
    void closingEndsTheProgram_data();
    void closingEndsTheProgram();
    void helpClosedWhileInTheTrayKeepsTheProgramRunning();
    void closeStoresGeometry();
    void allIncidentsStatement();
    void savedQueriesDropDown();
    void languageChangeShowsAtOnce();
    void bringToFrontRestoresMinimised_data();
    void bringToFrontRestoresMinimised();
    void statusConfirmsForAFewSeconds();

private:
    // Finds the form's action by object name, returning null when no child has that name.
    QAction* action(const char* name) { return form_->findChild<QAction*>(name); }
    // As on a desktop with a notification area (the offscreen platform has none).
    void desktopWithTray() {
        WindowHooks.trayAvailable = [] { return true; };
    }
    // Runs the application's event loop until the program ends or, when it
    // does not, for the given time; returns the loop's exit code, -1 when it
    // did not end.
    static int runProgram(int milliseconds) {
        // The timer is local, so it dies when the function returns and cannot end a later exec().
        // An exit code of -1 can only come from this timeout, so it marks a program that did not
        // quit by itself.
        QTimer stillRunning;
        stillRunning.setSingleShot(true);
        QObject::connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
        stillRunning.start(milliseconds);
        return QCoreApplication::exec();
    }
    // Installed as the global MessagesManager for the whole run. languageChangeShowsAtOnce reloads
    // it and then restores the load with an empty name.
    TMessagesManager catalogue_;
    // User-scope INI settings are written under this directory, which exists for the life of the
    // test object, so closeStoresGeometry reads back only what the form wrote.
    QTemporaryDir settingsDir_;
    // Owns the TdmData that dmData points to. Cleanup clears dmData before this is reset.
    std::unique_ptr<TdmData> data_;
    std::unique_ptr<TMainForm> form_;
    // Returned by the trayIconChecked hook at each call. It acts as the options dialog's tray box
    // as the form reads it, and init resets it to false.
    bool trayChecked_ = false;
};

void TestMainWindow::initTestCase() {
    prepareFirebirdEnvironment();
    // This is set before any form or SettingsStore exists, so every test's settings go to the
    // temporary directory.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    MessagesManager = &catalogue_;
    catalogue_.LoadLanguage(QString());
}

void TestMainWindow::init() {
    data_ = std::make_unique<TdmData>();
    dmData = data_.get();
    // ProjectIndex 1 selects Beta with Id 7, which is why the incident statements below end in
    // "ID_PROJECT = 7".
    dmData->ProjectsList = {{3, QStringLiteral("Alpha"), QString(), 1, QString()},
                            {7, QStringLiteral("Beta"), QString(), 1, QString()}};
    dmData->ProjectIndex = 1;
    form_ = std::make_unique<TMainForm>();
    trayChecked_ = false;
    // The hook captures this and reads trayChecked_ at each call, so a showOptions hook that
    // changes it is seen at once.
    WindowHooks.trayIconChecked = [this] { return trayChecked_; };
}

void TestMainWindow::cleanup() {
    // Several hooks capture locals of the finished test (activations, opened, help), so they are
    // cleared before anything else.
    WindowHooks = {};
    form_.reset();
    dmData = nullptr;
    data_.reset();
}

void TestMainWindow::optionsCommandByLevel_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("optionsShown");
    // Levels 0, 1 and 2 all expect the options command and both of its separators to be visible.
    QTest::newRow("administrator") << 0 << true;
    // Every level has settings of its own there (the dialog shows each level
    // its pages).
    QTest::newRow("operator") << 1 << true;
    QTest::newRow("guest") << 2 << true;
}

void TestMainWindow::optionsCommandByLevel() {
    QFETCH(int, level);
    QFETCH(bool, optionsShown);
    dmData->SecurityLevel = level;
    int activations = 0;
    WindowHooks.activateOptions = [&activations] { ++activations; };
    // The visibility checks read what FormActivate left for this level. The activations count
    // shows it called the activateOptions hook exactly once.
    form_->FormActivate();
    QCOMPARE(action("ProgramOptionsItem")->isVisible(), optionsShown);
    QCOMPARE(action("MenuProgramSeparator")->isVisible(), optionsShown);
    QCOMPARE(action("ToolButtonOptions")->isVisible(), optionsShown);
    QCOMPARE(action("ToolButtonOptionsSeparator")->isVisible(), optionsShown);
    QVERIFY(action("ProgramExitItem")->isVisible());
    QVERIFY(action("popupTrayOptions")->isVisible());
    QCOMPARE(activations, 1);
}

void TestMainWindow::trayStateAppliedAfterOptionsCancel() {
    desktopWithTray();
    form_->show();
    form_->FormActivate();
    // trayChecked_ is still false from init, so activation shows no tray icon.
    QVERIFY(!form_->trayIcon()->isVisible());
    // The dialog is left with Cancel, but its tray box was ticked.
    WindowHooks.showOptions = [this] { trayChecked_ = true; };
    // The tray state is read through trayIconChecked after the hook returns, whatever button
    // closed the dialog.
    form_->ShowProgramOptions();
    QVERIFY(form_->trayIcon()->isVisible());
    QVERIFY(form_->minimizeToTray());
    QVERIFY(!form_->taskbarButtonHidden()); // on screen

    // Minimised, it leaves the taskbar for the tray until the icon calls it back.
    form_->showMinimized();
    // Hiding follows the minimise through window events, so the check retries.
    QTRY_VERIFY(!form_->isVisible());
    QVERIFY(form_->taskbarButtonHidden());
    form_->ShowApplicationFromTrayIcon();
    QTRY_VERIFY(form_->isVisible());
    QVERIFY(!form_->isMinimized());
    QVERIFY(!form_->taskbarButtonHidden());

    // Clearing the box through options again removes the icon and turns minimise-to-tray off.
    WindowHooks.showOptions = [this] { trayChecked_ = false; };
    form_->ShowProgramOptions();
    QVERIFY(!form_->trayIcon()->isVisible());
    QVERIFY(!form_->minimizeToTray());
}

void TestMainWindow::trayOffFromTheTrayMenuKeepsTheWindowReachable() {
    desktopWithTray();
    trayChecked_ = true;
    form_->show();
    form_->FormActivate();
    form_->showMinimized();
    QTRY_VERIFY(!form_->isVisible());
    // The tray menu's options entry, the tray box cleared there.
    WindowHooks.showOptions = [this] { trayChecked_ = false; };
    // The form is hidden at this point, so this exercises the tray menu's own entry.
    form_->findChild<QAction*>("popupTrayOptions")->trigger();
    QVERIFY(!form_->trayIcon()->isVisible());
    QTRY_VERIFY(form_->isVisible()); // back on the taskbar
    QVERIFY(form_->isMinimized());
    form_->showNormal();
    // Pending events get a moment to hide the window again before visibility is checked.
    QTest::qWait(20);
    QVERIFY(form_->isVisible()); // and no longer hidden when restored
}

void TestMainWindow::trayOptionWithoutNotificationAreaMinimisesNormally() {
    // desktopWithTray is not called here, so the form sees the offscreen platform's real answer.
    // trayChecked_ being true then shows that the ticked box alone gives no icon.
    QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable()); // offscreen, like a bare X server
    trayChecked_ = true;
    form_->show();
    form_->FormActivate();
    QVERIFY(!form_->trayIcon()->isVisible());
    QVERIFY(!form_->minimizeToTray());
    WindowHooks.showOptions = [] {};
    // The hook leaves the box ticked, and the form still shows no icon after the options.
    form_->ShowProgramOptions();
    QVERIFY(!form_->trayIcon()->isVisible());

    // Minimised, it stays on the taskbar: nothing could bring it back from a tray.
    form_->showMinimized();
    QTRY_VERIFY(form_->isMinimized());
    // This leaves time for any delayed hide before the window is checked to be still visible.
    QTest::qWait(50);
    QVERIFY(form_->isVisible());
    QVERIFY(!form_->taskbarButtonHidden());
    form_->showNormal();
    QTRY_VERIFY(!form_->isMinimized());
    QVERIFY(form_->isVisible());
}

void TestMainWindow::closingEndsTheProgram_data() {
    QTest::addColumn<bool>("inTray");
    QTest::newRow("help window open, Exit command") << false;
    QTest::newRow("help window open, hidden in the tray, the tray's Exit") << true;
}

void TestMainWindow::closingEndsTheProgram() {
    QFETCH(bool, inTray);
    TStoHtmlHelpViewer help;
    // help is a local of this test. Cleanup clears this hook before any later test could call it.
    WindowHooks.helpContents = [&help] { help.ShowTableOfContents(); };
    desktopWithTray();
    trayChecked_ = inTray;
    form_->show();
    form_->FormActivate();
    action("HelpShowDocumentation")->trigger();
    // QPointer turns null when the help window is deleted, which the final check relies on.
    const QPointer<QWidget> helpWindow = help.window();
    QVERIFY(helpWindow && helpWindow->isVisible());
    if (inTray) {
        form_->showMinimized();
        QTRY_VERIFY(!form_->isVisible());
    }

    // The 0 ms timer makes the exit command run inside runProgram's exec(), whose loop it must
    // end.
    QTimer::singleShot(0, form_.get(), [this, inTray] {
        action(inTray ? "popupTrayExit" : "ProgramExitItem")->trigger();
    });
    // An exit code of 0 means the program quit by itself within 5000 ms, rather than being stopped
    // by the timer's -1.
    QCOMPARE(runProgram(5000), 0);
    QVERIFY(!form_->isVisible());
    QVERIFY(helpWindow.isNull()); // closed with the program
}

void TestMainWindow::helpClosedWhileInTheTrayKeepsTheProgramRunning() {
    TStoHtmlHelpViewer help;
    QVERIFY(help.ShowTableOfContents());
    desktopWithTray();
    trayChecked_ = true;
    form_->show();
    form_->FormActivate();
    form_->showMinimized();
    QTRY_VERIFY(!form_->isVisible());

    QTimer::singleShot(0, help.window(), [&help] { help.window()->close(); });
    // An exit code of -1 means the loop was still running after 300 ms. Closing the only visible
    // window while the form sat in the tray did not end the program.
    QCOMPARE(runProgram(300), -1);
    QVERIFY(!help.window());
    QVERIFY(form_->taskbarButtonHidden());
}

void TestMainWindow::closeStoresGeometry() {
    form_->show();
    // Width 640 and height 480 are read back exactly. Top and left are only checked to be present,
    // because QVERIFY on a std::optional tests has_value, so a stored 0 also passes.
    form_->setGeometry(40, 50, 640, 480);
    form_->close();
    const SettingsStore store;
    QCOMPARE(store.ReadBool(QStringLiteral("WindowMaximized")), std::optional<bool>(false));
    QCOMPARE(store.ReadInteger(QStringLiteral("WindowWidth")), std::optional<int>(640));
    QCOMPARE(store.ReadInteger(QStringLiteral("WindowHeight")), std::optional<int>(480));
    QVERIFY(store.ReadInteger(QStringLiteral("WindowsTop")));
    QVERIFY(store.ReadInteger(QStringLiteral("WindowLeft")));
    QVERIFY(!form_->trayIcon()->isVisible());
}

void TestMainWindow::allIncidentsStatement() {
    int opened = 0;
    WindowHooks.openIncidentsList = [&opened] { ++opened; };
    action("AllIncidentsItem")->trigger();
    // The 7 comes from init's selected project.
    QCOMPARE(dmData->IncidentsSQL, QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 7"));
    QCOMPARE(opened, 1);
}

void TestMainWindow::savedQueriesDropDown() {
    auto* popup = form_->findChild<QMenu*>("popupQueries");
    QVERIFY(popup);
    form_->ReLoadQueries();
    // An empty QueriesList gives an empty drop-down.
    QVERIFY(popup->actions().isEmpty());

    dmData->QueriesList = {{1, QStringLiteral("Open bugs"), QStringLiteral(" AND ID_STATUS = 1")},
                           {2, QStringLiteral("Mine"), QStringLiteral(" AND TO_USER = 4")}};
    form_->ReLoadQueries();
    dmData->QueriesList.append({3, QStringLiteral("R&D"), QStringLiteral(" OR ID_STATUS = 2")});
    form_->ReLoadQueries(); // rebuilt at every drop-down: no duplicates, the new one last
    // What the entries show: a name's "&" is no shortcut mark.
    QStringList names;
    // When no icon text is set, QAction::iconText strips mnemonics from the text. The entry reads
    // "R&D" only if the form escaped the name as "R&&D", because an unescaped "R&D" would read
    // "RD".
    for (QAction* a : popup->actions())
        names << a->iconText();
    QCOMPARE(names, (QStringList{"Open bugs", "Mine", "R&D"}));

    int opened = 0;
    WindowHooks.openIncidentsList = [&opened] { ++opened; };
    // Entry index 2 is "R&D". Its " OR ID_STATUS = 2" is wrapped as "AND (1 = 1 OR ID_STATUS = 2)"
    // after the project filter, so the OR stays inside project 7.
    form_->PopuupQueriesClick(popup->actions().at(2));
    QCOMPARE(opened, 1);
    QCOMPARE(dmData->IncidentsSQL,
             QStringLiteral(
                 "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 7 AND (1 = 1 OR ID_STATUS = 2)"));
}

void TestMainWindow::languageChangeShowsAtOnce() {
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("Test.lang")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file sets only MenuProgram in section MainForm. The exit item keeping "E&xit program"
    // shows that keys absent from the file keep their earlier text.
    file.write("[MainForm]\nMenuProgram=&Programul\n");
    file.close();
    WindowHooks.showOptions = [&] { catalogue_.LoadLanguage(file.fileName()); };
    form_->ShowProgramOptions();
    auto* program = form_->findChild<QMenu*>("ProgramItem");
    QCOMPARE(program->title(), QStringLiteral("&Programul"));
    QCOMPARE(action("ProgramExitItem")->text(), QStringLiteral("E&xit program"));
    // Restores the empty-name load for the tests that follow.
    catalogue_.LoadLanguage(QString());
}

void TestMainWindow::bringToFrontRestoresMinimised_data() {
    QTest::addColumn<bool>("tray");
    QTest::newRow("minimised") << false;
    QTest::newRow("minimised into the tray") << true;
}

void TestMainWindow::bringToFrontRestoresMinimised() {
    QFETCH(bool, tray);
    desktopWithTray();
    trayChecked_ = tray;
    form_->show();
    form_->FormActivate();
    form_->showMinimized();
    // With the tray box ticked, minimising hides the window. Without it, the window only becomes
    // minimised.
    if (tray)
        QTRY_VERIFY(!form_->isVisible());
    else
        QTRY_VERIFY(form_->isMinimized());
    // BringToFront must restore the window from either state.
    form_->BringToFront();
    QTRY_VERIFY(!form_->isMinimized());
    QVERIFY(form_->isVisible());
}

QTEST_MAIN(TestMainWindow)
#include "test_main_window.moc"

void TestMainWindow::keysRunCommands_data() {
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("command");
    // Each row gives the key sequence and the word its hook appends to ran.
    QTest::newRow("Ctrl+G: go to an incident") << QKeySequence(Qt::CTRL | Qt::Key_G) << "go to";
    QTest::newRow("F1: the help") << QKeySequence(Qt::Key_F1) << "help";
    QTest::newRow("Ctrl+Q: exit, asking about unsaved edits")
        << QKeySequence(Qt::CTRL | Qt::Key_Q) << "exit";
}

// The commands' keys work from the window, and its menus show them.
void TestMainWindow::keysRunCommands() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, command);
    QStringList ran;
    WindowHooks.goToIncident = [&ran] { ran << "go to"; };
    WindowHooks.helpContents = [&ran] { ran << "help"; };
    // The user keeps an editor: the window stays open.
    WindowHooks.closeModifiedEditors = [&ran] {
        ran << "exit";
        return false;
    };
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QTest::keySequence(form_.get(), keys);
    // The list must equal exactly one word, so the key ran its own command once and no other hook
    // fired.
    QCOMPARE(ran, QStringList{command});
    QVERIFY(form_->isVisible());

    bool shownInAMenu = false;
    // Any menu among the form's children counts, as long as one of its entries carries the same
    // shortcut.
    for (QMenu* menu : form_->findChildren<QMenu*>())
        for (QAction* entry : menu->actions())
            shownInAMenu = shownInAMenu || entry->shortcut() == keys;
    QVERIFY(shownInAMenu);
}

// Ctrl+Tab moves to the next child window, Ctrl+W and Ctrl+F4 close the
// active one; the Window menu lists the children by their titles.
void TestMainWindow::keysMoveBetweenChildWindows() {
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    QMdiArea* area = form_->mdiArea();
    QList<QPointer<QMdiSubWindow>> children;
    for (const QString& title :
         {QStringLiteral("All incidents"), QStringLiteral("Incidents - Mine"),
          QStringLiteral("Browse incidents")}) {
        auto* content = new QLineEdit;
        content->setWindowTitle(title);
        QMdiSubWindow* child = area->addSubWindow(content);
        // With this attribute, Ctrl+W deletes the child, so it leaves subWindowList and its
        // QPointer turns null.
        child->setAttribute(Qt::WA_DeleteOnClose);
        child->show();
        children << child;
    }
    area->setActiveSubWindow(children[0]);
    QTRY_COMPARE(area->activeSubWindow(), children[0].data());

    QMenu* windowMenu = form_->findChild<QMenu*>(QStringLiteral("WindowsItem"));
    QVERIFY(windowMenu);
    // Emitting aboutToShow lets the form rebuild the menu as it would before showing it. Only
    // entries marked with childWindowEntry, excluding separators, count as listed.
    emit windowMenu->aboutToShow();
    QStringList listed;
    for (QAction* entry : windowMenu->actions())
        if (entry->property("childWindowEntry").toBool() && !entry->isSeparator())
            listed << entry->text();
    QCOMPARE(listed, QStringList({"All incidents", "Incidents - Mine", "Browse incidents"}));

    // QMdiArea completes a Ctrl+Tab switch when Control is released, so the release is sent
    // separately.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Control);
    QTRY_VERIFY(area->activeSubWindow() != children[0].data());
    QMdiSubWindow* next = area->activeSubWindow();

    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_W));
    // Deletion on close can be deferred, so either a hidden child or one already removed is
    // accepted.
    QTRY_VERIFY(!next->isVisible() || !area->subWindowList().contains(next));
    // Three children minus the closed one leaves 2, and one of those must become active.
    QCOMPARE(area->subWindowList().size(), 2);
    QVERIFY(area->activeSubWindow());
    QTest::keySequence(QApplication::focusWidget(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    // Ctrl+F4 closes the newly active child, so 2 becomes 1.
    QTRY_COMPARE(area->subWindowList().size(), 1);
}

// Tab never leaves a child window, so F6 and Shift+F6 take the focus to the
// toolbar and back to the control the user left.
void TestMainWindow::focusKeyMovesBetweenToolbarAndChild() {
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
    auto* content = new QWidget;
    new QLineEdit(content);
    auto* second = new QLineEdit(content);
    // The offset keeps the two edits apart. Focus starts on the second, so Shift+F6 must return to
    // it and not to the first control in the child.
    second->move(0, 40);
    QMdiSubWindow* child = form_->mdiArea()->addSubWindow(content);
    child->show();
    form_->mdiArea()->setActiveSubWindow(child);
    second->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), second);
    auto* toolBar = form_->findChild<QToolBar*>(QStringLiteral("ToolBar"));
    QVERIFY(toolBar);
    // The options button is where F6 is expected to land.
    QWidget* firstButton = toolBar->widgetForAction(action("ToolButtonOptions"));
    QVERIFY(firstButton);

    QTest::keyClick(second, Qt::Key_F6);
    QTRY_COMPARE(QApplication::focusWidget(), firstButton);
    // Tab from the first button must stay among the toolbar's widgets.
    QTest::keyClick(firstButton, Qt::Key_Tab);
    QVERIFY(toolBar->isAncestorOf(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6, Qt::ShiftModifier);
    QTRY_COMPARE(QApplication::focusWidget(), second);
    // Returning to the control also keeps the same child window active.
    QCOMPARE(form_->mdiArea()->activeSubWindow(), child);
    QVERIFY(action("WindowSwitchPaneItem")->shortcuts().contains(QKeySequence(Qt::Key_F6)));
}

void TestMainWindow::statusConfirmsForAFewSeconds() {
    form_->show();
    form_->ShowStatus(QStringLiteral("Folder added"));
    QCOMPARE(form_->statusBar()->currentMessage(), QString("Folder added"));
    // Halfway through StatusShownMs the message is still shown. The retry below then allows up to
    // another StatusShownMs for it to clear.
    QTest::qWait(TMainForm::StatusShownMs / 2);
    QCOMPARE(form_->statusBar()->currentMessage(), QString("Folder added"));
    QTRY_COMPARE_WITH_TIMEOUT(form_->statusBar()->currentMessage(), QString(),
                              TMainForm::StatusShownMs);
}
