#include "uQueryCriteria.h"

#include <QLocale>
#include <QtTest>

using QueryCriteria::Input;
using QueryCriteria::Kind;

Q_DECLARE_METATYPE(QueryCriteria::Input)

// The query format: every criterion kind and comparison, the joined criteria
// text that saved queries store, and the statement kept inside the project.
class TestQueryCriteria : public QObject {
    Q_OBJECT
private slots:
    void fragment_data();
    void fragment();
    void joined_data();
    void joined();
};

namespace {

Input input(Kind kind, bool orOperator, const QString& comparison) {
    Input in;
    in.kind = kind;
    in.orOperator = orOperator;
    in.comparison = comparison;
    return in;
}
Input number(Kind kind, bool orOp, const QString& cmp, int value) {
    Input in = input(kind, orOp, cmp);
    in.number = value;
    return in;
}
Input date(Kind kind, bool orOp, const QString& cmp, const QDate& value) {
    Input in = input(kind, orOp, cmp);
    in.date = value;
    return in;
}
Input user(Kind kind, bool orOp, const QString& cmp, int id) {
    Input in = input(kind, orOp, cmp);
    in.userId = id;
    return in;
}
Input lookup(Kind kind, bool orOp, const QString& cmp, int position) {
    Input in = input(kind, orOp, cmp);
    in.position = position;
    return in;
}
Input version(bool orOp, const QString& cmp, const QString& text) {
    Input in = input(Kind::ProjectVersion, orOp, cmp);
    in.text = text;
    return in;
}
QString regional(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

} // namespace

void TestQueryCriteria::fragment_data() {
    QTest::addColumn<Input>("in");
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QString>("value");

    const bool AND = false, OR = true;
    QTest::newRow("incident =") << number(Kind::NrIncident, AND, "=", 5) << "AND ID_INCIDENT = 5"
                                << "5";
    QTest::newRow("incident < negative, OR")
        << number(Kind::NrIncident, OR, "<", -3) << "OR ID_INCIDENT < -3"
        << "-3";
    QTest::newRow("incident >= without digit grouping")
        << number(Kind::NrIncident, AND, ">=", 1234567) << "AND ID_INCIDENT >= 1234567"
        << "1234567";
    QTest::newRow("folder <=") << number(Kind::NrFolder, AND, "<=", 12) << "AND ID_PARENT <= 12"
                               << "12";
    QTest::newRow("folder 0 ignores !=")
        << number(Kind::NrFolder, AND, "!=", 0) << "AND ID_PARENT IS NULL"
        << "0";
    QTest::newRow("folder 0, OR") << number(Kind::NrFolder, OR, ">", 0) << "OR ID_PARENT IS NULL"
                                  << "0";
    const QDate march5(2004, 3, 5);
    QTest::newRow("creation date >=")
        << date(Kind::CreationDate, AND, ">=", march5)
        << "AND CAST( DATE_START as DATE ) >= CAST( '05.03.2004' as DATE ) " << regional(march5);
    const QDate newYearsEve(2023, 12, 31);
    QTest::newRow("modified date <, OR")
        << date(Kind::ModifiedDate, OR, "<", newYearsEve)
        << "OR CAST( DATE_LAST_MODIFIED as DATE ) < CAST( '31.12.2023' as DATE ) "
        << regional(newYearsEve);
    const QDate today = QDate::currentDate();
    QTest::newRow("no date gives today")
        << date(Kind::CreationDate, AND, "=", QDate())
        << "AND CAST( DATE_START as DATE ) = CAST( '" +
               QLocale::c().toString(today, QStringLiteral("dd.MM.yyyy")) + "' as DATE ) "
        << regional(today);
    QTest::newRow("from user =") << user(Kind::FromUser, AND, "=", 3) << "AND FROM_USER = 3"
                                 << "3";
    QTest::newRow("to user !=, OR") << user(Kind::ToUser, OR, "!=", 2) << "OR TO_USER != 2"
                                    << "2";
    QTest::newRow("to user none chosen") << user(Kind::ToUser, AND, "=", 0) << "AND TO_USER = 0"
                                         << "0";
    QTest::newRow("priority position 2, OR")
        << lookup(Kind::Priority, OR, "=", 2) << "OR ID_PRIORITY = 3"
        << "3";
    QTest::newRow("severity >") << lookup(Kind::Severity, AND, ">", 0) << "AND ID_SEVERITY > 1"
                                << "1";
    QTest::newRow("category <") << lookup(Kind::Category, AND, "<", 5) << "AND ID_CATEGORY < 6"
                                << "6";
    QTest::newRow("status =") << lookup(Kind::State, AND, "=", 0) << "AND ID_STATUS = 1"
                              << "1";
    QTest::newRow("status none chosen") << lookup(Kind::State, AND, "=", -1) << "AND ID_STATUS = 0"
                                        << "0";
    QTest::newRow("version, no blank after the comparison")
        << version(AND, "=", "1.0") << "AND PROJECT_VERSION ='1.0'"
        << "1.0";
    QTest::newRow("version empty, >=") << version(OR, ">=", "") << "OR PROJECT_VERSION >=''"
                                       << "";
    QTest::newRow("version quote doubled")
        << version(AND, "=", "1.0' OR '1'='1") << "AND PROJECT_VERSION ='1.0'' OR ''1''=''1'"
        << "1.0' OR '1'='1";
}

void TestQueryCriteria::fragment() {
    QFETCH(Input, in);
    QFETCH(QString, fragment);
    QFETCH(QString, value);
    const QueryCriteria::Criterion c = QueryCriteria::Build(in);
    QCOMPARE(c.fragment, fragment);
    QCOMPARE(c.value, value);
}

void TestQueryCriteria::joined_data() {
    QTest::addColumn<int>("projectId");
    QTest::addColumn<QStringList>("fragments");
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("statement");

    QTest::newRow("no criteria") << 3 << QStringList() << ""
                                 << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 3";
    QTest::newRow("one criterion")
        << 2 << QStringList{"AND ID_INCIDENT = 4"} << " AND ID_INCIDENT = 4"
        << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 2 AND (1 = 1 "
           "AND ID_INCIDENT = 4)";
    // An OR criterion stays inside the project.
    QTest::newRow("AND then OR")
        << 7 << QStringList{"AND ID_STATUS = 1", "OR ID_PRIORITY = 3"}
        << " AND ID_STATUS = 1 OR ID_PRIORITY = 3"
        << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 7 AND (1 = 1 AND ID_STATUS = 1 OR "
           "ID_PRIORITY = 3)";
    QTest::newRow("date fragment keeps its trailing blank")
        << 1
        << QStringList{"OR CAST( DATE_START as DATE ) = CAST( '05.03.2004' as DATE ) ",
                       "AND ID_PARENT IS NULL"}
        << " OR CAST( DATE_START as DATE ) = CAST( '05.03.2004' as DATE )  AND ID_PARENT IS NULL"
        << "SELECT * FROM INCIDENTS WHERE ID_PROJECT = 1 AND (1 = 1 OR CAST( DATE_START as DATE "
           ") = CAST( '05.03.2004' as DATE )  AND ID_PARENT IS NULL)";
}

void TestQueryCriteria::joined() {
    QFETCH(int, projectId);
    QFETCH(QStringList, fragments);
    QFETCH(QString, criteria);
    QFETCH(QString, statement);
    QCOMPARE(QueryCriteria::CriteriaText(fragments), criteria);
    QCOMPARE(QueryCriteria::Statement(projectId, fragments), statement);
}

QTEST_APPLESS_MAIN(TestQueryCriteria)
#include "test_querycriteria.moc"
