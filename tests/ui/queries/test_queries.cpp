/*
 * Drives the query builder, the save-query dialog and the saved-queries dialog through their
 * widgets, and checks both what they show and what reaches the database. init gives every test a
 * fresh demo database, adds one incident to project 2 and points WindowHooks.openIncidentsList at
 * a recorder of dmData->IncidentsSQL. Statements are run by ids on the data module's attachment
 * and compared with reference queries. countInSecondAttachment and the uitestkit calls on path_
 * read through a separate attachment, which proves what was committed. commitElsewhere plays
 * another copy of the program that writes between a dialog's loading and its action.
 */
#include "uConfirm.h"
#include "uFolderPathBox.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uNewQuery.h"
#include "uSaveQuery.h"
#include "uSavedQueries.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QTreeView>
#include <QTreeWidget>
#include <QtTest>

// The query builder, the save-query and the saved-queries dialogs on a real
// demo database (project "Demo" id 1, logged in as admin). The incidents list
// is stood in for by a hook that records the statement it was given; the
// statement is then run against the database.
class TestQueries : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void builderShowsItsChoices();
    void buildAndRun_data();
    void buildAndRun();
    void rowsFollowFragments();
    void rowsShowNamesAndStoreIds_data();
    void rowsShowNamesAndStoreIds();
    void clickOnCriterionResetsFields();
    void closingClearsCriteria_data();
    void closingClearsCriteria();
    void failedListKeepsCriteria();
    void saveNameRules_data();
    void saveNameRules();
    void saveKeys_data();
    void saveKeys();
    void saveFromBuilderKeepsCriteria();
    void savedQueriesExecute();
    void savedQueriesDelete_data();
    void savedQueriesDelete();
    void savedQueriesDeleteFailureKeepsEntry();
    void savedQueriesCancel();
    void savedQueriesShowCriteria();
    void savedQueriesRename_data();
    void savedQueriesRename();

private:
    // One criterion as the user enters it: criterion row, logical operator
    // row, comparison row and the value (number, yyyy-MM-dd, combo row or
    // entry text, text; "pick:" and a folder's name picks it in the folder
    // drop-down, "pick:" alone the project).
    struct Step {
        // The row clicked in criteriaList; addCriterion also requires pageControl to turn to the
        // page of that same index, 10 being the project version.
        int page;
        // Index in comboLogicalOperator: 0 gives AND and 1 gives OR, as the rows' fragments show.
        int op;
        // Index in comboCriteriaComp, which has six entries; the data use 0 for =, 1 for !=, 2 for
        // >, 3 for >= and 4 for <.
        int cmp;
        // Parsed by addCriterion according to the page's field: on combo pages a number is an
        // index, and -1 leaves nothing chosen.
        QString value;
    };
    void addCriterion(TFNewQuery& builder, const Step& step);
    static void clickCriterion(TFNewQuery& builder, int row);
    static void pickFolder(TFNewQuery& builder, const QString& name);
    // text with "%name" replaced by the id of the demo account or folder of
    // that name.
    QString withIds(QString text);
    void commitElsewhere(const QString& sql);
    int scalar(const QString& sql);
    QList<int> ids(const QString& sql);
    int countInSecondAttachment(const QString& sql);
    int userId(const QString& name);

    uitestkit::Fixture kit_;
    QString path_;
    QStringList opened_; // IncidentsSQL at each call of openIncidentsList
    int elsewhere_ = 0;  // an incident of the second project
};

void TestQueries::init() {
    kit_.startTest();
    path_ = kit_.logInToNewDemo();
    // Every expected statement hard-codes ID_PROJECT = 1, so the login must land in project 1.
    QCOMPARE(dmData->CurrentProjectId(), 1);

    // An incident of the second project that every OR criterion below would
    // reach if criteria were not kept inside the project: priority 3, status
    // 1, version 1.2.0, at the root.
    const int editor = scalar("SELECT ID_USER FROM USERS WHERE NAME = 'editor'");
    // Inserted through the data module's stored procedure in a restarted default transaction and
    // committed at once, so it exists for both attachments; RESULT_ID returns its id.
    TFbStoredProc& proc = dmData->procAddEditIncident;
    dmData->RestartTransaction(dmData->transDefault);
    proc.clearParameters();
    const QList<QPair<QString, QVariant>> params{{"ID_INCIDENT", -1},
                                                 {"ID_PARENT", 0},
                                                 {"DESCRIPTION", "Elsewhere"},
                                                 {"TEXT", "x"},
                                                 {"PROJECT_VERSION", "1.2.0"},
                                                 {"FROM_USER", editor},
                                                 {"TO_USER", editor},
                                                 {"LAST_MODIFIED_BY", editor},
                                                 {"ID_PROJECT", 2},
                                                 {"ID_PRIORITY", 3},
                                                 {"ID_SEVERITY", 3},
                                                 {"ID_CATEGORY", 1},
                                                 {"ID_STATUS", 1}};
    for (const auto& p : params)
        proc.setValue(p.first, p.second);
    proc.execute();
    // Kept so that buildAndRun can assert that no built statement ever returns this incident.
    elsewhere_ = proc.asInteger("RESULT_ID");
    dmData->CommitIfActive(dmData->transDefault);

    // Reset per test so opened_ holds only this test's statements; the hook records the statement
    // and opens no incidents window.
    opened_.clear();
    WindowHooks.openIncidentsList = [this] { opened_.append(dmData->IncidentsSQL); };
}

void TestQueries::cleanup() {
    kit_.endTest();
}

// Reads the first column of the first row on the data module's own connection and default
// transaction, so it also sees that transaction's uncommitted work; returns -1 when the statement
// yields no row.
int TestQueries::scalar(const QString& sql) {
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.open();
    const int value = query.next() ? query.asInteger(0) : -1;
    query.close();
    return value;
}

// Reads the ID_INCIDENT column by name, so the statement must return it; the ids come back sorted,
// so two statements compare as sets of rows whatever their order.
QList<int> TestQueries::ids(const QString& sql) {
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.open();
    QList<int> result;
    while (query.next())
        result.append(query.asInteger("ID_INCIDENT"));
    query.close();
    std::sort(result.begin(), result.end());
    return result;
}

// Goes through path_ on a separate attachment, which sees only committed rows.
int TestQueries::countInSecondAttachment(const QString& sql) {
    return uitestkit::scalar(path_, sql);
}

// Looks the name up in dmData->UsersList and returns -1 when no listed account has it.
int TestQueries::userId(const QString& name) {
    for (const TUser& user : dmData->UsersList)
        if (user.Name == name)
            return user.Id;
    return -1;
}

// Accounts are looked up in the loaded list and folders in the database through path_. For
// example, "AND FROM_USER = %john" becomes "AND FROM_USER = " followed by John's id. An account
// name that is not listed gives -1.
QString TestQueries::withIds(QString text) {
    for (const char* user : {"john", "maria", "admin"})
        text.replace(QLatin1Char('%') + QLatin1String(user), QString::number(userId(user)));
    for (const char* folder : {"Database", "Reports"})
        text.replace(QLatin1Char('%') + QLatin1String(folder),
                     QString::number(uitestkit::folderId(path_, folder)));
    return text;
}

// Another copy of the program: its statement, committed on an attachment of
// its own.
void TestQueries::commitElsewhere(const QString& sql) {
    // Uses a connection of its own, apart from dmData->dbServer; the statement is committed and
    // the connection closed before the call returns.
    TFbConnection connection;
    connection.open(QString(), path_, QStringLiteral("SYSDBA"), QString());
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    query.setSQL(sql);
    query.execute();
    transaction.commit();
    connection.close();
}

void TestQueries::pickFolder(TFNewQuery& builder, const QString& name) {
    auto* box = builder.findChild<TFolderPathBox*>("comboFolderPath");
    // This default, the model's first top-level row, is what an empty name picks; the data call it
    // the project.
    QModelIndex wanted = box->Model()->index(0, 0);
    // A std::function, so that the lambda can call itself. The search goes depth first over the
    // whole tree and overwrites wanted at each match, so with duplicate names the last match in
    // that order wins; no match leaves the first row.
    std::function<void(const QModelIndex&)> find = [&](const QModelIndex& parent) {
        for (int row = 0; row < box->Model()->rowCount(parent); ++row) {
            const QModelIndex child = box->Model()->index(row, 0, parent);
            if (child.data().toString() == name)
                wanted = child;
            find(child);
        }
    };
    if (!name.isEmpty())
        find(wanted);
    // Opens the popup for real and waits for its tree to show. It then expands every ancestor so
    // the row can be reached, makes the row current, confirms with Return and waits for the popup
    // to close.
    box->showPopup();
    QTreeView* tree = box->TreeView();
    QTRY_VERIFY(tree->isVisible());
    for (QModelIndex up = wanted.parent(); up.isValid(); up = up.parent())
        tree->expand(up);
    tree->setCurrentIndex(wanted);
    QTest::keyClick(tree, Qt::Key_Return);
    QTRY_VERIFY(!tree->isVisible());
}

void TestQueries::clickCriterion(TFNewQuery& builder, int row) {
    auto* list = builder.findChild<QListWidget*>("criteriaList");
    const QRect rect = list->visualItemRect(list->item(row));
    // Clicks at the item's centre on the viewport, so the builder reacts to a user's click rather
    // than to a bare change of the current row.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

void TestQueries::addCriterion(TFNewQuery& builder, const Step& step) {
    clickCriterion(builder, step.page);
    // The stacked page must follow the clicked row before any value is entered.
    QCOMPARE(builder.findChild<QStackedWidget*>("pageControl")->currentIndex(), step.page);
    // The value field is taken to be the second descendant widget of the current page;
    // findChildren searches recursively.
    QWidget* field = builder.findChild<QStackedWidget*>("pageControl")
                         ->currentWidget()
                         ->findChildren<QWidget*>()
                         .at(1);
    // number is 0 when the value is not a number. isNumber tells a combo whether to pick by index
    // or by text, so "-1" leaves the combo with nothing chosen and "Closed" is found by its text.
    bool isNumber = false;
    const int number = step.value.toInt(&isNumber);
    // "pick:" is tested first, so a folder page can be given a pick instead of a spin box value;
    // mid(5) drops the prefix and leaves the folder name or nothing.
    if (step.value.startsWith(QLatin1String("pick:")))
        pickFolder(builder, step.value.mid(5));
    else if (auto* spin = qobject_cast<QSpinBox*>(field))
        spin->setValue(number);
    else if (auto* date = qobject_cast<QDateEdit*>(field))
        date->setDate(QDate::fromString(step.value, Qt::ISODate));
    else if (auto* combo = qobject_cast<QComboBox*>(field))
        combo->setCurrentIndex(isNumber ? number : combo->findText(step.value));
    else if (auto* edit = qobject_cast<QLineEdit*>(field))
        edit->setText(step.value);
    else
        QFAIL("no value field on the page");
    // After a QFAIL the helper has already returned. Otherwise the operator and the comparison are
    // chosen last, and Add builds the row and its fragment from everything set.
    builder.findChild<QComboBox*>("comboLogicalOperator")->setCurrentIndex(step.op);
    builder.findChild<QComboBox*>("comboCriteriaComp")->setCurrentIndex(step.cmp);
    builder.findChild<QPushButton*>("butAddCriteria")->click();
}

void TestQueries::builderShowsItsChoices() {
    // Checks a freshly shown builder: eleven criteria with the first current, AND preselected, six
    // comparisons, and user and state combos that are filled but have nothing chosen.
    TFNewQuery builder;
    builder.show();
    QCOMPARE(builder.windowTitle(), QStringLiteral("Generate new query"));
    auto* list = builder.findChild<QListWidget*>("criteriaList");
    QCOMPARE(list->count(), 11);
    QCOMPARE(list->item(10)->text(), QStringLiteral("Project version"));
    QCOMPARE(list->currentRow(), 0);
    QCOMPARE(builder.findChild<QStackedWidget*>("pageControl")->currentIndex(), 0);
    auto* ops = builder.findChild<QComboBox*>("comboLogicalOperator");
    QCOMPARE(ops->count(), 2);
    QCOMPARE(ops->currentText(), QStringLiteral("AND"));
    QCOMPARE(builder.findChild<QComboBox*>("comboCriteriaComp")->count(), 6);
    QCOMPARE(builder.findChild<QLabel*>("lbComparationMode")->text(),
             QStringLiteral("Comparison mode::"));
    for (const char* name : {"comboFromUser", "comboToUser"}) {
        auto* combo = builder.findChild<QComboBox*>(name);
        // Both user combos list every account in dmData->UsersList.
        QCOMPARE(combo->count(), dmData->UsersList.size());
        QCOMPARE(combo->currentIndex(), -1);
    }
    auto* states = builder.findChild<QComboBox*>("comboState");
    QCOMPARE(states->count(), 14);
    QCOMPARE(states->currentIndex(), -1);
    // The headers are the catalogue's, in the language of the interface;
    // every label names its field.
    auto headers = [&builder] {
        QStringList texts;
        const QTreeWidgetItem* header = builder.findChild<QTreeWidget*>("queryList")->headerItem();
        for (int i = 0; i < header->columnCount(); ++i)
            texts << header->text(i);
        return texts;
    };
    QCOMPARE(headers(), (QStringList{"#", "Criteria", "Comparison", "Value", "Logical operator"}));
    // Every label must have a buddy widget; a failure names the label's object name.
    for (const QLabel* label : builder.findChildren<QLabel*>())
        QVERIFY2(label->buddy(), qPrintable(label->objectName()));
    // Switches the shared catalogue to Romanian and has the builder reload its texts, so the
    // headers and labels must follow the language.
    MessagesManager->LoadLanguage(languageFilePath("Romana"));
    builder.LoadMessages();
    QCOMPARE(headers(), (QStringList{"#", "Criteriu", "Mod de comparare", "Valoare", "Op. logic"}));
    QCOMPARE(builder.findChild<QLabel*>("lbFolderPath")->text(), QStringLiteral("Dosar:"));
}

void TestQueries::buildAndRun_data() {
    // Each row gives the steps to enter, the criteria text expected after the fixed prefix, and a
    // reference condition for the same rows in project 1.
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<QString>("criteria");
    // What the rows must satisfy, checked in project 1 by a query of its own.
    QTest::addColumn<QString>("reference");

    // The date field takes ISO dates, while the expected fragment carries the date written as
    // dd.MM.yyyy.
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    const QString todayText = QDate::currentDate().toString("dd.MM.yyyy");
    // Reference 1 = 1 stands for every incident of project 1.
    QTest::newRow("no criteria: the whole project") << QList<Step>{} << ""
                                                    << "1 = 1";
    QTest::newRow("status AND, priority OR")
        << QList<Step>{{9, 0, 0, "0"}, {6, 1, 0, "2"}} << " AND ID_STATUS = 1 OR ID_PRIORITY = 3"
        << "ID_STATUS = 1 OR ID_PRIORITY = 3";
    // The first criterion's OR joins the project condition, which holds for
    // every incident of the project: the whole project, and not the root
    // incidents of other projects.
    QTest::newRow("OR first: root folder with !=")
        << QList<Step>{{1, 1, 1, "0"}} << " OR ID_PARENT IS NULL"
        << "1 = 1 OR ID_PARENT IS NULL";
    QTest::newRow("created today, modified before today")
        << QList<Step>{{2, 0, 0, today}, {3, 1, 4, today}}
        << QString(" AND CAST( DATE_START as DATE ) = CAST( '%1' as DATE )  OR CAST( "
                   "DATE_LAST_MODIFIED as DATE ) < CAST( '%1' as DATE ) ")
               .arg(todayText)
        << "CAST(DATE_START AS DATE) = CURRENT_DATE OR CAST(DATE_LAST_MODIFIED AS DATE) < "
           "CURRENT_DATE";
    QTest::newRow("version, OR") << QList<Step>{{0, 0, 0, "3"}, {10, 1, 0, "1.2.0"}}
                                 << " AND ID_INCIDENT = 3 OR PROJECT_VERSION ='1.2.0'"
                                 << "ID_INCIDENT = 3 OR PROJECT_VERSION = '1.2.0'";
    // The quote is doubled in the fragment, so the whole text stays one string literal. No version
    // equals it, hence the reference 1 = 0, an empty result with no database error.
    QTest::newRow("version with a quote matches nothing, fails nothing")
        << QList<Step>{{10, 0, 0, "1.2.0' OR '1'='1"}}
        << " AND PROJECT_VERSION ='1.2.0'' OR ''1''=''1'"
        << "1 = 0";
}

void TestQueries::buildAndRun() {
    QFETCH(QList<Step>, steps);
    QFETCH(QString, criteria);
    QFETCH(QString, reference);

    TFNewQuery builder;
    builder.show();
    for (const Step& step : steps)
        addCriterion(builder, step);
    builder.findChild<QPushButton*>("butExecQuery")->click();

    // Execute accepts and closes the builder and clears its rows, and exactly one statement is
    // handed to the incidents list.
    QVERIFY(!builder.isVisible());
    QCOMPARE(builder.result(), int(QDialog::Accepted));
    QCOMPARE(builder.findChild<QTreeWidget*>("queryList")->topLevelItemCount(), 0);
    const QString prefix = QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1");
    // The criteria go in parentheses after 1 = 1, which keeps an OR inside project 1: " AND
    // ID_STATUS = 1 OR ID_PRIORITY = 3" gives "... ID_PROJECT = 1 AND (1 = 1 AND ID_STATUS = 1 OR
    // ID_PRIORITY = 3)".
    const QString statement = criteria.isEmpty() ? prefix : prefix + " AND (1 = 1" + criteria + ")";
    QCOMPARE(opened_, QStringList{statement});

    // The database runs the statement, which must return the reference's rows and never the
    // project-2 incident added in init; with no criteria the demo project holds 50 incidents.
    const QList<int> rows = ids(statement);
    QCOMPARE(rows,
             ids("SELECT ID_INCIDENT FROM INCIDENTS WHERE ID_PROJECT = 1 AND (" + reference + ")"));
    QVERIFY(!rows.contains(elsewhere_));
    if (criteria.isEmpty())
        QCOMPARE(rows.size(), 50);
}

void TestQueries::rowsFollowFragments() {
    TFNewQuery builder;
    builder.show();
    auto* rows = builder.findChild<QTreeWidget*>("queryList");
    auto* del = builder.findChild<QPushButton*>("butDelCriteria");
    // Adds three rows: an incident number, a folder with OR and !=, and a status.
    addCriterion(builder, {0, 0, 0, "1"});
    addCriterion(builder, {1, 1, 1, "0"});
    addCriterion(builder, {9, 0, 0, "0"});

    // The folder row shows the chosen comparison and the project root,
    // though the fragment ignores the comparison; the logical operator column
    // shows the catalogue's text.
    QTreeWidgetItem* folder = rows->topLevelItem(1);
    QCOMPARE(folder->text(1), QStringLiteral("Folder number"));
    QCOMPARE(folder->text(2), QStringLiteral("!="));
    QCOMPARE(folder->text(3), QStringLiteral("\\Demo"));
    QCOMPARE(folder->text(4), QStringLiteral("OR"));

    // Delete with no row selected leaves all three rows.
    del->click(); // nothing selected: nothing happens
    QCOMPARE(rows->topLevelItemCount(), 3);

    rows->setCurrentItem(rows->topLevelItem(1));
    del->click();
    // Deleting the second row drops only its fragment, and the row after it becomes the selected
    // one.
    QCOMPARE(builder.CriteriaSql, (QStringList{"AND ID_INCIDENT = 1", "AND ID_STATUS = 1"}));
    QCOMPARE(rows->selectedItems(), QList<QTreeWidgetItem*>{rows->topLevelItem(1)});

    addCriterion(builder, {6, 0, 0, "1"});
    QStringList numbers;
    for (int i = 0; i < rows->topLevelItemCount(); ++i)
        numbers << rows->topLevelItem(i)->text(0);
    // After the delete two rows remain, so the added row is numbered 3 like the old third row:
    // numbers are given when a row is added and never redone.
    QCOMPARE(numbers, (QStringList{"1", "3", "3"})); // rows are not renumbered

    rows->setCurrentItem(rows->topLevelItem(2));
    del->click();
    // Deleting the last row leaves no selection, and one fragment goes with the row.
    QCOMPARE(rows->topLevelItemCount(), 2);
    QVERIFY(rows->selectedItems().isEmpty());
    QCOMPARE(builder.CriteriaSql.size(), 2);
}

void TestQueries::rowsShowNamesAndStoreIds_data() {
    // step is what gets entered, shown is the value column of the row, and fragment is the stored
    // criterion once withIds has filled in the ids.
    QTest::addColumn<Step>("step");
    QTest::addColumn<QString>("shown");    // the row's value
    QTest::addColumn<QString>("fragment"); // %name: that account's or folder's id

    // The status shown as Closed is stored as id 14.
    QTest::newRow("status") << Step{9, 0, 0, "Closed"} << "Closed"
                            << "AND ID_STATUS = 14";
    QTest::newRow("priority") << Step{6, 1, 3, "Urgent"} << "Urgent"
                              << "OR ID_PRIORITY >= 2";
    QTest::newRow("severity") << Step{7, 0, 1, "Minor"} << "Minor"
                              << "AND ID_SEVERITY != 4";
    QTest::newRow("category") << Step{8, 0, 0, "Feature request"} << "Feature request"
                              << "AND ID_CATEGORY = 2";
    QTest::newRow("from user") << Step{4, 0, 0, "john"} << "john"
                               << "AND FROM_USER = %john";
    QTest::newRow("to user") << Step{5, 1, 1, "maria"} << "maria"
                             << "OR TO_USER != %maria";
    // Value -1 leaves the To user combo with nothing chosen; the row then shows 0, and the
    // fragment compares with 0.
    QTest::newRow("to user, none chosen: the id") << Step{5, 0, 0, "-1"} << "0"
                                                  << "AND TO_USER = 0";
    QTest::newRow("folder picked") << Step{1, 0, 0, "pick:Database"} << "\\Demo\\Server\\Database"
                                   << "AND ID_PARENT = %Database";
    QTest::newRow("project picked") << Step{1, 0, 1, "pick:"} << "\\Demo"
                                    << "AND ID_PARENT IS NULL";
    // A folder id typed into the spin box is shown as that folder's path.
    QTest::newRow("folder number typed") << Step{1, 1, 0, "%Reports"} << "\\Demo\\Client\\Reports"
                                         << "OR ID_PARENT = %Reports";
    // A number that is no folder's id is shown as typed.
    QTest::newRow("folder number of no folder: the id") << Step{1, 0, 0, "99999"} << "99999"
                                                        << "AND ID_PARENT = 99999";
    QTest::newRow("incident number") << Step{0, 0, 2, "7"} << "7"
                                     << "AND ID_INCIDENT > 7";
    QTest::newRow("version") << Step{10, 0, 0, "1.2.0"} << "1.2.0"
                             << "AND PROJECT_VERSION ='1.2.0'";
}

// The row names what the criterion compares with; the fragment, the saved
// text and the statement keep the ids, so that a query saved here runs as the
// same statement as one saved by a copy that shows ids.
void TestQueries::rowsShowNamesAndStoreIds() {
    QFETCH(Step, step);
    QFETCH(QString, shown);
    QFETCH(QString, fragment);
    // Both the expected fragment and the typed value get the real ids of this database.
    fragment = withIds(fragment);
    step.value = withIds(step.value);

    TFNewQuery builder;
    builder.show();
    addCriterion(builder, step);
    // Column 3 of the row shows the name, while the fragment keeps the id.
    QCOMPARE(builder.findChild<QTreeWidget*>("queryList")->topLevelItem(0)->text(3), shown);
    QCOMPARE(builder.CriteriaSql, QStringList{fragment});

    // answerModal sets up the answer to the TFSaveQuery that the save button opens: the answer
    // names the query and confirms; seen tells whether the dialog opened at all.
    const auto save = uitestkit::answerModal<TFSaveQuery>([](TFSaveQuery* dialog) {
        dialog->findChild<QLineEdit*>("editName")->setText("Made here");
        dialog->findChild<QPushButton*>("butOk")->click();
    });
    builder.findChild<QPushButton*>("butSaveQuery")->click();
    QVERIFY(save->seen);
    // One message is shown, the confirmation of the save.
    QCOMPARE(TMessageBox::takeShown().size(), 1); // saved
    // The criteria text is stored with a space before each fragment; here there is one fragment.
    const QString stored = " " + fragment;
    QCOMPARE(uitestkit::value(path_, "SELECT SQL FROM QUERY WHERE NAME = 'Made here'").toString(),
             stored);

    // Stores a query with the same text, as another copy would write it; quotes are doubled for
    // the SQL literal.
    commitElsewhere(QString("INSERT INTO QUERY (ID_QUERY, NAME, SQL, ID_USER) VALUES (NEXT VALUE "
                            "FOR GEN_QUERY, 'Saved with ids', '%1', %2)")
                        .arg(QString(stored).replace("'", "''"))
                        .arg(userId("admin")));
    // After the reload the two new queries are the last two in the list, this one first. Running
    // each by index sets IncidentsSQL, and the two statements must be the same.
    dmData->UpdateQueriesList();
    const int count = int(dmData->QueriesList.size());
    QCOMPARE(dmData->QueriesList.at(count - 2).Name, QStringLiteral("Made here"));
    dmData->ExecuteQuery(count - 2);
    const QString madeHere = dmData->IncidentsSQL;
    dmData->ExecuteQuery(count - 1);
    QCOMPARE(madeHere, dmData->IncidentsSQL);
    builder.findChild<QPushButton*>("butExecQuery")->click();
    QCOMPARE(opened_, QStringList{madeHere});
    // Running it proves that the database accepts the statement; the rows are not compared.
    ids(madeHere); // the database runs it
}

void TestQueries::clickOnCriterionResetsFields() {
    TFNewQuery builder;
    builder.show();
    // Row 4 is From user, and on arrival its combo has the first account chosen.
    clickCriterion(builder, 4);
    auto* cmp = builder.findChild<QComboBox*>("comboCriteriaComp");
    auto* op = builder.findChild<QComboBox*>("comboLogicalOperator");
    QCOMPARE(builder.findChild<QComboBox*>("comboFromUser")->currentIndex(), 0);
    cmp->setCurrentIndex(3);
    op->setCurrentIndex(1);
    builder.findChild<QComboBox*>("comboState")->setCurrentIndex(5);
    builder.findChild<QDateEdit*>("editCreatedDate")->setDate(QDate(2001, 1, 1));
    builder.findChild<QSpinBox*>("editNrFolder")->setValue(7);
    builder.findChild<QLineEdit*>("editProjectVersion")->setText("2.0");

    // Moving to another criterion resets the comparison, the operator, the state combo and the
    // created date to their defaults; the folder spin box and the version text keep what was
    // typed.
    clickCriterion(builder, 10);
    QCOMPARE(builder.findChild<QStackedWidget*>("pageControl")->currentIndex(), 10);
    QCOMPARE(cmp->currentIndex(), 0);
    QCOMPARE(op->currentIndex(), 0);
    QCOMPARE(builder.findChild<QComboBox*>("comboState")->currentIndex(), 0);
    QCOMPARE(builder.findChild<QDateEdit*>("editCreatedDate")->date(), QDate::currentDate());
    QCOMPARE(builder.findChild<QSpinBox*>("editNrFolder")->value(), 7);
    QCOMPARE(builder.findChild<QLineEdit*>("editProjectVersion")->text(), QStringLiteral("2.0"));
}

void TestQueries::closingClearsCriteria_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Cancel button") << false;
    QTest::newRow("Esc key") << true;
}

void TestQueries::closingClearsCriteria() {
    QFETCH(bool, escape);
    TFNewQuery builder;
    builder.show();
    addCriterion(builder, {0, 0, 0, "4"});
    if (escape)
        QTest::keyClick(&builder, Qt::Key_Escape);
    else
        builder.findChild<QPushButton*>("butCancel")->click();
    // Cancel and Esc both reject the dialog, empty the fragments and rows, and open no list.
    QVERIFY(!builder.isVisible());
    QCOMPARE(builder.result(), int(QDialog::Rejected));
    QVERIFY(builder.CriteriaSql.isEmpty());
    QCOMPARE(builder.findChild<QTreeWidget*>("queryList")->topLevelItemCount(), 0);
    QVERIFY(opened_.isEmpty());
}

// The list cannot run the statement (here: a version text that the
// connection's character set cannot carry): the error reaches the general
// handler, and the builder stays open with every criterion, to be mended.
void TestQueries::failedListKeepsCriteria() {
    // This hook also opens the statement, so the database's error is raised inside the builder's
    // OnOK.
    WindowHooks.openIncidentsList = [this] {
        opened_.append(dmData->IncidentsSQL);
        TFbQuery query(&dmData->dbServer, &dmData->transDefault);
        query.setSQL(dmData->IncidentsSQL);
        query.open();
    };
    TFNewQuery builder;
    builder.show();
    addCriterion(builder, {9, 0, 0, "0"});
    addCriterion(builder, {10, 0, 0, QStringLiteral("1.") + QChar(0x3B2)});
    const QStringList fragments = builder.CriteriaSql;
    // OnOK is called directly so the exception can be caught here. The list was still called once,
    // and the builder stays shown with both fragments and both rows.
    QVERIFY_THROWS_EXCEPTION(EFbError, builder.OnOK());
    QCOMPARE(opened_.size(), 1);
    QVERIFY(builder.isVisible());
    QCOMPARE(builder.CriteriaSql, fragments);
    QCOMPARE(builder.findChild<QTreeWidget*>("queryList")->topLevelItemCount(), 2);

    // Mended, it runs and closes.
    builder.findChild<QTreeWidget*>("queryList")
        ->setCurrentItem(builder.findChild<QTreeWidget*>("queryList")->topLevelItem(1));
    // Removing the second row, the version, leaves the status criterion; the rerun succeeds, calls
    // the list a second time and closes accepted.
    builder.findChild<QPushButton*>("butDelCriteria")->click();
    builder.findChild<QPushButton*>("butExecQuery")->click();
    QCOMPARE(opened_.size(), 2);
    QVERIFY(!builder.isVisible());
    QCOMPARE(builder.result(), int(QDialog::Accepted));
}

void TestQueries::saveNameRules_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("userName");
    // kind is the TMessageBox kind expected, message its text or opening, staysOpen whether the
    // dialog remains after OK, saved whether a row is added, and criteria the text being saved.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("reason"); // a part of it; empty: the message alone
    QTest::addColumn<bool>("staysOpen");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<QString>("criteria");

    const QString criteria = " AND ID_STATUS = 2 OR ID_PRIORITY = 1";
    const auto& m = MessagesManager->SaveQuery;
    const int error = int(TMessageBox::Kind::Error);
    const int info = int(TMessageBox::Kind::Information);
    QTest::newRow("new name") << "Mine"
                              << "admin" << info << m.ErrorOK << "" << false << true << criteria;
    // A name made only of blanks is saved as a name, unlike the empty one.
    QTest::newRow("blanks are a name")
        << "   "
        << "admin" << info << m.ErrorOK << "" << false << true << criteria;
    QTest::newRow("empty") << ""
                           << "admin" << error << m.ErrorEmptyName << "" << true << false
                           << criteria;
    // A name that is already taken shows the error and closes the dialog without saving.
    QTest::newRow("taken") << "Urgent and open"
                           << "admin" << error << m.ErrorNameExists << "" << false << false
                           << criteria;
    QTest::newRow("character the database cannot hold")
        << QString::fromUtf8("Запрос") << "admin" << error << m.ErrorUndefined
        << "\"\u0417\" (U+0417), which the database cannot store" << true << false << criteria;
    // UserName is set to an account name the demo lacks, so the save finds no account of its own.
    QTest::newRow("own account renamed since the login")
        << "Mine"
        << "administrator" << error << m.ErrorUndefined << m.ErrorNoAccount << true << false
        << criteria;
    QTest::newRow("no criteria: an empty text")
        << "All"
        << "admin" << info << m.ErrorOK << "" << false << true << "";
    // Longer than QUERY.SQL holds: refused, never stored cut short.
    QTest::newRow("criteria longer than the column")
        << "Long"
        << "admin" << error << m.ErrorUndefined << "string right truncation" << true << false
        << QString(" AND ID_INCIDENT = 1").repeated(300);
}

void TestQueries::saveNameRules() {
    QFETCH(QString, name);
    QFETCH(QString, userName);
    QFETCH(int, kind);
    QFETCH(QString, message);
    QFETCH(QString, reason);
    QFETCH(bool, staysOpen);
    QFETCH(bool, saved);
    QFETCH(QString, criteria);

    // Overrides the data module's user name, which the save uses to find the account.
    dmData->UserName = userName;
    // A copy of the list before the save, to compare sizes and the new entry.
    const QList<TQuerySQL> before = dmData->QueriesList;
    const QString countSql = "SELECT COUNT(*) FROM QUERY";
    const int rowsBefore = countInSecondAttachment(countSql);

    TFSaveQuery dialog;
    dialog.CriteriaText = criteria;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Save new query"));
    dialog.findChild<QLineEdit*>("editName")->setText(name);
    dialog.findChild<QPushButton*>("butOk")->click();

    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(int(shown.at(0).kind), kind);
    // Without a reason the text is the message itself; with one it is the message, a blank line,
    // and text that contains the reason.
    if (reason.isEmpty()) {
        QCOMPARE(shown.at(0).text, message);
    } else {
        // The failure, then why, so the user knows what to correct.
        QVERIFY2(shown.at(0).text.startsWith(message + "\n\n") && shown.at(0).text.contains(reason),
                 qPrintable(shown.at(0).text));
    }
    QCOMPARE(dialog.isVisible(), staysOpen);
    // Committed: another attachment sees it.
    QCOMPARE(countInSecondAttachment(countSql), rowsBefore + (saved ? 1 : 0));
    if (saved) {
        QCOMPARE(dmData->QueriesList.size(), before.size() + 1);
        QCOMPARE(dmData->QueriesList.last().Name, name);
        QCOMPARE(dmData->QueriesList.last().SQL, criteria);
        // The new entry follows the previous last entry and has a greater id; before is never
        // empty here, since the demo holds two queries.
        QVERIFY(dmData->QueriesList.at(before.size() - 1).Id < dmData->QueriesList.last().Id);
    } else if (userName == QStringLiteral("admin")) {
        QCOMPARE(dmData->QueriesList.size(), before.size());
    }
}

void TestQueries::saveKeys_data() {
    // key is sent to the focused widget named by focus; saved tells whether a query is added.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<bool>("saved");
    // Return on the focused Cancel button still saves.
    QTest::newRow("Enter on Cancel saves") << int(Qt::Key_Return) << "butCancel" << true;
    QTest::newRow("keypad Enter in the name saves") << int(Qt::Key_Enter) << "editName" << true;
    QTest::newRow("Esc closes without saving") << int(Qt::Key_Escape) << "editName" << false;
}

void TestQueries::saveKeys() {
    QFETCH(int, key);
    QFETCH(QString, focus);
    QFETCH(bool, saved);
    const qsizetype before = dmData->QueriesList.size();
    TFSaveQuery dialog;
    dialog.show();
    // Waits until the window is active, so that the key reaches the focused widget.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    dialog.findChild<QLineEdit*>("editName")->setText("By key");
    QWidget* target = dialog.findChild<QWidget*>(focus);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key));
    // The dialog is closed after any of the keys; only Esc rejects it.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dmData->QueriesList.size(), before + (saved ? 1 : 0));
    QCOMPARE(dialog.result(), int(saved ? QDialog::Accepted : QDialog::Rejected));
}

void TestQueries::saveFromBuilderKeepsCriteria() {
    TFNewQuery builder;
    builder.show();
    addCriterion(builder, {9, 0, 0, "1"});
    addCriterion(builder, {6, 1, 0, "0"});
    const QStringList fragments = builder.CriteriaSql;

    QString handedOver;
    const auto save = uitestkit::answerModal<TFSaveQuery>([&](TFSaveQuery* dialog) {
        handedOver = dialog->CriteriaText;
        dialog->findChild<QLineEdit*>("editName")->setText("From the builder");
        dialog->findChild<QPushButton*>("butOk")->click();
    });
    builder.findChild<QPushButton*>("butSaveQuery")->click();

    // The builder hands over its fragments joined, each after a space: status combo index 1 and
    // priority index 0 come out as ids 2 and 1.
    QCOMPARE(handedOver, QStringLiteral(" AND ID_STATUS = 2 OR ID_PRIORITY = 1"));
    // Saving keeps the builder open with its criteria and runs no list.
    QVERIFY(builder.isVisible());
    QCOMPARE(builder.CriteriaSql, fragments);
    QCOMPARE(builder.findChild<QTreeWidget*>("queryList")->topLevelItemCount(), 2);
    QCOMPARE(dmData->QueriesList.last().SQL, handedOver);
    QVERIFY(opened_.isEmpty());

    // Run again from the saved queries: the same statement as the builder's.
    dmData->ExecuteQuery(int(dmData->QueriesList.size()) - 1);
    QCOMPARE(dmData->IncidentsSQL,
             QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND (1 = "
                            "1 AND ID_STATUS = 2 OR ID_PRIORITY = 1)"));
}

void TestQueries::savedQueriesExecute() {
    TFSavedQueries dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Saved queries"));
    auto* list = dialog.findChild<QListWidget*>("listQuery");
    // The demo project has two saved queries, listed in this order.
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Urgent and open"));
    QCOMPARE(list->item(1)->text(), QStringLiteral("Assigned to john"));
    auto* execute = dialog.findChild<QPushButton*>("butExecute");

    // Execute with nothing selected hands nothing over.
    execute->click(); // nothing selected
    QVERIFY(opened_.isEmpty());

    // Running the second entry hands over its statement and keeps the dialog open; the database's
    // rows match a direct query on TO_USER.
    list->setCurrentRow(1);
    execute->click();
    const int john = userId("john");
    const QString statement =
        QString("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND (1 = 1 AND TO_USER = %1)")
            .arg(john);
    QCOMPARE(opened_, QStringList{statement});
    QVERIFY(dialog.isVisible());
    const QList<int> rows = ids(statement);
    QVERIFY(!rows.isEmpty());
    QCOMPARE(rows, ids(QString("SELECT ID_INCIDENT FROM INCIDENTS WHERE ID_PROJECT = 1 AND "
                               "TO_USER = %1")
                           .arg(john)));

    // A double click runs the entry it lands on.
    const QRect first = list->visualItemRect(list->item(0));
    // The click first selects the entry, then the double click runs it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first.center());
    QCOMPARE(opened_.size(), 2);
    QCOMPARE(opened_.last(), QStringLiteral("SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND (1 "
                                            "= 1 AND ID_PRIORITY <= 2 AND ID_STATUS <> 14)"));
    QVERIFY(dialog.isVisible());
}

void TestQueries::savedQueriesDelete_data() {
    // row is the entry deleted, answer what the confirmation gets, left the names that remain, and
    // selectedAfter the row selected afterwards, or -1 for none.
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QStringList>("left");
    QTest::addColumn<int>("selectedAfter");
    const QString urgent = "Urgent and open";
    const QString john = "Assigned to john";
    QTest::newRow("first: the next moves up and is selected")
        << 0 << "Yes" << QStringList{john} << 0;
    QTest::newRow("last: nothing selected") << 1 << "Yes" << QStringList{urgent} << -1;
    QTest::newRow("No keeps it") << 1 << "No" << QStringList{urgent, john} << 1;
    // Pressing Enter on the confirmation must not delete.
    QTest::newRow("Enter keeps it") << 0 << "Enter" << QStringList{urgent, john} << 0;
}

void TestQueries::savedQueriesDelete() {
    QFETCH(int, row);
    QFETCH(QString, answer);
    QFETCH(QStringList, left);
    QFETCH(int, selectedAfter);
    // Only a Yes deletes.
    const bool deleted = answer == QLatin1String("Yes");

    // The main window's drop-down, rebuilt from the list each time it hears.
    QStringList offered;
    int changes = 0;
    // Stands in for the main window's drop-down: it counts notifications and rebuilds the names
    // from dmData->QueriesList at each one.
    WindowHooks.queriesChanged = [&] {
        ++changes;
        offered.clear();
        for (const TQuerySQL& query : std::as_const(dmData->QueriesList))
            offered << query.Name;
    };

    // The dialog lists the queries in dmData->QueriesList order, so row picks the same query here.
    const int id = dmData->QueriesList.at(row).Id;
    const QString countSql = QString("SELECT COUNT(*) FROM QUERY WHERE ID_QUERY = %1").arg(id);
    QCOMPARE(countInSecondAttachment(countSql), 1);

    TFSavedQueries dialog;
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("listQuery");
    auto* del = dialog.findChild<QPushButton*>("butDelete");
    del->click(); // nothing selected: nothing happens
    QCOMPARE(list->count(), 2);

    list->setCurrentRow(row);
    // Cleared first, so the comparison proves that this click asked the question.
    FConfirm->QuestionText.clear();
    const auto confirm = uitestkit::answerConfirm(answer);
    del->click();
    QCOMPARE(FConfirm->QuestionText, QStringLiteral("Are you sure you want to delete this query?"));
    // No message box is shown besides the confirmation.
    QVERIFY(TMessageBox::takeShown().isEmpty());
    QStringList listed;
    for (int i = 0; i < list->count(); ++i)
        listed << list->item(i)->text();
    // The dialog's list and dmData->QueriesList must both hold exactly the remaining names.
    QCOMPARE(listed, left);
    QStringList kept;
    for (const TQuerySQL& query : std::as_const(dmData->QueriesList))
        kept << query.Name;
    QCOMPARE(kept, left);
    // The main window hears once after a delete and never after a refused one.
    QCOMPARE(changes, deleted ? 1 : 0);
    if (deleted)
        QCOMPARE(offered, left);
    if (selectedAfter < 0)
        QVERIFY(list->selectedItems().isEmpty());
    else
        QCOMPARE(list->selectedItems(), QList<QListWidgetItem*>{list->item(selectedAfter)});
    // Committed at once: another attachment no longer sees it.
    if (deleted)
        QVERIFY(!dmData->transDefault.active());
    // Another attachment no longer finds a deleted row, and still finds a kept one.
    QCOMPARE(countInSecondAttachment(countSql), deleted ? 0 : 1);
}

void TestQueries::savedQueriesDeleteFailureKeepsEntry() {
    TFSavedQueries dialog;
    dialog.show();
    auto* list = dialog.findChild<QListWidget*>("listQuery");
    list->setCurrentRow(0);
    // The connection is closed before the delete, so the delete fails after the Yes.
    dmData->CloseConnection(); // the database is gone
    const auto confirm = uitestkit::answerConfirm("Yes");
    int changes = 0;
    WindowHooks.queriesChanged = [&changes] { ++changes; };
    dialog.findChild<QPushButton*>("butDelete")->click();

    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).kind, TMessageBox::Kind::Error);
    // What failed, and why.
    const QString failed = MessagesManager->SavedQueries.ErrorDeleting + "\n\n";
    // The message is ErrorDeleting, a blank line, and a reason that must not be empty.
    QVERIFY2(shown.at(0).text.startsWith(failed) && shown.at(0).text.size() > failed.size(),
             qPrintable(shown.at(0).text));
    // The entry stays in the dialog and in dmData, no change is announced, and the database still
    // has both queries.
    QCOMPARE(list->count(), 2);
    QCOMPARE(dmData->QueriesList.size(), 2);
    QCOMPARE(changes, 0);
    QCOMPARE(countInSecondAttachment("SELECT COUNT(*) FROM QUERY"), 2);
}

void TestQueries::savedQueriesCancel() {
    TFSavedQueries dialog;
    dialog.show();
    dialog.findChild<QListWidget*>("listQuery")->setCurrentRow(0);
    dialog.findChild<QPushButton*>("butCancel")->click();
    // Cancel closes the dialog rejected, runs nothing and deletes nothing.
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(opened_.isEmpty());
    QCOMPARE(dmData->QueriesList.size(), 2);
    QCOMPARE(countInSecondAttachment("SELECT COUNT(*) FROM QUERY"), 2);
}

// The criteria of the selected query, in names, follow the selection, by
// mouse, keyboard and delete.
void TestQueries::savedQueriesShowCriteria() {
    // The folder id and the account names are filled in, so the stored text holds real ids; 999
    // stays a number.
    const QString folderText = withIds(" OR ID_PARENT = %Database AND FROM_USER = 999");
    commitElsewhere(withIds("INSERT INTO QUERY (ID_QUERY, NAME, SQL, ID_USER) VALUES (NEXT VALUE "
                            "FOR GEN_QUERY, 'Folder', '" +
                            folderText + "', %admin)"));
    // A query with an empty text, for which the memo shows NoCriteria.
    commitElsewhere(withIds("INSERT INTO QUERY (ID_QUERY, NAME, SQL, ID_USER) VALUES (NEXT VALUE "
                            "FOR GEN_QUERY, 'Everything', '', %admin)"));
    // Reloads so that the dialog lists four queries, the two new ones last.
    dmData->UpdateQueriesList();

    TFSavedQueries dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* list = dialog.findChild<QListWidget*>("listQuery");
    auto* memo = dialog.findChild<QPlainTextEdit*>("memoCriteria");
    // The memo is read-only and stays empty until something is selected.
    QVERIFY(memo->isReadOnly());
    QCOMPARE(dialog.findChild<QLabel*>("lbCriteria")->buddy(), memo);
    QCOMPARE(dialog.findChild<QLabel*>("lbQueries")->buddy(), list);
    QCOMPARE(memo->toPlainText(), QString());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->item(0)).center());
    // One line per fragment, the criterion and the value given as names: Urgent and Closed stand
    // for the stored ids.
    QCOMPARE(memo->toPlainText(), QStringLiteral("AND Priority <= Urgent\nAND Status <> Closed"));
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // The arrow keys move the selection, and the memo follows.
    QCOMPARE(memo->toPlainText(), QStringLiteral("AND To user = john"));
    QTest::keyClick(list, Qt::Key_Down);
    // The folder's id is shown as its path, while 999 is shown as stored.
    QCOMPARE(memo->toPlainText(),
             QStringLiteral("OR Folder number = \\Demo\\Server\\Database\nAND From user = 999"));
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(memo->toPlainText(), MessagesManager->SavedQueries.NoCriteria);

    // Deleted: the entry that moves up is shown; the last gone, nothing.
    list->setCurrentRow(2);
    {
        // Deleting Folder, the third entry, makes Everything current, whose criteria text is
        // empty.
        const auto confirm = uitestkit::answerConfirm("Yes");
        dialog.findChild<QPushButton*>("butDelete")->click();
    }
    QCOMPARE(memo->toPlainText(), MessagesManager->SavedQueries.NoCriteria);
    // Deleting the last entry left selects nothing, and the memo empties.
    const auto confirm = uitestkit::answerConfirm("Yes");
    dialog.findChild<QPushButton*>("butDelete")->click();
    QCOMPARE(memo->toPlainText(), QString());
}

void TestQueries::savedQueriesRename_data() {
    QTest::addColumn<int>("row");
    // row is the entry renamed, name what is typed in the rename dialog, message the error
    // expected or empty, and listed the names afterwards.
    QTest::addColumn<QString>("name");
    // What happens first: "elsewhere" another copy saves "Team view" after
    // the dialog showed its list; "deleted" another copy deletes the query;
    // "no key" the database lacks the unique key on the names.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QString>("message"); // empty: none
    QTest::addColumn<QStringList>("listed");

    const auto& m = MessagesManager->SaveQuery;
    const QString urgent = "Urgent and open";
    const QString john = "Assigned to john";
    QTest::newRow("renamed") << 0 << "Open and urgent"
                             << ""
                             << "" << QStringList{"Open and urgent", john};
    // The same name again is accepted with no message.
    QTest::newRow("the same name again") << 1 << john << ""
                                         << "" << QStringList{urgent, john};
    QTest::newRow("empty") << 0 << ""
                           << "" << m.ErrorEmptyName << QStringList{urgent, john};
    QTest::newRow("taken") << 0 << john << "" << m.ErrorNameExists << QStringList{urgent, john};
    // A trailing blank does not make the name a new one.
    QTest::newRow("taken, but for a trailing blank")
        << 0 << john + " "
        << "" << m.ErrorNameExists << QStringList{urgent, john};
    QTest::newRow("taken meanwhile by another copy")
        << 1 << "Team view"
        << "elsewhere" << m.ErrorNameExists << QStringList{urgent, john};
    QTest::newRow("taken, on a database without the unique key")
        << 1 << urgent << "no key" << m.ErrorNameExists << QStringList{urgent, john};
    QTest::newRow("deleted meanwhile by another copy")
        << 0 << "Open and urgent"
        << "deleted" << m.ErrorQueryGone << QStringList{john};
}

void TestQueries::savedQueriesRename() {
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, meanwhile);
    QFETCH(QString, message);
    QFETCH(QStringList, listed);

    // Drops the unique index and commits, so a taken name has to be caught by the program rather
    // than by the database.
    if (meanwhile == QLatin1String("no key")) {
        TFbQuery drop(&dmData->dbServer, &dmData->transDefault);
        drop.setSQL("DROP INDEX UX_QUERY_USER_NAME");
        drop.execute();
        dmData->CommitIfActive(dmData->transDefault);
    }
    // offered stays empty unless the main window is told of a change.
    QStringList offered;
    WindowHooks.queriesChanged = [&offered] {
        offered.clear();
        for (const TQuerySQL& query : std::as_const(dmData->QueriesList))
            offered << query.Name;
    };
    // Kept to check afterwards that only the name changed, if anything.
    const int id = dmData->QueriesList.at(row).Id;
    const QString before = dmData->QueriesList.at(row).Name;
    const QString criteria = dmData->QueriesList.at(row).SQL;

    TFSavedQueries dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto* list = dialog.findChild<QListWidget*>("listQuery");
    list->setFocus();
    list->setCurrentRow(row);
    // The other copy acts after the dialog has loaded its list.
    if (meanwhile == QLatin1String("elsewhere"))
        commitElsewhere(withIds("INSERT INTO QUERY (ID_QUERY, NAME, SQL, ID_USER) VALUES (NEXT "
                                "VALUE FOR GEN_QUERY, 'Team view', '', %admin)"));
    else if (meanwhile == QLatin1String("deleted"))
        commitElsewhere(QString("DELETE FROM QUERY WHERE ID_QUERY = %1").arg(id));

    QString title, offeredName;
    bool stayedOpen = false;
    // Answers the rename dialog from inside: it records the title and the offered name, then
    // enters the new name with Return. If the dialog is still visible the name was refused, so the
    // dialog is rejected and the test can go on.
    const auto answer = uitestkit::answerModal<TFSaveQuery>([&](TFSaveQuery* rename) {
        title = rename->windowTitle();
        auto* edit = rename->findChild<QLineEdit*>("editName");
        offeredName = edit->text();
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
        stayedOpen = rename->isVisible();
        if (stayedOpen)
            rename->reject();
    });
    // F2 on the list opens the rename dialog for the selected entry.
    QTest::keyClick(list, Qt::Key_F2);
    QVERIFY(answer->seen);
    QCOMPARE(title, QStringLiteral("Rename query"));
    QCOMPARE(offeredName, before);

    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
        QCOMPARE(shown.at(0).kind, TMessageBox::Kind::Error);
        QCOMPARE(shown.at(0).text, message);
        // A name to correct stays before the user; a query that is gone not.
        QCOMPARE(stayedOpen, meanwhile != QLatin1String("deleted"));
    }
    QStringList names;
    for (int i = 0; i < list->count(); ++i)
        names << list->item(i)->text();
    QCOMPARE(names, listed);
    QStringList kept;
    for (const TQuerySQL& query : std::as_const(dmData->QueriesList))
        kept << query.Name;
    QCOMPARE(kept, listed);
    const bool renamed = message.isEmpty();
    // The main window is told, with the list as it now is, after a rename and after finding a
    // query deleted meanwhile; otherwise it hears nothing.
    QCOMPARE(offered, renamed || meanwhile == QLatin1String("deleted") ? listed : QStringList());

    // Committed at once, the criteria untouched; what was refused wrote nothing.
    const QList<QVariantList> stored =
        uitestkit::rows(path_, QString("SELECT NAME, SQL FROM QUERY WHERE ID_QUERY = %1").arg(id));
    if (meanwhile == QLatin1String("deleted")) {
        QVERIFY(stored.isEmpty());
    } else {
        QCOMPARE(stored.size(), 1);
        QCOMPARE(stored.at(0).at(0).toString(), renamed ? name : before);
        QCOMPARE(stored.at(0).at(1).toString(), criteria);
    }
    // After a rename no transaction is left open.
    if (renamed)
        QVERIFY(!dmData->transDefault.active());
    // The demo's two queries, one fewer if another copy deleted one, and one more if it added Team
    // view.
    QCOMPARE(uitestkit::scalar(path_, "SELECT COUNT(*) FROM QUERY"),
             2 - (meanwhile == QLatin1String("deleted") ? 1 : 0) +
                 (meanwhile == QLatin1String("elsewhere") ? 1 : 0));
}

QTEST_MAIN(TestQueries)
#include "test_queries.moc"
