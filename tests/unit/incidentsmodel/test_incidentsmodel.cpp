/*
 * Exercises TIncidentsModel on rows built in memory. The global dmData points at a member TdmData
 * holding the status, priority, severity, category and user tables that the cell texts come from.
 * cellsAndSortValues checks one column of a single sample row per data row: the display text, the
 * matching RowTexts entry, the SortRole value and its type, and that only the id column carries an
 * icon. The other tests run under QAbstractItemModelTester and check row counts, ids and header
 * texts after removals, clearing and rereading, and which signals a reread emits.
 */
#include "uIncidentsModel.h"
#include "udmData.h"

#include <QAbstractItemModelTester>
#include <QIcon>
#include <QLocale>
#include <QSignalSpy>
#include <QtTest>

// The model of the incident lists, without a database: what each cell shows,
// the typed value it sorts by, and its structure under the model tester.
class TestIncidentsModel : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cellsAndSortValues_data();
    void cellsAndSortValues();
    void rowChangesKeepTheModelSound();
    void rereadKeepsRowsThatStayed_data();
    void rereadKeepsRowsThatStayed();

private:
    static TIncidentRow sample();
    TdmData data_;
};

void TestIncidentsModel::initTestCase() {
    // The created-date text 3/5/24 depends on the US English default locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dmData = &data_;
    data_.StatusList = {{1, "New"}, {2, "Open"}};
    data_.PriorityList = {{1, "Urgent"}, {2, "High"}};
    data_.SeverityList = {{1, "Critical"}};
    data_.CategoryList = {{1, "Bug"}, {2, "Support"}};
    data_.UsersList = {{4, "admin", 0, "", ""}, {7, "john", 1, "", ""}};
}

void TestIncidentsModel::cleanupTestCase() {
    dmData = nullptr;
}

TIncidentRow TestIncidentsModel::sample() {
    TIncidentRow row;
    row.Id = 1234;
    row.Description = "Crash on save";
    row.IdStatus = 2;
    row.IdPriority = 5; // no such priority
    row.IdSeverity = 1;
    row.IdCategory = 2;
    row.FromUser = 7;
    row.ToUser = 0; // nobody
    row.LastModifiedBy = 4;
    // The time is midnight, so the created cell shows the date alone.
    row.DateStart = QDateTime(QDate(2024, 3, 5), QTime(0, 0));
    row.ProjectVersion = "1.10.0";
    return row;
}

void TestIncidentsModel::cellsAndSortValues_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariant>("sortValue");
    const QDateTime start(QDate(2024, 3, 5), QTime(0, 0));
    // A number shows without group separators and sorts as a number.
    QTest::newRow("id") << int(TIncidentsModel::ColumnID) << "1234" << QVariant(1234);
    QTest::newRow("subject") << int(TIncidentsModel::ColumnSubject) << "Crash on save"
                             << QVariant(QString("Crash on save"));
    // Lookups sort in their table's order, also without a description.
    QTest::newRow("state") << int(TIncidentsModel::ColumnState) << "Open" << QVariant(2);
    // The lookup finds no text for priority 5, yet the sort value is still the number 5.
    QTest::newRow("unknown priority") << int(TIncidentsModel::ColumnPriority) << "" << QVariant(5);
    QTest::newRow("severity") << int(TIncidentsModel::ColumnSeverity) << "Critical" << QVariant(1);
    QTest::newRow("category") << int(TIncidentsModel::ColumnCategory) << "Support" << QVariant(2);
    // People sort by the name shown.
    QTest::newRow("from") << int(TIncidentsModel::ColumnFrom) << "john"
                          << QVariant(QString("john"));
    // ToUser 0 gives an empty name, and its sort value is an empty QString rather than the number
    // 0.
    QTest::newRow("nobody") << int(TIncidentsModel::ColumnTo) << "" << QVariant(QString());
    QTest::newRow("last modify") << int(TIncidentsModel::ColumnLastModify) << "admin"
                                 << QVariant(QString("admin"));
    QTest::newRow("created") << int(TIncidentsModel::ColumnCreateDate) << "3/5/24"
                             << QVariant(start);
    // sample() never sets a last-modified date, so the cell is empty and sorts by a null
    // QDateTime.
    QTest::newRow("never modified")
        << int(TIncidentsModel::ColumnLastModifyDate) << "" << QVariant(QDateTime());
    QTest::newRow("version") << int(TIncidentsModel::ColumnProjectVersion) << "1.10.0"
                             << QVariant(QString("1.10.0"));
}

void TestIncidentsModel::cellsAndSortValues() {
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QVariant, sortValue);
    TIncidentsModel model;
    model.setRows({sample()});
    const QModelIndex cell = model.index(0, column);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(model.RowTexts(0)[column], text); // what an export writes
    const QVariant value = cell.data(TIncidentsModel::SortRole);
    // The type is compared apart from the value, so a number or date handed back as text fails the
    // test.
    QCOMPARE(value.typeId(), sortValue.typeId());
    QCOMPARE(value, sortValue);
    // The decoration icon must be non-null for the id column and null for every other column.
    QCOMPARE(!cell.data(Qt::DecorationRole).value<QIcon>().isNull(),
             column == TIncidentsModel::ColumnID);
}

void TestIncidentsModel::rowChangesKeepTheModelSound() {
    TIncidentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setCaptions({"ID", "Subject"});
    // The three copies of the sample differ only in their ids, 10, 11 and 12, so incidentId can
    // tell them apart after removals.
    std::vector<TIncidentRow> rows(3, sample());
    for (int i = 0; i < 3; ++i)
        rows[size_t(i)].Id = 10 + i;
    model.setRows(rows);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QString("Subject"));
    // Only two captions were set, so a third column has an empty header text.
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QString());

    // Removing row 1 drops incident 11, and the later rows move up: 10 stays at row 0 and 12 moves
    // to row 1.
    model.removeIncidentRow(1);
    model.removeIncidentRow(3); // outside: ignored
    model.removeIncidentRow(-1);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.incidentId(0), 10);
    QCOMPARE(model.incidentId(1), 12);
    // incidentId returns -1 for any row outside 0 to rowCount-1, on either side.
    QCOMPARE(model.incidentId(2), -1);
    QCOMPARE(model.incidentId(-1), -1);

    model.clear();
    QCOMPARE(model.rowCount(), 0);
}

using Runs = QList<QPair<int, int>>;

void TestIncidentsModel::rereadKeepsRowsThatStayed_data() {
    QTest::addColumn<QList<int>>("ids");     // the ids read again
    QTest::addColumn<QList<int>>("changed"); // rows whose subject changed
    QTest::addColumn<bool>("reset");
    QTest::addColumn<Runs>("reported"); // dataChanged rows
    QTest::newRow("nothing changed")
        << QList<int>{10, 11, 12, 13, 14} << QList<int>{} << false << Runs{};
    // Changed rows 0, 1 and 3 are reported as the run 0 to 1 and the single row 3, with one
    // dataChanged for each run of consecutive rows.
    QTest::newRow("two runs changed")
        << QList<int>{10, 11, 12, 13, 14} << QList<int>{0, 1, 3} << false << Runs{{0, 1}, {3, 3}};
    // Any difference in the ids, one added here or one removed below, gives one model reset and no
    // dataChanged.
    QTest::newRow("one added") << QList<int>{10, 11, 12, 13, 14, 15} << QList<int>{} << true
                               << Runs{};
    QTest::newRow("one gone") << QList<int>{10, 12, 13, 14} << QList<int>{} << true << Runs{};
}

// Reading the same incidents again tells the views only of the rows that
// changed, so that their selection and scroll position stay; other rows
// reset the model.
void TestIncidentsModel::rereadKeepsRowsThatStayed() {
    QFETCH(QList<int>, ids);
    QFETCH(QList<int>, changed);
    QFETCH(bool, reset);
    QFETCH(Runs, reported);
    TIncidentsModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    std::vector<TIncidentRow> rows(5, sample());
    for (int i = 0; i < 5; ++i)
        rows[size_t(i)].Id = 10 + i;
    model.setRows(rows);
    // A persistent index stays valid only when no reset happens, so it shows whether views could
    // keep their place.
    const QPersistentModelIndex held = model.index(2, 1);
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);

    std::vector<TIncidentRow> again;
    for (int id : ids) {
        TIncidentRow row = sample();
        row.Id = id;
        again.push_back(row);
    }
    // The indices in changed are row numbers of the new list.
    for (int row : changed)
        again[size_t(row)].Description = "Changed elsewhere";
    model.updateRows(again);

    QCOMPARE(resets.size(), reset ? 1 : 0);
    Runs got;
    for (const QList<QVariant>& signal : changes)
        got << qMakePair(signal.at(0).toModelIndex().row(), signal.at(1).toModelIndex().row());
    QCOMPARE(got, reported);
    QCOMPARE(held.isValid(), !reset);
    QCOMPARE(model.rowCount(), int(ids.size()));
    for (int row = 0; row < model.rowCount(); ++row) {
        // On either path the model ends with exactly the new ids, in the new order, and the new
        // subjects.
        QCOMPARE(model.incidentId(row), ids.at(row));
        QCOMPARE(model.cellText(row, TIncidentsModel::ColumnSubject),
                 changed.contains(row) ? QString("Changed elsewhere") : sample().Description);
    }
}

QTEST_MAIN(TestIncidentsModel)
#include "test_incidentsmodel.moc"
