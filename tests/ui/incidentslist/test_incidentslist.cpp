/*
 * Qt Test cases that drive the incidents list window (TFIncidentsList) against a real demo
 * database, through its widgets, keys, mouse clicks and hooks. initTestCase builds one shared
 * database and adjusts a few rows; each test logs in to it again, and
 * WindowHooks.openIncidentEditor is replaced by a counter, so no editor window opens. The helpers
 * open a list by setting dmData->IncidentsSQL and showing a new window, then find rows by the "
 * #n" ending of their subject in either the model (load order) or the proxy Shown (view order).
 * Tests that commit through another connection, or that listen to team events, first make their
 * own database so the shared one stays as the fixture left it. The background-load tests compare a
 * list that loads in small slices with a blocking load of the same statement into a standalone
 * model and proxy.
 */
#include "uColumnState.h"
#include "uDateTimeText.h"
#include "uDbTestKit.h"
#include "uExportSettings.h"
#include "uIncidentsList.h"
#include "uIncidentsProxyModel.h"
#include "uLiveRefresh.h"
#include "uMessageBox.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uTeamEvents.h"
#include "uUiTestKit.h"
#include "uWindowHooks.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSettings>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>
#include <algorithm>

using dbtestkit::commitElsewhere;

// The incidents list on a real demo database. Incident number n of the demo
// ("... #n") has its values from db/demo.sql; the fixture gives two of them
// fixed dates, one a subject that CSV must quote, and adds an incident to
// another project that no list of the demo project may show.
class TestIncidentsList : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    // Each *_data slot fills a table of named rows, and QtTest runs the slot of the same name once
    // per row, reading the values with QFETCH.
    void rowsShowTheirTexts_data();
    void rowsShowTheirTexts();
    void statementsStayInsideTheProject_data();
    void statementsStayInsideTheProject();
    void invalidStatementLeavesListDisabled();
    void doubleClickOpensTheRow_data();
    void doubleClickOpensTheRow();
    void headerClickSortsAndOpensUnsorted();
    void quickFilterNarrowsAndClears();
    void doubleClickWithoutSelectionDoesNothing();
    void exportWritesTheListTexts();
    void exportIsConfirmedInTheStatusBar();
    void keysOpenAndReload();
    void titleNamesTheQuery_data();
    void titleNamesTheQuery();
    void exportWritesTheRowsAsShown_data();
    void exportWritesTheRowsAsShown();
    void heardChangesKeepSelectionSortFilterAndScroll_data();
    void heardChangesKeepSelectionSortFilterAndScroll();
    void heardChangeWaitsForTheOpenMenu();
    void activationReloadsWithoutEvents();
    void columnsComeBackInTheNextList();
    void brokenColumnTextsAreLeftAside_data();
    void brokenColumnTextsAreLeftAside();
    void subjectTakesTheRoomLeft();
    void cutTextShowsWholeInToolTip();
    void deleteAsksAndRemovesTheRow_data();
    void deleteAsksAndRemovesTheRow();
    void backgroundLoadEqualsBlockingLoad_data();
    void backgroundLoadEqualsBlockingLoad();
    void stopKeepsThePrefixLoaded();
    void refreshDuringLoadStartsAgain();

private:
    // Runs one statement on the shared database through dmData and commits it, so any list opened
    // afterwards reads the change.
    void run(const QString& sql);
    // Sets the statement, builds a list and shows it; showing is what loads the rows.
    std::unique_ptr<TFIncidentsList> openList(const QString& sql);
    // Model (load order) row of demo incident n, or -1.
    int rowOfIncident(const TIncidentsModel& model, int number);
    // View (sorted and filtered) row of demo incident n, or -1.
    static int shownRowOfIncident(const TFIncidentsList& list, int number);
    // Clicks a header section as a user would, so the header's own sort handling runs.
    static void clickHeader(QTreeView* view, int column);

    std::unique_ptr<TFIncidentsList> openSlowly(const QString& sql, int sortColumn,
                                                const QString& filter);
    // Incident ids in the row order of a model or of the proxy placed on it.
    static QList<int> shownIds(const QAbstractItemModel& shown, const TIncidentsModel& model);
    // Ids that a blocking load of sql gives, sorted descending by sortColumn (or left in statement
    // order for -1) and then filtered.
    static QList<int> blockingIds(const QString& sql, int sortColumn, const QString& filter);

    // Ids of the selected view rows, sorted, so a comparison does not depend on the order of
    // selection.
    static QList<int> selectedIds(const TFIncidentsList& list);
    // Id of demo incident n, read through a separate connection to the database at path.
    static int idOfIncident(const QString& path, int number);

    uitestkit::Fixture kit_;
    // The database built once in initTestCase and shared by all tests that do not make their own.
    QString path_;
    // Editor openings counted by the hook that init installs; reset to 0 before each test.
    int editorsOpened_ = 0;
};

void TestIncidentsList::initTestCase() {
    // Date and time texts depend on the locale, so US English is fixed: that is what makes the
    // expected "3/5/24" and "12/31/24 2:07:09 PM" hold.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    path_ = dbtestkit::newDatabase(true);
    kit_.logIn(path_);
    // Start at midnight with no modification date: the expected row shows the date without a time,
    // and an empty modification cell.
    run("UPDATE INCIDENTS SET DATE_START = '2024-03-05 00:00:00', DATE_LAST_MODIFIED = NULL "
        "WHERE DESCRIPTION = 'Wrong total in report #1'");
    // A start time with seconds in the afternoon, and a midnight modification date, to check both
    // date formats in one row.
    run("UPDATE INCIDENTS SET DATE_START = '2024-12-31 14:07:09', "
        "DATE_LAST_MODIFIED = '2025-01-02 00:00:00' WHERE DESCRIPTION = 'Typo in help page #4'");
    // The subject gets double quotes and a comma, so CSV has to quote the field and double the
    // quotes inside it.
    run("UPDATE INCIDENTS SET DESCRIPTION = 'Say \"hi\", then crash #30' "
        "WHERE DESCRIPTION = 'Crash when saving #30'");
    // The incident whose subject starts with "Elsewhere" is the one statementsStayInsideTheProject
    // checks that no demo list contains.
    run("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'Elsewhere', 'Not in Demo', '1', "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), 2, 1, 1, 1, 1)");
    // Logged out again because init logs in before every test.
    kit_.logOut();
}

void TestIncidentsList::init() {
    // Each test starts through the kit and then logs in to the shared database.
    kit_.startTest();
    kit_.logIn(path_);
    editorsOpened_ = 0;
    // Replaces the real editor opening with a counter; keysOpenAndReload replaces it again with a
    // hook of its own.
    WindowHooks.openIncidentEditor = [this] { ++editorsOpened_; };
}

void TestIncidentsList::cleanup() {
    kit_.endTest();
}

void TestIncidentsList::run(const QString& sql) {
    // The query runs on dmData's server connection inside its default transaction, which is then
    // committed if it is still active.
    TFbQuery query(&dmData->dbServer, &dmData->transDefault);
    query.setSQL(sql);
    query.execute();
    dmData->CommitIfActive(dmData->transDefault);
}

std::unique_ptr<TFIncidentsList> TestIncidentsList::openList(const QString& sql) {
    dmData->IncidentsSQL = sql;
    auto list = std::make_unique<TFIncidentsList>();
    list->show(); // loads it
    return list;
}

int TestIncidentsList::rowOfIncident(const TIncidentsModel& model, int number) {
    // The leading space and the match at the end keep n = 1 from finding "#14" or "#21".
    const QString suffix = QStringLiteral(" #%1").arg(number);
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.row(row).Description.endsWith(suffix))
            return row;
    return -1;
}

int TestIncidentsList::shownRowOfIncident(const TFIncidentsList& list, int number) {
    const QString suffix = QStringLiteral(" #%1").arg(number);
    // Reads the subject text through the proxy, so the row returned is a view row.
    for (int row = 0; row < list.Shown->rowCount(); ++row)
        if (list.Shown->index(row, TIncidentsModel::ColumnSubject)
                .data()
                .toString()
                .endsWith(suffix))
            return row;
    return -1;
}

void TestIncidentsList::clickHeader(QTreeView* view, int column) {
    QHeaderView* header = view->header();
    // The middle of the section in viewport coordinates: sectionViewportPosition takes scrolling
    // and moved sections into account, and the y coordinate is half the header height.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

void TestIncidentsList::rowsShowTheirTexts_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("cells"); // columns 1..8 and 11
    QTest::addColumn<QString>("created");
    QTest::addColumn<QString>("modified");
    QTest::addColumn<int>("status");

    // Midnight drops the time; a NULL modification date is empty.
    QTest::newRow("#1 midnight, never modified") << 1
                                                 << QStringList{"Wrong total in report #1",
                                                                "Open",
                                                                "Urgent",
                                                                "Critical",
                                                                "Feature request",
                                                                "john",
                                                                "maria",
                                                                "maria",
                                                                "1.1.0"}
                                                 << "3/5/24"
                                                 << "" << 2;
    QTest::newRow("#4 saved once, fixed dates") << 4 << QStringList{"Typo in help page #4",
                                                                    "New",
                                                                    "Low",
                                                                    "Cosmetic",
                                                                    "Support",
                                                                    "john",
                                                                    "john",
                                                                    "john",
                                                                    "1.1.0"}
                                                << "12/31/24 2:07:09 PM"
                                                << "1/2/25" << 1;
    // Null dates here: the demo stamped these rows when it ran, so the test formats the stored
    // values itself.
    QTest::newRow("#14 fixed by admin") << 14
                                        << QStringList{"Fixed: Typo in help page #14",
                                                       "Closed",
                                                       "Low",
                                                       "Cosmetic",
                                                       "Improvement",
                                                       "maria",
                                                       "admin",
                                                       "admin",
                                                       "1.2.0"}
                                        << QString() << QString() << 14;
    QTest::newRow("#23 reopened") << 23 << QStringList{"Mail not sent #23",
                                                       "Reopened",
                                                       "Normal",
                                                       "Minor",
                                                       "Other",
                                                       "maria",
                                                       "john",
                                                       "john",
                                                       "1.2.0"}
                                  << QString() << QString() << 10;
}

void TestIncidentsList::rowsShowTheirTexts() {
    QFETCH(int, number);
    QFETCH(QStringList, cells);
    QFETCH(QString, created);
    QFETCH(QString, modified);
    QFETCH(int, status);

    // Project 1 with no extra criteria: the 50 demo incidents, without the other project's
    // incident.
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    TIncidentsModel& model = *list->Incidents;
    // The tester checks every signal and answer of the model; it is attached after the first load,
    // so FormShow is called again to run a reload under its checks.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    list->FormShow(); // a reload, under the tester's eyes
    QCOMPARE(model.rowCount(), 50);

    const int row = rowOfIncident(model, number);
    QVERIFY(row >= 0);
    const TIncidentRow& raw = model.row(row);
    // The ID column shows the raw id as plain decimal text.
    QCOMPARE(model.index(row, TIncidentsModel::ColumnID).data().toString(),
             QString::number(raw.Id));
    // textColumns[i] is the model column of cells[i]: the nine texts go to columns 1 to 8 and then
    // 11, and the date columns 9 and 10 are checked separately below.
    const int textColumns[] = {1, 2, 3, 4, 5, 6, 7, 8, 11};
    for (int i = 0; i < cells.size(); ++i)
        QCOMPARE(model.index(row, textColumns[i]).data().toString(), cells.at(i));
    // Dates that the demo script stamped at creation time read as they are.
    if (created.isNull())
        created = DateTimeText(raw.DateStart);
    if (modified.isNull())
        modified = DateTimeText(raw.DateLastModified);
    // The creation date, given or computed, is never expected to be blank.
    QVERIFY(!created.isEmpty());
    QCOMPARE(model.index(row, TIncidentsModel::ColumnCreateDate).data().toString(), created);
    QCOMPARE(model.index(row, TIncidentsModel::ColumnLastModifyDate).data().toString(), modified);
    QCOMPARE(raw.IdStatus, status);
    // Column 0 carries the row's icon as its decoration.
    QVERIFY(model.index(row, 0).data(Qt::DecorationRole).canConvert<QIcon>());

    // The export reads the same texts a row at a time.
    const QString* texts = model.RowTexts(row);
    for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
        QCOMPARE(texts[column], model.index(row, column).data().toString());
}

void TestIncidentsList::statementsStayInsideTheProject_data() {
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<int>("count");
    QTest::newRow("all incidents") << QString() << 50;
    // In the demo data, 20 of the 50 incidents have a priority of 2 or less.
    QTest::newRow("priority criterion") << " AND ID_PRIORITY <= 2" << 20;
    // An OR criterion still returns only the 50 rows of project 1: the test requires that the
    // criteria cannot widen the statement past its project condition.
    QTest::newRow("OR criterion stays in the project") << " OR 1 = 1" << 50;
    QTest::newRow("OR on another project's value") << " OR ID_PROJECT = 2" << 50;
    QTest::newRow("no rows") << " AND 1 = 0" << 0;
}

void TestIncidentsList::statementsStayInsideTheProject() {
    QFETCH(QString, criteria);
    QFETCH(int, count);
    auto list = openList(TdmData::IncidentsStatement(1, criteria));
    QCOMPARE(list->Incidents->rowCount(), count);
    // Without a filter, the count label shows only the number of rows.
    QCOMPARE(list->labelNrIncidents->text(), QString::number(count));
    // The view stays enabled even when the statement returns no rows ("no rows" case).
    QVERIFY(list->ViewList->isEnabled());
    for (int row = 0; row < count; ++row)
        QVERIFY(!list->Incidents->row(row).Description.startsWith(QLatin1String("Elsewhere")));
    // Rows stand in the statement's order, ascending ids here.
    for (int row = 1; row < count; ++row)
        QVERIFY(list->Incidents->row(row - 1).Id < list->Incidents->row(row).Id);

    // The English captions of the label, the button and header section 9.
    QCOMPARE(list->lbIncidentsCount->text(), QStringLiteral("Incidents count:"));
    QCOMPARE(list->butExport->text(), QStringLiteral("&Export"));
    QCOMPARE(list->Incidents->headerData(9, Qt::Horizontal).toString(),
             QStringLiteral("Creation date"));
}

void TestIncidentsList::invalidStatementLeavesListDisabled() {
    // A criterion naming a column that does not exist, so the database refuses the statement.
    dmData->IncidentsSQL =
        TdmData::IncidentsStatement(1, QStringLiteral(" AND NO_SUCH_COLUMN = 1"));
    TFIncidentsList list;
    // The database error reaches the caller, and the list is left disabled, with no count, no
    // title, no load running and no status message.
    QVERIFY_THROWS_EXCEPTION(EFbError, list.FormShow());
    QVERIFY(!list.ViewList->isEnabled());
    QCOMPARE(list.labelNrIncidents->text(), QString());
    QCOMPARE(list.windowTitle(), QString());
    QVERIFY(!list.Loader->loading());
    QCOMPARE(list.StatusBar->currentMessage(), QString());

    // A statement without the list's columns is refused with a clear message.
    dmData->IncidentsSQL = QStringLiteral("SELECT ID_INCIDENT FROM INCIDENTS");
    QVERIFY_THROWS_EXCEPTION(QuilloryError, list.FormShow());
    QVERIFY(!list.Loader->loading());
    // The shared query still serves the next list.
    auto next = openList(TdmData::IncidentsStatement(1, QString()));
    QCOMPARE(next->Incidents->rowCount(), 50);
}

void TestIncidentsList::doubleClickOpensTheRow_data() {
    // 0 clicks leaves the statement's order, 1 sorts ascending by ID and 2 sorts descending.
    QTest::addColumn<int>("idClicks"); // header clicks on the ID column
    QTest::addColumn<QString>("filter");
    QTest::newRow("as loaded") << 0 << QString();
    QTest::newRow("sorted by ID, descending") << 2 << QString();
    // The filter "#2" keeps #2 and #20 to #29, so #23 stays visible.
    QTest::newRow("filtered, sorted") << 1 << QStringLiteral("#2");
}

void TestIncidentsList::doubleClickOpensTheRow() {
    QFETCH(int, idClicks);
    QFETCH(QString, filter);
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTreeView* view = list->ViewList;
    for (int click = 0; click < idClicks; ++click)
        clickHeader(view, TIncidentsModel::ColumnID);
    QTest::keyClicks(list->editFilter, filter);
    const int row = shownRowOfIncident(*list, 23);
    QVERIFY(row >= 0);
    // Sorted or filtered, the view's row is not the model's.
    QCOMPARE(row == rowOfIncident(*list->Incidents, 23), idClicks == 0 && filter.isEmpty());
    const QModelIndex index = list->Shown->index(row, 1);
    view->scrollTo(index);
    const QRect cell = view->visualRect(index);
    // A single click selects the row first, then the double click opens it through the editor
    // hook.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
    // Whatever the view row, the id to open is the one the model holds for #23.
    QCOMPARE(dmData->IncidentToOpen, list->Incidents->row(rowOfIncident(*list->Incidents, 23)).Id);
    QVERIFY(editorsOpened_ >= 1);
}

void TestIncidentsList::headerClickSortsAndOpensUnsorted() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTreeView* view = list->ViewList;
    // The statement's order, without a sort indicator.
    QCOMPARE(view->header()->sortIndicatorSection(), -1);
    for (int row = 0; row < list->Shown->rowCount(); ++row)
        QCOMPARE(list->Shown->incidentId(row), list->Incidents->incidentId(row));
    // Incident ids in the view's current order.
    auto ids = [&list] {
        QList<int> shown;
        for (int row = 0; row < list->Shown->rowCount(); ++row)
            shown << list->Shown->incidentId(row);
        return shown;
    };
    QList<int> sorted = ids();
    std::sort(sorted.begin(), sorted.end());
    // The first click sorts ascending; the second click below reverses it.
    clickHeader(view, TIncidentsModel::ColumnID);
    QCOMPARE(view->header()->sortIndicatorSection(), int(TIncidentsModel::ColumnID));
    QCOMPARE(ids(), sorted);
    clickHeader(view, TIncidentsModel::ColumnID); // again: the other way
    std::reverse(sorted.begin(), sorted.end());
    QCOMPARE(ids(), sorted);
}

void TestIncidentsList::quickFilterNarrowsAndClears() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    // The window must be active for the shortcut and the focus checks below to work.
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    const int all = list->Incidents->rowCount();
    QCOMPARE(list->labelNrIncidents->text(), QString::number(all));
    // Ctrl+F from the list puts the caret in the filter box.
    list->ViewList->setFocus();
    // Ctrl+F is pressed while the focus is in the view, not in the filter box.
    QTest::keyClick(list->ViewList, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(list->editFilter->hasFocus());
    QVERIFY(!list->editFilter->accessibleName().isEmpty());

    const QString needle = QStringLiteral("REPORT #1"); // any case, any shown column
    QTest::keyClicks(list->editFilter, needle);
    // Counts the model rows whose text in any column contains the needle, ignoring case: this is
    // the number of rows the filter is expected to show.
    int expected = 0;
    for (int row = 0; row < all; ++row) {
        bool match = false;
        for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
            match = match ||
                    list->Incidents->cellText(row, column).contains(needle, Qt::CaseInsensitive);
        expected += match;
    }
    // The needle must match some rows but not all of them, or the comparison below would prove
    // nothing.
    QVERIFY(expected > 0 && expected < all);
    QCOMPARE(list->Shown->rowCount(), expected);
    // While filtered, the label reads "shown of all", for example "3 of 50".
    QCOMPARE(list->labelNrIncidents->text(), QStringLiteral("%1 of %2").arg(expected).arg(all));

    // Escape in the filter box clears it, and all rows and the plain count come back.
    QTest::keyClick(list->editFilter, Qt::Key_Escape);
    QVERIFY(list->editFilter->text().isEmpty());
    QCOMPARE(list->Shown->rowCount(), all);
    QCOMPARE(list->labelNrIncidents->text(), QString::number(all));
}

void TestIncidentsList::doubleClickWithoutSelectionDoesNothing() {
    // " AND 1 = 0" leaves the list empty, so there is nothing to select.
    auto list = openList(TdmData::IncidentsStatement(1, QStringLiteral(" AND 1 = 0")));
    // A value that no incident has, so any write to IncidentToOpen would show.
    dmData->IncidentToOpen = -7;
    QTest::mouseDClick(list->ViewList->viewport(), Qt::LeftButton, {}, QPoint(20, 20));
    // Called directly as well, to cover the action without a double click.
    list->ViewIncidentDetails();
    QCOMPARE(dmData->IncidentToOpen, -7);
    QCOMPARE(editorsOpened_, 0);
}

namespace {
// Lines of fields as written: "," between fields, double quotes around a
// field that needs them, a doubled quote inside.
QList<QStringList> readCsv(const QString& text) {
    QList<QStringList> lines;
    QStringList fields;
    QString field;
    bool quoted = false;
    // A two-state scanner: inside quotes, only a quote has a special meaning; outside quotes, a
    // quote, a comma and CR LF do.
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // A doubled quote inside a quoted field is one literal quote; the second quote is
            // skipped.
            if (c == u'"' && i + 1 < text.size() && text.at(i + 1) == u'"') {
                field += c;
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            fields << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') {
            fields << field;
            lines << fields;
            fields.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // A last line without CR LF still counts; text that ends in CR LF leaves both buffers empty
    // here, so no empty line is added.
    if (!field.isEmpty() || !fields.isEmpty())
        lines << (fields << field);
    return lines;
}
} // namespace

void TestIncidentsList::exportWritesTheListTexts() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTemporaryDir dir;
    TqeListViewExport& engine = *list->qeListViewExport;
    // CSV written to a file named in the temporary directory, which is removed when the test ends.
    engine.ExportType = xtCSV;
    engine.ExportStyle = xsFile;
    engine.FileName = dir.filePath(QStringLiteral("incidents.csv"));
    bool failed = false;
    // Any error reported by the engine sets the flag.
    engine.OnError = [&failed](TqeCustomExport*, TqeExportError) { failed = true; };
    engine.Execute();
    QVERIFY(!failed);

    // The engine names the file after the format.
    QCOMPARE(engine.LastOutputName(), dir.filePath(QStringLiteral("incidents.CSV")));
    QFile file(engine.LastOutputName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    // Every line, the last one included, ends with CR LF.
    QVERIFY(text.endsWith(QLatin1String("\r\n")));
    const QList<QStringList> lines = readCsv(text);
    const TIncidentsModel& model = *list->Incidents;
    // One header line plus one line for each model row, in model order.
    QCOMPARE(lines.size(), model.rowCount() + 1);
    QStringList captions;
    for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
        captions << model.headerData(column, Qt::Horizontal).toString();
    // The header line holds the column captions of the model.
    QCOMPARE(lines.first(), captions);
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
            cells << model.index(row, column).data().toString();
        QCOMPARE(lines.at(row + 1), cells);
    }
    // Checked on the raw text as well: the subject with quotes and a comma must be written quoted,
    // with its inner quotes doubled.
    QVERIFY(text.contains(QLatin1String("\"Say \"\"hi\"\", then crash #30\"")));
}

void TestIncidentsList::exportWritesTheRowsAsShown_data() {
    QTest::addColumn<bool>("selectedOnly");
    QTest::newRow("all rows") << false;
    QTest::newRow("selected rows") << true;
}

void TestIncidentsList::exportWritesTheRowsAsShown() {
    QFETCH(bool, selectedOnly);
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    // Filter "#1", then two clicks on the subject header sort it descending, so view order differs
    // from model order.
    QTest::keyClicks(list->editFilter, QStringLiteral("#1"));
    clickHeader(list->ViewList, TIncidentsModel::ColumnSubject);
    clickHeader(list->ViewList, TIncidentsModel::ColumnSubject);
    const TIncidentsProxyModel& shown = *list->Shown;
    // More than two rows, so view row 2 exists, and fewer than all, so the filter has an effect.
    QVERIFY(shown.rowCount() > 2 && shown.rowCount() < list->Incidents->rowCount());
    QList<int> rows; // the view's rows the file must hold, in this order
    for (int row = 0; row < shown.rowCount(); ++row)
        rows << row;
    if (selectedOnly) {
        // View row 2 becomes current and selected; with the option set below, the file must hold
        // that row alone.
        list->ViewList->setCurrentIndex(shown.index(2, 0));
        rows = {2};
    }

    QTemporaryDir dir;
    TqeListViewExport& engine = *list->qeListViewExport;
    engine.ExportType = xtCSV;
    engine.ExportStyle = xsFile;
    engine.FileName = dir.filePath(QStringLiteral("shown.csv"));
    if (selectedOnly)
        engine.Options |= xoSelectedRowsOnly;
    // No progress display during the export.
    engine.setProgress(nullptr);
    engine.Execute();
    QFile file(engine.LastOutputName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QStringList> lines = readCsv(QString::fromUtf8(file.readAll()));
    // The header line plus the expected rows, in view order.
    QCOMPARE(lines.size(), rows.size() + 1);
    for (int at = 0; at < rows.size(); ++at) {
        QStringList cells;
        for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
            cells << shown.index(rows[at], column).data().toString();
        QCOMPARE(lines.at(at + 1), cells);
    }
}

void TestIncidentsList::exportIsConfirmedInTheStatusBar() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTemporaryDir dir;
    // Types the name into the export dialog once it is shown, and confirms.
    auto exportTo = [&list](const QString& name) {
        // The modal dialog blocks the click, so its answer is registered first; the handler types
        // the name and confirms, and seen records that the dialog appeared.
        const auto answer = uitestkit::answerModal<TFExportData>([name](TFExportData* dialog) {
            QTest::keyClicks(dialog->editDestinationFile, name);
            QTest::mouseClick(dialog->butOK, Qt::LeftButton);
        });
        QTest::mouseClick(list->butExport, Qt::LeftButton);
        QVERIFY(answer->seen);
    };

    exportTo(dir.filePath(QStringLiteral("incidents.csv")));
    // A successful export shows no message box; the status bar reports it instead.
    QVERIFY(TMessageBox::takeShown().isEmpty());
    QCOMPARE(list->StatusBar->currentMessage(),
             QStringLiteral("50 rows exported to %1").arg(dir.filePath("incidents.CSV")));

    // A failure is told in a message, and the bar no longer speaks of the
    // export before it.
    exportTo(dir.filePath(QStringLiteral("missing/incidents.csv")));
    const QList<TMessageBox::Shown> shown = TMessageBox::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, TMessageBox::Kind::Error);
    QVERIFY(shown.first().text.contains(dir.filePath("missing/incidents.CSV")));
    // After the failure, the status bar no longer shows the first export's message.
    QCOMPARE(list->StatusBar->currentMessage(), QString());
    // Only the first file exists; the failed export created neither the directory nor a file.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"incidents.CSV"});
}

// Another workstation: its own attachment, its own committed transaction.
QList<int> TestIncidentsList::selectedIds(const TFIncidentsList& list) {
    QList<int> ids;
    // Selected rows are view rows, so the proxy maps each of them to its incident id.
    for (const QModelIndex& index : list.ViewList->selectionModel()->selectedRows())
        ids << list.Shown->incidentId(index.row());
    std::sort(ids.begin(), ids.end());
    return ids;
}

int TestIncidentsList::idOfIncident(const QString& path, int number) {
    // Limited to project 1, so the other project's incident cannot answer; the query runs on its
    // own connection to path, not through dmData.
    return uitestkit::scalar(path, QString("SELECT ID_INCIDENT FROM INCIDENTS WHERE ID_PROJECT = 1 "
                                           "AND DESCRIPTION LIKE '%% #%1'")
                                       .arg(number));
}

namespace {
// A new incident of the demo project in no folder.
QString newIncident(const QString& subject) {
    // The three user arguments all look up the user named admin within project 1.
    return QString("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, '%1', '', '1', "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'admin' AND ID_PROJECT = 1), "
                   "1, 1, 1, 1, 1)")
        .arg(subject);
}
} // namespace

void TestIncidentsList::heardChangesKeepSelectionSortFilterAndScroll_data() {
    QTest::addColumn<QStringList>("statements");
    QTest::addColumn<QString>("changedSubject"); // a subject that must show afterwards
    // The same incidents in the same order: the changed rows alone.
    QTest::newRow("changed in place")
        << QStringList{"UPDATE INCIDENTS SET DESCRIPTION = 'Changed elsewhere #26' "
                       "WHERE ID_PROJECT = 1 AND DESCRIPTION LIKE '% #26'",
                       "UPDATE INCIDENTS SET ID_STATUS = 3 WHERE ID_PROJECT = 1 AND "
                       "DESCRIPTION LIKE '% #22'"}
        << "Changed elsewhere #26";
    // Two rows come in above the top one, one below goes: every row moves.
    QTest::newRow("added and deleted")
        << QStringList{newIncident("Filed elsewhere #2 one"), newIncident("Filed elsewhere #2 two"),
                       "DELETE FROM HISTORY WHERE ID_INCIDENT IN (SELECT ID_INCIDENT FROM "
                       "INCIDENTS WHERE ID_PROJECT = 1 AND DESCRIPTION LIKE '% #21')",
                       "DELETE FROM INCIDENTS WHERE ID_PROJECT = 1 AND DESCRIPTION LIKE '% #21'"}
        << "Filed elsewhere #2 two";
}

// Another copy's commit, heard through the hub, shows in the open list: the
// user keeps the incidents selected (by id), the sort, the filter, the focus
// in the filter box and the incident at the top of the view.
void TestIncidentsList::heardChangesKeepSelectionSortFilterAndScroll() {
    QFETCH(QStringList, statements);
    QFETCH(QString, changedSubject);
    // A database of its own, because this test commits changes through another connection.
    const QString path = dbtestkit::newDatabase(true);
    kit_.logIn(path);
    TTeamEvents events;
    events.setProject(uitestkit::demoProject);
    // The global hub pointer is set for this test only; the scope guard clears it on every exit, a
    // failed check included.
    teamEvents = &events;
    const auto noHub = qScopeGuard([] { teamEvents = nullptr; });

    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    // A small window, so the 11 filtered rows are more than the view shows and it can scroll.
    list->resize(700, 260);
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QTreeView* view = list->ViewList;
    // Sorted by ID, descending, and filtered with "#2" before the change arrives.
    view->sortByColumn(TIncidentsModel::ColumnID, Qt::DescendingOrder);
    list->editFilter->setFocus();
    QTest::keyClicks(list->editFilter, "#2");
    // #29 ... #20, #2: more than the view shows.
    QCOMPARE(list->Shown->rowCount(), 11);
    // Selects #22 and #27 by id: each model row is mapped to its view row first.
    const QList<int> selected{idOfIncident(path, 22), idOfIncident(path, 27)};
    for (int id : selected) {
        const int row =
            list->Shown
                ->mapFromSource(list->Incidents->index(list->Incidents->rowOfIncident(id), 0))
                .row();
        view->selectionModel()->select(list->Shown->index(row, 0),
                                       QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // #25 is scrolled to the top of the view; the test checks later that it is still at the top.
    const int top = idOfIncident(path, 25);
    view->scrollTo(
        list->Shown->mapFromSource(list->Incidents->index(list->Incidents->rowOfIncident(top), 0)),
        QAbstractItemView::PositionAtTop);
    QVERIFY(view->verticalScrollBar()->value() > 0);
    // The row under viewport point (0, 0) is the top visible row.
    QCOMPARE(list->Shown->incidentId(view->indexAt(QPoint(0, 0)).row()), top);

    // The change is committed through another attachment, then announced to the hub as if it had
    // come from another copy.
    commitElsewhere(path, statements);
    events.received(TeamEventNames::incidents(uitestkit::demoProject));
    // Waits until the changed subject appears in the view, i.e. until the reload has finished.
    QTRY_VERIFY(!list->Shown
                     ->match(list->Shown->index(0, TIncidentsModel::ColumnSubject), Qt::DisplayRole,
                             changedSubject, 1, Qt::MatchExactly)
                     .isEmpty());

    // The rows are those of the database, in the chosen order, filtered.
    QList<int> expected;
    // Expected rows come straight from the database: project 1, subjects containing "#2",
    // descending ids, the same order the view uses.
    for (const QVariantList& row : uitestkit::rows(
             path, "SELECT ID_INCIDENT FROM INCIDENTS WHERE ID_PROJECT = 1 AND DESCRIPTION "
                   "CONTAINING '#2' ORDER BY ID_INCIDENT DESC"))
        expected << row.first().toInt();
    QList<int> shown;
    for (int row = 0; row < list->Shown->rowCount(); ++row)
        shown << list->Shown->incidentId(row);
    QCOMPARE(shown, expected);
    // The model holds every project row; only the proxy is filtered.
    QCOMPARE(list->Incidents->rowCount(),
             uitestkit::scalar(path, "SELECT COUNT(*) FROM INCIDENTS WHERE ID_PROJECT = 1"));
    QCOMPARE(view->header()->sortIndicatorSection(), int(TIncidentsModel::ColumnID));
    QCOMPARE(view->header()->sortIndicatorOrder(), Qt::DescendingOrder);
    QCOMPARE(list->editFilter->text(), QString("#2"));
    // Focus stays in the filter box, where the test left it.
    QCOMPARE(QApplication::focusWidget(), list->editFilter);
    // The same incidents are selected, found by id even where their rows moved.
    QCOMPARE(selectedIds(*list), selected);
    // The same incident stays at the top, although rows were added or changed above and below it.
    QCOMPARE(list->Shown->incidentId(view->indexAt(QPoint(0, 0)).row()), top);
    // The count label reflects the reloaded numbers, for example "12 of 51".
    QCOMPARE(list->labelNrIncidents->text(),
             QString("%1 of %2").arg(expected.size()).arg(list->Incidents->rowCount()));
}

// The context menu stays open, and the list as it is, while it is open; the
// change shows when it closes.
void TestIncidentsList::heardChangeWaitsForTheOpenMenu() {
    const QString path = dbtestkit::newDatabase(true);
    kit_.logIn(path);
    TTeamEvents events;
    events.setProject(uitestkit::demoProject);
    teamEvents = &events;
    const auto noHub = qScopeGuard([] { teamEvents = nullptr; });
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    // The context menu is opened over the list's view.
    list->popupMenu->popup(list->ViewList->viewport()->mapToGlobal(QPoint(10, 10)));
    QTRY_VERIFY(list->popupMenu->isVisible());

    commitElsewhere(path, {newIncident("Filed while the menu was open")});
    // The signal is emitted directly here, not through received as in the test before.
    emit events.incidentsChanged();
    // Three retry periods pass while the menu is open: the list stays at 50 rows and the refresh
    // is only marked pending.
    QTest::qWait(3 * TLiveRefresh::RetryMilliseconds);
    QVERIFY(list->popupMenu->isVisible());
    QCOMPARE(list->Incidents->rowCount(), 50);
    QVERIFY(list->liveRefresh()->pending());

    // Closing the menu lets the pending refresh run, and the new incident makes 51 rows.
    list->popupMenu->close();
    QTRY_COMPARE(list->Incidents->rowCount(), 51);
}

// Without events heard, coming back to the list shows what changed meanwhile,
// and keeps the selection.
void TestIncidentsList::activationReloadsWithoutEvents() {
    const QString path = dbtestkit::newDatabase(true);
    kit_.logIn(path);
    // An active MDI area stands in for the main window's child area.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));
    // With childArea set, OpenIncidentsListWindow places the list in this area; the hook is
    // cleared straight after.
    WindowHooks.childArea = &area;
    dmData->IncidentsSQL = TdmData::IncidentsStatement(1, QString());
    OpenIncidentsListWindow();
    WindowHooks.childArea = nullptr;
    QMdiSubWindow* frame = area.subWindowList().first();
    auto* list = qobject_cast<TFIncidentsList*>(frame->widget());
    QVERIFY(list);
    // QTRY: the list may still be loading when the call returns.
    QTRY_COMPARE(list->Incidents->rowCount(), 50);
    // Incident #5 is made current; the test checks later that it is still selected.
    const int chosen = idOfIncident(path, 5);
    list->ViewList->setCurrentIndex(list->Shown->mapFromSource(
        list->Incidents->index(list->Incidents->rowOfIncident(chosen), 0)));

    // Another subwindow takes the activation away from the list.
    auto* other = area.addSubWindow(new QWidget);
    other->show();
    area.setActiveSubWindow(other);
    QTRY_COMPARE(area.activeSubWindow(), other);
    commitElsewhere(path, {newIncident("Filed elsewhere")});
    // No team events are heard here, so 50 ms later the list has not read the new row.
    QTest::qWait(50);
    QCOMPARE(list->Incidents->rowCount(), 50); // nothing heard, nothing read

    // Activating the list again reloads it: 51 rows, and #5 still selected.
    area.setActiveSubWindow(frame);
    QTRY_COMPARE(list->Incidents->rowCount(), 51);
    QCOMPARE(selectedIds(*list), QList<int>{chosen});
}

// Enter opens every selected row, in the list's order; F5 runs the list's own
// statement again, whatever other lists ran since.
void TestIncidentsList::keysOpenAndReload() {
    QList<int> opened;
    // This hook records the id to open at each call, in the order of the calls.
    WindowHooks.openIncidentEditor = [&opened] { opened << dmData->IncidentToOpen; };
    auto list = openList(TdmData::IncidentsStatement(1, QStringLiteral(" AND ID_PRIORITY <= 2")));
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    QTreeView* view = list->ViewList;
    view->setFocus();
    auto* selection = view->selectionModel();
    const auto rowFlags = QItemSelectionModel::Select | QItemSelectionModel::Rows;
    // Rows are selected out of order, 3 and then 1; Enter opens them in list order, 1 and then 3.
    selection->select(list->Incidents->index(3, 0), rowFlags);
    selection->select(list->Incidents->index(1, 0), rowFlags);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(opened, QList<int>({list->Incidents->incidentId(1), list->Incidents->incidentId(3)}));
    // Open is the first action of the context menu.
    QCOMPARE(list->popupMenu->actions().first(), list->MenuOpen);

    const int rows = list->Incidents->rowCount();
    const QString typo = QStringLiteral("WHERE DESCRIPTION = 'Typo in help page #4'");
    // #4 starts with a priority above 2, so it is outside this list's statement.
    const int priority = uitestkit::scalar(path_, "SELECT ID_PRIORITY FROM INCIDENTS " + typo);
    QVERIFY(priority > 2);
    // Moves #4 into the list's criterion.
    run("UPDATE INCIDENTS SET ID_PRIORITY = 1 " + typo);
    // The shared statement is changed to one that returns nothing; F5 must run the list's own
    // statement, which then has one row more.
    dmData->IncidentsSQL = TdmData::IncidentsStatement(1, QStringLiteral(" AND 1 = 0"));
    QTest::keyClick(view, Qt::Key_F5);
    QCOMPARE(list->Incidents->rowCount(), rows + 1);
    QCOMPARE(list->labelNrIncidents->text(), QString::number(rows + 1));
    // Restores #4's priority, because the database is shared with later tests.
    run(QStringLiteral("UPDATE INCIDENTS SET ID_PRIORITY = %1 ").arg(priority) + typo);
}

void TestIncidentsList::titleNamesTheQuery_data() {
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("title");
    QTest::newRow("all incidents") << "all"
                                   << "English"
                                   << "All incidents";
    QTest::newRow("saved query") << "saved"
                                 << "English"
                                 << "Incidents - Open & mine";
    QTest::newRow("built query") << "built"
                                 << "English"
                                 << "Incidents - new query";
    QTest::newRow("saved query, Romanian")
        << "saved"
        << "Romana" << QString::fromUtf8("Incidente – Open & mine");
}

void TestIncidentsList::titleNamesTheQuery() {
    QFETCH(QString, opener);
    QFETCH(QString, language);
    QFETCH(QString, title);
    // A language other than English is loaded from its language file before the list is built.
    if (language != QLatin1String("English"))
        MessagesManager->LoadLanguage(languageFilePath(language));
    // Two saved queries; with opener "saved" the list title is expected to name "Open & mine".
    dmData->QueriesList = {
        {1, QStringLiteral("Other"), QStringLiteral(" AND 1 = 0")},
        {2, QStringLiteral("Open & mine"), QStringLiteral(" AND ID_STATUS = 1")}};
    dmData->ExecuteQuery(opener == QLatin1String("saved") ? 1 : 0);
    // "all" and "built" set the kind after ExecuteQuery, which is what decides their titles.
    if (opener == QLatin1String("all"))
        dmData->IncidentsKind = TIncidentsKind::AllIncidents;
    else if (opener == QLatin1String("built"))
        dmData->IncidentsKind = TIncidentsKind::NewQuery;
    // The title comes from the opener in effect when the list is constructed.
    auto list = std::make_unique<TFIncidentsList>();
    // Later openers do not change a list's title.
    dmData->ExecuteQuery(0);
    list->show();
    QCOMPARE(list->windowTitle(), title);
}

void TestIncidentsList::columnsComeBackInTheNextList() {
    const QString all = TdmData::IncidentsStatement(1, QString());
    auto list = openList(all);
    QHeaderView* header = list->ViewList->header();
    // State is moved to the first visual place, and two columns get new widths.
    header->moveSection(header->visualIndex(TIncidentsModel::ColumnState), 0);
    header->resizeSection(TIncidentsModel::ColumnPriority, 155);
    header->resizeSection(TIncidentsModel::ColumnSubject, 300);
    // Destroying the list closes it, which stores its columns.
    list.reset(); // closed

    // In the settings file, where a program started later reads it.
    QSettings file(SettingsStore::fileName(), QSettings::IniFormat);
    // The value is read straight from the settings file, in INI format.
    const QString stored = file.value(ColumnSettings::IncidentsList).toString();
    QVERIFY2(stored.startsWith(QStringLiteral("2:")), qPrintable(stored));
    // Only the incidents list's key is written; the browse list's key stays absent.
    QVERIFY(!file.contains(ColumnSettings::BrowseList));

    list = openList(all);
    header = list->ViewList->header();
    QCOMPARE(header->logicalIndex(0), int(TIncidentsModel::ColumnState));
    // State comes first, and ID, which was first before, follows it.
    QCOMPARE(header->logicalIndex(1), int(TIncidentsModel::ColumnID));
    QCOMPARE(header->sectionSize(TIncidentsModel::ColumnPriority), 155);
    // At least 300: the subject may grow to fill the room left in the window.
    QVERIFY(header->sectionSize(TIncidentsModel::ColumnSubject) >= 300);
    // An unchanged list leaves the value as it was.
    list.reset();
    QCOMPARE(QSettings(SettingsStore::fileName(), QSettings::IniFormat)
                 .value(ColumnSettings::IncidentsList)
                 .toString(),
             stored);
}

void TestIncidentsList::brokenColumnTextsAreLeftAside_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    // Each row holds a broken column text; the test expects every one of them to be ignored,
    // leaving the default order and widths. This row has no entry for column 11.
    QTest::newRow("a column missing") << "0:50,1:50,2:50,3:50,4:50,5:50,6:50,7:50,8:50,9:50,10:50";
    // Column 10 appears twice.
    QTest::newRow("a column twice")
        << "0:50,1:50,2:50,3:50,4:50,5:50,6:50,7:50,8:50,9:50,10:50,10:50";
    // Column 12 is beyond the last column, 11.
    QTest::newRow("no such column")
        << "0:50,1:50,2:50,3:50,4:50,5:50,6:50,7:50,8:50,9:50,10:50,12:50";
    QTest::newRow("zero width") << "0:50,1:50,2:50,3:50,4:50,5:50,6:50,7:50,8:50,9:50,10:50,11:0";
    QTest::newRow("not a number")
        << "0:50,1:50,2:50,3:50,4:50,5:50,6:50,7:50,8:50,9:50,10:50,11:wide";
}

void TestIncidentsList::brokenColumnTextsAreLeftAside() {
    QFETCH(QString, text);
    // The broken text is stored before the list is opened, so the list reads it on opening.
    SettingsStore(SettingsStore::OpenMode::Create).WriteString(ColumnSettings::IncidentsList, text);
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    const QHeaderView* header = list->ViewList->header();
    for (int column = 0; column < TIncidentsModel::ColumnCount; ++column)
        QCOMPARE(header->visualIndex(column), column);
    // ID keeps the header's default width.
    QCOMPARE(header->sectionSize(TIncidentsModel::ColumnID), header->defaultSectionSize());
}

void TestIncidentsList::subjectTakesTheRoomLeft() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTreeView* view = list->ViewList;
    const QHeaderView* header = view->header();
    auto columnsWidth = [header] {
        int width = 0;
        for (int column = 0; column < header->count(); ++column)
            width += header->sectionSize(column);
        return width;
    };
    // The subject's width before the window is resized.
    const int own = header->sectionSize(TIncidentsModel::ColumnSubject);
    list->resize(2400, 500);
    // No empty band on the right: the subject fills it.
    QTRY_COMPARE(columnsWidth(), view->viewport()->width());
    QVERIFY(header->sectionSize(TIncidentsModel::ColumnSubject) > own);
    QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
    // A narrow window never squeezes it below its own width.
    list->resize(500, 500);
    QTRY_COMPARE(header->sectionSize(TIncidentsModel::ColumnSubject), own);
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
}

void TestIncidentsList::cutTextShowsWholeInToolTip() {
    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QTreeView* view = list->ViewList;
    list->resize(400, 400);
    // 40 px is too narrow for "Wrong total in report #1", so the cell shows a shortened text.
    view->header()->resizeSection(TIncidentsModel::ColumnSubject, 40);
    const int row = shownRowOfIncident(*list, 1);
    QVERIFY(row >= 0);
    const QModelIndex subject = list->Shown->index(row, TIncidentsModel::ColumnSubject);
    view->scrollTo(subject);
    // Waits until the width stays at 40 in the 400-px window, where the subject does not widen to
    // fill the room.
    QTRY_COMPARE(view->header()->sectionSize(TIncidentsModel::ColumnSubject), 40);
    auto tipAt = [view](const QModelIndex& index) {
        // Hides any earlier tip and waits for it to go; if it does not go, a marker text is
        // returned so the comparison fails clearly.
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("(a tip that stays)");
        const QPoint at = view->visualRect(index).center();
        // Sends the same tooltip help event that hovering would send, at the cell's center, in
        // viewport and global coordinates.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(subject), QString("Wrong total in report #1"));
    // A text that fits needs none.
    view->header()->resizeSection(TIncidentsModel::ColumnState, 400);
    QCOMPARE(tipAt(list->Shown->index(row, TIncidentsModel::ColumnState)), QString());
}

void TestIncidentsList::deleteAsksAndRemovesTheRow_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("yes") << "admin"
                         << "Yes" << true;
    QTest::newRow("no") << "admin"
                        << "No" << false;
    // Enter takes the dialog's default answer, which is expected to keep the incident.
    QTest::newRow("default answer") << "admin"
                                    << "Enter" << false;
    // Guests view and delete, as in the browser.
    QTest::newRow("guest, yes") << "guest"
                                << "Yes" << true;
}

void TestIncidentsList::deleteAsksAndRemovesTheRow() {
    QFETCH(QString, account);
    QFETCH(QString, answer);
    QFETCH(bool, deleted);
    // A fresh incident #900 for each row, so each data row has its own incident to delete.
    run("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'To be deleted #900', 'x', '1', "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
        "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), 1, 1, 1, 1, 1)");
    const int id = idOfIncident(path_, 900);
    QVERIFY(id > 0);
    // The guard runs on every exit: it logs in again with the default account and removes #900 if
    // it is still there.
    const auto removeLeftover = qScopeGuard([this, id] {
        kit_.logOut();
        kit_.logIn(path_);
        run(QStringLiteral("EXECUTE PROCEDURE DELETE_INCIDENTS(%1)").arg(id));
    });
    kit_.logOut();
    // Logs in with the row's account.
    kit_.logIn(path_, account,
               account == "guest" ? QStringLiteral("guest") : QStringLiteral("vexil"));
    QStringList status;
    // Collects every status text that the list sends through the hook.
    WindowHooks.showStatus = [&status](const QString& text) { status << text; };

    auto list = openList(TdmData::IncidentsStatement(1, QString()));
    QVERIFY(list->MenuDelete->isEnabled());
    QVERIFY(list->popupMenu->actions().contains(list->MenuDelete));
    QCOMPARE(list->MenuDelete->text(), QString("&Delete incident"));
    list->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(list.get()));
    const int rows = list->Shown->rowCount();
    const int row = shownRowOfIncident(*list, 900);
    QVERIFY(row >= 0);
    list->ViewList->setFocus();
    // Only #900 is selected.
    list->ViewList->selectionModel()->select(list->Shown->index(row, 0),
                                             QItemSelectionModel::ClearAndSelect |
                                                 QItemSelectionModel::Rows);
    // The confirmation is modal, so its answer is registered before Delete is pressed.
    auto answered = uitestkit::answerConfirm(answer);
    QTest::keyClick(list->ViewList, Qt::Key_Delete);
    QVERIFY(answered->seen);
    // The question text is the message manager's delete confirmation.
    QCOMPARE(FConfirm->QuestionText, MessagesManager->BrowseIncidents.ConfirmDeleteIncident);
    // The row, the count and the label lose one row only when the answer deletes.
    QCOMPARE(shownRowOfIncident(*list, 900) < 0, deleted);
    QCOMPARE(list->Shown->rowCount(), rows - (deleted ? 1 : 0));
    QCOMPARE(list->labelNrIncidents->text(), QString::number(rows - (deleted ? 1 : 0)));
    // The database agrees with the list: the id is gone only after a delete.
    QCOMPARE(uitestkit::scalar(path_, QStringLiteral("SELECT COUNT(*) FROM INCIDENTS WHERE "
                                                     "ID_INCIDENT = %1")
                                          .arg(id)),
             deleted ? 0 : 1);
    // A delete reports its id once in the status bar; a refusal reports nothing.
    QCOMPARE(status,
             deleted ? QStringList{QStringLiteral("Incident %1 deleted").arg(id)} : QStringList());
    QCOMPARE(TMessageBox::takeShown().size(), 0);
}
// A list that loads five rows at once and three a slice, sorted (a column, or
// -1) and filtered before its first rows come.
std::unique_ptr<TFIncidentsList> TestIncidentsList::openSlowly(const QString& sql, int sortColumn,
                                                               const QString& filter) {
    dmData->IncidentsSQL = sql;
    auto list = std::make_unique<TFIncidentsList>();
    // Five rows in the first read, then three rows in each later slice.
    list->Loader->setSliceRows(5, 3);
    // The sort and the filter are set before the list is shown, so they apply while the rows
    // arrive.
    if (sortColumn >= 0)
        list->ViewList->sortByColumn(sortColumn, Qt::DescendingOrder);
    list->editFilter->setText(filter);
    list->show();
    return list;
}

QList<int> TestIncidentsList::shownIds(const QAbstractItemModel& shown,
                                       const TIncidentsModel& model) {
    QList<int> ids;
    for (int row = 0; row < shown.rowCount(); ++row)
        ids << model.incidentId(qobject_cast<const TIncidentsProxyModel*>(&shown)
                                    ? static_cast<const TIncidentsProxyModel&>(shown).sourceRow(row)
                                    : row);
    return ids;
}

// The rows of sql as the blocking load reads them (the statement as it is),
// sorted and filtered as a list would show them.
QList<int> TestIncidentsList::blockingIds(const QString& sql, int sortColumn,
                                          const QString& filter) {
    // A model and proxy of its own, not part of any window, loaded at once through dmData's custom
    // incidents query.
    TIncidentsModel model;
    dmData->qrCustomGetIncidents.setSQL(sql);
    model.loadFromQuery(dmData->qrCustomGetIncidents);
    TIncidentsProxyModel proxy;
    proxy.setSourceModel(&model);
    if (sortColumn >= 0)
        proxy.sort(sortColumn, Qt::DescendingOrder);
    // The sort is set first and the filter after it, as openSlowly does.
    proxy.setFilterText(filter);
    return shownIds(proxy, model);
}

void TestIncidentsList::backgroundLoadEqualsBlockingLoad_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("sortColumn");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("narrowed"); // run with the list's columns only
    const QString all = TdmData::IncidentsStatement(1, QString());
    // narrowed is true: the loader runs only the list's columns from the statement.
    QTest::newRow("as loaded") << all << -1 << QString() << true;
    // The derived table keeps the statement's own order.
    QTest::newRow("statement's order")
        << all + " ORDER BY DESCRIPTION DESC, ID_INCIDENT" << -1 << QString() << true;
    QTest::newRow("sorted by subject")
        << all << int(TIncidentsModel::ColumnSubject) << QString() << true;
    QTest::newRow("sorted by ID, filtered")
        << all << int(TIncidentsModel::ColumnID) << QStringLiteral("#2") << true;
    QTest::newRow("criteria, sorted by state")
        << TdmData::IncidentsStatement(1, QStringLiteral(" AND ID_PRIORITY <= 2"))
        << int(TIncidentsModel::ColumnState) << QString() << true;
    // Two columns of one name: no derived table holds that; run as it is.
    QTest::newRow("statement as it is")
        << "SELECT I.*, I.ID_INCIDENT FROM INCIDENTS I WHERE ID_PROJECT = 1 -- a comment"
        << int(TIncidentsModel::ColumnFrom) << QStringLiteral("e") << false;
}

// Row by row, the list loaded in the background shows what a blocking load
// of the statement shows, in the same order, with the sort and the filter
// applied to the rows as they came; meanwhile the window's event loop runs.
void TestIncidentsList::backgroundLoadEqualsBlockingLoad() {
    QFETCH(QString, sql);
    QFETCH(int, sortColumn);
    QFETCH(QString, filter);
    QFETCH(bool, narrowed);
    // expected uses the row's sort and filter; expectedRows is the plain statement order the model
    // must hold.
    const QList<int> expected = blockingIds(sql, sortColumn, filter);
    const QList<int> expectedRows = blockingIds(sql, -1, QString());
    // More than 10 rows, so the load needs several slices: 50 rows take one read of 5 and then 15
    // slices of 3.
    QVERIFY(expectedRows.size() > 10);

    auto list = openSlowly(sql, sortColumn, filter);
    QAbstractItemModelTester tester(list->Shown,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(list->Loader->narrowed(), narrowed);
    QVERIFY(list->Loader->loading());
    // Right after show, only the first read is in: 5 rows, a usable view, "loading... 5" in the
    // status bar, and export disabled.
    QCOMPARE(list->Incidents->rowCount(), 5);
    QVERIFY(list->ViewList->isEnabled());
    QCOMPARE(list->StatusBar->currentMessage(), QStringLiteral("loading... 5"));
    QVERIFY(!list->butExport->isEnabled());
    // A timer of the window fires between the slices.
    int ticks = 0, ticksWhileLoading = 0;
    QTimer timer;
    // A zero-interval timer counts ticks that fall while the load is running, proving that events
    // are handled between slices.
    connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (list->Loader->loading())
            ++ticksWhileLoading;
    });
    timer.start(0);
    QTRY_VERIFY(!list->Loader->loading());
    QVERIFY2(ticksWhileLoading >= 2, qPrintable(QString::number(ticksWhileLoading)));
    QCOMPARE(list->Loader->state(), TIncidentsLoader::State::Finished);
    // The model ends up in the blocking load's order, and the proxy in the blocking proxy's order.
    QCOMPARE(shownIds(*list->Incidents, *list->Incidents), expectedRows);
    QCOMPARE(shownIds(*list->Shown, *list->Incidents), expected);
    // When the load is done, the status message is cleared, export is enabled again and Stop is
    // hidden.
    QCOMPARE(list->StatusBar->currentMessage(), QString());
    QVERIFY(list->butExport->isEnabled());
    QVERIFY(!list->butStop->isVisible());
}

// Escape stops the load: the rows so far stay, a prefix of the statement's
// rows, and the status bar says so; nothing more comes afterwards.
void TestIncidentsList::stopKeepsThePrefixLoaded() {
    const QString sql = TdmData::IncidentsStatement(1, QString());
    const QList<int> all = blockingIds(sql, -1, QString());
    // Sorted by subject, but the kept prefix is checked against the model, which stays in
    // statement order.
    auto list = openSlowly(sql, TIncidentsModel::ColumnSubject, QString());
    QVERIFY(list->butStop->isVisible());
    // At least 11 rows: the first read of 5 and two slices of 3.
    QTRY_VERIFY(list->Incidents->rowCount() >= 11);
    // Escape in the view stops the load.
    QTest::keyClick(list->ViewList, Qt::Key_Escape);
    QCOMPARE(list->Loader->state(), TIncidentsLoader::State::Stopped);
    const int kept = list->Incidents->rowCount();
    QVERIFY(kept < all.size());
    // The kept rows are the first kept rows of the statement, and all of them are shown.
    QCOMPARE(shownIds(*list->Incidents, *list->Incidents), all.mid(0, kept));
    QCOMPARE(list->Shown->rowCount(), kept);
    QCOMPARE(list->StatusBar->currentMessage(), QStringLiteral("%1 loaded, stopped").arg(kept));
    QVERIFY(list->butExport->isEnabled());
    QVERIFY(!list->butStop->isVisible());
    // 50 ms later no further rows have arrived.
    QTest::qWait(50);
    QCOMPARE(list->Incidents->rowCount(), kept);
    // A refresh loads the whole list again.
    list->MenuRefresh->trigger();
    QTRY_VERIFY(!list->Loader->loading());
    QCOMPARE(shownIds(*list->Incidents, *list->Incidents), all);
}

// F5 during a load starts it again from the first row: what others committed
// meanwhile shows, and no row comes twice.
void TestIncidentsList::refreshDuringLoadStartsAgain() {
    // A database of its own, because the test commits through another connection.
    const QString path = dbtestkit::newDatabase(true);
    kit_.logIn(path);
    const QString sql = TdmData::IncidentsStatement(1, QString());
    auto list = openSlowly(sql, -1, QString());
    QTRY_VERIFY(list->Incidents->rowCount() >= 11);
    // Renames the lowest-id incident, the first row in the statement's ascending order.
    commitElsewhere(path, {"UPDATE INCIDENTS SET DESCRIPTION = 'Renamed elsewhere' WHERE "
                           "ID_INCIDENT = (SELECT MIN(ID_INCIDENT) FROM INCIDENTS WHERE "
                           "ID_PROJECT = 1)"});
    // Slice sizes are set again, so the restarted load again brings five rows in its first read.
    list->Loader->setSliceRows(5, 3);
    QTest::keyClick(list->ViewList, Qt::Key_F5);
    QVERIFY(list->Loader->loading());
    // Right after F5 only the first five rows are there, read anew: row 0 carries the committed
    // name.
    QCOMPARE(list->Incidents->rowCount(), 5);
    QCOMPARE(list->Incidents->row(0).Description, QStringLiteral("Renamed elsewhere"));
    QTRY_VERIFY(!list->Loader->loading());
    // After the restart the rows match a blocking load exactly, so no row from the stopped load
    // remains or appears twice.
    QCOMPARE(shownIds(*list->Incidents, *list->Incidents), blockingIds(sql, -1, QString()));
}

// Creates the application object and runs every private slot as a test.
QTEST_MAIN(TestIncidentsList)
#include "test_incidentslist.moc"
