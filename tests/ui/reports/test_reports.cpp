/*
 * Runs the incidents distribution dialog, TFIncidentsState, on a demo database and checks its
 * caption, rows, counts and bars for each report kind, its language, clicks and keys, and its
 * recount when another connection files an incident. initTestCase builds one database for the
 * whole case and adds the project-2 incident. Before every test, init opens a fresh TdmData on
 * that database and publishes it through the global dmData, which cleanup clears before the object
 * is destroyed. Each test sets dmData->ReportKind before building the dialog, because construction
 * is where the kind is read and, in unknownKindIsRefused, refused.
 */
#include "uDbTestKit.h"
#include "uIncidentsState.h"
#include "uMessagesManager.h"
#include "uSettingsStore.h"
#include "uTeamEvents.h"
#include "udmData.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

// The four distribution reports on the demo database (50 incidents in
// project 1). The fixture adds an incident to project 2, which no report of
// project 1 may count; project 3 has none.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void reportsOfTheDemoProject_data();
    void reportsOfTheDemoProject();
    void descriptionsFollowTheLanguage_data();
    void descriptionsFollowTheLanguage();
    void emptyProjectGivesZeros();
    void clickingABarSelectsItsRow();
    void unknownKindIsRefused();
    void okCloses();
    void heardChangeRecounts();

private:
    void setLanguage(const QString& language);
    void selectProject(int id);

    TMessagesManager catalogue_;
    QTemporaryDir settingsDir_;
    std::unique_ptr<TdmData> data_;
    QString path_;
};

void TestReports::initTestCase() {
    dbtestkit::prepare();
    MessagesManager = &catalogue_;
    catalogue_.LoadLanguage(QString());
    // Sends user-scope INI settings into the temporary folder, so SettingsStore reads and writes
    // there and never in the real user's file.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir_.path());
    path_ = dbtestkit::newDatabase(true);

    TdmData setup;
    setup.OpenConnection(QString(), path_, QStringLiteral("SYSDBA"), QString());
    TFbQuery add(&setup.dbServer, &setup.transDefault);
    // Same call as in heardChangeRecounts except for the first number after the three users, 2
    // here instead of 1: this is the project-2 incident that no count of 50 below may include.
    add.setSQL("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'Elsewhere', '', '1', "
               "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
               "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
               "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), 2, 1, 1, 1, 1)");
    add.execute();
    setup.CommitIfActive(setup.transDefault);
}

void TestReports::init() {
    // Drops any Language key that setLanguage wrote in an earlier test or data row, so one
    // language does not leak into the next.
    QFile::remove(SettingsStore::fileName());
    data_ = std::make_unique<TdmData>();
    dmData = data_.get();
    dmData->OpenConnection(QString(), path_, QStringLiteral("SYSDBA"), QString());
    dmData->LoadUsers(1);
    selectProject(1);
}

void TestReports::cleanup() {
    dmData = nullptr;
    data_.reset();
}

void TestReports::setLanguage(const QString& language) {
    // Uses Create mode because init has removed the file, and a store opened without Create would
    // not make one.
    SettingsStore(SettingsStore::OpenMode::Create)
        .WriteString(QStringLiteral("Language"), language);
}

void TestReports::selectProject(int id) {
    dmData->LoadAllProjects(id);
    QCOMPARE(dmData->CurrentProjectId(), id);
}

void TestReports::reportsOfTheDemoProject_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("descriptions");
    QTest::addColumn<QList<int>>("counts");

    // From db/demo.sql: priority and severity are n mod 5 + 1, category
    // n mod 6 + 1; the status of the last save depends on n mod 4, 7, 14.
    QTest::newRow("priority") << "priority"
                              << "Incidents priority report"
                              << QStringList{"Immediate", "Urgent", "High", "Normal", "Low"}
                              << QList<int>{10, 10, 10, 10, 10};
    // Fifty incidents over five values give 10 per value, the same as for priority above.
    QTest::newRow("severity") << "severity"
                              << "Incidents severity report"
                              << QStringList{"Blocker", "Critical", "Major", "Minor", "Cosmetic"}
                              << QList<int>{10, 10, 10, 10, 10};
    // With n from 1 to 50, n mod 6 is 1 or 2 nine times each (49 and 50 add the ninth) and every
    // other residue eight times, so categories 2 and 3, Feature request and Improvement, get 9.
    QTest::newRow("category") << "category"
                              << "Incidents category report"
                              << QStringList{"Bug",           "Feature request", "Improvement",
                                             "Documentation", "Support",         "Other"}
                              << QList<int>{8, 9, 9, 8, 8, 8};
    // Every status has a row, including Testing with 0, so rows come from the list of descriptions
    // and not only from counted values; the fourteen counts add up to 50.
    QTest::newRow("status")
        << "status"
        << "Incidents state report"
        << QStringList{"New",       "Open",      "Assigned",     "In progress", "Needs information",
                       "Resolved",  "Fixed",     "Testing",      "Verified",    "Reopened",
                       "Postponed", "Duplicate", "Will not fix", "Closed"}
        << QList<int>{11, 4, 2, 4, 2, 4, 2, 0, 2, 3, 2, 3, 1, 10};
}

void TestReports::reportsOfTheDemoProject() {
    QFETCH(QString, kind);
    QFETCH(QString, caption);
    QFETCH(QStringList, descriptions);
    QFETCH(QList<int>, counts);

    dmData->ReportKind = kind;
    TFIncidentsState report;
    QCOMPARE(report.windowTitle(), caption);
    QTreeWidget* list = report.ListView;
    // Expects one row per description plus the TOTAL row, and one bar for each of those rows.
    QCOMPARE(list->topLevelItemCount(), descriptions.size() + 1);
    QCOMPARE(report.Bars.size(), descriptions.size() + 1);
    int sum = 0;
    for (int row = 0; row < descriptions.size(); ++row) {
        QCOMPARE(list->topLevelItem(row)->text(0), descriptions.at(row));
        QCOMPARE(list->topLevelItem(row)->text(1), QString::number(counts.at(row)));
        const TReportBar* bar = report.Bars.at(row);
        QCOMPARE(bar->RowIndex(), row);
        QCOMPARE(bar->Minimum(), 0);
        // Every bar's maximum is the project total, 50, so a row with 10 fills a fifth of its bar.
        QCOMPARE(bar->Maximum(), 50);
        QCOMPARE(bar->Position(), counts.at(row));
        sum += counts.at(row);
    }
    QCOMPARE(sum, 50);
    QTreeWidgetItem* total = list->topLevelItem(descriptions.size());
    QCOMPARE(total->text(0), QStringLiteral("TOTAL"));
    QCOMPARE(total->text(1), QStringLiteral("50"));
    QCOMPARE(report.Bars.last()->Position(), 50);
    QCOMPARE(report.Bars.last()->Maximum(), 50);

    QCOMPARE(list->headerItem()->text(0), QStringLiteral("Description"));
    QCOMPARE(list->headerItem()->text(1), QStringLiteral("Nr"));
    QCOMPARE(list->headerItem()->text(2), QStringLiteral("Percent"));
    QCOMPARE(report.butOK->text(), QStringLiteral("&OK"));
    QVERIFY(!dmData->qrRapIncidents.isOpen());
    QVERIFY(!dmData->qrGetTotalIncidents.isOpen());
}

// Only the exact name Romana switches the status descriptions; a lower-case name, English, an
// empty value and no key at all all give the English text.
void TestReports::descriptionsFollowTheLanguage_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("first");
    QTest::newRow("Romana") << "Romana"
                            << "Nou";
    QTest::newRow("lower case romana") << "romana"
                                       << "New";
    QTest::newRow("English") << "English"
                             << "New";
    QTest::newRow("empty") << ""
                           << "New";
    // A null language makes the row write no Language key at all, unlike the empty row, which
    // writes an empty one.
    QTest::newRow("missing") << QString() << "New";
}

void TestReports::descriptionsFollowTheLanguage() {
    QFETCH(QString, language);
    QFETCH(QString, first);
    if (!language.isNull())
        setLanguage(language);
    dmData->ReportKind = QStringLiteral("status");
    TFIncidentsState report;
    QCOMPARE(report.ListView->topLevelItem(0)->text(0), first);
}

void TestReports::emptyProjectGivesZeros() {
    // Project 3 has no incidents, so every count and the total are 0.
    selectProject(3);
    for (const char* kind : {"status", "category", "priority", "severity"}) {
        dmData->ReportKind = QString::fromLatin1(kind);
        TFIncidentsState report;
        report.show();
        QVERIFY(QTest::qWaitForWindowExposed(&report));
        QCOMPARE(report.Report().Total, 0);
        QVERIFY(report.ListView->topLevelItemCount() > 1);
        for (int row = 0; row < report.ListView->topLevelItemCount(); ++row)
            QCOMPARE(report.ListView->topLevelItem(row)->text(1), QStringLiteral("0"));
        for (const TReportBar* bar : report.Bars) {
            QCOMPARE(bar->Maximum(), 0);
            QCOMPARE(bar->Position(), 0);
        }
        // An empty range draws like an empty bar, not a busy indicator.
        TReportBar* bar = report.Bars.first();
        // Builds a reference bar with the same parent and geometry and the constructor values 0,
        // 50, 0; equal pictures show that the zero-range bar paints the same as this one.
        TReportBar empty(0, 50, 0, bar->parentWidget());
        empty.setGeometry(bar->geometry());
        QCOMPARE(bar->grab().toImage(), empty.grab().toImage());
    }
}

void TestReports::clickingABarSelectsItsRow() {
    dmData->ReportKind = QStringLiteral("priority");
    TFIncidentsState report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    // Bar 2 belongs to the third row, High, with 10 incidents.
    TReportBar* bar = report.Bars.at(2);
    // The bar lies over the third column of its row, inset on either side.
    const QRect cell = report.ListView->visualItemRect(report.ListView->topLevelItem(2));
    const QPoint barTop = bar->mapTo(report.ListView->viewport(), QPoint(0, 0));
    // The bar starts 10 pixels into the Percent column and stops 10 pixels before its end: a
    // column at x 300 that is 120 wide gives a bar from x 310 that is 100 wide.
    QCOMPARE(barTop.x(), report.ListView->header()->sectionViewportPosition(2) + 10);
    QCOMPARE(bar->width(), report.ListView->columnWidth(2) - 20);
    // Its top lies inside the row's rectangle, so the bar is drawn over its own row.
    QVERIFY(cell.top() <= barTop.y() && barTop.y() < cell.bottom());

    // A click at the centre of the bar, which covers the cell, must still select row 2 in the
    // list.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->rect().center());
    QCOMPARE(report.ListView->currentItem(), report.ListView->topLevelItem(2));
    QVERIFY(report.ListView->topLevelItem(2)->isSelected());
}

void TestReports::unknownKindIsRefused() {
    // Kinds match case by case, so Status with a capital letter is refused when the dialog is
    // built.
    dmData->ReportKind = QStringLiteral("Status");
    QVERIFY_THROWS_EXCEPTION(QuilloryError, TFIncidentsState report);
    // ReportStatement also refuses a valid kind followed by extra text, before any statement is
    // built from it.
    QVERIFY_THROWS_EXCEPTION(QuilloryError,
                             ReportStatement(QStringLiteral("status; drop"), "DESCRIPTION_ENG"));
}

void TestReports::okCloses() {
    dmData->ReportKind = QStringLiteral("severity");
    TFIncidentsState report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    report.butOK->click();
    QVERIFY(!report.isVisible());
    QCOMPARE(report.result(), int(QDialog::Accepted));

    report.show();
    QTest::keyClick(&report, Qt::Key_Escape);
    QVERIFY(!report.isVisible());
}

// An incident filed by another copy is counted at once in the open report,
// which keeps its selected row.
void TestReports::heardChangeRecounts() {
    // Uses a database of its own, because the incident filed below would change the counts the
    // other tests expect on path_.
    const QString path = dbtestkit::newDatabase(true);
    // Reopens the test's connection on the new database in place of the one init opened.
    dmData->OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QString());
    dmData->LoadUsers(1);
    selectProject(1);
    TTeamEvents events;
    events.setProject(1);
    teamEvents = &events;
    // Declared after events, so it is destroyed first and clears the global before events goes
    // away, on every exit including a failed check.
    const auto noHub = qScopeGuard([] { teamEvents = nullptr; });

    dmData->ReportKind = QStringLiteral("status");
    TFIncidentsState report;
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    const int first = report.Report().Rows.at(0).Nr;
    const int total = report.Report().Total;
    const int last = report.ListView->topLevelItemCount() - 1;
    // Selects row 1 so the end of the test can check that the recount keeps the selection.
    report.ListView->setCurrentItem(report.ListView->topLevelItem(1));

    {
        TdmData other;
        other.OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QString());
        TFbQuery add(&other.dbServer, &other.transDefault);
        // Every lookup value 1: the first status row.
        add.setSQL("EXECUTE PROCEDURE ADD_EDIT_INCIDENT(-1, 0, 'Filed elsewhere', '', '1', "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), "
                   "(SELECT ID_USER FROM USERS WHERE NAME = 'editor'), 1, 1, 1, 1, 1)");
        add.execute();
        other.CommitIfActive(other.transDefault);
    }
    // Delivers the event for project 1's incidents as if another copy had announced it.
    events.received(TeamEventNames::incidents(1));
    // Polls, letting events run, until the TOTAL row shows one more incident; for example, 50
    // becomes 51.
    QTRY_COMPARE(report.ListView->topLevelItem(last)->text(1), QString::number(total + 1));
    QCOMPARE(report.ListView->topLevelItem(0)->text(1), QString::number(first + 1));
    QCOMPARE(report.Bars.at(0)->Position(), first + 1);
    // Each bar's maximum follows the new total.
    QCOMPARE(report.Bars.at(0)->Maximum(), total + 1);
    QCOMPARE(report.Bars.at(last)->Position(), total + 1);
    QCOMPARE(report.ListView->topLevelItemCount(), last + 1);
    // The selection set before the recount is still on row 1.
    QCOMPARE(report.ListView->currentItem(), report.ListView->topLevelItem(1));
}

// Creates a GUI application because dialogs are shown; the other suites here run without one.
QTEST_MAIN(TestReports)
#include "test_reports.moc"
