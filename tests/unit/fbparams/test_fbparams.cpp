/*
 * Table-driven checks of mapNamedParameters. Each row gives an SQL text, the text expected with
 * every named parameter replaced by a positional ?, and the names in their order of appearance.
 * mapping_data builds the rows, and mapping makes one call per row, comparing the rewritten text
 * and the names. The rows expect names in upper case, one entry for each occurrence even when a
 * name repeats, and an empty name for a ? that was already in the text.
 */
#include "uFbParams.h"

#include <QtTest>

// Named parameters become positions; markers inside literals, quoted
// identifiers and comments are text, not parameters.
class TestFbParams : public QObject {
    Q_OBJECT
private slots:
    void mapping_data();
    void mapping();
};

void TestFbParams::mapping_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("mapped");
    QTest::addColumn<QStringList>("names");

    QTest::newRow("none") << "SELECT * FROM PROJECTS"
                          << "SELECT * FROM PROJECTS" << QStringList();
    QTest::newRow("two, in order")
        << "SELECT * FROM FOLDERS WHERE ID_PARENT = :ID_PARENT AND ID_PROJECT = :ID_PROJECT"
        << "SELECT * FROM FOLDERS WHERE ID_PARENT = ? AND ID_PROJECT = ?"
        << QStringList{"ID_PARENT", "ID_PROJECT"};
    // Both :id and :Id come back as ID, and a repeated name gets a slot each time it occurs, so a
    // value must be bound for every occurrence.
    QTest::newRow("repeated name, mixed case")
        << "SELECT :id, :Id FROM RDB$DATABASE"
        << "SELECT ?, ? FROM RDB$DATABASE" << QStringList{"ID", "ID"};
    QTest::newRow("at end of text, no blank") << "WHERE A=:A1"
                                              << "WHERE A=?" << QStringList{"A1"};
    QTest::newRow("literal") << "SELECT ':X' || :Y FROM T"
                             << "SELECT ':X' || ? FROM T" << QStringList{"Y"};
    QTest::newRow("doubled quote inside literal")
        << "WHERE N = 'it''s :X' AND M = :M"
        << "WHERE N = 'it''s :X' AND M = ?" << QStringList{"M"};
    QTest::newRow("quoted identifier") << "SELECT \"a:B\" FROM T WHERE C = :C"
                                       << "SELECT \"a:B\" FROM T WHERE C = ?" << QStringList{"C"};
    QTest::newRow("line comment") << "SELECT 1 -- :NOT\nFROM T WHERE A = :A"
                                  << "SELECT 1 -- :NOT\nFROM T WHERE A = ?" << QStringList{"A"};
    QTest::newRow("block comment") << "SELECT /* :NOT */ :A FROM T"
                                   << "SELECT /* :NOT */ ? FROM T" << QStringList{"A"};
    // The quote is never closed, so everything after it stays text: :B is neither replaced nor
    // listed.
    QTest::newRow("unclosed literal swallows the rest") << "WHERE A = 'x :B"
                                                        << "WHERE A = 'x :B" << QStringList();
    // A :: and a colon followed by a blank are both kept unchanged, because a parameter needs a
    // name character right after its colon.
    QTest::newRow("colon not followed by a name") << "SELECT a :: b, : C FROM T"
                                                  << "SELECT a :: b, : C FROM T" << QStringList();
    // A ? already in the text takes a position with an empty name, so the names stay aligned with
    // the placeholders: index 0 is empty and index 1 is B.
    QTest::newRow("existing ? is kept, unnamed") << "WHERE A = ? AND B = :B"
                                                 << "WHERE A = ? AND B = ?" << QStringList{"", "B"};
    QTest::newRow("names with digits, _ and $") << "VALUES (:P_1, :X$Y)"
                                                << "VALUES (?, ?)" << QStringList{"P_1", "X$Y"};
}

void TestFbParams::mapping() {
    QFETCH(QString, sql);
    QFETCH(QString, mapped);
    QFETCH(QStringList, names);
    // Both members of the result are compared: the rewritten text, and the names, whose index is
    // the position of each ? in that text.
    const TFbNamedSql result = mapNamedParameters(sql);
    QCOMPARE(result.sql, mapped);
    QCOMPARE(result.names, names);
}

QTEST_GUILESS_MAIN(TestFbParams)
#include "test_fbparams.moc"
