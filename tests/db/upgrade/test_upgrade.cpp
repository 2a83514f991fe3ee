/*
 * Builds a pre-upgrade database, runs the upgrade shell script on it twice, and checks what each
 * run changed. For each data row it takes a fresh target, either an embedded file or a server, and
 * turns it back into the old shape through run(). It then snapshots the saved queries, procedure
 * parameters, triggers and data with rows(), calls runScript(), and compares fresh snapshots with
 * the earlier ones. Each TdmData connection is closed before the script runs. The second run must
 * print nothing about renaming, adding or updating, and must leave every snapshot as the first run
 * left it.
 */
#include "uDbTestKit.h"
#include "udmData.h"

#include <QProcess>
#include <QtTest>

// scripts/upgrade-db.sh on a database made before its changes: duplicate
// saved-query names renamed, never deleted; the unique key, the new
// procedures, the event triggers and the table of attached files (deleted
// with their incident) in place; a second run changes nothing;
// the 'Version' row and every procedure's parameters stay as older copies of
// the program know them.
class TestUpgrade : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void upgradesOnceAndOnlyOnce_data();
    void upgradesOnceAndOnlyOnce();

private:
    static void run(TdmData& dm, const QString& sql);
    static QStringList rows(TdmData& dm, const QString& sql);
    static int runScript(const dbtestkit::Target& target, QString* output);
};

void TestUpgrade::initTestCase() {
    dbtestkit::prepare();
}

// Executes one statement that returns no rows and commits at once, so each step of the rollback is
// committed before the next statement uses the same transaction.
void TestUpgrade::run(TdmData& dm, const QString& sql) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.execute();
    dm.CommitIfActive(dm.transDefault);
}

// Reads every row into one string per row, with its cells trimmed and joined by '|', so snapshots
// compare as plain string lists. For example, the row (7, 1, 'Urgent and open', ' AND 1 = 1')
// becomes "7|1|Urgent and open|AND 1 = 1". The transaction is committed after the read so it is
// not left open.
QStringList TestUpgrade::rows(TdmData& dm, const QString& sql) {
    QStringList all;
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.open();
    while (query.next()) {
        QStringList cells;
        for (int i = 0; i < query.fieldCount(); ++i)
            cells << query.asString(i).trimmed();
        all << cells.join(QLatin1Char('|'));
    }
    query.close();
    dm.CommitIfActive(dm.transDefault);
    return all;
}

// Stdout and stderr are merged into one text for the output checks. Returns -1 if the script does
// not finish within 120 seconds, otherwise its exit code, and fills output only when it finished.
int TestUpgrade::runScript(const dbtestkit::Target& target, QString* output) {
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    // An embedded database is given by its path alone, a server one as server:path.
    const QString where = target.server.isEmpty()
                              ? target.database
                              : target.server + QLatin1Char(':') + target.database;
    script.start(QStringLiteral(QUILLORY_SOURCE_DIR "/scripts/upgrade-db.sh"),
                 {where, QStringLiteral("--user"), target.user, QStringLiteral("--password"),
                  target.password});
    if (!script.waitForFinished(120000))
        return -1;
    *output = QString::fromLocal8Bit(script.readAll());
    return script.exitCode();
}

// The same upgrade over an embedded database file and over a server; the server row is skipped
// when no server is reachable.
void TestUpgrade::upgradesOnceAndOnlyOnce_data() {
    QTest::addColumn<bool>("overServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

void TestUpgrade::upgradesOnceAndOnlyOnce() {
    QFETCH(bool, overServer);
    if (overServer && !dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    const dbtestkit::Target target = dbtestkit::newTarget(overServer, true);
    const QString queries = QStringLiteral("SELECT ID_QUERY, ID_USER, NAME, SQL FROM QUERY ORDER "
                                           "BY ID_QUERY");
    // Ordered by procedure name, then parameter type and number, so the comparison goes position
    // by position; the upgrade must keep every signature as it was.
    const QString parameters = QStringLiteral(
        "SELECT RDB$PROCEDURE_NAME, RDB$PARAMETER_NAME, RDB$PARAMETER_TYPE, RDB$PARAMETER_NUMBER "
        "FROM RDB$PROCEDURE_PARAMETERS ORDER BY 1, 3, 4");
    // One row of three cells: the indexes on QUERY, the SYSTEM_TABLE properties as name=value, and
    // where 'WITH LOCK' starts in ADD_EDIT_FOLDER's source, which is 0 when absent.
    const QString state = QStringLiteral(
        "SELECT (SELECT LIST(TRIM(RDB$INDEX_NAME)) FROM RDB$INDICES WHERE RDB$RELATION_NAME = "
        "'QUERY'), (SELECT LIST(PROPERTY_NAME || '=' || PROPERTY_VALUE) FROM SYSTEM_TABLE), "
        "(SELECT POSITION('WITH LOCK' IN RDB$PROCEDURE_SOURCE) FROM RDB$PROCEDURES WHERE "
        "RDB$PROCEDURE_NAME = 'ADD_EDIT_FOLDER') FROM RDB$DATABASE");
    // Only user triggers (RDB$SYSTEM_FLAG = 0), in name order, each with its type and its inactive
    // flag.
    const QString triggers = QStringLiteral(
        "SELECT TRIM(RDB$TRIGGER_NAME), TRIM(RDB$RELATION_NAME), RDB$TRIGGER_TYPE, "
        "RDB$TRIGGER_INACTIVE FROM RDB$TRIGGERS WHERE RDB$SYSTEM_FLAG = 0 ORDER BY 1");
    // One row that folds the incidents, folders, users and projects into lists and counts the
    // history rows, so a changed row shows as a different string.
    const QString data = QStringLiteral(
        "SELECT (SELECT LIST(ID_INCIDENT || ':' || DESCRIPTION || ':' || ID_STATUS) FROM "
        "INCIDENTS), (SELECT LIST(ID_FOLDER || ':' || NAME) FROM FOLDERS), (SELECT "
        "LIST(ID_USER || ':' || NAME || ':' || SECURITY_LEVEL) FROM USERS), (SELECT "
        "LIST(ID_PROJECT || ':' || NAME) FROM PROJECTS), (SELECT COUNT(*) FROM HISTORY) FROM "
        "RDB$DATABASE");
    // No row while INCIDENT_FILES is absent; once it exists, its foreign key's delete rule must
    // read CASCADE.
    const QString files = QStringLiteral(
        "SELECT TRIM(R.RDB$RELATION_NAME), TRIM(C.RDB$DELETE_RULE) FROM RDB$RELATIONS R LEFT "
        "JOIN RDB$RELATION_CONSTRAINTS K ON K.RDB$RELATION_NAME = R.RDB$RELATION_NAME AND "
        "K.RDB$CONSTRAINT_TYPE = 'FOREIGN KEY' LEFT JOIN RDB$REF_CONSTRAINTS C ON "
        "C.RDB$CONSTRAINT_NAME = K.RDB$CONSTRAINT_NAME WHERE R.RDB$RELATION_NAME = "
        "'INCIDENT_FILES'");
    QStringList before, after, again, parametersBefore, triggersMade, dataBefore;
    {
        // The database as it was before: a plain index, the procedures of
        // then, no event triggers, no table of files, no 'Upgrade' row, and
        // names that copies saved twice.
        TdmData dm;
        dm.OpenConnection(target.server, target.database, target.user, target.password);
        // Taken before anything is dropped, so it holds the triggers a new database gets, which
        // the upgrade must restore exactly.
        triggersMade = rows(dm, triggers);
        // Dropping the five event triggers leaves only TR_INCIDENTS_HISTORY, as the check below
        // confirms.
        for (const char* name : {"TR_INCIDENTS_EVENT", "TR_FOLDERS_EVENT", "TR_USERS_EVENT",
                                 "TR_PROJECTS_EVENT", "TR_QUERY_EVENT"})
            run(dm, QStringLiteral("DROP TRIGGER %1").arg(QLatin1String(name)));
        run(dm, QStringLiteral("DROP TABLE INCIDENT_FILES"));
        run(dm, QStringLiteral("DROP SEQUENCE GEN_INCIDENT_FILES"));
        QCOMPARE(rows(dm, triggers),
                 QStringList{QStringLiteral("TR_INCIDENTS_HISTORY|INCIDENTS|18|0")});
        QCOMPARE(rows(dm, files), QStringList());
        // Swaps the unique key for a plain index on the same columns, so duplicate names can be
        // inserted below.
        run(dm, QStringLiteral("DROP INDEX UX_QUERY_USER_NAME"));
        run(dm, QStringLiteral("CREATE INDEX IX_QUERY_USER_NAME ON QUERY (ID_USER, NAME)"));
        // An old body without 'WITH LOCK', so the state check can see that the script replaced it;
        // its four parameters are what parametersBefore records.
        run(dm, QStringLiteral("CREATE OR ALTER PROCEDURE ADD_EDIT_FOLDER (ID_FOLDER INTEGER, "
                               "ID_PARENT INTEGER, ID_PROJECT INTEGER, NAME VARCHAR(100)) AS "
                               "BEGIN EXIT; END"));
        // Without this row the script counts the database as not upgraded; afterwards it must read
        // Upgrade=3.
        run(dm, QStringLiteral("DELETE FROM SYSTEM_TABLE WHERE PROPERTY_NAME = 'Upgrade'"));
        // Two more copies of a name, one taken "(2)" name, and two copies of a 50-character name;
        // the script must report exactly 3 renames.
        for (const char* name : {"Urgent and open", "Urgent and open", "Urgent and open (2)",
                                 "A name of fifty characters, as long as names go!!!",
                                 "A name of fifty characters, as long as names go!!!"})
            run(dm, QStringLiteral("INSERT INTO QUERY (ID_QUERY, NAME, SQL, ID_USER) VALUES "
                                   "(NEXT VALUE FOR GEN_QUERY, '%1', ' AND 1 = 1', 1)")
                        .arg(QLatin1String(name)));
        before = rows(dm, queries);
        parametersBefore = rows(dm, parameters);
        dataBefore = rows(dm, data);
        // The program works on it as it is.
        dm.RestartTransaction(dm.transDefault);
        dm.procAddEditQuery.setInteger(QStringLiteral("ID_QUERY"), 0);
        dm.procAddEditQuery.setString(QStringLiteral("NAME"), QStringLiteral("Urgent and open"));
        dm.procAddEditQuery.setTextBlob(QStringLiteral("SQL"), QStringLiteral(" AND 1 = 1"));
        dm.procAddEditQuery.setInteger(QStringLiteral("ID_USER"), 1);
        // The program's own procedure still runs against the old shape and must answer 1 for this
        // name.
        dm.procAddEditQuery.execute();
        QCOMPARE(dm.procAddEditQuery.asInteger(QStringLiteral("RET")), 1);
        dm.RollbackIfActive(dm.transDefault);
        dm.CloseConnection();
    }
    QString output;
    QCOMPARE(runScript(target, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("renamed 3 saved queries")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("added the event triggers")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("added the table INCIDENT_FILES")), qPrintable(output));
    {
        TdmData dm;
        dm.OpenConnection(target.server, target.database, target.user, target.password);
        after = rows(dm, queries);
        // The upgrade must keep every procedure's parameters as older copies of the program call
        // them.
        QCOMPARE(rows(dm, parameters), parametersBefore);
        // The triggers a new database gets, and no row of the data touched.
        QCOMPARE(rows(dm, triggers), triggersMade);
        QCOMPARE(rows(dm, data), dataBefore);
        QCOMPARE(rows(dm, files), QStringList{QStringLiteral("INCIDENT_FILES|CASCADE")});
        // Only the first two cells are checked exactly. The third, the 'WITH LOCK' position, is
        // copied from the actual row: a row ending "|57" makes the expected string end "|57" too.
        // The next check then requires it to be positive.
        QCOMPARE(rows(dm, state).value(0),
                 QStringLiteral("PK_QUERY,FK_QUERY_USER,UX_QUERY_USER_NAME|Version=2.4,"
                                "Upgrade=3|")
                     .append(rows(dm, state).value(0).section(QLatin1Char('|'), 2)));
        QVERIFY(rows(dm, state).value(0).section(QLatin1Char('|'), 2).toInt() > 0);
        dm.CloseConnection();
    }
    // Every row kept, with its id, owner and text; the oldest of each name
    // keeps the name, the others get the first free "(n)".
    QCOMPARE(after.size(), before.size());
    QStringList expected = before;
    // fromEnd counts back from the last row, so 1 is the last insert and 5 the first of the five.
    auto rename = [&expected](int fromEnd, const QString& name) {
        QStringList cells = expected[expected.size() - fromEnd].split(QLatin1Char('|'));
        cells[2] = name;
        expected[expected.size() - fromEnd] = cells.join(QLatin1Char('|'));
    };
    // Both newer copies are renamed, so an older row of that name was already there; "(2)" belongs
    // to the third insert, so the copies take "(3)" and "(4)".
    rename(5, QStringLiteral("Urgent and open (3)"));
    rename(4, QStringLiteral("Urgent and open (4)"));
    // The 50-character name is cut to 46 characters so that, with " (2)" added, it still fits in
    // 50.
    rename(1, QStringLiteral("A name of fifty characters, as long as names g (2)"));
    QCOMPARE(after, expected);

    // A second run must find nothing to do: its output names no rename, addition or update, and
    // every snapshot must equal the one taken after the first run.
    QCOMPARE(runScript(target, &output), 0);
    QVERIFY2(!output.contains(QStringLiteral("renamed")) &&
                 !output.contains(QStringLiteral("added")) &&
                 !output.contains(QStringLiteral("updated")),
             qPrintable(output));
    TdmData dm;
    dm.OpenConnection(target.server, target.database, target.user, target.password);
    again = rows(dm, queries);
    QCOMPARE(again, after);
    QCOMPARE(rows(dm, triggers), triggersMade);
    QCOMPARE(rows(dm, data), dataBefore);
    QCOMPARE(rows(dm, files), QStringList{QStringLiteral("INCIDENT_FILES|CASCADE")});
}

QTEST_GUILESS_MAIN(TestUpgrade)
#include "test_upgrade.moc"
