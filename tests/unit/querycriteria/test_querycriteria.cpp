/*
 * Checks the QueryCriteria functions on table-driven rows. Build turns one Input into an SQL
 * fragment and a display value, CriteriaText joins fragments into the stored criteria text, and
 * Statement wraps them in the project's SELECT. Parse must read that text back into the same kind,
 * operator, comparison and value, and readBack proves this by rerunning every fragment row.
 * ReadableText turns stored criteria into lines for the user, resolving ids through Names and
 * labels through Captions.
 */
#include "uQueryCriteria.h"
#include "uQueryNames.h"

#include <QLocale>
#include <QtTest>

using QueryCriteria::Input;
using QueryCriteria::Kind;

// Registers Input with the meta-type system so it can be a QTest data column and be read with
// QFETCH.
Q_DECLARE_METATYPE(QueryCriteria::Input)

// The query format: every criterion kind and comparison, the joined criteria
// text that saved queries store, and the statement kept inside the project;
// the same texts read back, and shown in the names their ids stand for.
class TestQueryCriteria : public QObject {
    Q_OBJECT
private slots:
    void fragment_data();
    void fragment();
    void joined_data();
    void joined();
    void readBack_data();
    void readBack();
    void readable_data();
    void readable();
};

namespace {

// Sets the fields that every kind shares; the wrappers below add the single value field that each
// kind reads.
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
// Display values of dates follow the system locale's short format, while fragments always use
// dd.MM.yyyy. The expected values are therefore computed here rather than written out.
QString regional(const QDate& d) {
    return QLocale::system().toString(d, QLocale::ShortFormat);
}

} // namespace

// These rows fix several rules. Lookups store position plus one as the id, so position 2 gives 3
// and -1 gives 0. Folder 0 becomes IS NULL whatever the comparison. Numbers have no digit
// grouping. Date fragments end in a blank. Version fragments have no blank after the comparison.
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
    // IS NULL replaces the comparison entirely, so != and > give the same fragment.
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
    // An invalid QDate is taken as today, both in the fragment and in the display value.
    QTest::newRow("no date gives today")
        << date(Kind::CreationDate, AND, "=", QDate())
        << "AND CAST( DATE_START as DATE ) = CAST( '" +
               QLocale::c().toString(today, QStringLiteral("dd.MM.yyyy")) + "' as DATE ) "
        << regional(today);
    QTest::newRow("from user =") << user(Kind::FromUser, AND, "=", 3) << "AND FROM_USER = 3"
                                 << "3";
    QTest::newRow("to user !=, OR") << user(Kind::ToUser, OR, "!=", 2) << "OR TO_USER != 2"
                                    << "2";
    // User ids are passed through unchanged, 0 included; only the lookup kinds shift by one.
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
    // Each quote in the version is doubled, so the whole text stays one SQL literal, as the
    // expected fragment of this row shows. The display value keeps the text as typed.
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

// CriteriaText puts a blank before each fragment and concatenates them. Statement appends that
// text after "(1 = 1", so the first fragment may start with AND or OR, and the parentheses keep an
// OR inside the project condition. With no fragments the statement is the project condition alone.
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
    // The date fragment's own trailing blank plus the joining blank give two blanks before AND.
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

// Reuses the fragment rows, so every fragment that is built is also parsed back.
void TestQueryCriteria::readBack_data() {
    fragment_data();
}

// Every fragment the builder writes reads back as the criterion it was made
// from, also behind others in a saved criteria text.
void TestQueryCriteria::readBack() {
    QFETCH(Input, in);
    QFETCH(QString, fragment);
    QFETCH(QString, value);
    // Placing the fragment between two known ones shows that the parser finds where it ends: the
    // third entry must still come out as an incident number.
    const QString before = QStringLiteral("AND ID_INCIDENT = 1");
    const QueryCriteria::ParsedText parsed =
        QueryCriteria::Parse(QueryCriteria::CriteriaText({before, fragment, before}));
    // An empty rest means the parser consumed the whole text.
    QCOMPARE(parsed.rest, QString());
    QCOMPARE(parsed.criteria.size(), 3);
    const QueryCriteria::Parsed& c = parsed.criteria.at(1);
    QCOMPARE(int(c.kind), int(in.kind));
    QCOMPARE(c.orOperator, in.orOperator);
    // The root folder is compared with IS NULL: the comparison chosen is gone.
    const bool root = in.kind == Kind::NrFolder && in.number == 0;
    QCOMPARE(c.comparison, root ? QStringLiteral("=") : in.comparison);
    QCOMPARE(c.value, value);
    QCOMPARE(int(parsed.criteria.at(2).kind), int(Kind::NrIncident));
}

// In these rows, lookup and user ids are resolved by id. A name made of blanks, or an unknown id,
// shows the id. IS NULL on the folder shows folder 0's name. A version shows with its doubled
// quote undone. Blank or empty criteria show the noCriteria caption. Each criterion gets one line
// that starts with the and or or caption.
void TestQueryCriteria::readable_data() {
    QTest::addColumn<QString>("criteria");
    QTest::addColumn<QString>("text");

    QTest::newRow("no criteria") << ""
                                 << "All of it";
    QTest::newRow("blanks only") << "  "
                                 << "All of it";
    QTest::newRow("lookups by id, not by position")
        << " AND ID_STATUS = 14 OR ID_PRIORITY <= 2 AND ID_SEVERITY != 1 AND ID_CATEGORY > 4"
        << "and Status = Closed\nor Priority <= Urgent\nand Severity != Blocker\n"
           "and Category > Documentation";
    QTest::newRow("users and folders")
        << " AND FROM_USER = 3 OR TO_USER != 5 AND ID_PARENT = 12 AND ID_PARENT IS NULL"
        << "and From user = maria\nor To user != john\nand Folder number = \\Demo\\Server\n"
           "and Folder number = \\Demo";
    QTest::newRow("what nothing names shows its id")
        << " AND ID_STATUS = 99 AND TO_USER = 42 AND ID_PARENT > 77 AND ID_PRIORITY = 0 AND "
           "FROM_USER = 7"
        << "and Status = 99\nand To user = 42\nand Folder number > 77\nand Priority = 0\n"
           "and From user = 7";
    QTest::newRow("numbers, dates and versions as they are")
        << " AND ID_INCIDENT >= 12 OR CAST( DATE_START as DATE ) < CAST( '05.03.2004' as DATE )  "
           "AND PROJECT_VERSION ='1.0'' beta'"
        << "and Incident number >= 12\nor Creation date < " +
               QLocale::system().toString(QDate(2004, 3, 5), QLocale::ShortFormat) +
               "\nand Project version = 1.0' beta";
    // Texts of other copies or written by hand: what is read is named, the
    // rest shown as it stands.
    QTest::newRow("a comparison the builder does not offer")
        << " AND ID_PRIORITY <= 2 AND ID_STATUS <> 14"
        << "and Priority <= Urgent\nand Status <> Closed";
    // Reading stops at the first part it cannot read, and from there on the text is shown
    // unchanged, even the readable ID_STATUS = 1 that follows.
    QTest::newRow("hand-written rest")
        << " AND ID_STATUS = 2 AND DESCRIPTION LIKE '%total%' OR ID_STATUS = 1"
        << "and Status = Open\nAND DESCRIPTION LIKE '%total%' OR ID_STATUS = 1";
    // Without a leading AND or OR nothing is read, so the whole text is shown as it stands.
    QTest::newRow("no operator in front") << "ID_STATUS = 2"
                                          << "ID_STATUS = 2";
}

void TestQueryCriteria::readable() {
    QFETCH(QString, criteria);
    QFETCH(QString, text);
    // Ids such as 14 make a lookup by position show a different text than a lookup by id, which
    // the rows rely on.
    QueryCriteria::Names names;
    names.status = {{1, "New"}, {2, "Open"}, {14, "Closed"}};
    names.priority = {{1, "Immediate"}, {2, "Urgent"}};
    names.severity = {{1, "Blocker"}};
    names.category = {{4, "Documentation"}};
    // blank's name is only blanks, and the rows expect it to be shown as its id, 7.
    TUser maria, john, blank;
    maria.Id = 3;
    maria.Name = "maria";
    john.Id = 5;
    john.Name = "john";
    blank.Id = 7;
    blank.Name = "  ";
    names.users = {maria, john, blank};
    names.folders = {{0, "\\Demo"}, {12, "\\Demo\\Server"}};
    QueryCriteria::Captions captions;
    captions.andOperator = "and";
    captions.orOperator = "or";
    // There is one caption per kind; the rows show them being picked by kind, for example
    // ID_PARENT shows as "Folder number".
    captions.kinds =
        QStringList{"Incident number", "Folder number", "Creation date",  "Last modified date",
                    "From user",       "To user",       "Priority",       "Severity",
                    "Category",        "Status",        "Project version"};
    captions.noCriteria = "All of it";
    QCOMPARE(QueryCriteria::ReadableText(criteria, names, captions), text);
}

// Runs the tests without creating any application object.
QTEST_APPLESS_MAIN(TestQueryCriteria)
#include "test_querycriteria.moc"
