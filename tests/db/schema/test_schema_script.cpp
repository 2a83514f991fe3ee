/*
 * Checks the program's own schema script runner against isql, which serves as the reference.
 * SchemaScript::split is fed small scripts and must yield the same statements, kinds and starting
 * lines that isql would execute. The built-in copies of create.sql and demo.sql must match the
 * files in the source tree. A database built by SchemaScript::run is dumped by catalogue and
 * compared with the dump of one built by isql. The last two tests cover trigger bodies with quoted
 * terminators, and the line number and commit behaviour when a statement fails.
 */
#include "uDbTestKit.h"
#include "uFbConnection.h"
#include "uFbError.h"
#include "uFbQuery.h"
#include "uFbTransaction.h"
#include "uNewDatabase.h"
#include "uSchemaScript.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The program's own script runner against isql: the same scripts make the
// same database.
class TestSchemaScript : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void splitsAsIsqlDoes_data();
    void splitsAsIsqlDoes();
    void builtInScriptsAreTheFiles();
    void createsTheDatabaseThatIsqlCreates_data();
    void createsTheDatabaseThatIsqlCreates();
    void runsTriggersThatPostEvents();
    void failingStatementNamesItsLine();

private:
    static QStringList catalogue(const QString& path);
    QTemporaryDir dir_;
};

void TestSchemaScript::initTestCase() {
    dbtestkit::prepare();
    QVERIFY(dir_.isValid());
}

using Kind = SchemaScript::Statement::Kind;

void TestSchemaScript::splitsAsIsqlDoes_data() {
    QTest::addColumn<QString>("script");
    // Commit and Rollback statements are compared by kind alone, so their text, such as "COMMIT
    // WORK" or lowercase "rollback", does not matter.
    QTest::addColumn<QStringList>("statements"); // "C" for COMMIT, "R" for ROLLBACK
    QTest::addColumn<QList<int>>("lines");

    QTest::newRow("isql commands left out")
        << QStringLiteral("SET SQL DIALECT 3;\nSET NAMES ISO8859_1;\nset autoddl on;\n"
                          "CREATE DATABASE 'x.fdb' USER 'SYSDBA';\nCONNECT 'x.fdb';\n"
                          "CREATE TABLE T (A INTEGER);\nSET GENERATOR G TO 5;\nCOMMIT WORK;\n"
                          "SHOW TABLES;\nQUIT;\n")
        << QStringList{QStringLiteral("CREATE TABLE T (A INTEGER)"),
                       QStringLiteral("SET GENERATOR G TO 5"), QStringLiteral("C")}
        << QList<int>{6, 7, 8};
    QTest::newRow("terminators inside quotes and comments")
        << QStringLiteral("/* a; b */ INSERT INTO T VALUES ('x;y', 'it''s;');\n"
                          "-- c; d\nSELECT \"A;B\" -- e;\n FROM T; rollback;")
        << QStringList{QStringLiteral("INSERT INTO T VALUES ('x;y', 'it''s;')"),
                       QStringLiteral("SELECT \"A;B\" -- e;\n FROM T"), QStringLiteral("R")}
        << QList<int>{1, 3, 4};
    QTest::newRow("SET TERM around bodies")
        << QStringLiteral("SET TERM ^ ;\nCREATE TRIGGER TR FOR T AFTER INSERT AS\nBEGIN\n"
                          "  POST_EVENT 'T;CHANGED'; /* ^ */\nEND^\nset term ;^\nCOMMIT;")
        << QStringList{QStringLiteral("CREATE TRIGGER TR FOR T AFTER INSERT AS\nBEGIN\n"
                                      "  POST_EVENT 'T;CHANGED'; /* ^ */\nEND"),
                       QStringLiteral("C")}
        << QList<int>{2, 7};
    QTest::newRow("last statement without terminator")
        << QStringLiteral("DELETE FROM T;\n\nDELETE FROM U\n")
        << QStringList{QStringLiteral("DELETE FROM T"), QStringLiteral("DELETE FROM U")}
        << QList<int>{1, 3};
}

void TestSchemaScript::splitsAsIsqlDoes() {
    QFETCH(QString, script);
    QFETCH(QStringList, statements);
    QFETCH(QList<int>, lines);
    QStringList texts;
    QList<int> starts;
    for (const auto& statement : SchemaScript::split(script)) {
        texts << (statement.kind == Kind::Commit     ? QStringLiteral("C")
                  : statement.kind == Kind::Rollback ? QStringLiteral("R")
                                                     : statement.text);
        // Each statement reports the line of its first character, not of its terminator.
        starts << statement.line;
    }
    QCOMPARE(texts, statements);
    QCOMPARE(starts, lines);
}

// An installed program has no db folder: it carries the scripts itself.
void TestSchemaScript::builtInScriptsAreTheFiles() {
    for (const char* name : {"create.sql", "demo.sql"}) {
        QFile file(QStringLiteral(QUILLORY_SOURCE_DIR "/db/") + QLatin1String(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The built-in text must equal the file decoded as UTF-8, byte for byte.
        QCOMPARE(SchemaScript::builtIn(QLatin1String(name)), QString::fromUtf8(file.readAll()));
    }
}

// Every object of the database by kind and name, procedure and trigger
// sources, and every row of every table in key order (times left out).
QStringList TestSchemaScript::catalogue(const QString& path) {
    TFbConnection connection;
    // Each catalogue call opens and commits its own connection and transaction, so two databases
    // can be dumped one after the other.
    connection.open(QString(), path, QStringLiteral("SYSDBA"), QStringLiteral("tessaract"));
    TFbTransaction transaction(&connection);
    QStringList lines;
    // Each result row becomes one line with its cells joined by '|'. Trimming drops the blank
    // padding that fixed-length system columns such as RDB$RELATION_NAME carry.
    const auto collect = [&](const QString& sql) {
        TFbQuery query(&connection, &transaction);
        query.setSQL(sql);
        TFbCursor cursor(query);
        while (query.next()) {
            QStringList cells;
            // Times are those of the run that wrote the row.
            for (int i = 0; i < query.fieldCount(); ++i)
                cells << (query.value(i).typeId() == QMetaType::QDateTime
                              ? QStringLiteral("(time)")
                              : query.asString(i).trimmed());
            lines << cells.join(QLatin1Char('|'));
        }
    };
    // Every query sorts by the object's name, so the dump does not depend on the order in which
    // the two scripts created things.
    collect(QStringLiteral("SELECT 'table', RDB$RELATION_NAME FROM RDB$RELATIONS "
                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    collect(QStringLiteral("SELECT 'column', RDB$RELATION_NAME, RDB$FIELD_NAME, RDB$FIELD_POSITION,"
                           " RDB$NULL_FLAG FROM RDB$RELATION_FIELDS WHERE RDB$SYSTEM_FLAG = 0 "
                           "ORDER BY 2, 4"));
    collect(QStringLiteral("SELECT 'procedure', RDB$PROCEDURE_NAME, RDB$PROCEDURE_SOURCE "
                           "FROM RDB$PROCEDURES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    collect(QStringLiteral("SELECT 'trigger', RDB$TRIGGER_NAME, RDB$RELATION_NAME, "
                           "RDB$TRIGGER_TYPE, RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    collect(QStringLiteral("SELECT 'generator', RDB$GENERATOR_NAME FROM RDB$GENERATORS "
                           "WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    collect(QStringLiteral("SELECT 'exception', RDB$EXCEPTION_NAME, RDB$MESSAGE "
                           "FROM RDB$EXCEPTIONS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    collect(QStringLiteral("SELECT 'index', RDB$INDEX_NAME, RDB$RELATION_NAME, RDB$UNIQUE_FLAG "
                           "FROM RDB$INDICES WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 2"));
    // Constraint names starting with INTEG_ are generated by the server rather than written in the
    // script, so they are left out of the comparison.
    collect(QStringLiteral("SELECT 'constraint', RDB$CONSTRAINT_NAME, RDB$CONSTRAINT_TYPE, "
                           "RDB$RELATION_NAME FROM RDB$RELATION_CONSTRAINTS "
                           "WHERE RDB$CONSTRAINT_NAME NOT STARTING WITH 'INTEG_' ORDER BY 2"));
    // Column 1 holds the table name, so ORDER BY 2 sorts each table's rows by its own first
    // column.
    for (const char* table : {"STATUS", "PRIORITY", "SEVERITY", "CATEGORY", "SYSTEM_TABLE",
                              "PROJECTS", "USERS", "FOLDERS", "INCIDENTS", "HISTORY", "QUERY"})
        collect(QStringLiteral("SELECT '%1', T.* FROM %1 T ORDER BY 2").arg(QLatin1String(table)));
    transaction.commit();
    return lines;
}

void TestSchemaScript::createsTheDatabaseThatIsqlCreates_data() {
    QTest::addColumn<bool>("withDemo");
    QTest::newRow("schema") << false;
    QTest::newRow("schema and demo") << true;
}

void TestSchemaScript::createsTheDatabaseThatIsqlCreates() {
    QFETCH(bool, withDemo);
    // byIsql is the reference database built with isql; ours is built beside it in the temporary
    // directory by the runner.
    const QString byIsql = dbtestkit::newDatabase(withDemo);
    const QString ours =
        dir_.filePath(withDemo ? QStringLiteral("demo.fdb") : QStringLiteral("schema.fdb"));
    {
        // The block ends this connection's lifetime before catalogue opens the same file again.
        TFbConnection connection;
        connection.createDatabase(QString(), ours, QStringLiteral("SYSDBA"),
                                  QStringLiteral("tessaract"));
        SchemaScript::run(connection, SchemaScript::builtIn(QStringLiteral("create.sql")));
        if (withDemo)
            SchemaScript::run(connection, SchemaScript::builtIn(QStringLiteral("demo.sql")));
    }
    const QStringList expected = catalogue(byIsql);
    // The lower bound keeps two empty or broken catalogues from passing as equal.
    QVERIFY(expected.size() > 100);
    QCOMPARE(catalogue(ours), expected);
}

// Triggers that tell other copies of a change, as the schema will carry them.
void TestSchemaScript::runsTriggersThatPostEvents() {
    const QString path = dir_.filePath(QStringLiteral("events.fdb"));
    TFbConnection connection;
    connection.createDatabase(QString(), path, QStringLiteral("SYSDBA"),
                              QStringLiteral("tessaract"));
    QString script = SchemaScript::builtIn(QStringLiteral("create.sql"));
    // The extra trigger puts ';' inside a quoted event name within a SET TERM block. If the
    // splitter cut there, the stored source would lack the whole POST_EVENT line.
    script +=
        QStringLiteral("\nSET TERM ^ ;\n"
                       "/* A terminator inside an event name; 'a;b' is one event */\n"
                       "CREATE TRIGGER TR_TEST_EVENT FOR INCIDENTS\n"
                       "ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 10\n"
                       "AS\nBEGIN\n  POST_EVENT 'INCIDENTS_CHANGED';\n  POST_EVENT 'a;b';\nEND^\n"
                       "SET TERM ; ^\nCOMMIT;\n");
    SchemaScript::run(connection, script);
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    query.setSQL(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                                "WHERE RDB$TRIGGER_NAME = 'TR_TEST_EVENT'"));
    {
        TFbCursor cursor(query);
        QVERIFY(query.next());
        QVERIFY(query.asString(0).contains(QLatin1String("POST_EVENT 'a;b';")));
    }
    // The schema's own event triggers came through the runner too.
    query.setSQL(QStringLiteral("SELECT RDB$TRIGGER_SOURCE FROM RDB$TRIGGERS "
                                "WHERE RDB$TRIGGER_NAME = 'TR_INCIDENTS_EVENT'"));
    TFbCursor cursor(query);
    QVERIFY(query.next());
    QVERIFY(query.asString(0).contains(QLatin1String("POST_EVENT")));
}

void TestSchemaScript::failingStatementNamesItsLine() {
    const QString path = dir_.filePath(QStringLiteral("broken.fdb"));
    TFbConnection connection;
    connection.createDatabase(QString(), path, QStringLiteral("SYSDBA"),
                              QStringLiteral("tessaract"));
    try {
        SchemaScript::run(
            connection, QStringLiteral("CREATE TABLE T (A INTEGER);\n\nINSERT INTO T VALUES (1);\n"
                                       "INSERT INTO NOWHERE VALUES (2);\n"));
        QFAIL("the broken script ran");
    } catch (const EFbError& error) {
        QVERIFY2(error.message().startsWith(QLatin1String("Line 4: ")),
                 qPrintable(error.message()));
    }
    // The table was committed as isql does; the insert before the failure
    // was not.
    TFbTransaction transaction(&connection);
    TFbQuery query(&connection, &transaction);
    query.setSQL(QStringLiteral("SELECT COUNT(*) FROM T"));
    TFbCursor cursor(query);
    QVERIFY(query.next());
    // A count of zero shows both halves: the table exists, and the row inserted before the failure
    // was rolled back.
    QCOMPARE(query.asInteger(0), 0);
}

QTEST_GUILESS_MAIN(TestSchemaScript)
#include "test_schema_script.moc"
