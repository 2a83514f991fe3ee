// The incident editor on a real embedded demo database, logged in as the
// login would leave the data module, with the real confirmation dialog and a
// real SMTP receiver on the loopback.
#include "uChangedBar.h"
#include "uCollisionDialog.h"
#include "uConfirm.h"
#include "uDateTimeText.h"
#include "uFbError.h"
#include "uFolderPathBox.h"
#include "uIncidentDetails.h"
#include "uIncidentGeneralPage.h"
#include "uIncidentHistory.h"
#include "uIncidentMemo.h"
#include "uIncidentRecord.h"
#include "uLogin.h"
#include "uMain.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNotificationMail.h"
#include "uSettingsStore.h"
#include "uTeamEvents.h"
#include "uTestSmtpServer.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QComboBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeWidget>
#include <QtTest>
#include <memory>

namespace {
// Id of the demo project, passed to LoadUsers, SaveIncident and the team events, and used by
// goToIncident to tell this project's incidents from those of project 2.
constexpr int demoProject = 1;

// Reduces the recorded message boxes to their texts, so a whole series can be checked with one
// QCOMPARE; no boxes give an empty list.
QStringList boxTexts(const QList<TMessageBox::Shown>& shown) {
    QStringList texts;
    for (const auto& box : shown)
        texts << box.text;
    return texts;
}

// Texts of one column over the top-level rows, in the order the list shows them, so the history's
// order and its sorting can be compared as plain lists.
QStringList column(const QTreeWidget* list, int index) {
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(index);
    return texts;
}
} // namespace

// Each slot runs the real incident editor on a fresh demo database that init logs into; the
// editor's modal questions are answered from timers so that close() and exec() do not block.
class TestIncidentEditor : public QObject {
    Q_OBJECT
private slots:
    // Runs once for the whole suite: the locale and the SMTP receiver outlive every test, while
    // the database is made anew in init.
    void initTestCase();
    void init();
    void cleanup();
    void goToIncident_data();
    void goToIncident();

    void existingIncidentShowsEveryField();
    void historyInPathOrderWithEmptyUnknowns();
    void historyHeaderSortsDatesAsDates();
    void saveIsConfirmedInTheStatusBar();
    void deletedIncidentLoadsEmptyAndIsNotRecreated();
    void failedLoadOffersNoSave_data();
    void failedLoadOffersNoSave();
    void newIncidentTakesDefaults_data();
    void newIncidentTakesDefaults();
    void closeQuestion_data();
    void closeQuestion();
    void guestSeesTheIncidentReadOnly();
    void tabMovesOnAndTheCaretWaitsUnderTheStamp();
    void exitAsksForEachModifiedEditor_data();
    void exitAsksForEachModifiedEditor();
    void trailingBlankLoginCreatesIncident();
    void failedSaveKeepsEdits_data();
    void failedSaveKeepsEdits();
    void editBoxesStopAtColumnWidths();
    void mailAfterSave_data();
    void mailAfterSave();
    void childWindowAsksAndIsFreed();
    void saveMeetsAnotherCopysSave_data();
    void saveMeetsAnotherCopysSave();
    void changedElsewhere_data();
    void changedElsewhere();

private:
    // Another copy of the program saves incident id as its user maria,
    // with change applied to what it loaded; deleted instead when change
    // is empty.
    void saveElsewhere(int id, const std::function<void(TIncidentRecord&)>& change);
    // Shows a new editor for incidentId (-1 for a new incident) filed under newFolder (0 for the
    // project root); the caller owns it, so it is destroyed when the test's pointer goes out of
    // scope.
    std::unique_ptr<TFIncidentDetails> open(int incidentId, int newFolder = 0);
    // Answers the next confirmation question with the button of that name.
    void answerNextQuestion(const QString& button);
    // Answers the coming questions with these buttons, in order; calls
    // asked() as each question shows.
    void answerQuestions(QStringList buttons, const std::function<void()>& asked);
    // Reads through the separate attachment of uitestkit, so what the editor has not yet committed
    // stays out of the result.
    QVariant value(const QString& sql);
    // Runs on the data module's own connection and default transaction, then commits, so the
    // editor's queries and the separate attachment of value() both see the change.
    void run(const QString& sql);
    // Arguments fill the query in order: key, table, where; ("FOLDERS", "ID_FOLDER", "NAME =
    // 'Mail'") becomes SELECT ID_FOLDER FROM FOLDERS WHERE NAME = 'Mail'.
    int idOf(const QString& table, const QString& key, const QString& where);

    // Fixture whose startTest and endTest bracket each test; logInToNewDemo gives the database
    // path that every read in value() uses.
    uitestkit::Fixture kit_;
    // Armed answers, held until cleanup clears them so that none of them acts after its test has
    // ended.
    std::vector<std::unique_ptr<uitestkit::ModalAnswer>> answers_;
    // Loopback SMTP receiver started once in initTestCase; init empties its mail box so each test
    // sees only the mails of its own saves.
    TTestSmtpServer receiver_;
    // Port the receiver listens on; init copies it into NotificationMail::SmtpPort again before
    // each test, because mailAfterSave can point that at a port where nobody listens.
    quint16 port_ = 0;
    QString path_;
    // Questions answered in the current test, counted by both answer helpers and reset in init;
    // tests compare it with how many questions a close should have asked.
    int questions_ = 0;
};

void TestIncidentEditor::initTestCase() {
    // The history's order follows the user's collation; the C locale has none.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // start gives the port it listens on; 0 stops the whole suite here, as no mail test could pass
    // without it.
    port_ = receiver_.start();
    QVERIFY(port_ != 0);
}

void TestIncidentEditor::init() {
    // The fixture starts first; the mails, the port, the counter and then a fresh logged-in demo
    // database follow, and path_ must be set before any value() call.
    kit_.startTest();
    receiver_.takeMails();
    NotificationMail::SmtpPort = port_;
    questions_ = 0;
    path_ = kit_.logInToNewDemo();
}

void TestIncidentEditor::cleanup() {
    // Answers are dropped before the fixture ends the test, so a timer still waiting for a dialog
    // cannot click in what the next test opens.
    answers_.clear();
    kit_.endTest();
}

// The editor takes its incident and its new folder from the data module's handover fields, so both
// are set before it is built and shown.
std::unique_ptr<TFIncidentDetails> TestIncidentEditor::open(int incidentId, int newFolder) {
    dmData->IncidentToOpen = incidentId;
    dmData->NewIncidentFolder = newFolder;
    auto editor = std::make_unique<TFIncidentDetails>();
    editor->show();
    // The handover fields are read at the showing; later changes do not count.
    dmData->IncidentToOpen = 12345;
    dmData->NewIncidentFolder = 12345;
    return editor;
}

// button is the object name of a confirmation button such as "butYes"; the count goes up before
// the click, so it is already right when close() returns.
void TestIncidentEditor::answerNextQuestion(const QString& button) {
    answers_.push_back(uitestkit::answerModal<TFConfirm>([this, button](TFConfirm* confirm) {
        ++questions_;
        confirm->findChild<QPushButton*>(button)->click();
    }));
}

// Unlike answerNextQuestion, this polls every 10 ms for questions that come one after another
// inside QCoreApplication::exec; each tick that finds the confirmation visible uses up the next
// button, and an empty list stops the timer and deletes it.
void TestIncidentEditor::answerQuestions(QStringList buttons, const std::function<void()>& asked) {
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this, timer, buttons, asked]() mutable {
        if (buttons.isEmpty()) {
            timer->deleteLater();
            timer->stop();
            return;
        }
        // Ticks while no question is on screen do nothing and wait for the next one.
        if (!FConfirm->isVisible())
            return;
        ++questions_;
        // asked runs before the click, while the question is still showing, so a caller can check
        // what the user could see at that moment.
        asked();
        FConfirm->findChild<QPushButton*>(buttons.takeFirst())->click();
    });
    timer->start(10);
}

// Read on an attachment of its own: only committed rows are seen.
QVariant TestIncidentEditor::value(const QString& sql) {
    return uitestkit::value(path_, sql);
}

void TestIncidentEditor::run(const QString& sql) {
    // The query shares the editor's connection rather than opening an attachment of its own, and
    // the commit below makes the write visible to every other attachment too.
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.execute();
    dmData->CommitIfActive(dmData->transDefault);
}

int TestIncidentEditor::idOf(const QString& table, const QString& key, const QString& where) {
    // For example idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Mail not sent #8'") asks for
    // the id of demo incident #8.
    return value(QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(key, table, where)).toInt();
}

void TestIncidentEditor::existingIncidentShowsEveryField() {
    // Demo incident #7: filed under Documentation, saved three times.
    const int id =
        idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Fixed: Button text cut off #7'");
    QVERIFY(id > 0);
    // Read before opening, so the created date label can be compared with the same value formatted
    // by DateTimeText.
    const QDateTime started =
        value(QString("SELECT DATE_START FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id))
            .toDateTime();
    auto editor = open(id);
    const TIncidentGeneralPage* g = editor->tabGeneral;

    QCOMPARE(editor->windowTitle(), QString("Incident Details"));
    QCOMPARE(editor->pageControl->currentIndex(), 0);
    QCOMPARE(editor->pageControl->tabText(1), QString("History"));
    QCOMPARE(editor->IncidentId, id);
    QCOMPARE(g->editID->text(), QString::number(id));
    QCOMPARE(g->editSubject->text(), QString("Fixed: Button text cut off #7"));
    QCOMPARE(g->editVersion->text(), QString("1.2.0"));
    QCOMPARE(g->comboPath->PathText(), QString("\\Demo\\Documentation"));
    // Combo positions: state 13 is the same position of StatusList that the third history row
    // shows in column 2 below.
    QCOMPARE(g->comboState->currentIndex(), 13);
    QCOMPARE(g->comboPriority->currentIndex(), 2);
    QCOMPARE(g->comboSeverity->currentIndex(), 2);
    QCOMPARE(g->comboCategory->currentIndex(), 1);
    QCOMPARE(g->comboFrom->currentText(), QString("john"));
    QCOMPARE(g->comboTo->currentText(), QString("john"));
    QCOMPARE(g->comboLastModified->currentText(), QString("admin"));
    QVERIFY(!g->comboLastModified->isEnabled());
    QCOMPARE(g->comboFrom->count(), dmData->UsersList.size()); // every level, inactive too
    QCOMPARE(g->lbCreatedDate->text(), DateTimeText(started));
    QVERIFY(!g->lbModifiedDate->text().isEmpty());

    QVERIFY(!editor->lbReadOnly->isVisible());
    QVERIFY(!g->Memo->isReadOnly());
    // The stamp under the text, and a line for the caret under the stamp.
    const QStringList memo = g->Memo->toPlainText().split('\n');
    QCOMPARE(memo.size(), 4);
    QCOMPARE(memo.at(0), QString("Fixed in the next build."));
    QCOMPARE(memo.at(1), QString());
    QVERIFY2(memo.at(2).startsWith("[ admin " + ShortDateText(QDate::currentDate()) + " "),
             qPrintable(memo.at(2)));
    QVERIFY(memo.at(2).endsWith(" ]"));
    QCOMPARE(memo.at(3), QString());

    const QTreeWidget* history = editor->ViewHistoryList;
    QCOMPARE(history->columnCount(), 12);
    QCOMPARE(history->headerItem()->text(0), QString("ID"));
    QCOMPARE(history->headerItem()->text(10), QString("Last modify date"));
    QCOMPARE(history->topLevelItemCount(), 3);
    // Three saves give three history rows, all in the same folder; column 8 repeats the path of
    // column 0.
    QCOMPARE(column(history, 0), QStringList(3, "\\Demo\\Documentation"));
    QCOMPARE(column(history, 8), column(history, 0));
    QCOMPARE(column(history, 1), (QStringList{"Button text cut off #7", "Button text cut off #7",
                                              "Fixed: Button text cut off #7"}));
    QCOMPARE(column(history, 2), (QStringList{dmData->StatusList.at(0).Description,
                                              dmData->StatusList.at(7).Description,
                                              dmData->StatusList.at(13).Description}));
    QCOMPARE(column(history, 6), QStringList(3, "john"));
    QCOMPARE(column(history, 9), (QStringList{"john", "john", "admin"}));
    QCOMPARE(column(history, 11), (QStringList{"1.1.0", "1.1.0", "1.2.0"}));
    QVERIFY(!column(history, 10).contains(QString()));

    // Nothing touched: the window closes without a question and the stamp is not saved.
    QVERIFY(!editor->IsModified);
    QVERIFY(editor->close());
    QCOMPARE(questions_, 0);
    QCOMPARE(value(QString("SELECT TEXT FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id)).toString(),
             QString("Fixed in the next build."));
    QCOMPARE(TMessageBox::takeShown().size(), 0);
}

void TestIncidentEditor::historyInPathOrderWithEmptyUnknowns() {
    // Demo incident #8 lies at the project root and was saved once.
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Mail not sent #8'");
    QVERIFY(id > 0);
    // Paths that differ in case and repeat: the expected order puts \Demo first, then a, both b
    // rows in the order they were added, then B, as the English collation set in initTestCase
    // sorts them.
    const QStringList added{"\\Demo\\b", "\\Demo\\B", "\\Demo\\a", "\\Demo\\b"};
    for (int i = 0; i < added.size(); ++i)
        run(QString("INSERT INTO HISTORY (ID_HISTORY, ID_INCIDENT, PATH, DESCRIPTION, FROM_USER, "
                    "TO_USER, ID_STATUS, ID_PRIORITY) VALUES (NEXT VALUE FOR GEN_HISTORY, %1, "
                    "'%2', 'added %3', 999, 1, 99, NULL)")
                .arg(id)
                .arg(added.at(i))
                .arg(i));
    auto editor = open(id);
    const QTreeWidget* history = editor->ViewHistoryList;
    QCOMPARE(history->topLevelItemCount(), 5);
    QCOMPARE(column(history, 0),
             (QStringList{"\\Demo", "\\Demo\\a", "\\Demo\\b", "\\Demo\\b", "\\Demo\\B"}));
    QCOMPARE(column(history, 1),
             (QStringList{"Mail not sent #8", "added 2", "added 0", "added 3", "added 1"}));
    // Position 2 in the expected order is "added 0", the first row inserted.
    const QTreeWidgetItem* added0 = history->topLevelItem(2);
    QCOMPARE(added0->text(2), QString());  // status 99 has no entry
    QCOMPARE(added0->text(3), QString());  // NULL priority
    QCOMPARE(added0->text(6), QString());  // user 999 does not exist
    QCOMPARE(added0->text(10), QString()); // no date
    QVERIFY(editor->close());
}

void TestIncidentEditor::deletedIncidentLoadsEmptyAndIsNotRecreated() {
    const int count = value("SELECT COUNT(*) FROM INCIDENTS").toInt();
    // 999999 names no demo incident: the editor still shows that id, with empty fields, no state
    // or user chosen, the project root and the stamp.
    auto editor = open(999999);
    const TIncidentGeneralPage* g = editor->tabGeneral;
    QCOMPARE(g->editID->text(), QString("999999"));
    QCOMPARE(g->editSubject->text(), QString());
    QCOMPARE(g->comboState->currentIndex(), -1);
    QCOMPARE(g->comboFrom->currentIndex(), -1);
    QCOMPARE(g->comboPath->PathText(), QString("\\Demo"));
    QVERIFY(g->Memo->toPlainText().startsWith("[ admin "));
    QCOMPARE(editor->ViewHistoryList->topLevelItemCount(), 0);

    // Someone else deleted it: a save must not look successful.
    editor->tabGeneral->editSubject->setText("Still here?");
    // Yes tries to save; the close must fail, show exactly one message, keep the typed subject and
    // add no row to INCIDENTS.
    answerNextQuestion("butYes");
    QVERIFY(!editor->close());
    const QStringList shown = boxTexts(TMessageBox::takeShown());
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), QString("This incident was deleted by someone else; your changes "
                                    "were not saved. Copy what you need before you close the "
                                    "window."));
    QCOMPARE(editor->tabGeneral->editSubject->text(), QString("Still here?"));
    QCOMPARE(value("SELECT COUNT(*) FROM INCIDENTS").toInt(), count);
    // No discards the edit, so this second close succeeds.
    answerNextQuestion("butNo");
    QVERIFY(editor->close());
}

void TestIncidentEditor::failedLoadOffersNoSave_data() {
    // Each row replaces one of the data module's two load statements; the third column is the
    // subject left on show after the failure.
    QTest::addColumn<QString>("incidentSql"); // empty: as the data module has it
    QTest::addColumn<QString>("historySql");
    QTest::addColumn<QString>("subject"); // what stays on show
    // Dividing by zero for each row makes the fetch fail after a good open.
    QTest::newRow("incident statement fails")
        << "SELECT * FROM NO_SUCH_TABLE WHERE ID_INCIDENT = :ID_INCIDENT" << QString() << "";
    // The statement itself is valid, so the error comes only at the first fetch and the subject
    // field stays empty.
    QTest::newRow("incident row fails while read")
        << "SELECT * FROM INCIDENTS WHERE ID_INCIDENT = :ID_INCIDENT "
           "AND 1 / (ID_INCIDENT - ID_INCIDENT) = 1"
        << QString() << "";
    // The incident row loads before history fails, so its stored subject stays on show.
    QTest::newRow("history fails while read")
        << QString()
        << "SELECT * FROM HISTORY WHERE ID_INCIDENT = :ID_INCIDENT "
           "AND 1 / (ID_INCIDENT - ID_INCIDENT) = 1"
        << "Wrong total in report #1";
}

void TestIncidentEditor::failedLoadOffersNoSave() {
    QFETCH(QString, incidentSql);
    QFETCH(QString, historySql);
    QFETCH(QString, subject);
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    const QString text = value("SELECT TEXT" + row).toString();
    if (!incidentSql.isEmpty())
        dmData->qrGetIncident.setSQL(incidentSql);
    if (!historySql.isEmpty())
        dmData->qrGetHistory.setSQL(historySql);

    // ShowForm is called directly instead of show(), so the EFbError it throws reaches
    // QVERIFY_THROWS_EXCEPTION.
    dmData->IncidentToOpen = id;
    TFIncidentDetails editor;
    QVERIFY_THROWS_EXCEPTION(EFbError, editor.ShowForm());
    QCOMPARE(editor.tabGeneral->editSubject->text(), subject);
    // Both load queries are closed after the failure, so neither stays open in the data module.
    QVERIFY(!dmData->qrGetIncident.isOpen());
    QVERIFY(!dmData->qrGetHistory.isOpen());

    // What a failed read left in the window is no edit: closing asks nothing
    // and the stored incident keeps its fields.
    QVERIFY(!editor.IsModified);
    // FormClose is called directly on the stack editor; true means the window may close.
    QVERIFY(editor.FormClose());
    QCOMPARE(questions_, 0);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(), QString("Wrong total in report #1"));
    QCOMPARE(value("SELECT TEXT" + row).toString(), text);

    // A real edit afterwards is offered for saving as usual.
    editor.tabGeneral->editVersion->setText("9.9");
    answerNextQuestion("butNo");
    QVERIFY(editor.FormClose());
    QCOMPARE(questions_, 1);
}

void TestIncidentEditor::newIncidentTakesDefaults_data() {
    // DefaultState, Priority, Severity, Category; empty: nothing stored.
    QTest::addColumn<QList<int>>("stored");
    QTest::addColumn<QString>("folder"); // empty: the project root
    QTest::addColumn<QList<int>>("ids"); // expected status, priority, severity, category ids
    QTest::addColumn<QString>("path");
    QTest::newRow("stored positions, sub-folder")
        << QList<int>{2, 0, 1, 3} << "Reports" << QList<int>{3, 1, 2, 4}
        << "\\Demo\\Client\\Reports";
    QTest::newRow("no choice and out of range take the first entry, project root")
        << QList<int>{-1, 99, -1, 2} << "" << QList<int>{1, 1, 1, 3} << "\\Demo";
    QTest::newRow("nothing stored") << QList<int>{} << "" << QList<int>{2, 4, 1, 1} << "\\Demo";
}

void TestIncidentEditor::newIncidentTakesDefaults() {
    QFETCH(QList<int>, stored);
    QFETCH(QString, folder);
    QFETCH(QList<int>, ids);
    QFETCH(QString, path);
    // No options dialog: the editor reads the stored defaults itself.
    if (!stored.isEmpty()) {
        // The store is written and closed at the end of this block, before the editor opens and
        // reads it.
        SettingsStore store(SettingsStore::OpenMode::Create);
        store.WriteInteger("DefaultState", stored.at(0));
        store.WriteInteger("DefaultPriority", stored.at(1));
        store.WriteInteger("DefaultSeverity", stored.at(2));
        store.WriteInteger("DefaultCategory", stored.at(3));
    }
    // 0 asks for the project root; otherwise the folder's id is looked up by name, e.g. "Reports"
    // under \Demo\Client.
    const int folderId =
        folder.isEmpty() ? 0 : idOf("FOLDERS", "ID_FOLDER", QString("NAME = '%1'").arg(folder));
    const int before = value("SELECT COUNT(*) FROM INCIDENTS").toInt();

    // -1 opens a new incident, which has no id until saved, so the ID box stays empty.
    auto editor = open(-1, folderId);
    TIncidentGeneralPage* g = editor->tabGeneral;
    QCOMPARE(editor->IncidentId, -1);
    QCOMPARE(g->editID->text(), QString());
    QCOMPARE(g->comboState->currentIndex() + 1, ids.at(0));
    QCOMPARE(g->comboPriority->currentIndex() + 1, ids.at(1));
    QCOMPARE(g->comboSeverity->currentIndex() + 1, ids.at(2));
    QCOMPARE(g->comboCategory->currentIndex() + 1, ids.at(3));
    QCOMPARE(g->editVersion->text(), QString("1.2.0"));
    QCOMPARE(g->comboFrom->currentText(), QString("admin"));
    QCOMPARE(g->comboTo->currentText(), QString("admin"));
    QCOMPARE(g->comboLastModified->currentText(), QString("admin"));
    QCOMPARE(g->comboPath->PathText(), path);
    QVERIFY(g->Memo->toPlainText().startsWith("[ admin "));
    // The memo holds just the stamp and the caret's line: exactly one line break, at the end.
    QVERIFY(g->Memo->toPlainText().endsWith(" ]\n")); // the caret's line under the stamp
    QCOMPARE(g->Memo->toPlainText().count('\n'), 1);
    QVERIFY(g->lbCreatedDate->text().startsWith(ShortDateText(QDate::currentDate())));
    QCOMPARE(editor->ViewHistoryList->topLevelItemCount(), 0);
    // A new incident counts as modified from the start, so closing always asks.
    QVERIFY(editor->IsModified);

    QTest::keyClicks(g->editSubject, "Printing fails");
    answerNextQuestion("butYes");
    QVERIFY(editor->close());
    QCOMPARE(questions_, 1);
    QCOMPARE(value("SELECT COUNT(*) FROM INCIDENTS").toInt(), before + 1);
    // After the save the editor holds the id the database gave the new row.
    const int id = editor->IncidentId;
    QVERIFY(id > 0);
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(), QString("Printing fails"));
    // COALESCE turns a NULL parent into 0, so the root case compares with folderId 0.
    QCOMPARE(value("SELECT COALESCE(ID_PARENT, 0)" + row).toInt(), folderId);
    QCOMPARE(value("SELECT ID_STATUS" + row).toInt(), ids.at(0));
    QCOMPARE(value("SELECT ID_PRIORITY" + row).toInt(), ids.at(1));
    QCOMPARE(value("SELECT ID_SEVERITY" + row).toInt(), ids.at(2));
    QCOMPARE(value("SELECT ID_CATEGORY" + row).toInt(), ids.at(3));
    QCOMPARE(value("SELECT PROJECT_VERSION" + row).toString(), QString("1.2.0"));
    // chopped(1) drops the caret's trailing line break; with no other line break in the memo, the
    // stored TEXT is the stamp line as shown.
    QCOMPARE(value("SELECT TEXT" + row).toString(), g->Memo->toPlainText().chopped(1));
    const int admin = dmData->CurrentUser()->Id;
    QCOMPARE(value("SELECT FROM_USER" + row).toInt(), admin);
    QCOMPARE(value("SELECT LAST_MODIFIED_BY" + row).toInt(), admin);
    QCOMPARE(TMessageBox::takeShown().size(), 0); // mail is off
}

void TestIncidentEditor::closeQuestion_data() {
    // "folder" only picks another folder; Cancel in either case keeps the window open with nothing
    // stored.
    QTest::addColumn<QString>("change"); // "subject" or "folder"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<bool>("saved");
    QTest::newRow("changed subject, Yes saves") << "subject"
                                                << "butYes" << true << true;
    QTest::newRow("changed subject, No discards") << "subject"
                                                  << "butNo" << true << false;
    QTest::newRow("changed subject, Cancel stays") << "subject"
                                                   << "butCancel" << false << false;
    QTest::newRow("other folder alone, Yes moves") << "folder"
                                                   << "butYes" << true << true;
    QTest::newRow("other folder alone, Cancel stays") << "folder"
                                                      << "butCancel" << false << false;
}

void TestIncidentEditor::closeQuestion() {
    QFETCH(QString, change);
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(bool, saved);
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    const int mail = idOf("FOLDERS", "ID_FOLDER", "NAME = 'Mail'");
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    const QString oldText = value("SELECT TEXT" + row).toString();
    // The folder as stored before the test, to compare with after a close that does not move it.
    const int oldParent = value("SELECT ID_PARENT" + row).toInt();
    const int historyBefore =
        value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt();

    auto editor = open(id);
    TIncidentGeneralPage* g = editor->tabGeneral;
    if (change == "subject") {
        g->editSubject->selectAll();
        QTest::keyClicks(g->editSubject, "Total is wrong");
    } else {
        // Picking another folder alone does not mark the window modified, yet the close below
        // still asks and Yes moves the incident.
        QVERIFY(g->comboPath->SelectFolder(mail));
        QVERIFY(!editor->IsModified);
    }
    // Captured before closing, to check that a cancelled close leaves the memo as it was.
    const QString memo = g->Memo->toPlainText();
    answerNextQuestion(answer);
    QCOMPARE(editor->close(), closed);
    QCOMPARE(questions_, 1);
    QCOMPARE(TMessageBox::takeShown().size(), 0);

    const int historyAfter =
        value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt();
    // A saved close adds one history row; a discarded or cancelled one adds none.
    QCOMPARE(historyAfter, historyBefore + (saved ? 1 : 0));
    const bool subjectSaved = value("SELECT DESCRIPTION" + row).toString() == "Total is wrong";
    QCOMPARE(subjectSaved, saved && change == "subject");
    QCOMPARE(value("SELECT ID_PARENT" + row).toInt(),
             saved && change == "folder" ? mail : oldParent);
    // The stamp lines go to the database only with a real change; the caret's
    // empty line under the stamp is no text.
    QCOMPARE(value("SELECT TEXT" + row).toString(),
             saved ? MemoTextToStored(memo.chopped(1)) : oldText);
    if (!closed) {
        QVERIFY(editor->isVisible());
        QCOMPARE(g->Memo->toPlainText(), memo);
        if (change == "subject")
            QCOMPARE(g->editSubject->text(), QString("Total is wrong"));
    }
}

void TestIncidentEditor::guestSeesTheIncidentReadOnly() {
    // The account is switched before the editor opens, since the window takes its read-only state
    // at opening.
    dmData->UserName = "guest";
    dmData->SecurityLevel = slGuest;
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    const QString text = value("SELECT TEXT" + row).toString();
    auto editor = open(id);
    // Waiting for activation lets the key clicks below reach the editor's controls.
    QVERIFY(QTest::qWaitForWindowActive(editor.get()));
    TIncidentGeneralPage* g = editor->tabGeneral;

    // Said from the start, in the window.
    QVERIFY(editor->lbReadOnly->isVisible());
    QCOMPARE(editor->lbReadOnly->text(),
             QString("Your guest account does not have the privilege to modify incidents."));
    // The two line edits are read-only, the memo too, and every combo is disabled.
    for (const QLineEdit* edit : {g->editVersion, g->editSubject})
        QVERIFY2(edit->isReadOnly(), qPrintable(edit->objectName()));
    QVERIFY(g->Memo->isReadOnly());
    for (const QComboBox* box :
         {static_cast<QComboBox*>(g->comboPath), g->comboState, g->comboPriority, g->comboSeverity,
          g->comboCategory, g->comboFrom, g->comboTo, g->comboLastModified})
        QVERIFY2(!box->isEnabled(), qPrintable(box->objectName()));
    // The incident as stored: no stamp of a note that cannot be written.
    QCOMPARE(g->Memo->toPlainText(), StoredTextToMemo(text));

    // Typing goes nowhere, so nothing is lost at the close.
    QTest::keyClicks(g->editSubject, "Guest was here");
    QTest::keyClicks(g->Memo, "A note");
    // Ctrl+Tab, which types a tab in an editable memo, must type nothing here either.
    QTest::keyClick(g->Memo, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(g->editSubject->text(), QString("Wrong total in report #1"));
    QCOMPARE(g->Memo->toPlainText(), StoredTextToMemo(text));
    // No unsaved changes means the close below asks nothing and shows no message.
    QVERIFY(!editor->HasUnsavedChanges());
    QVERIFY(editor->close());
    QCOMPARE(questions_, 0);
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(), QString("Wrong total in report #1"));
    QCOMPARE(value("SELECT TEXT" + row).toString(), text);
}

void TestIncidentEditor::tabMovesOnAndTheCaretWaitsUnderTheStamp() {
    // A description longer than the memo shows at once.
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    QStringList lines;
    for (int i = 1; i <= 200; ++i)
        lines << QString("Line %1").arg(i);
    // 200 lines joined with two-character line breaks; the memo shows them with single ones, as
    // the check below expects.
    run(QString("UPDATE INCIDENTS SET TEXT = '%1' WHERE ID_INCIDENT = %2")
            .arg(lines.join("\r\n"))
            .arg(id));

    // In the workspace beside another child window, as in the program: the
    // workspace switches its child windows with Ctrl+Tab.
    QMdiArea area;
    area.resize(900, 700);
    area.show();
    area.addSubWindow(new QWidget)->show();
    // OpenIncidentEditorWindow opens into the area named here; the hook is cleared straight after
    // so it never points at this local area once it is gone.
    WindowHooks.childArea = &area;
    dmData->IncidentToOpen = id;
    OpenIncidentEditorWindow();
    WindowHooks.childArea = nullptr;
    QVERIFY(QTest::qWaitForWindowActive(&area));
    QMdiSubWindow* frame = area.activeSubWindow();
    auto* editor = qobject_cast<TFIncidentDetails*>(frame->widget());
    QVERIFY(editor);
    TIncidentMemo* memo = editor->tabGeneral->Memo;

    // The caret waits on an empty line under the stamp, in sight.
    const QString opened = memo->toPlainText();
    // The stored lines come first, then a blank line, then the stamp.
    QVERIFY(opened.startsWith(lines.join('\n') + "\n\n[ admin "));
    QVERIFY(opened.endsWith(" ]\n"));
    // Focus reaches the memo only once events have run, hence the retrying check.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(memo));
    // The caret sits at the very end of the text, on the empty line after the stamp.
    QCOMPARE(memo->textCursor().position(), int(opened.length()));
    // With 200 lines the memo must have scrolled for the caret to be in the visible part.
    QTRY_VERIFY(memo->viewport()->rect().contains(memo->cursorRect()));

    // Tab moves on to the next control and types nothing.
    QTest::keyClick(memo, Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != memo);
    QVERIFY(editor->isAncestorOf(QApplication::focusWidget()));
    QCOMPARE(memo->toPlainText(), opened);
    QVERIFY(!editor->IsModified);

    // Ctrl+Tab types a tab where the caret waits; the window stays in front.
    memo->setFocus();
    // Ctrl+Tab inserts a tab at the caret, marks the window modified and leaves the same child
    // window active.
    QTest::keyClick(memo, Qt::Key_Tab, Qt::ControlModifier);
    QCOMPARE(memo->toPlainText(), opened + "\t");
    QCOMPARE(area.activeSubWindow(), frame);
    QVERIFY(editor->IsModified);
    // No discards the typed tab so the frame can close.
    answerNextQuestion("butNo");
    QVERIFY(frame->close());
}

void TestIncidentEditor::exitAsksForEachModifiedEditor_data() {
    QTest::addColumn<QString>("route");
    // The bad subject has a character outside Latin-1, so its save fails, shows one error and
    // stops the exit after a single question.
    QTest::addColumn<QString>("firstSubject"); // the second editor's subject is always valid
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<QList<bool>>("saved"); // each editor's edit stored
    QTest::addColumn<int>("errors");
    const QString good = "Total is wrong";
    const QString bad = "Snowman \u2603 breaks it"; // outside Latin-1: the save fails
    // Routes: the Exit menu action, the tray menu's Exit, the main window's close box,
    // CloseDiscardingEdits, and a Quit event sent to the application.
    QTest::newRow("Exit command, Yes to each: saved, the program ends")
        << "exit" << good << QStringList{"butYes", "butYes"} << true << QList<bool>{true, true}
        << 0;
    QTest::newRow("tray's Exit from the tray, No to each: discarded, the program ends")
        << "tray" << good << QStringList{"butNo", "butNo"} << true << QList<bool>{false, false}
        << 0;
    QTest::newRow("close box, Yes then Cancel: the program goes on")
        << "close box" << good << QStringList{"butYes", "butCancel"} << false
        << QList<bool>{true, false} << 0;
    QTest::newRow("Exit command, a failed save: the program goes on")
        << "exit" << bad << QStringList{"butYes"} << false << QList<bool>{false, false} << 1;
    QTest::newRow("termination signal: nothing asked, discarded")
        << "signal" << good << QStringList() << true << QList<bool>{false, false} << 0;
    QTest::newRow("session's end: nothing asked, discarded")
        << "session end" << good << QStringList() << true << QList<bool>{false, false} << 0;
}

void TestIncidentEditor::exitAsksForEachModifiedEditor() {
    QFETCH(QString, route);
    QFETCH(QString, firstSubject);
    QFETCH(QStringList, answers);
    QFETCH(bool, ended);
    QFETCH(QList<bool>, saved);
    QFETCH(int, errors);
    const QStringList subjects{"Wrong total in report #1", "Crash when saving #5"};
    const QStringList edited{firstSubject, "Saving crashes"};

    TMainForm form;
    // The main window reaches the open editors only through these hooks; the tray counts as
    // available on every route but is in use only on "tray".
    WindowHooks.closeModifiedEditors = CloseModifiedIncidentEditors;
    WindowHooks.trayIconChecked = [route] { return route == "tray"; };
    WindowHooks.trayAvailable = [] { return true; };
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    WindowHooks.childArea = form.mdiArea();
    // Scope guard: its deleter resets WindowHooks when the test leaves, including when a failed
    // check returns early; it never deletes the form.
    const std::unique_ptr<TMainForm, void (*)(TMainForm*)> leaveWorkspace(
        &form, [](TMainForm*) { WindowHooks = {}; });
    // QPointer turns null when an editor is saved and its window freed, which the checks below
    // rely on.
    QList<QPointer<TFIncidentDetails>> editors;
    QList<int> ids;
    // Each editor opens as the active child window, which is how it is picked up right after
    // opening.
    for (const QString& subject : subjects) {
        ids << idOf("INCIDENTS", "ID_INCIDENT", QString("DESCRIPTION = '%1'").arg(subject));
        dmData->IncidentToOpen = ids.last();
        OpenIncidentEditorWindow();
        editors << qobject_cast<TFIncidentDetails*>(form.mdiArea()->activeSubWindow()->widget());
    }
    // And one without changes, which asks nothing.
    dmData->IncidentToOpen = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Mail not sent #8'");
    OpenIncidentEditorWindow();
    for (int i = 0; i < editors.size(); ++i)
        editors.at(i)->tabGeneral->editSubject->setText(edited.at(i));
    // On the tray route the main window is activated, then minimized, and counts as hidden only
    // once it is no longer visible.
    if (route == "tray") {
        form.FormActivate();
        form.showMinimized();
        QTRY_VERIFY(!form.isVisible());
    }

    // Each question is asked with the main window in front of the user.
    bool inSight = true;
    // inSight stays true only if the main window was visible and not minimized at every question,
    // including on the tray route where it started hidden.
    answerQuestions(answers, [&] { inSight = inSight && form.isVisible() && !form.isMinimized(); });
    // Started with a zero delay so the route runs inside the exec below, while the event loop can
    // show and answer the questions.
    QTimer::singleShot(0, &form, [&form, route] {
        if (route == "exit")
            form.findChild<QAction*>("ProgramExitItem")->trigger();
        else if (route == "tray")
            form.findChild<QAction*>("popupTrayExit")->trigger();
        else if (route == "close box")
            form.close();
        else if (route == "signal")
            form.CloseDiscardingEdits();
        else {
            // The Quit event goes to the application itself, as it does when the session ends.
            QEvent quit(QEvent::Quit);
            QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
        }
    });
    QTimer stillRunning;
    stillRunning.setSingleShot(true);
    connect(&stillRunning, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    // exec returns 0 when the program ends; otherwise this timer returns -1. Where the program
    // should go on, 1000 ms of no ending is taken as going on; where it should end, 10000 ms is
    // the most the test waits.
    stillRunning.start(ended ? 10000 : 1000);
    QCOMPARE(QCoreApplication::exec(), ended ? 0 : -1);

    // One question per answer: "close box" asks twice and stops at Cancel, while the failed save
    // asks once.
    QCOMPARE(questions_, int(answers.size()));
    QVERIFY(inSight);
    QCOMPARE(TMessageBox::takeShown().size(), errors);
    QCOMPARE(form.isVisible(), !ended);
    for (int i = 0; i < subjects.size(); ++i) {
        QCOMPARE(
            value(
                QString("SELECT DESCRIPTION FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(ids.at(i)))
                .toString(),
            saved.at(i) ? edited.at(i) : subjects.at(i));
        // While the program goes on, an editor whose edit was saved has closed and one whose edit
        // was not is still open.
        if (!ended) // what was not saved is still on screen
            QCOMPARE(!editors.at(i).isNull(), !saved.at(i));
    }
    if (!ended) {
        for (const auto& editor : editors)
            if (editor)
                QCOMPARE(editor->tabGeneral->editSubject->text(),
                         edited.at(editors.indexOf(editor)));
        // Closes the form without questions, so no editor asks anything while the test unwinds.
        form.CloseDiscardingEdits();
    }
}

void TestIncidentEditor::trailingBlankLoginCreatesIncident() {
    // The database lets "admin " in; the incident it files must still name
    // an account that exists.
    dmData->CloseConnection();
    delete dmData;
    dmData = new TdmData;
    // The login dialog takes its connection details from this hook, here the test's database.
    WindowHooks.connectionFields = [this] {
        return TConnectionFields{QString(), path_, "Demo", "SYSDBA", QString()};
    };
    TFLogin login;
    // The name carries a trailing blank that the database accepts at login.
    login.findChild<QLineEdit*>("editName")->setText("admin ");
    login.findChild<QLineEdit*>("editRassword")->setText("vexil");
    login.OnOK();
    QCOMPARE(login.result(), int(QDialog::Accepted));
    const int before = value("SELECT COUNT(*) FROM INCIDENTS").toInt();

    auto editor = open(-1);
    QTest::keyClicks(editor->tabGeneral->editSubject, "Filed with a blank");
    answerNextQuestion("butYes");
    QVERIFY(editor->close());
    QCOMPARE(boxTexts(TMessageBox::takeShown()), QStringList());
    QCOMPARE(value("SELECT COUNT(*) FROM INCIDENTS").toInt(), before + 1);
    // Joining the new incident's FROM_USER to USERS must give "admin", the name without the blank.
    QCOMPARE(value(QString("SELECT U.NAME FROM INCIDENTS I JOIN USERS U ON U.ID_USER = "
                           "I.FROM_USER WHERE I.ID_INCIDENT = %1")
                       .arg(editor->IncidentId))
                 .toString(),
             QString("admin"));
}

void TestIncidentEditor::failedSaveKeepsEdits_data() {
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("memoLine");
    QTest::addColumn<bool>("clearState");
    // Three ways for a save to fail: a subject or a memo line outside Latin-1, or no state chosen.
    QTest::newRow("subject outside Latin-1") << "Snowman \u2603 breaks it"
                                             << "" << false;
    QTest::newRow("memo outside Latin-1") << "Memo check"
                                          << "Greek \u03a9 letter" << false;
    QTest::newRow("no state chosen") << "Stateless"
                                     << "" << true;
}

void TestIncidentEditor::failedSaveKeepsEdits() {
    QFETCH(QString, subject);
    QFETCH(QString, memoLine);
    QFETCH(bool, clearState);
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    const int historyBefore =
        value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt();

    auto editor = open(id);
    TIncidentGeneralPage* g = editor->tabGeneral;
    g->editSubject->setText(subject);
    if (!memoLine.isEmpty())
        g->Memo->appendPlainText(memoLine);
    if (clearState)
        g->comboState->setCurrentIndex(-1);
    // Captured after the edits, to show the failed save left the memo exactly as typed.
    const QString memo = g->Memo->toPlainText();

    answerNextQuestion("butYes");
    // Yes tries to save; the failure keeps the window open and modified, with one message, the
    // incident unchanged and no new history row.
    QVERIFY(!editor->close());
    QVERIFY(editor->isVisible());
    const QStringList shown = boxTexts(TMessageBox::takeShown());
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().startsWith("Error on saving data into database."),
             qPrintable(shown.first()));
    QCOMPARE(g->editSubject->text(), subject);
    QCOMPARE(g->Memo->toPlainText(), memo);
    QVERIFY(editor->IsModified);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(), QString("Wrong total in report #1"));
    QCOMPARE(value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt(),
             historyBefore);

    // Corrected, the same window saves.
    g->editSubject->setText("Corrected");
    // setMemoText replaces the whole memo, so the stored TEXT is just "Corrected text"; state
    // position 1 is stored as ID_STATUS 2.
    g->Memo->setMemoText("Corrected text");
    g->comboState->setCurrentIndex(1);
    answerNextQuestion("butYes");
    QVERIFY(editor->close());
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(), QString("Corrected"));
    QCOMPARE(value("SELECT TEXT" + row).toString(), QString("Corrected text"));
    QCOMPARE(value("SELECT ID_STATUS" + row).toInt(), 2);
}

void TestIncidentEditor::editBoxesStopAtColumnWidths() {
    auto editor = open(-1);
    TIncidentGeneralPage* g = editor->tabGeneral;
    // The edit boxes stop at 200 and 14 characters.
    QCOMPARE(g->editSubject->maxLength(), 200);
    QCOMPARE(g->editVersion->maxLength(), 14);

    // Each line break is stored as two characters.
    const QString nearlyFull = QString(32758, 'x') + "\n"; // 32760 stored
    g->Memo->setMemoText(nearlyFull);
    g->Memo->moveCursor(QTextCursor::End);
    // 32760 + 2 = 32762 still fits, while one more character would make 32763 and is refused.
    QTest::keyClicks(g->Memo, "ab"); // 32762: fits
    QCOMPARE(TIncidentMemo::storedLength(g->Memo->toPlainText()), 32762);
    QTest::keyClicks(g->Memo, "c"); // past the column: refused
    QCOMPARE(g->Memo->toPlainText(), nearlyFull + "ab");
    // A line break would need two more, making 32764, so it is refused too.
    QTest::keyClick(g->Memo, Qt::Key_Return); // a line break needs two: refused
    QCOMPARE(g->Memo->toPlainText(), nearlyFull + "ab");
    // Backspace still works at the limit and removes the last character.
    QTest::keyClick(g->Memo, Qt::Key_Backspace);
    QCOMPARE(g->Memo->toPlainText(), nearlyFull + "a");

    // No discards the test's text so the window closes.
    answerNextQuestion("butNo");
    QVERIFY(editor->close());
}

void TestIncidentEditor::mailAfterSave_data() {
    // A null notify leaves MailNotify unwritten; "former" has its e-mail cleared below; closedPort
    // sends the mail to a port where nobody listens.
    QTest::addColumn<QString>("notify"); // null: not stored
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("closedPort");
    QTest::addColumn<bool>("mailed");
    QTest::addColumn<QStringList>("warnings");
    QTest::newRow("on: the assigned user gets the notice")
        << "true"
        << "127.0.0.1"
        << "john" << false << true << QStringList();
    QTest::newRow("setting missing: nothing") << QString() << "127.0.0.1"
                                              << "john" << false << false << QStringList();
    QTest::newRow("off: nothing") << "false"
                                  << "127.0.0.1"
                                  << "john" << false << false << QStringList();
    QTest::newRow("assigned user without e-mail")
        << "true"
        << "127.0.0.1"
        << "former" << false << false
        << QStringList{"To send a mail notification the assigned person must have a valid "
                       "mail address."};
    QTest::newRow("nobody listens: warning, still saved")
        << "true"
        << "127.0.0.1"
        << "john" << true << false
        << QStringList{"Error sending notification mail to john@example.com"};
}

void TestIncidentEditor::mailAfterSave() {
    QFETCH(QString, notify);
    QFETCH(QString, server);
    QFETCH(QString, to);
    QFETCH(bool, closedPort);
    QFETCH(bool, mailed);
    QFETCH(QStringList, warnings);
    {
        // The settings object is closed at the end of this block, before the editor reads them.
        QSettings settings(QSettings::IniFormat, QSettings::UserScope, "Varnetic", "Quillory");
        if (!notify.isNull())
            settings.setValue("MailNotify", notify);
        settings.setValue("EmailServer", server);
    }
    if (closedPort) {
        // The probe takes a free port and stops listening when it goes out of scope, so the port
        // given to the mail code then has no listener.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        NotificationMail::SmtpPort = probe.serverPort();
    }
    // Clears the e-mail of "former" whatever the demo data holds, and the users are reloaded so
    // the data module sees it.
    run("UPDATE USERS SET EMAIL = NULL WHERE NAME = 'former'");
    dmData->LoadUsers(demoProject);

    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Crash when saving #5'");
    auto editor = open(id);
    TIncidentGeneralPage* g = editor->tabGeneral;
    // Assigning another user is the change that makes the save send a notice.
    g->comboTo->setCurrentIndex(g->comboTo->findText(to));
    answerNextQuestion("butYes");
    QVERIFY(editor->close());

    const int toId = UserIdByName(dmData->UsersList, to);
    // The assignment is stored whatever happens to the mail afterwards.
    QCOMPARE(value(QString("SELECT TO_USER FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id)).toInt(),
             toId);
    // The warnings must match exactly: none when mail is off or sent, one when the user has no
    // address or the send fails.
    QCOMPARE(boxTexts(TMessageBox::takeShown()), warnings);
    const QList<TTestSmtpServer::Mail> mails = receiver_.takeMails();
    // At most one mail, and only in the row where it is expected.
    QCOMPARE(mails.size(), mailed ? 1 : 0);
    if (!mailed)
        return;
    // #5 was reported by maria and assigned to her, and is filed under Database.
    QCOMPARE(mails.first().from, QString("maria@example.com"));
    QCOMPARE(mails.first().to, QStringList{"john@example.com"});
    const QString data = QString::fromUtf8(mails.first().data);
    // Mail headers and body lines end in two-character line breaks, so each expected line is
    // looked for with its breaks.
    QVERIFY(data.contains("\r\nSubject: Quillory\r\n"));
    for (const QString& line :
         {QString(" a new incident has been assigned to you by the user: maria.\r\n"),
          QString("\r\nProject: Demo\r\n"), QString("\r\nIncident no: %1\r\n").arg(id),
          QString("\r\nSubject: Crash when saving #5\r\n"),
          QString("\r\nPath: \\Demo\\Server\\Database\r\n"),
          "\r\nState: " + g->comboState->currentText() + "\r\n",
          "\r\nPriority: " + g->comboPriority->currentText() + "\r\n"})
        QVERIFY2(data.contains(line), qPrintable(line));
}

void TestIncidentEditor::childWindowAsksAndIsFreed() {
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    QMdiArea area;
    // The hook below routes the editor into this area; it is cleared right after opening.
    area.show();
    WindowHooks.childArea = &area;
    dmData->IncidentToOpen = id;
    OpenIncidentEditorWindow();
    WindowHooks.childArea = nullptr;
    QCOMPARE(area.subWindowList().size(), 1);
    QMdiSubWindow* frame = area.subWindowList().first();
    QPointer<TFIncidentDetails> editor = qobject_cast<TFIncidentDetails*>(frame->widget());
    QVERIFY(editor);
    QCOMPARE(editor->IncidentId, id);
    QCOMPARE(editor->tabGeneral->editSubject->text(), QString("Wrong total in report #1"));

    // Closing the frame asks the editor; Cancel keeps both.
    editor->tabGeneral->editSubject->setText("Changed");
    // Closing the frame asks the editor; Cancel keeps the frame and the editor alive.
    answerNextQuestion("butCancel");
    frame->close();
    QCOMPARE(questions_, 1);
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(editor);

    // No discards the change; the editor is freed later, so the check retries until the pointer is
    // null.
    answerNextQuestion("butNo");
    frame->close();
    QCOMPARE(questions_, 2);
    QTRY_VERIFY(editor.isNull());
    QCOMPARE(area.subWindowList().size(), 0);
}

void TestIncidentEditor::goToIncident_data() {
    // Rows: an existing incident, a number with no incident, another project's incident, and a
    // cancelled dialog.
    QTest::addColumn<QString>("number"); // "other": an incident of another project
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("message");
    QTest::newRow("an incident of the project") << "3" << true << true << "";
    QTest::newRow("no such incident")
        << "99999" << true << false << "There is no incident 99999 in this project.";
    QTest::newRow("another project's incident")
        << "other" << true << false << "There is no incident %1 in this project.";
    QTest::newRow("cancelled") << "3" << false << false << "";
}

// Ctrl+G's command: the number typed opens that incident of the current
// project; any other number is refused with a message.
void TestIncidentEditor::goToIncident() {
    QFETCH(QString, number);
    QFETCH(bool, accept);
    QFETCH(bool, opened);
    QFETCH(QString, message);
    int id = number.toInt();
    if (number == QLatin1String("other")) {
        TFbQuery add(&dmData->dbServer, &dmData->transDefault);
        // Adds an incident to another project so that a real number outside the current project
        // can be typed.
        add.setSQL("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'Elsewhere', '', '1', "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), 2, 1, 1, 1, 1)");
        add.execute();
        dmData->CommitIfActive(dmData->transDefault);
        // The incident just added is taken to be the highest id of project 2; its id also fills
        // the message's %1.
        id =
            uitestkit::scalar(path_, "SELECT MAX(ID_INCIDENT) FROM INCIDENTS WHERE ID_PROJECT = 2");
        QVERIFY(id > 0);
        message = message.arg(id);
    }
    // The answer checks the dialog's label, types the id and then accepts or cancels.
    auto answer = uitestkit::answerModal<QInputDialog>([id, accept](QInputDialog* dialog) {
        QCOMPARE(dialog->labelText(), QStringLiteral("Incident number:"));
        dialog->setIntValue(id);
        accept ? dialog->accept() : dialog->reject();
    });
    QWidget parent;
    // Only a top-level editor counts as opened, so top-level widgets are searched for
    // TFIncidentDetails.
    GoToIncident(&parent);
    QVERIFY(answer->seen);

    QList<TFIncidentDetails*> editors;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* editor = qobject_cast<TFIncidentDetails*>(window))
            editors << editor;
    QCOMPARE(editors.size(), opened ? 1 : 0);
    if (opened) {
        QCOMPARE(editors.first()->IncidentId, id);
        QCOMPARE(editors.first()->tabGeneral->editSubject->text(),
                 uitestkit::value(path_, QStringLiteral("SELECT DESCRIPTION FROM INCIDENTS "
                                                        "WHERE ID_INCIDENT = %1")
                                             .arg(id))
                     .toString());
        // The opened editor is deleted here, since the test owns nothing else that would free it.
        delete editors.first();
    }
    const auto shown = TMessageBox::takeShown();
    // A refused number gives exactly one message with that text; an opened or cancelled one gives
    // none.
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty())
        QCOMPARE(shown.first().text, message);
}

void TestIncidentEditor::saveElsewhere(int id,
                                       const std::function<void(TIncidentRecord&)>& change) {
    // A second data module on its own connection to the same database acts as the other copy of
    // the program.
    TdmData other;
    other.OpenConnection(QString(), path_, "SYSDBA", QString());
    // An empty change deletes the incident and commits, without loading anything first.
    if (!change) {
        other.RestartTransaction(other.transDefault);
        other.procDelIncident.setInteger("ID_INCIDENT", id);
        other.procDelIncident.execute();
        other.CommitIfActive(other.transDefault);
        return;
    }
    // The users are loaded so that maria's id can be found by name.
    other.LoadUsers(demoProject);
    // loaded is kept as the base SaveIncident compares against, and theirs is that base with the
    // change applied.
    const TIncidentRecord loaded = LoadIncident(other, id);
    TIncidentRecord theirs = loaded;
    change(theirs);
    theirs.LastModifiedBy = UserIdByName(other.UsersList, "maria");
    // The enums are cast to int for the comparison; the other copy's save must succeed, or the
    // test's situation never arises.
    QCOMPARE(int(SaveIncident(other, theirs, loaded, demoProject).outcome),
             int(TIncidentSaveResult::Outcome::Saved));
}

void TestIncidentEditor::saveMeetsAnotherCopysSave_data() {
    // "Escape" presses Escape in the dialog instead of clicking a button.
    QTest::addColumn<QString>("answer"); // a button of the dialog, or "Escape"
    QTest::newRow("keep editing") << "butKeepEditing";
    QTest::newRow("Escape keeps editing") << "Escape";
    QTest::newRow("reload theirs") << "butReloadTheirs";
    QTest::newRow("save mine anyway") << "butSaveMineAnyway";
}

// The editor's save after another copy saved the incident: nothing is
// written until the user chooses, and each choice does what it says.
void TestIncidentEditor::saveMeetsAnotherCopysSave() {
    QFETCH(QString, answer);
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    const QString row = QString(" FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id);
    auto editor = open(id);
    TIncidentGeneralPage* g = editor->tabGeneral;
    g->editSubject->setText("My subject");
    g->Memo->appendPlainText("My note");
    const QString myMemo = g->Memo->toPlainText();
    // The state as an id (position + 1); it must differ from their 5 so the state shows up in the
    // list of changes.
    const int myStatus = g->comboState->currentIndex() + 1;
    QVERIFY(myStatus != 5);
    saveElsewhere(id, [](TIncidentRecord& theirs) {
        theirs.Text = "Their note";
        theirs.IdStatus = 5;
    });
    // Their save time is read back, so the dialog's text can be compared with the same time
    // formatted by LongTimeText.
    const QDateTime theirTime = value("SELECT DATE_LAST_MODIFIED" + row).toDateTime();
    const int history =
        value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt();

    QString who;
    QList<QStringList> listed;
    // The save question first; the dialog's answer is armed once it is answered.
    answers_.push_back(uitestkit::answerModal<TFConfirm>([&](TFConfirm* confirm) {
        ++questions_;
        answers_.push_back(uitestkit::answerModal<TFCollision>([&](TFCollision* dialog) {
            who = dialog->lbWho->text();
            for (int i = 0; i < dialog->listChanges->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = dialog->listChanges->topLevelItem(i);
                listed << QStringList{item->text(0), item->text(1), item->text(2)};
            }
            // Keep editing has the focus, so Enter or an unconsidered key keeps the user's edits.
            QCOMPARE(dialog->focusWidget(), static_cast<QWidget*>(dialog->butKeepEditing));
            if (answer == "Escape")
                QTest::keyClick(dialog, Qt::Key_Escape);
            else
                dialog->findChild<QPushButton*>(answer)->click();
        }));
        confirm->findChild<QPushButton*>("butYes")->click();
    }));
    // close() returns only after both dialogs are answered; true means the window closed.
    const bool closed = editor->close();
    QCOMPARE(questions_, 1);
    QVERIFY2(who.startsWith("maria saved this incident at " + LongTimeText(theirTime.time())),
             qPrintable(who));
    const QStringList subjectRow{"Subject", "Wrong total in report #1", "My subject"};
    // Only the user changed the subject, so it has no row; the description and state changed on
    // both sides and are listed, theirs then mine.
    QVERIFY(!listed.contains(subjectRow)); // mine alone: not theirs to show
    QCOMPARE(listed.size(), 2);
    QCOMPARE(listed.at(0).at(0), QString("Description"));
    QCOMPARE(listed.at(0).at(1), QString("Their note"));
    // StatusList.at(4) describes their status 5, and at(myStatus - 1) describes mine.
    QCOMPARE(listed.at(1), (QStringList{"State", dmData->StatusList.at(4).Description,
                                        dmData->StatusList.at(myStatus - 1).Description}));
    QCOMPARE(TMessageBox::takeShown().size(), 0);

    // Only Save mine anyway closes the window and writes, with one new history row; every other
    // answer leaves their save in place.
    const bool saved = answer == "butSaveMineAnyway";
    QCOMPARE(closed, saved);
    QCOMPARE(value("SELECT DESCRIPTION" + row).toString(),
             saved ? QString("My subject") : QString("Wrong total in report #1"));
    QCOMPARE(value("SELECT ID_STATUS" + row).toInt(), saved ? myStatus : 5);
    QCOMPARE(value(QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(id)).toInt(),
             history + (saved ? 1 : 0));
    if (saved) {
        QCOMPARE(value("SELECT TEXT" + row).toString(), MemoTextToStored(myMemo));
        QCOMPARE(value("SELECT LAST_MODIFIED_BY" + row).toInt(), dmData->CurrentUser()->Id);
        return;
    }
    QVERIFY(editor->isVisible());
    // Reload shows their incident with the user's subject and memo kept aside, read-only, to copy
    // from, and the window counts as unmodified.
    if (answer == "butReloadTheirs") {
        // Theirs on show, mine beside it to copy from; no edits of its own.
        QCOMPARE(g->editSubject->text(), QString("Wrong total in report #1"));
        QCOMPARE(g->comboState->currentIndex(), 4);
        QVERIFY(g->Memo->toPlainText().startsWith("Their note\n\n[ admin "));
        QVERIFY(editor->groupKeptText->isVisible());
        QCOMPARE(editor->groupKeptText->editKeptSubject->text(), QString("My subject"));
        QCOMPARE(editor->groupKeptText->memoKept->toPlainText(), myMemo);
        QVERIFY(editor->groupKeptText->memoKept->isReadOnly());
        QVERIFY(!editor->barChanged->isVisible());
        QVERIFY(!editor->IsModified);
        // Theirs is now the base: an edit saves without another question.
        g->editVersion->setText("7.7");
        answerNextQuestion("butYes");
        QVERIFY(editor->close());
        QCOMPARE(value("SELECT PROJECT_VERSION" + row).toString(), QString("7.7"));
        QCOMPARE(value("SELECT ID_STATUS" + row).toInt(), 5);
        return;
    }
    // Keep editing: every edit still there, and the bar says why.
    QCOMPARE(g->editSubject->text(), QString("My subject"));
    QCOMPARE(g->Memo->toPlainText(), myMemo);
    QVERIFY(editor->IsModified);
    QVERIFY(editor->barChanged->isVisible());
    QVERIFY2(editor->barChanged->lbChanged->text().startsWith("Changed by maria at "),
             qPrintable(editor->barChanged->lbChanged->text()));
    QCOMPARE(value("SELECT TEXT" + row).toString(), QString("Their note"));
    answerNextQuestion("butNo");
    QVERIFY(editor->close());
}

void TestIncidentEditor::changedElsewhere_data() {
    // Rows cover edits or none, deletion, events heard or only window activation, and a guest.
    QTest::addColumn<QString>("user");   // who has the editor open
    QTest::addColumn<bool>("edited");    // the editor holds an edit
    QTest::addColumn<bool>("deleted");   // deleted elsewhere instead of changed
    QTest::addColumn<bool>("listening"); // events are heard; else activation tells
    QTest::newRow("edits: the bar, Reload keeps them on show") << "admin" << true << false << true;
    QTest::newRow("no edits: reloads by itself") << "admin" << false << false << true;
    QTest::newRow("no events, edits: the bar on activation") << "admin" << true << false << false;
    QTest::newRow("no events, no edits: reloads on activation")
        << "admin" << false << false << false;
    QTest::newRow("deleted: the bar says so") << "admin" << false << true << true;
    QTest::newRow("guest: reloads by itself, no bar") << "guest" << false << false << true;
}

// Another copy changes or deletes the incident of an open editor.
void TestIncidentEditor::changedElsewhere() {
    QFETCH(QString, user);
    QFETCH(bool, edited);
    QFETCH(bool, deleted);
    QFETCH(bool, listening);
    if (user == "guest") {
        dmData->UserName = "guest";
        dmData->SecurityLevel = slGuest;
    }
    // The editor reaches team events through the global teamEvents; the guard clears it again when
    // the test leaves.
    TTeamEvents events;
    events.setProject(demoProject);
    events.setListening(listening);
    teamEvents = &events;
    const std::unique_ptr<TTeamEvents, void (*)(TTeamEvents*)> leave(
        &events, [](TTeamEvents*) { teamEvents = nullptr; });
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Wrong total in report #1'");
    auto editor = open(id);
    // Waiting until the opening's activation is over means a later activation is the one that
    // makes the editor check again.
    QVERIFY(QTest::qWaitForWindowActive(editor.get())); // the activation of the opening is over
    TIncidentGeneralPage* g = editor->tabGeneral;
    if (edited)
        g->editSubject->setText("My subject");
    const QString memo = g->Memo->toPlainText();
    // The priority must not already be at position 0, or their change to priority 1 could not be
    // seen on screen.
    QVERIFY(g->comboPriority->currentIndex() != 0);
    if (deleted)
        saveElsewhere(id, {});
    else
        saveElsewhere(id, [](TIncidentRecord& theirs) {
            theirs.Text = "Their note";
            theirs.IdPriority = 1;
        });
    if (listening) {
        // Reports an incident change in the demo project, as if a database event had come in.
        events.received(TeamEventNames::incidents(demoProject));
    } else {
        // Nothing heard (a database without the triggers, a lost event
        // connection): nothing happens until the window is activated.
        QTest::qWait(2 * TTeamEvents::CoalesceMilliseconds);
        QVERIFY(!editor->barChanged->isVisible());
        QVERIFY(g->comboPriority->currentIndex() != 0);
        QEvent activate(QEvent::WindowActivate);
        QCoreApplication::sendEvent(editor.get(), &activate);
    }
    // The bar appears when the user has edits to lose or the incident is gone; otherwise the
    // editor reloads by itself, seen as priority position 0.
    const bool bar = edited || deleted;
    if (bar)
        QTRY_VERIFY(editor->barChanged->isVisible());
    else
        QTRY_COMPARE(g->comboPriority->currentIndex(), 0);
    QCOMPARE(editor->barChanged->isVisible(), bar);
    QCOMPARE(questions_, 0);
    QCOMPARE(TMessageBox::takeShown().size(), 0);
    if (deleted) {
        QCOMPARE(editor->barChanged->lbChanged->text(),
                 QString("This incident was deleted by someone else."));
        // A deleted incident has nothing to reload, so the bar offers no Reload.
        QVERIFY(!editor->barChanged->butReload->isVisible());
        return;
    }
    if (edited) {
        QVERIFY2(editor->barChanged->lbChanged->text().startsWith("Changed by maria at "),
                 qPrintable(editor->barChanged->lbChanged->text()));
        QCOMPARE(g->editSubject->text(), QString("My subject")); // nothing taken from the user
        QCOMPARE(g->Memo->toPlainText(), memo);
        // Reload puts theirs on show and keeps the user's subject in the group beside it.
        editor->barChanged->butReload->click();
        QVERIFY(!editor->barChanged->isVisible());
        QVERIFY(editor->groupKeptText->isVisible());
        QCOMPARE(editor->groupKeptText->editKeptSubject->text(), QString("My subject"));
    } else {
        QVERIFY(!editor->groupKeptText->isVisible());
    }
    QCOMPARE(g->editSubject->text(), QString("Wrong total in report #1"));
    QCOMPARE(g->comboPriority->currentIndex(), 0);
    QVERIFY(g->Memo->toPlainText().startsWith("Their note"));
    // A guest's reloaded memo gets no stamp.
    QCOMPARE(g->Memo->toPlainText().contains("[ guest"), false); // no stamp for a guest
    QVERIFY(!editor->IsModified);
    QVERIFY(editor->close());
    QCOMPARE(questions_, 0);
    // Closing after the reload writes nothing: the stored text is still theirs.
    QCOMPARE(value(QString("SELECT TEXT FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(id)).toString(),
             QString("Their note"));
}

// Builds main for this class; the slots defined below are declared in it, so their place after
// this line makes no difference.
QTEST_MAIN(TestIncidentEditor)
#include "test_incident_editor.moc"

void TestIncidentEditor::historyHeaderSortsDatesAsDates() {
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Mail not sent #8'");
    QVERIFY(id > 0);
    // Only the rows inserted below remain, so the history holds exactly six entries.
    run(QString("DELETE FROM HISTORY WHERE ID_INCIDENT = %1").arg(id));
    // In the list's short dates their texts sort otherwise: 10/1/24, 11/3/24,
    // 12/25/23, 2/10/24, 9/30/24.
    const QStringList dates{"2024-02-10 09:00:00", "2024-11-03 08:00:00", "2023-12-25 10:00:00",
                            "2024-10-01 00:00:00", "2024-09-30 23:59:00"};
    // Paths \Demo\a to \Demo\e ('a' + i) make the path order the same as row a to row e.
    for (int i = 0; i < dates.size(); ++i)
        run(QString("INSERT INTO HISTORY (ID_HISTORY, ID_INCIDENT, PATH, DESCRIPTION, "
                    "MODIFIED_DATE) VALUES (NEXT VALUE FOR GEN_HISTORY, %1, '\\Demo\\%2', "
                    "'row %2', '%3')")
                .arg(id)
                .arg(QChar('a' + i))
                .arg(dates.at(i)));
    // A sixth row without MODIFIED_DATE sorts before every date going up and after them going
    // down.
    run(QString("INSERT INTO HISTORY (ID_HISTORY, ID_INCIDENT, PATH, DESCRIPTION) VALUES "
                "(NEXT VALUE FOR GEN_HISTORY, %1, '\\Demo\\f', 'no date')")
            .arg(id));
    auto editor = open(id);
    QTreeWidget* history = editor->ViewHistoryList;
    // Opened in path order, without a sort indicator.
    QCOMPARE(column(history, 1),
             (QStringList{"row a", "row b", "row c", "row d", "row e", "no date"}));
    QCOMPARE(history->header()->sortIndicatorSection(), -1);

    // The History tab must be current, or the header is not visible and cannot be clicked.
    editor->pageControl->setCurrentWidget(editor->tabHistory);
    QHeaderView* header = history->header();
    QTRY_VERIFY(header->isVisible());
    // Clicks the middle of a section, found from its position in the viewport and its width.
    auto clickHeader = [header](int section) {
        const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
    };
    // The first click sorts going up: no date, then c, a, e, d, b.
    clickHeader(hcLastModifyDate);
    QCOMPARE(column(history, 1),
             (QStringList{"no date", "row c", "row a", "row e", "row d", "row b"}));
    clickHeader(hcLastModifyDate); // newest first
    QCOMPARE(column(history, 1),
             (QStringList{"row b", "row d", "row e", "row a", "row c", "no date"}));
    // Sorting by subject puts "no date" before "row a" to "row e".
    clickHeader(hcSubject);
    QCOMPARE(column(history, 1),
             (QStringList{"no date", "row a", "row b", "row c", "row d", "row e"}));
    QVERIFY(editor->close());
}

void TestIncidentEditor::saveIsConfirmedInTheStatusBar() {
    QStringList status;
    // Collects every status bar text, so the check shows exactly one confirmation per save.
    WindowHooks.showStatus = [&status](const QString& text) { status << text; };
    const int id = idOf("INCIDENTS", "ID_INCIDENT", "DESCRIPTION = 'Mail not sent #8'");
    auto editor = open(id);
    editor->tabGeneral->editVersion->setText("9.9");
    answerNextQuestion("butYes");
    QVERIFY(editor->close());
    // One text, naming the saved incident's id.
    QCOMPARE(status, QStringList{QString("Incident %1 saved").arg(id)});

    // A refused save confirms nothing.
    status.clear();
    auto again = open(id);
    again->tabGeneral->editSubject->setText(QString());
    again->tabGeneral->editSubject->setText("Snowman \u2603");
    answerNextQuestion("butYes");
    // The save fails on the character outside Latin-1: nothing goes to the status bar and the
    // window stays open.
    QVERIFY(!again->close());
    QCOMPARE(status, QStringList());
    // Drains the error box the failed save showed.
    TMessageBox::takeShown();
    // Marked unmodified so the window holds no edit when the test ends.
    again->IsModified = false;
}
