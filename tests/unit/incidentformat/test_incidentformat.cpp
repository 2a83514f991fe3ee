/*
 * Checks the shared texts for ids and moments: LookupText over a given list of id and text pairs,
 * UserNameById over the users of the global data module, and DateTimeText. initTestCase points the
 * global dmData at a member TdmData and fixes the default locale, and cleanupTestCase clears that
 * pointer again. Each data-driven pair feeds one id or moment and compares the result with the
 * expected text.
 */
#include "uDateTimeText.h"
#include "uIncidentFormat.h"
#include "udmData.h"

#include <QLocale>
#include <QtTest>

// The texts that every incident view shows for ids and moments.
class TestIncidentFormat : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void lookupText_data();
    void lookupText();
    void userNameById_data();
    void userNameById();
    void userNameWithoutDataModule();
    void dateTimeText_data();
    void dateTimeText();

private:
    TdmData data_;
};

void TestIncidentFormat::initTestCase() {
    // Date and time texts follow the default locale, so expected strings such as 12/31/24 2:07:09
    // PM assume US English.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    dmData = &data_;
    // Duplicate ids on purpose: the first entry of an id wins.
    data_.UsersList = {{4, "admin", 0, "", ""},
                       {7, "john", 1, "", ""},
                       {7, "john2", 1, "", ""},
                       {9, "", 2, "", ""}};
}

void TestIncidentFormat::cleanupTestCase() {
    dmData = nullptr;
}

void TestIncidentFormat::lookupText_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("first entry") << 1 << "New";
    QTest::newRow("last entry") << 14 << "Closed";
    // Id 3 appears twice in the list below, and Assigned is expected because it comes first.
    QTest::newRow("first match wins") << 3 << "Assigned";
    QTest::newRow("unknown id") << 5 << "";
    QTest::newRow("zero (NULL) id") << 0 << "";
    QTest::newRow("negative id") << -1 << "";
}

void TestIncidentFormat::lookupText() {
    QFETCH(int, id);
    QFETCH(QString, expected);
    const QList<TInfoCel> statuses = {
        {1, "New"}, {3, "Assigned"}, {3, "Duplicate"}, {14, "Closed"}};
    QCOMPARE(LookupText(statuses, id), expected);
    // An empty list gives an empty text for every id, including the ids found in the full list.
    QCOMPARE(LookupText({}, id), QString());
}

void TestIncidentFormat::userNameById_data() {
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("expected");
    QTest::newRow("known") << 4 << "admin";
    QTest::newRow("first match wins") << 7 << "john";
    // Account 9 exists but has an empty name, so its result equals that of an unknown id.
    QTest::newRow("account without name") << 9 << "";
    QTest::newRow("unknown") << 8 << "";
    QTest::newRow("zero (NULL)") << 0 << "";
}

void TestIncidentFormat::userNameById() {
    QFETCH(int, id);
    QFETCH(QString, expected);
    QCOMPARE(UserNameById(id), expected);
}

void TestIncidentFormat::userNameWithoutDataModule() {
    // Without a data module the lookup must still return an empty text. The pointer is restored
    // afterwards so that later tests see the users again.
    dmData = nullptr;
    QCOMPARE(UserNameById(4), QString());
    dmData = &data_;
}

void TestIncidentFormat::dateTimeText_data() {
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    // Exactly midnight shows the date alone, while any other time adds the time, even one second
    // past midnight.
    QTest::newRow("midnight drops the time")
        << QDateTime(QDate(2024, 3, 5), QTime(0, 0)) << "3/5/24";
    QTest::newRow("a second after midnight keeps it")
        << QDateTime(QDate(2024, 3, 5), QTime(0, 0, 1)) << "3/5/24 12:00:01 AM";
    QTest::newRow("afternoon") << QDateTime(QDate(2024, 12, 31), QTime(14, 7, 9))
                               << "12/31/24 2:07:09 PM";
    QTest::newRow("milliseconds are not shown")
        << QDateTime(QDate(2024, 1, 2), QTime(9, 30, 0, 500)) << "1/2/24 9:30:00 AM";
    QTest::newRow("null gives empty text") << QDateTime() << "";
}

void TestIncidentFormat::dateTimeText() {
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(DateTimeText(moment), expected);
}

QTEST_GUILESS_MAIN(TestIncidentFormat)
#include "test_incidentformat.moc"
