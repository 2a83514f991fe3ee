#include "uIncidentsModel.h"
#include "uIncidentsProxyModel.h"
#include "udmData.h"

#include <QAbstractItemModelTester>
#include <QLocale>
#include <QtTest>

// What an incident list view shows of its model: the order of a header
// click per column type, and the quick filter, on five rows whose values
// sort differently as numbers, dates or collated texts than as plain text.
class TestIncidentsProxy : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void sortOrderPerColumn_data();
    void sortOrderPerColumn();
    void opensInTheLoadedOrder();
    void slicesEndInTheOrderOfAFullSort_data();
    void slicesEndInTheOrderOfAFullSort();
    void filterNarrowsAndClears_data();
    void filterNarrowsAndClears();
    void shownRowsMapToTheirIncidents();

private:
    static std::vector<TIncidentRow> rows();
    static QList<int> shownIds(const TIncidentsProxyModel& proxy);
    TdmData data_;
};

void TestIncidentsProxy::initTestCase() {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dmData = &data_;
    data_.StatusList = {{1, "New"}, {2, "Open"}};
    data_.PriorityList = {{1, "Urgent"}, {2, "High"}};
    data_.SeverityList = {{1, "Critical"}};
    // Alphabetical order is not the table's.
    data_.CategoryList = {{1, "Support"}, {2, "Bug"}};
    data_.UsersList = {{4, "admin", 0, "", ""}, {7, "john", 1, "", ""}, {9, "Émile", 1, "", ""}};
}

void TestIncidentsProxy::cleanupTestCase() {
    dmData = nullptr;
}

std::vector<TIncidentRow> TestIncidentsProxy::rows() {
    struct Values {
        int id;
        const char* subject;
        int priority, category, from;
        QDateTime start;
    };
    const Values values[] = {
        {10, "Zebra crossing", 1, 2, 7, QDateTime(QDate(2024, 3, 5), QTime(0, 0))},
        {2, "Ștefan's report", 2, 1, 4, QDateTime(QDate(2023, 12, 31), QTime(23, 59))},
        {33, "apple pie", 1, 1, 9, QDateTime(QDate(2024, 3, 5), QTime(8, 0))},
        {1, "Éclair", 2, 2, 7, QDateTime()},
        {4, "sugar", 1, 2, 4, QDateTime(QDate(2024, 11, 2), QTime(9, 30))},
    };
    std::vector<TIncidentRow> rows;
    for (const Values& v : values) {
        TIncidentRow row;
        row.Id = v.id;
        row.Description = QString::fromUtf8(v.subject);
        row.IdStatus = 1;
        row.IdPriority = v.priority;
        row.IdSeverity = 1;
        row.IdCategory = v.category;
        row.FromUser = v.from;
        row.DateStart = v.start;
        rows.push_back(row);
    }
    return rows;
}

QList<int> TestIncidentsProxy::shownIds(const TIncidentsProxyModel& proxy) {
    QList<int> ids;
    for (int row = 0; row < proxy.rowCount(); ++row)
        ids << proxy.incidentId(row);
    return ids;
}

void TestIncidentsProxy::sortOrderPerColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<QList<int>>("ascending");
    QTest::addColumn<QList<int>>("descending"); // equal values keep the loaded order
    // As text the ids would read 1, 10, 2, 33, 4.
    QTest::newRow("id: numbers") << int(TIncidentsModel::ColumnID) << QList<int>{1, 2, 4, 10, 33}
                                 << QList<int>{33, 10, 4, 2, 1};
    // Letters with diacritics among their base letters, case ignored at first;
    // code-point order would put "Zebra" first and "Éclair", "Ștefan" last.
    QTest::newRow("subject: collation")
        << int(TIncidentsModel::ColumnSubject) << QList<int>{33, 1, 2, 4, 10}
        << QList<int>{10, 4, 2, 1, 33};
    // No date first; 3/5/24 before 11/2/24, though not as text.
    QTest::newRow("created: dates") << int(TIncidentsModel::ColumnCreateDate)
                                    << QList<int>{1, 2, 10, 33, 4} << QList<int>{4, 33, 10, 2, 1};
    // The table's order (Urgent, High), not the alphabet's.
    QTest::newRow("priority: table order")
        << int(TIncidentsModel::ColumnPriority) << QList<int>{10, 33, 4, 2, 1}
        << QList<int>{2, 1, 10, 33, 4};
    // Categories have no order of their own: by the text shown.
    QTest::newRow("category: shown text")
        << int(TIncidentsModel::ColumnCategory) << QList<int>{10, 1, 4, 2, 33}
        << QList<int>{2, 33, 10, 1, 4};
    QTest::newRow("from: user names") << int(TIncidentsModel::ColumnFrom)
                                      << QList<int>{2, 4, 33, 10, 1} << QList<int>{10, 1, 33, 2, 4};
}

void TestIncidentsProxy::sortOrderPerColumn() {
    QFETCH(int, column);
    QFETCH(QList<int>, ascending);
    QFETCH(QList<int>, descending);
    TIncidentsModel model;
    model.setRows(rows());
    TIncidentsProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.sort(column, Qt::AscendingOrder);
    QCOMPARE(shownIds(proxy), ascending);
    proxy.sort(column, Qt::DescendingOrder);
    QCOMPARE(shownIds(proxy), descending);

    // A reload is sorted by the same column at once, by the new rows' values;
    // rows loaded in reverse put equal values the other way round too.
    std::vector<TIncidentRow> reloaded = rows();
    std::reverse(reloaded.begin(), reloaded.end());
    model.setRows(reloaded);
    std::reverse(ascending.begin(), ascending.end());
    QCOMPARE(shownIds(proxy), ascending);
}

void TestIncidentsProxy::opensInTheLoadedOrder() {
    TIncidentsModel model;
    model.setRows(rows());
    TIncidentsProxyModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.sortColumn(), -1);
    QCOMPARE(shownIds(proxy), (QList<int>{10, 2, 33, 1, 4}));
    proxy.sort(TIncidentsModel::ColumnID);
    proxy.sort(-1); // back to the loaded order
    QCOMPARE(shownIds(proxy), (QList<int>{10, 2, 33, 1, 4}));
}

void TestIncidentsProxy::slicesEndInTheOrderOfAFullSort_data() {
    QTest::addColumn<Qt::SortOrder>("order");
    QTest::newRow("ascending") << Qt::AscendingOrder;
    QTest::newRow("descending") << Qt::DescendingOrder;
}

// A list sorted by subject while it loads in slices places each slice's
// texts among those shown, before, between, after and equal to them, and
// ends as a sort of the whole list would show it: diacritics by the
// collation, equal subjects in the loaded order.
void TestIncidentsProxy::slicesEndInTheOrderOfAFullSort() {
    QFETCH(Qt::SortOrder, order);
    const char* const subjects[] = {"Zebra",  "éclair", "apple",  "Ștefan", "eclair", "",
                                    "stefan", "Apple",  "Äpfel",  "sugar",  "Eclair", "œuvre",
                                    "oeuvre", "zebra",  "Ökonom", "résumé", "resume", "Sugar"};
    const int subjectCount = int(std::size(subjects));
    std::vector<TIncidentRow> all;
    for (int id = 1; id <= 120; ++id) {
        TIncidentRow row;
        row.Id = id;
        // Walks the subjects in a different order each round.
        row.Description = QString::fromUtf8(subjects[(id * 7 + id / subjectCount) % subjectCount]);
        all.push_back(row);
    }
    auto part = [&](size_t from, size_t to) {
        return std::vector<TIncidentRow>(all.begin() + from, all.begin() + to);
    };

    TIncidentsModel whole;
    whole.setRows(all);
    TIncidentsProxyModel sorted;
    sorted.setSourceModel(&whole);
    sorted.sort(TIncidentsModel::ColumnSubject, order);

    TIncidentsModel model;
    TIncidentsProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.sort(TIncidentsModel::ColumnSubject, order);
    model.setRows(part(0, 12));
    for (size_t first = 12; first < 84; first += 3)
        model.appendRows(part(first, first + 3));
    model.appendRows(part(84, all.size())); // the rest at once
    QCOMPARE(shownIds(proxy), shownIds(sorted));
}

void TestIncidentsProxy::filterNarrowsAndClears_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("shown");
    QTest::newRow("subject, other case") << "ÉCLAIR" << QList<int>{1};
    QTest::newRow("subject inside") << "PIE" << QList<int>{33};
    QTest::newRow("id digits") << "33" << QList<int>{33};
    QTest::newRow("lookup text") << "urg" << QList<int>{10, 33, 4};
    QTest::newRow("category") << "bug" << QList<int>{10, 1, 4};
    QTest::newRow("user name") << "émile" << QList<int>{33};
    QTest::newRow("date text") << "11/2/24" << QList<int>{4};
    QTest::newRow("time text") << "9:30:00 AM" << QList<int>{4};
    QTest::newRow("blanks around") << "  john " << QList<int>{10, 1};
    QTest::newRow("nothing") << "no such text" << QList<int>{};
    QTest::newRow("only blanks: all") << "   " << QList<int>{10, 2, 33, 1, 4};
}

void TestIncidentsProxy::filterNarrowsAndClears() {
    QFETCH(QString, text);
    QFETCH(QList<int>, shown);
    TIncidentsModel model;
    model.setRows(rows());
    TIncidentsProxyModel proxy;
    QAbstractItemModelTester tester(&proxy, QAbstractItemModelTester::FailureReportingMode::QtTest);
    proxy.setSourceModel(&model);
    proxy.setFilterText(text);
    QCOMPARE(shownIds(proxy), shown);
    // A reload is filtered at once.
    model.setRows(rows());
    QCOMPARE(shownIds(proxy), shown);
    proxy.setFilterText(QString());
    QVERIFY(!proxy.isFiltering());
    QCOMPARE(shownIds(proxy), (QList<int>{10, 2, 33, 1, 4}));
}

void TestIncidentsProxy::shownRowsMapToTheirIncidents() {
    TIncidentsModel model;
    model.setRows(rows());
    TIncidentsProxyModel proxy;
    proxy.setSourceModel(&model);
    proxy.sort(TIncidentsModel::ColumnSubject, Qt::DescendingOrder);
    proxy.setFilterText("o"); // in a subject, a category, a user; not in incident 4
    QCOMPARE(shownIds(proxy), (QList<int>{10, 2, 1, 33}));
    for (int row = 0; row < proxy.rowCount(); ++row) {
        const int source = proxy.sourceRow(row);
        QCOMPARE(model.incidentId(source), proxy.incidentId(row));
        // The export reads the shown row's own texts.
        QCOMPARE(proxy.RowTexts(row)[TIncidentsModel::ColumnID],
                 QString::number(proxy.incidentId(row)));
        QCOMPARE(proxy.RowTexts(row)[TIncidentsModel::ColumnSubject],
                 proxy.index(row, TIncidentsModel::ColumnSubject).data().toString());
    }
    QCOMPARE(proxy.incidentId(4), -1);
    QCOMPARE(proxy.sourceRow(-1), -1);

    // Removing a row from the model leaves the others where they are.
    model.removeIncidentRow(proxy.sourceRow(1)); // incident 2
    QCOMPARE(shownIds(proxy), (QList<int>{10, 1, 33}));
    proxy.sort(TIncidentsModel::ColumnSubject, Qt::AscendingOrder);
    QCOMPARE(shownIds(proxy), (QList<int>{33, 1, 10}));
}

QTEST_MAIN(TestIncidentsProxy)
#include "test_incidentsproxy.moc"
