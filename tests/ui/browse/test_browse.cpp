// The project tree browser on a real demo database (project "Demo": Client >
// {Reports, User interface}, Documentation, Server > {Database, Mail}; every
// folder holds incidents, six incidents are in no folder).
#include "uBrowse.h"
#include "uDbTestKit.h"
#include "uFolder.h"
#include "uFolderPathBox.h"
#include "uFolderTree.h"
#include "uIncidentsLoader.h"
#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"
#include "uLiveRefresh.h"
#include "uTeamEvents.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "udmData.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <memory>

using dbtestkit::commitElsewhere;

using namespace uitestkit;

namespace {
// Collects the first-column texts of the node's direct children in tree order, so a comparison
// checks names and their order together; grandchildren are not included.
QStringList childTexts(const QTreeWidgetItem* node) {
    QStringList texts;
    for (int i = 0; i < node->childCount(); ++i)
        texts << node->child(i)->text(0);
    return texts;
}

// Searches every level of the tree for an exact first-column match and returns the first hit in
// the tree's search order, or null when no node has that name; with duplicate names only the first
// is returned.
QTreeWidgetItem* nodeNamed(QTreeWidget* tree, const QString& name) {
    const auto found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}
} // namespace

// Each test gets a new demo database in init and gives up the browser, the event hub and the
// fixture in cleanup; the helpers wait until the browser's delayed selection report has settled
// before a test reads its list, because a load only follows that report.
class TestBrowse : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void treeShowsProjectFolders();
    void projectWithoutFolders();
    void listShowsIncidentsOfSelectedNode_data();
    void listShowsIncidentsOfSelectedNode();
    void quickSelectionsReportOnlyTheLast();
    void guestRestrictions_data();
    void guestRestrictions();
    void openingAndCreatingIncidents();
    void deleteIncident_data();
    void deleteIncident();
    void sortedFilteredRowsOpenAndDeleteTheirIncident();
    void enterOnADeletionQuestionKeeps_data();
    void enterOnADeletionQuestionKeeps();
    void folderNotEmptyRefused_data();
    void folderNotEmptyRefused();
    void deleteEmptyFoldersWithoutReload();
    void deleteFolderThatFilledMeanwhile();
    void folderCommandsReselectPreviousFolder_data();
    void folderCommandsReselectPreviousFolder();
    void deleteIncidentLockedElsewhere();
    void refreshReturnsToProjectNode();
    void projectNodeHasNoFolderCommands();
    void activationInWorkspaceReloadsList();
    void readErrorInASlotIsShown_data();
    void readErrorInASlotIsShown();
    void keysAct_data();
    void keysAct();
    void f5ReloadsFromTheDatabase();
    void heardChangesKeepFoldersAndIncident();
    void heardDeletionOfTheSelectedFolderSelectsItsParent();
    void heardChangeWaitsForTheDeletionQuestion();
    void backgroundLoadEqualsBlockingLoad_data();
    void backgroundLoadEqualsBlockingLoad();
    void anotherFolderDuringALoadShowsOnlyItsRows();

private:
    // Files the incidents of Server, Database and Documentation in Mail,
    // and those of User interface and Reports in Client: two folders of
    // more rows than a load reads at once.
    void gatherIncidents();
    // A browser whose loads read five rows at once and one a slice, sorted
    // (a column, or -1) and filtered before its first rows come.
    void openSlowly(int sortColumn, const QString& filter);
    // The rows of a folder as the blocking load reads them, sorted and
    // filtered as the browser would show them.
    static QList<int> blockingIds(int folderId, int sortColumn, const QString& filter);
    // Incident ids in the order the proxy shows them, after sorting and filtering, each mapped
    // back to its row in the source model.
    QList<int> shownIds() const;
    void openBrowser();
    void select(const QString& name);
    // Incident ids in source-model order, the order they were loaded in; the view's sorting and
    // filtering do not change this order.
    QList<int> listedIds();
    // Returns -1 unless exactly one row is selected; the row number is a proxy row, so the id is
    // read through the proxy.
    int selectedIncident() const;
    void selectIncident(int id);
    void hearFromOtherCopies(); // a hub for this test, in teamEvents
    // Owns the hub; the global teamEvents only points at it, which is why cleanup clears the
    // pointer before the hub is destroyed.
    std::unique_ptr<TTeamEvents> events_;
    Fixture kit_;
    // Path of this test's own demo database, used by the test kit's direct SQL checks and by the
    // second attachments that play other workstations.
    QString path_;
    // Created by openBrowser or openSlowly, and always destroyed first in cleanup.
    std::unique_ptr<TFBrowseIncidents> browser_;
};

// Every test starts from a fresh demo database, so what one test commits never shows in the next.
void TestBrowse::init() {
    kit_.startTest();
    path_ = kit_.logInToNewDemo();
}

// The browser goes first, while the hub and the fixture it was built against still exist; the
// global pointer is cleared before the hub it points to is destroyed, so it never points at a
// freed object.
void TestBrowse::cleanup() {
    browser_.reset();
    teamEvents = nullptr;
    events_.reset();
    kit_.endTest();
}

// FormActivate is called directly, as the workspace would call it on activation; the wait lets the
// delayed report of the project node run, so the root list is loaded when this helper returns.
void TestBrowse::openBrowser() {
    browser_ = std::make_unique<TFBrowseIncidents>();
    browser_->show();
    browser_->FormActivate();
    QTRY_VERIFY(!browser_->SelectionPending());
}

// An empty name stands for the project node, the only top-level item. A failed QVERIFY returns
// from this helper only; the test is already marked failed, but its remaining lines still run.
void TestBrowse::select(const QString& name) {
    QTreeWidgetItem* node =
        name.isEmpty() ? browser_->treeList->topLevelItem(0) : nodeNamed(browser_->treeList, name);
    QVERIFY(node);
    browser_->treeList->setCurrentItem(node);
    // Setting the current item only starts the delayed report; waiting here means CurrentFolderId
    // and the list already belong to the new node.
    QTRY_VERIFY(!browser_->SelectionPending());
}

QList<int> TestBrowse::listedIds() {
    QList<int> ids;
    for (int row = 0; row < browser_->listModel->rowCount(); ++row)
        ids << browser_->listModel->incidentId(row);
    return ids;
}

// Takes the first column of each row as an integer; the queries passed in always select
// ID_INCIDENT first.
QList<int> ids(const QList<QVariantList>& rows) {
    QList<int> result;
    for (const auto& row : rows)
        result << row.first().toInt();
    return result;
}

// The header reads project name, then user name, and the tree has one top-level node for the
// project.
void TestBrowse::treeShowsProjectFolders() {
    openBrowser();
    QTreeWidget* tree = browser_->treeList;
    QCOMPARE(browser_->lbHeader->text(), QString("Demo - admin"));
    QCOMPARE(browser_->windowTitle(), QString("Browse incidents"));
    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* project = tree->topLevelItem(0);
    QCOMPARE(project->text(0), QString("Demo"));
    // Folders appear in the order the demo data gives them: Client, Documentation, Server under
    // the project; Reports and User interface under Client.
    QCOMPARE(childTexts(project), QStringList({"Client", "Documentation", "Server"}));
    QCOMPARE(childTexts(project->child(0)), QStringList({"Reports", "User interface"}));
    QCOMPARE(childTexts(project->child(2)), QStringList({"Database", "Mail"}));
    // Expand marks follow the sub-folders found; only the first level is unfolded.
    QCOMPARE(project->child(1)->childCount(), 0);
    // Only the project node is unfolded, so Client's children exist but stay hidden until the user
    // opens it.
    QVERIFY(project->isExpanded());
    QVERIFY(!project->child(0)->isExpanded());
    QCOMPARE(tree->currentItem(), project);
    // Folder id 0 stands for the project node itself, the node whose list holds the incidents that
    // are in no folder.
    QCOMPARE(browser_->CurrentFolderId, 0);
    // Column captions from the catalogue.
    QCOMPARE(browser_->listModel->headerData(0, Qt::Horizontal).toString(), QString("ID"));
    // Column 11 is the last caption checked; both captions come from the catalogue, not from the
    // model's code.
    QCOMPARE(browser_->listModel->headerData(11, Qt::Horizontal).toString(),
             QString("Project Version"));
}

// Finds the project named Legacy; with duplicate names the last match would win. ProjectIndex is
// set before the browser opens, so the browser reads that project instead of Demo.
void TestBrowse::projectWithoutFolders() {
    int legacy = -1;
    for (int i = 0; i < dmData->ProjectsList.size(); ++i)
        if (dmData->ProjectsList.at(i).Name == "Legacy")
            legacy = i;
    QVERIFY(legacy >= 0);
    dmData->ProjectIndex = legacy;
    openBrowser();
    QTreeWidgetItem* project = browser_->treeList->topLevelItem(0);
    QCOMPARE(project->text(0), QString("Legacy"));
    QCOMPARE(project->childCount(), 0);
    // A childless project node shows no expand mark, yet the list stays enabled and simply holds
    // no rows.
    QCOMPARE(project->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicatorWhenChildless);
    QVERIFY(browser_->ViewList->isEnabled());
    QCOMPARE(browser_->listModel->rowCount(), 0);
}

// The empty folder name selects the project node; a top-level folder and a sub-folder cover the
// other two cases.
void TestBrowse::listShowsIncidentsOfSelectedNode_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("project node: only incidents in no folder") << "";
    QTest::newRow("top-level folder, not its sub-folders") << "Client";
    QTest::newRow("sub-folder") << "Mail";
}

void TestBrowse::listShowsIncidentsOfSelectedNode() {
    QFETCH(QString, folder);
    openBrowser();
    select(folder);
    // The project node lists incidents with no parent; a folder lists only incidents filed
    // directly in it. Selecting Client therefore leaves out the incidents of Reports and User
    // interface.
    const QString where = folder.isEmpty() ? QString("ID_PARENT IS NULL")
                                           : QString("ID_PARENT = %1").arg(folderId(path_, folder));
    const auto expected =
        rows(path_, "SELECT ID_INCIDENT, DESCRIPTION, ID_STATUS, FROM_USER FROM INCIDENTS WHERE " +
                        where + " AND ID_PROJECT = 1 ORDER BY ID_INCIDENT");
    // Guards against an empty query result, which would make the id comparison pass with nothing
    // in it.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(listedIds(), ids(expected));
    QCOMPARE(browser_->CurrentFolderId, folder.isEmpty() ? 0 : folderId(path_, folder));

    // The first row's cells, as the views of the workspace write them.
    const TIncidentsModel* model = browser_->listModel;
    // Reads the display text of a cell in the first row, the row the expected values are taken
    // from.
    const auto cell = [model](int column) {
        return model->data(model->index(0, column)).toString();
    };
    QCOMPARE(cell(TIncidentsModel::ColumnID), expected.first().at(0).toString());
    QCOMPARE(cell(TIncidentsModel::ColumnSubject), expected.first().at(1).toString());
    // The state text is looked up by ID_STATUS minus one, so status 1 maps to the first entry of
    // StatusList; the test assumes status ids follow the list order.
    QCOMPARE(cell(TIncidentsModel::ColumnState),
             dmData->StatusList.at(expected.first().at(2).toInt() - 1).Description);
    const int from = expected.first().at(3).toInt();
    // The From cell must hold the name of the user whose id is in FROM_USER; if no user has that
    // id, no comparison runs.
    for (const TUser& user : dmData->UsersList)
        if (user.Id == from)
            QCOMPARE(cell(TIncidentsModel::ColumnFrom), user.Name);
    QVERIFY(!cell(TIncidentsModel::ColumnCreateDate).isEmpty());
    // The first column also carries an icon through the decoration role.
    QVERIFY(!model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
}

// Three nodes are chosen without returning to the event loop. modelReset counts list loads: none
// before the delay ends, and exactly one afterwards, for the last node chosen.
void TestBrowse::quickSelectionsReportOnlyTheLast() {
    openBrowser();
    QSignalSpy loads(browser_->listModel, &QAbstractItemModel::modelReset);
    QTreeWidget* tree = browser_->treeList;
    for (const char* name : {"Client", "Server", "Documentation"})
        tree->setCurrentItem(nodeNamed(tree, name));
    // Nothing is reported before the delay...
    QCOMPARE(browser_->CurrentFolderId, 0);
    QCOMPARE(loads.count(), 0);
    // ...and then only the last node of the series.
    QTRY_VERIFY(!browser_->SelectionPending());
    QCOMPARE(browser_->CurrentFolderId, folderId(path_, "Documentation"));
    QCOMPARE(loads.count(), 1);
}

void TestBrowse::guestRestrictions_data() {
    QTest::addColumn<int>("level");
    QTest::newRow("operator") << int(slOperator);
    QTest::newRow("guest") << int(slGuest);
}

// Guests lose the add and properties commands, but delete and refresh stay enabled at every level
// checked here.
void TestBrowse::guestRestrictions() {
    QFETCH(int, level);
    dmData->SecurityLevel = level;
    openBrowser();
    const bool allowed = level != slGuest;
    QCOMPARE(browser_->MenuAddIncident->isEnabled(), allowed);
    QCOMPARE(browser_->MenuAddFolder->isEnabled(), allowed);
    QCOMPARE(browser_->MenuProperties->isEnabled(), allowed);
    QVERIFY(browser_->MenuDeleteIncident->isEnabled());
    QVERIFY(browser_->MenuDeleteFolder->isEnabled());
    QVERIFY(browser_->MenuRefresh->isEnabled());
}

// The hook stands in for opening the incident editor and records the incident id and the folder
// meant for a new incident at each call.
void TestBrowse::openingAndCreatingIncidents() {
    QList<QPair<int, int>> opened;
    WindowHooks.openIncidentEditor = [&opened] {
        opened << qMakePair(dmData->IncidentToOpen, dmData->NewIncidentFolder);
    };
    openBrowser();
    select("Mail");
    dmData->NewIncidentFolder = 0;
    // Nothing is selected yet in the list, so SelectIncident must not call the hook.
    browser_->SelectIncident(); // no row selected: nothing happens
    QVERIFY(opened.isEmpty());

    // No sort or filter is applied here, so view row 1 and model row 1 hold the same incident.
    const int second = browser_->listModel->incidentId(1);
    QTreeView* list = browser_->ViewList;
    const QRect rect = list->visualRect(list->model()->index(1, 1));
    // The single click makes the row current first, so the double click that follows has a row to
    // open.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rect.center());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first, second);

    browser_->MenuAddIncident->trigger();
    QCOMPARE(opened.size(), 2);
    // An id of -1 marks a new incident; its folder is the one selected in the tree, Mail.
    QCOMPARE(opened.last(), qMakePair(-1, folderId(path_, "Mail")));
}

void TestBrowse::deleteIncident_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("Yes deletes") << "Yes" << true;
    QTest::newRow("No keeps") << "No" << false;
    QTest::newRow("Cancel keeps") << "Cancel" << false;
}

void TestBrowse::deleteIncident() {
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    openBrowser();
    // The tester watches the list model's signals through the removal and fails the test on any
    // inconsistent change.
    QAbstractItemModelTester tester(browser_->listModel,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    select("Documentation");
    const QList<int> before = listedIds();
    const int victim = before.at(1);
    browser_->ViewList->setCurrentIndex(browser_->ViewList->model()->index(1, 0));
    // The answer is the text of the button to press: Yes deletes, while No and Cancel both keep
    // the incident.
    auto confirm = answerConfirm(answer);
    browser_->MenuDeleteIncident->trigger();
    QVERIFY(confirm->seen);
    QCOMPARE(FConfirm->QuestionText, QString("Are you sure you want to delete this incident?"));
    // Whatever the answer, a successful path shows no message box after the confirmation.
    QVERIFY(TMessageBox::takeShown().isEmpty());

    QList<int> expected = before;
    if (deleted)
        expected.removeAt(1);
    QCOMPARE(listedIds(), expected);
    // The template takes the table first and the id second; when the incident is deleted, its
    // HISTORY rows must be gone as well.
    const QString count = "SELECT COUNT(*) FROM %1 WHERE ID_INCIDENT = %2";
    QCOMPARE(scalar(path_, count.arg("INCIDENTS").arg(victim)), deleted ? 0 : 1);
    if (deleted)
        QCOMPARE(scalar(path_, count.arg("HISTORY").arg(victim)), 0);
}

void TestBrowse::sortedFilteredRowsOpenAndDeleteTheirIncident() {
    QList<int> opened;
    WindowHooks.openIncidentEditor = [&opened] { opened << dmData->IncidentToOpen; };
    openBrowser();
    select("Documentation");
    const QList<int> before = listedIds();
    QVERIFY(before.size() >= 2);
    // Descending by ID, then narrowed to what every row of the folder holds.
    QTreeView* list = browser_->ViewList;
    // Descending by ID puts the highest id in the view's first row, while the model keeps its
    // loaded order.
    list->sortByColumn(TIncidentsModel::ColumnID, Qt::DescendingOrder);
    QTest::keyClicks(browser_->editFilter, "#");
    TIncidentsProxyModel* shown = browser_->listShown;
    QCOMPARE(shown->rowCount(), before.size());
    // The label reads "shown of loaded"; with a filter that every row matches, both numbers are
    // the folder's row count, for example "4 of 4".
    QCOMPARE(browser_->lbFilterCount->text(), QString("%1 of %1").arg(before.size()));
    const int victim = *std::max_element(before.begin(), before.end());
    QVERIFY(victim != before.first()); // the view's first row is not the model's

    list->setCurrentIndex(shown->index(0, 0));
    // SelectIncident must map view row 0 through the proxy; it opens the incident with the highest
    // id, not the model's first row.
    browser_->SelectIncident();
    QCOMPARE(opened, QList<int>{victim});

    auto confirm = answerConfirm("Yes");
    browser_->MenuDeleteIncident->trigger();
    QVERIFY(confirm->seen);
    QList<int> expected = before;
    expected.removeOne(victim);
    QCOMPARE(listedIds(), expected);
    const QString count = "SELECT COUNT(*) FROM INCIDENTS WHERE ID_INCIDENT = %1";
    QCOMPARE(scalar(path_, count.arg(victim)), 0);
    // Only the mapped incident is deleted; the model's first incident, which sits in a different
    // view row, is still in the database.
    QCOMPARE(scalar(path_, count.arg(before.first())), 1);

    // Escape in the filter box clears the filter, and the count label empties with it.
    QTest::keyClick(browser_->editFilter, Qt::Key_Escape);
    QVERIFY(browser_->lbFilterCount->text().isEmpty());
}

void TestBrowse::enterOnADeletionQuestionKeeps_data() {
    QTest::addColumn<bool>("folder"); // else: an incident
    QTest::addColumn<QString>("question");
    QTest::newRow("incident") << false << "Are you sure you want to delete this incident?";
    QTest::newRow("folder") << true << "Are you sure you want to delete this folder?";
}

// Enter on a deletion question gives the safe answer.
void TestBrowse::enterOnADeletionQuestionKeeps() {
    QFETCH(bool, folder);
    QFETCH(QString, question);
    // Creates a folder named Empty before the browser opens, so the first tree load already
    // contains it; the third argument is the parent, as the nested folders in later tests show.
    SaveFolder(*dmData, 0, 0, demoProject, "Empty");
    openBrowser();
    select(folder ? "Empty" : "Documentation");
    const QList<int> incidents = listedIds();
    if (!folder)
        browser_->ViewList->setCurrentIndex(browser_->ViewList->model()->index(0, 0));
    // Cleared first so the comparison below proves that this command asked the question, not an
    // earlier one.
    FConfirm->QuestionText.clear();
    auto confirm = answerConfirm("Enter");
    (folder ? browser_->MenuDeleteFolder : browser_->MenuDeleteIncident)->trigger();
    QVERIFY(confirm->seen);
    QCOMPARE(FConfirm->QuestionText, question);
    // Pressing Enter leaves the recorded answer as No, and every check below finds the folder or
    // incident still present.
    QCOMPARE(FConfirm->Answer, QString("No"));
    QVERIFY(TMessageBox::takeShown().isEmpty());
    QVERIFY(nodeNamed(browser_->treeList, "Empty"));
    QVERIFY(folderId(path_, "Empty") > 0);
    QCOMPARE(listedIds(), incidents);
    if (!folder)
        QCOMPARE(scalar(path_, QString("SELECT COUNT(*) FROM INCIDENTS WHERE ID_INCIDENT = %1")
                                   .arg(incidents.first())),
                 1);
}

void TestBrowse::folderNotEmptyRefused_data() {
    QTest::addColumn<QString>("folder");
    QTest::newRow("only a sub-folder, no incidents") << "Holder";
    QTest::newRow("incidents, no sub-folders") << "Documentation";
}

// Holder holds only the sub-folder Inner, and Documentation holds only incidents; both cases are
// refused before any question is asked.
void TestBrowse::folderNotEmptyRefused() {
    QFETCH(QString, folder);
    SaveFolder(*dmData, 0, 0, demoProject, "Holder");
    SaveFolder(*dmData, 0, folderId(path_, "Holder"), demoProject, "Inner");
    openBrowser();
    select(folder);
    const int foldersBefore = scalar(path_, "SELECT COUNT(*) FROM FOLDERS");
    auto confirm = answerConfirm("Yes");
    browser_->MenuDeleteFolder->trigger();
    QVERIFY(!confirm->seen); // nothing asked
    // takeShown returns the message boxes recorded since the last call; exactly one warning must
    // be among them.
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Warning);
    QCOMPARE(shown.first().text,
             QString("For security reasons you cannot delete a folder that is not empty."));
    QVERIFY(nodeNamed(browser_->treeList, folder));
    // The folder count is unchanged, so the refusal touched nothing in the database.
    QCOMPARE(scalar(path_, "SELECT COUNT(*) FROM FOLDERS"), foldersBefore);
}

// Archive holds one sub-folder, Old, and neither holds incidents, so both can be deleted one after
// the other.
void TestBrowse::deleteEmptyFoldersWithoutReload() {
    SaveFolder(*dmData, 0, 0, demoProject, "Archive");
    const int archive = folderId(path_, "Archive");
    SaveFolder(*dmData, 0, archive, demoProject, "Old");
    openBrowser();
    QTreeWidgetItem* archiveNode = nodeNamed(browser_->treeList, "Archive");
    QCOMPARE(archiveNode->childCount(), 1);

    select("Old");
    auto confirm = answerConfirm("Yes");
    browser_->MenuDeleteFolder->trigger();
    QVERIFY(confirm->seen);
    QCOMPARE(FConfirm->QuestionText, QString("Are you sure you want to delete this folder?"));
    QVERIFY(!nodeNamed(browser_->treeList, "Old"));
    // Removing Archive's only child leaves it with no children, and so with no expand mark.
    QCOMPARE(archiveNode->childCount(), 0); // its expand mark goes with its only child
    QCOMPARE(folderId(path_, "Old"), -1);

    // The parent, now empty, goes at once without a reload.
    select("Archive");
    confirm = answerConfirm("Yes");
    browser_->MenuDeleteFolder->trigger();
    QVERIFY(confirm->seen);
    QVERIFY(TMessageBox::takeShown().isEmpty());
    QVERIFY(!nodeNamed(browser_->treeList, "Archive"));
    QCOMPARE(folderId(path_, "Archive"), -1);
    // The tree chose another node, which was reported like any selection.
    QTRY_VERIFY(!browser_->SelectionPending());
    QVERIFY(browser_->CurrentFolderId != archive);
    QVERIFY(browser_->ViewList->isEnabled());
}

// The browser's list was loaded while Inbox was empty, so the browser asks the question; the
// database then refuses because incident 8 has been filed there since.
void TestBrowse::deleteFolderThatFilledMeanwhile() {
    SaveFolder(*dmData, 0, 0, demoProject, "Inbox");
    const int inbox = folderId(path_, "Inbox");
    openBrowser();
    select("Inbox");
    QCOMPARE(browser_->listModel->rowCount(), 0);
    // Another workstation files an incident there after the list was loaded.
    TFbQuery file(&dmData->dbServer, &dmData->transDefault);
    file.setSQL(QString("UPDATE INCIDENTS SET ID_PARENT = %1 WHERE ID_INCIDENT = 8").arg(inbox));
    file.execute();
    dmData->CommitIfActive(dmData->transDefault);

    auto confirm = answerConfirm("Yes");
    browser_->MenuDeleteFolder->trigger();
    QVERIFY(confirm->seen);
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    // What failed, then why.
    QVERIFY2(shown.first().text.startsWith("Error deleting folder.\n\n") &&
                 shown.first().text.contains("holds incidents and cannot be deleted"),
             qPrintable(shown.first().text));
    QVERIFY(nodeNamed(browser_->treeList, "Inbox"));
    QCOMPARE(folderId(path_, "Inbox"), inbox);
    // After the failed delete, the default transaction is no longer active.
    QVERIFY(!dmData->transDefault.active());
}

// One row adds a folder under Server, the other renames Mail to Post through properties;
// serverChildren lists what Server must hold afterwards.
void TestBrowse::folderCommandsReselectPreviousFolder_data() {
    QTest::addColumn<bool>("properties"); // else: add a folder
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("serverChildren");
    QTest::newRow("add folder under the selected one")
        << false << "Server"
        << "Queue" << QStringList({"Database", "Mail", "Queue"});
    QTest::newRow("rename through properties") << true << "Mail"
                                               << "Post" << QStringList({"Database", "Post"});
}

void TestBrowse::folderCommandsReselectPreviousFolder() {
    QFETCH(bool, properties);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    QFETCH(QStringList, serverChildren);
    openBrowser();
    select(folder);
    const int id = folderId(path_, folder);
    const int server = folderId(path_, "Server");
    // The callback copies the test's values and checks the dialog's starting state before typing
    // the new name and pressing OK.
    ModalAnswer dialog([=](QWidget* modal) {
        auto* details = qobject_cast<TFFolderDetails*>(modal);
        QVERIFY(details);
        // Opened on the selected folder: its parent for properties, itself for a new one.
        QCOMPARE(details->FolderId, properties ? id : 0);
        QCOMPARE(details->ComboTreeList->SelectedFolderId(), properties ? server : id);
        QCOMPARE(details->editName->text(), properties ? folder : QString());
        details->editName->setText(name);
        details->butOk->click();
    });
    (properties ? browser_->MenuProperties : browser_->MenuAddFolder)->trigger();
    QVERIFY(dialog.seen);

    // The tree was rebuilt and the folder of the command is selected again,
    // unfolded one level.
    QTreeWidgetItem* current = browser_->treeList->currentItem();
    // After the rebuild, the current node is the folder the command started from: Server for an
    // add, or the renamed Post.
    QCOMPARE(current->text(0), properties ? name : folder);
    QVERIFY(current->isExpanded());
    QCOMPARE(childTexts(nodeNamed(browser_->treeList, "Server")), serverChildren);
    // CurrentFolderId already holds the folder's id right after the command and still holds it
    // once the delayed report has run, so the rebuild never reports another folder.
    QCOMPARE(browser_->CurrentFolderId, id);
    QTRY_VERIFY(!browser_->SelectionPending());
    QCOMPARE(browser_->CurrentFolderId, id);
    // The new or renamed folder is stored under Server; the query puts the name straight into the
    // SQL text.
    QCOMPARE(scalar(path_, "SELECT ID_PARENT FROM FOLDERS WHERE NAME = '" + name + "'"), server);
}

void TestBrowse::deleteIncidentLockedElsewhere() {
    openBrowser();
    const QList<int> before = listedIds();
    const int victim = before.first();
    // Another workstation is saving this incident right now.
    TFbConnection other;
    // A second attachment to the same file, opened as SYSDBA; its update stays uncommitted, so it
    // holds the row while the browser tries to delete it.
    other.open(QString(), path_, "SYSDBA", QString());
    TFbTransaction otherTransaction(&other);
    TFbQuery edit(&other, &otherTransaction);
    edit.setSQL(
        QString("UPDATE INCIDENTS SET DESCRIPTION = 'busy' WHERE ID_INCIDENT = %1").arg(victim));
    edit.execute();

    browser_->ViewList->setCurrentIndex(browser_->ViewList->model()->index(0, 0));
    auto confirm = answerConfirm("Yes");
    browser_->MenuDeleteIncident->trigger();
    QVERIFY(confirm->seen);
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    // The database reports the concurrent update, and the message opens with what failed; the list
    // keeps every row it had.
    QVERIFY2(shown.first().text.startsWith("Error deleting incident.\n\n") &&
                 shown.first().text.contains("conflicts with concurrent update"),
             qPrintable(shown.first().text));
    QCOMPARE(listedIds(), before);
    QVERIFY(!dmData->transDefault.active());
    // The other attachment's change is rolled back before its connection closes, so the history
    // count below reads committed data only.
    otherTransaction.rollback();
    other.close();
    // Rolled back whole: the history that the procedure deletes first is still there.
    QVERIFY(scalar(path_,
                   QString("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(victim)) > 0);
}

// Refresh returns the tree to the project node, whatever folder was current before, and the
// delayed report then sets folder id 0.
void TestBrowse::refreshReturnsToProjectNode() {
    openBrowser();
    select("Reports");
    browser_->butRefresh->click();
    QTRY_VERIFY(!browser_->SelectionPending());
    QCOMPARE(browser_->treeList->currentItem(), browser_->treeList->topLevelItem(0));
    QCOMPARE(browser_->CurrentFolderId, 0);
}

void TestBrowse::projectNodeHasNoFolderCommands() {
    openBrowser();
    const int folders = scalar(path_, "SELECT COUNT(*) FROM FOLDERS");
    // Closes any modal window that opens; since nothing may open on the project node, seen must
    // stay false.
    ModalAnswer anything([](QWidget* modal) { modal->close(); });
    browser_->MenuProperties->trigger();
    browser_->MenuDeleteFolder->trigger();
    QVERIFY(!anything.seen);
    QVERIFY(TMessageBox::takeShown().isEmpty());
    QCOMPARE(scalar(path_, "SELECT COUNT(*) FROM FOLDERS"), folders);
}

void TestBrowse::activationInWorkspaceReloadsList() {
    // A guest is used so that activation can be seen to run: it is what turns the add-folder
    // command off.
    dmData->SecurityLevel = slGuest;
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    // The area must be the active window before it can activate one of its sub-windows.
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // The hook makes OpenBrowseWindow place its window in this area; it is reset straight away so
    // that no later window opens there.
    WindowHooks.childArea = &area;
    OpenBrowseWindow();
    WindowHooks.childArea = nullptr;
    QCOMPARE(area.subWindowList().size(), 1);
    QMdiSubWindow* frame = area.subWindowList().first();
    auto* browser = qobject_cast<TFBrowseIncidents*>(frame->widget());
    QVERIFY(browser);
    // Activation ran: the guest's commands are off and the root list is shown.
    QTRY_VERIFY(!browser->MenuAddFolder->isEnabled());
    QTRY_VERIFY(!browser->SelectionPending());
    // The demo project has six incidents that are in no folder, and these form the root list.
    QCOMPARE(browser->listModel->rowCount(), 6);

    // Another window comes forward; coming back reloads the list, which then
    // shows what changed meanwhile.
    auto* other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    QTRY_COMPARE(area.activeSubWindow(), other);
    TFbQuery move(&dmData->dbServer, &dmData->transDefault);
    // Incident 1 moves out of its folder into the root list, and the change is committed before
    // the browser comes back.
    move.setSQL("UPDATE INCIDENTS SET ID_PARENT = NULL WHERE ID_INCIDENT = 1");
    move.execute();
    dmData->CommitIfActive(dmData->transDefault);
    area.setActiveSubWindow(frame);
    // Activating the browser's frame again reloads the list: six rows become seven.
    QTRY_COMPARE(browser->listModel->rowCount(), 7);

    // Closing frees the window.
    QPointer<TFBrowseIncidents> closed(browser);
    frame->close();
    QTRY_VERIFY(closed.isNull());
}

void TestBrowse::readErrorInASlotIsShown_data() {
    QTest::addColumn<bool>("timer"); // the delayed selection, or the refresh button
    QTest::newRow("selection delay") << true;
    QTest::newRow("refresh button") << false;
}

// Both the delayed selection and the refresh button read from the database inside a slot, and here
// both must show the read error instead of leaving the window.
void TestBrowse::readErrorInASlotIsShown() {
    QFETCH(bool, timer);
    openBrowser();
    // With the connection closed, every later read fails with the module's not-connected message.
    dmData->CloseConnection(); // the database is gone
    if (timer)
        browser_->treeList->setCurrentItem(nodeNamed(browser_->treeList, "Reports"));
    else
        browser_->butRefresh->click();
    QTRY_VERIFY(!browser_->SelectionPending());
    // The error's own text, as for any read that fails; the window stays.
    const auto shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    QCOMPARE(shown.first().text, QString("The database is not connected."));
    QVERIFY(browser_->isVisible());
}

namespace {
// Another workstation: its own attachment, its own committed transaction.
QString newIncidentIn(int folder, const QString& subject) {
    // The folder fills the first placeholder and the subject the second; all three user arguments
    // select the demo project's admin.
    return QString("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, %1, '%2', '', '1', "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "1, 1, 1, 1, 1)")
        .arg(folder)
        .arg(subject);
}
} // namespace

// Creates the hub for the demo project and makes it the global one; each test that uses it calls
// this before openBrowser.
void TestBrowse::hearFromOtherCopies() {
    events_ = std::make_unique<TTeamEvents>();
    events_->setProject(demoProject);
    teamEvents = events_.get();
}

int TestBrowse::selectedIncident() const {
    const QModelIndexList rows = browser_->ViewList->selectionModel()->selectedRows();
    return rows.size() == 1 ? browser_->listShown->incidentId(rows.first().row()) : -1;
}

// Maps the incident's source row to the proxy before making it current, so it works under any sort
// or filter.
void TestBrowse::selectIncident(int id) {
    const QModelIndex source =
        browser_->listModel->index(browser_->listModel->rowOfIncident(id), 0);
    browser_->ViewList->setCurrentIndex(browser_->listShown->mapFromSource(source));
    QCOMPARE(selectedIncident(), id);
}

// Folders and incidents changed by another copy show in the open browser,
// which keeps the folder the user is in, the folders opened and closed, and
// the incident selected in the list.
void TestBrowse::heardChangesKeepFoldersAndIncident() {
    hearFromOtherCopies();
    openBrowser();
    // Client is opened and Server closed by hand, so the test can tell whether the rebuild keeps
    // what the user did.
    nodeNamed(browser_->treeList, "Client")->setExpanded(true);
    nodeNamed(browser_->treeList, "Server")->setExpanded(false);
    select("Reports");
    const int reports = folderId(path_, "Reports");
    QCOMPARE(browser_->CurrentFolderId, reports);
    const QList<int> before = listedIds();
    QVERIFY(before.size() >= 2);
    selectIncident(before.at(1));

    // Committed elsewhere: a new folder Backups under Server, Documentation renamed to Docs, a new
    // incident in Reports, and a new subject for the selected incident.
    commitElsewhere(path_, {QString("EXECUTE PROCEDURE ADD_EDIT_FOLDER(0, %1, 1, 'Backups')")
                                .arg(folderId(path_, "Server")),
                            QString("EXECUTE PROCEDURE ADD_EDIT_FOLDER(%1, 0, 1, 'Docs')")
                                .arg(folderId(path_, "Documentation")),
                            newIncidentIn(reports, "Filed elsewhere"),
                            QString("UPDATE INCIDENTS SET DESCRIPTION = 'Changed elsewhere' "
                                    "WHERE ID_INCIDENT = %1")
                                .arg(before.at(1))});
    // Feeding both event names to the hub acts as if the notifications had arrived from another
    // copy.
    events_->received(TeamEventNames::folders(demoProject));
    events_->received(TeamEventNames::incidents(demoProject));
    // The two refreshes may finish at different times, so the wait ends only when both folders and
    // the extra incident show.
    QTRY_VERIFY(nodeNamed(browser_->treeList, "Backups") && nodeNamed(browser_->treeList, "Docs") &&
                listedIds().size() == before.size() + 1);

    QCOMPARE(childTexts(nodeNamed(browser_->treeList, "Server")),
             QStringList({"Backups", "Database", "Mail"}));
    QVERIFY(!nodeNamed(browser_->treeList, "Documentation"));
    QVERIFY(browser_->treeList->topLevelItem(0)->isExpanded());
    QVERIFY(nodeNamed(browser_->treeList, "Client")->isExpanded());
    QVERIFY(!nodeNamed(browser_->treeList, "Server")->isExpanded());
    QCOMPARE(browser_->treeList->currentItem(), nodeNamed(browser_->treeList, "Reports"));
    QVERIFY(!browser_->SelectionPending());
    QCOMPARE(browser_->CurrentFolderId, reports);
    QCOMPARE(selectedIncident(), before.at(1));
    // The selected incident keeps its selection and now shows the subject written elsewhere.
    QCOMPARE(browser_->listModel->row(browser_->listModel->rowOfIncident(before.at(1))).Description,
             QString("Changed elsewhere"));
}

// The folder the user is in is deleted elsewhere: the browser moves to the
// folder above it and lists that folder's incidents.
void TestBrowse::heardDeletionOfTheSelectedFolderSelectsItsParent() {
    hearFromOtherCopies();
    openBrowser();
    select("Mail");
    const int mail = folderId(path_, "Mail");
    const int server = folderId(path_, "Server");
    // The folder's incidents are moved to no folder first, so the folder can be deleted.
    commitElsewhere(
        path_, {QString("UPDATE INCIDENTS SET ID_PARENT = NULL WHERE ID_PARENT = %1").arg(mail),
                QString("DELETE FROM FOLDERS WHERE ID_FOLDER = %1").arg(mail)});
    // Emitting the signal directly skips the event names and reaches the browser as a folders
    // change.
    emit events_->foldersChanged();
    QTRY_VERIFY(!nodeNamed(browser_->treeList, "Mail"));
    QCOMPARE(browser_->treeList->currentItem(), nodeNamed(browser_->treeList, "Server"));
    QCOMPARE(browser_->CurrentFolderId, server);
    // After the move, the list holds Server's own incidents, in id order.
    QCOMPARE(listedIds(),
             ids(rows(path_, QString("SELECT ID_INCIDENT FROM INCIDENTS WHERE ID_PARENT = %1 "
                                     "ORDER BY ID_INCIDENT")
                                 .arg(server))));
}

// While the user is asked whether to delete an incident, the list stays as it
// was asked about; what others changed meanwhile shows once it is answered,
// and the incident deleted is the one asked about.
void TestBrowse::heardChangeWaitsForTheDeletionQuestion() {
    hearFromOtherCopies();
    openBrowser();
    select("Documentation");
    const QList<int> before = listedIds();
    QVERIFY(before.size() >= 3);
    const int victim = before.at(1);
    selectIncident(victim);
    bool waited = false;
    // The callback runs while the deletion question is open; a deletion committed elsewhere then
    // must not reach the list until the answer is given.
    ModalAnswer answer([&](QWidget* modal) {
        // Another copy deletes the row above: rows below it move up.
        commitElsewhere(
            path_, {QString("DELETE FROM HISTORY WHERE ID_INCIDENT = %1").arg(before.at(0)),
                    QString("DELETE FROM INCIDENTS WHERE ID_INCIDENT = %1").arg(before.at(0))});
        emit events_->incidentsChanged();
        // Three retry intervals give the live refresh time to try more than once while the
        // question stays open.
        QTest::qWait(3 * TLiveRefresh::RetryMilliseconds);
        // Still the old row count, a refresh still pending, and the question still open.
        waited = browser_->listModel->rowCount() == before.size() &&
                 browser_->liveRefresh()->pending() && modal->isVisible();
        modal->findChild<QPushButton*>("butYes")->click();
    });
    browser_->MenuDeleteIncident->trigger();
    QVERIFY(answer.seen);
    QVERIFY(waited);
    const QString count("SELECT COUNT(*) FROM INCIDENTS WHERE ID_INCIDENT = %1");
    QCOMPARE(scalar(path_, count.arg(victim)), 0);
    QCOMPARE(scalar(path_, count.arg(before.at(2))), 1);
    // The first incident was deleted elsewhere and the second here, so the list ends as before
    // without its first two rows; for [a, b, c, d] that leaves [c, d].
    QTRY_COMPARE(listedIds(), before.mid(2));
}

// Expands to the test program's main function; the methods defined below it are still members of
// the class.
QTEST_MAIN(TestBrowse)
#include "test_browse.moc"

void TestBrowse::keysAct_data() {
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("onTree"); // else on the incident list
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("opened");   // the editor opened: "id,folder", "" for none
    QTest::addColumn<QString>("question"); // the confirmation asked, answered Yes
    QTest::addColumn<bool>("deleted");     // the list's second incident

    const QString incident = "Are you sure you want to delete this incident?";
    const QString folder = "Are you sure you want to delete this folder?";
    // Return opens the selected incident, Delete deletes, and Ctrl+N adds a new incident.
    const QKeySequence enter(Qt::Key_Return), del(Qt::Key_Delete), add(Qt::CTRL | Qt::Key_N);
    // "second" means the list's second incident is opened and "new" means a new incident in the
    // selected folder; an empty string means no editor opens.
    QTest::newRow("Enter opens the selected incident")
        << int(slAdministrator) << false << enter << "second"
        << "" << false;
    QTest::newRow("Ctrl+N adds an incident in the folder")
        << int(slAdministrator) << false << add << "new"
        << "" << false;
    QTest::newRow("Ctrl+N: guests add nothing") << int(slGuest) << false << add << ""
                                                << "" << false;
    QTest::newRow("Delete asks, then deletes the incident")
        << int(slAdministrator) << false << del << "" << incident << true;
    QTest::newRow("Delete: guests may delete")
        << int(slGuest) << false << del << "" << incident << true;
    // On the tree, Delete removes the selected folder, the empty one made for this row, and
    // deletes no incident.
    QTest::newRow("Delete on the tree deletes the folder")
        << int(slAdministrator) << true << del << "" << folder << false;
}

// The keys of the browser run its commands, within what the user's level
// allows; they reach the command from the list or tree that has the focus.
void TestBrowse::keysAct() {
    QFETCH(int, level);
    QFETCH(bool, onTree);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, opened);
    QFETCH(QString, question);
    QFETCH(bool, deleted);
    QStringList editors;
    // Records each editor open as "id,folder", so one comparison checks both the count and the
    // values.
    WindowHooks.openIncidentEditor = [&editors] {
        editors
            << QStringLiteral("%1,%2").arg(dmData->IncidentToOpen).arg(dmData->NewIncidentFolder);
    };
    dmData->SecurityLevel = level;
    if (onTree)
        SaveFolder(*dmData, 0, 0, demoProject, "Empty");
    openBrowser();
    // Shortcuts only reach an active window, so the test waits until the browser really is active.
    browser_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(browser_.get()));
    select(onTree ? "Empty" : "Documentation");
    const QList<int> before = listedIds();
    if (!onTree)
        browser_->ViewList->setCurrentIndex(browser_->ViewList->model()->index(1, 0));
    // The key goes to whichever widget has the focus; the command must be reached from the tree
    // and from the list alike.
    QWidget* target = onTree ? static_cast<QWidget*>(browser_->treeList) : browser_->ViewList;
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());

    // When no question is expected, the answerer is let go at once; otherwise the old question
    // text is cleared, so the check below proves this key asked it.
    auto confirm = answerConfirm("Yes");
    if (question.isEmpty())
        confirm.reset();
    else
        FConfirm->QuestionText.clear();
    QTest::keySequence(target, keys);

    QStringList expectedEditors;
    if (opened == "second")
        expectedEditors << QStringLiteral("%1,0").arg(before.at(1)); // no new incident's folder
    else if (opened == "new")
        expectedEditors << QStringLiteral("-1,%1").arg(folderId(path_, "Documentation"));
    QCOMPARE(editors, expectedEditors);
    if (!question.isEmpty()) {
        QVERIFY(confirm->seen);
        QCOMPARE(FConfirm->QuestionText, question);
    }
    // On the tree, the empty folder is gone from the database; folderId gives -1 for a name it
    // cannot find.
    if (onTree) {
        QCOMPARE(folderId(path_, "Empty"), -1);
    } else {
        // On the list, only the Delete rows remove the second incident, from the model and from
        // the database.
        QList<int> expected = before;
        if (deleted)
            expected.removeAt(1);
        QCOMPARE(listedIds(), expected);
        const QString count = "SELECT COUNT(*) FROM INCIDENTS WHERE ID_INCIDENT = %1";
        QCOMPARE(scalar(path_, count.arg(before.at(1))), deleted ? 0 : 1);
    }
    // The context menu opens, too, and shows the keys.
    QCOMPARE(browser_->popupMenu->actions().first(), browser_->MenuOpenIncident);
    QCOMPARE(browser_->MenuOpenIncident->shortcut(), QKeySequence(Qt::Key_Enter));
}

// F5 reads the project again: an incident filed meanwhile by another
// workstation shows.
void TestBrowse::f5ReloadsFromTheDatabase() {
    openBrowser();
    browser_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(browser_.get()));
    const int before = browser_->listModel->rowCount();
    {
        // The block gives the second data module its own connection and keeps it only for the
        // insert, like another workstation filing an incident.
        TdmData other;
        other.OpenConnection(QString(), path_, "SYSDBA", QString());
        TFbQuery query(&other.dbServer, &other.transDefault);
        query.setSQL("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'Filed elsewhere', '', '1', "
                     "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                     "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                     "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                     "1, 1, 1, 1, 1)");
        query.execute();
        other.CommitIfActive(other.transDefault);
    }
    // No event hub is set up here, so the open list still shows the old count until F5 is pressed.
    QCOMPARE(browser_->listModel->rowCount(), before);
    browser_->ViewList->setFocus();
    QTest::keyClick(browser_->ViewList, Qt::Key_F5);
    QTRY_COMPARE(browser_->listModel->rowCount(), before + 1);
}

// Gathers incidents into Mail and Client so each holds more rows than a load reads at once.
void TestBrowse::gatherIncidents() {
    // from is taken by value, so its names can be swapped for ids in place. For example,
    // into("Client", {"User interface", "Reports"}) gives "UPDATE ... SET ID_PARENT = <Client's
    // id> WHERE ID_PARENT IN (<User interface's id>, <Reports's id>)".
    const auto into = [this](const char* folder, QStringList from) {
        for (QString& name : from)
            name = QString::number(folderId(path_, name));
        return QString("UPDATE INCIDENTS SET ID_PARENT = %1 WHERE ID_PARENT IN (%2)")
            .arg(folderId(path_, folder))
            .arg(from.join(", "));
    };
    // Both moves are committed together on a separate attachment before any browser opens.
    commitElsewhere(path_, {into("Mail", {"Server", "Database", "Documentation"}),
                            into("Client", {"User interface", "Reports"})});
}

// Slicing, sorting and filtering are all set before show and FormActivate, so even the first root
// load goes through them; the helper returns only after the report and the load are both done.
void TestBrowse::openSlowly(int sortColumn, const QString& filter) {
    browser_ = std::make_unique<TFBrowseIncidents>();
    browser_->Loader->setSliceRows(5, 1);
    if (sortColumn >= 0)
        browser_->ViewList->sortByColumn(sortColumn, Qt::DescendingOrder);
    browser_->editFilter->setText(filter);
    browser_->show();
    browser_->FormActivate();
    QTRY_VERIFY(!browser_->SelectionPending());
    QTRY_VERIFY(!browser_->Loader->loading());
}

// Loads the folder with the blocking loader into a local model and then applies the same
// descending sort and filter through a local proxy, giving the order the browser should show.
QList<int> TestBrowse::blockingIds(int folderId, int sortColumn, const QString& filter) {
    TIncidentsModel model;
    LoadFolderIncidents(*dmData, dmData->CurrentProjectId(), folderId, model);
    TIncidentsProxyModel proxy;
    proxy.setSourceModel(&model);
    if (sortColumn >= 0)
        proxy.sort(sortColumn, Qt::DescendingOrder);
    proxy.setFilterText(filter);
    QList<int> ids;
    for (int row = 0; row < proxy.rowCount(); ++row)
        ids << model.incidentId(proxy.sourceRow(row));
    return ids;
}

QList<int> TestBrowse::shownIds() const {
    QList<int> ids;
    for (int row = 0; row < browser_->listShown->rowCount(); ++row)
        ids << browser_->listModel->incidentId(browser_->listShown->sourceRow(row));
    return ids;
}

void TestBrowse::backgroundLoadEqualsBlockingLoad_data() {
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QString>("filter");
    QTest::newRow("as loaded") << -1 << QString();
    QTest::newRow("sorted by subject") << int(TIncidentsModel::ColumnSubject) << QString();
    QTest::newRow("sorted by state, filtered")
        << int(TIncidentsModel::ColumnState) << QStringLiteral("mail");
}

// Row by row, a folder's list loaded in the background shows what the
// blocking load of the folder shows, in the same order, sorted and filtered
// as the rows came; meanwhile the window's event loop runs and the count
// tells the rows loaded.
void TestBrowse::backgroundLoadEqualsBlockingLoad() {
    // expected is the sorted, filtered order; expectedRows is the plain order in which the model
    // fills.
    QFETCH(int, sortColumn);
    QFETCH(QString, filter);
    gatherIncidents();
    const int mail = folderId(path_, "Mail");
    const QList<int> expected = blockingIds(mail, sortColumn, filter);
    const QList<int> expectedRows = blockingIds(mail, -1, QString());
    // More than ten rows means several one-row slices follow the first five.
    QVERIFY(expectedRows.size() > 10);
    QVERIFY(!expected.isEmpty());

    openSlowly(sortColumn, filter);
    QAbstractItemModelTester tester(browser_->listShown,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    // A timer with interval 0 ticks on each pass of the event loop; two or more ticks while
    // loading prove the loop ran between slices.
    int ticks = 0, ticksWhileLoading = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (browser_->Loader->loading())
            ++ticksWhileLoading;
    });
    // SelectFolder is called directly and returns with the first five rows already in the model,
    // while the rest still loads.
    browser_->SelectFolder(nodeNamed(browser_->treeList, "Mail"));
    QVERIFY(browser_->Loader->loading());
    QCOMPARE(browser_->listModel->rowCount(), 5);
    QVERIFY(browser_->ViewList->isEnabled());
    QCOMPARE(browser_->lbFilterCount->text(), QStringLiteral("loading... 5"));
    timer.start(0);
    QTRY_VERIFY(!browser_->Loader->loading());
    QVERIFY2(ticksWhileLoading >= 2, qPrintable(QString::number(ticksWhileLoading)));
    QCOMPARE(browser_->Loader->state(), TIncidentsLoader::State::Finished);
    QCOMPARE(listedIds(), expectedRows);
    QCOMPARE(shownIds(), expected);
    // Without a filter the label is empty once loading ends; with one it reads "shown of loaded",
    // for example "3 of 14".
    QCOMPARE(browser_->lbFilterCount->text(),
             filter.isEmpty() ? QString()
                              : QString("%1 of %2").arg(expected.size()).arg(expectedRows.size()));
}

// Another folder chosen while a folder's load runs (its delayed report
// arrives between two slices): the list shows the new folder's rows only,
// in their order; nothing of the first folder comes after them.
void TestBrowse::anotherFolderDuringALoadShowsOnlyItsRows() {
    gatherIncidents();
    const int mail = folderId(path_, "Mail");
    // Client's rows in plain load order; after the switch the model must hold exactly these.
    const QList<int> client = blockingIds(folderId(path_, "Client"), -1, QString());
    QVERIFY(client.size() > 10);
    openSlowly(TIncidentsModel::ColumnSubject, QString());
    QTreeWidgetItem* clientNode = nodeNamed(browser_->treeList, "Client");
    bool mailStillLoading = false;
    QList<int> firstClientRows;
    // Acts only while Mail is current and its load has reached eight rows, in the middle of its
    // slices.
    connect(browser_->Loader, &TIncidentsLoader::progress, this, [&](int rows) {
        if (browser_->CurrentFolderId != mail || rows != 8)
            return;
        // Deferred to the event loop, so the switch happens between two slices, not inside the
        // progress signal.
        QTimer::singleShot(0, this, [&] {
            mailStillLoading = browser_->Loader->loading();
            {
                // The blocker stops the tree's change signal, so the delayed report never starts;
                // the test makes that report itself just below, at a known moment.
                const QSignalBlocker quiet(browser_->treeList);
                browser_->treeList->setCurrentItem(clientNode);
            }
            // What the selection's delayed report does.
            browser_->SelectFolder(clientNode);
            // Straight after the switch, the model holds Client's first five rows in load order.
            firstClientRows = listedIds();
        });
    });
    browser_->SelectFolder(nodeNamed(browser_->treeList, "Mail"));
    QTRY_COMPARE(browser_->CurrentFolderId, folderId(path_, "Client"));
    QTRY_VERIFY(!browser_->Loader->loading());
    // Proves the switch really happened while Mail was still loading.
    QVERIFY(mailStillLoading);
    QCOMPARE(firstClientRows, client.mid(0, 5));
    QCOMPARE(listedIds(), client);
    // After a short wait, the list is unchanged: no slice left over from Mail was added after
    // Client's rows.
    QTest::qWait(50);
    QCOMPARE(listedIds(), client);
}
