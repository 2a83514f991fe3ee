/*
 * Checks that LoadFolderTree and BuildIncidentsReport give the same results as slower reference
 * reads made here: a depth-first, query-per-folder walk of the tree, and one correlated count per
 * lookup value. initTestCase fills one database, embedded or over the server depending on
 * OVER_SERVER, with several projects, folders and incidents, and commits them together. Each data
 * row then reads one project both ways and compares plain text lines, so order, nesting, ids and
 * counts are all checked at once. The projects_ and admins_ maps are filled by addProject and read
 * later to find project ids and the user recorded on each incident.
 */
#include "uDbTestKit.h"
#include "uFolderTree.h"
#include "uIncidentsReport.h"
#include "udmData.h"

#include <QtTest>

// The folder tree and the distribution reports read with one statement give
// exactly what reading them folder by folder and value by value gives.
class TestOneStatement : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void treeEqualsPerFolderLoad_data();
    void treeEqualsPerFolderLoad();
    void reportEqualsPerValueCounts_data();
    void reportEqualsPerValueCounts();

private:
    int addProject(const QString& name);
    void addFolder(int id, const QString& name, int parent, int project);
    void addIncident(int project, int status, int category, int priority, int severity);
    void exec(const QString& sql);

    // Chosen in initTestCase; gives the server, database and credentials that dm opens.
    dbtestkit::Target target_;
    // One data module shared by every step: its connection, transDefault and prepared queries are
    // used both by the fixture inserts and by the readers under test.
    TdmData dm;
    QHash<QString, int> projects_;
    QHash<int, int> admins_; // project -> its administrator's id
    // Incidents are inserted straight into INCIDENTS with ids given by hand, counting up from
    // here, one per addIncident call.
    int nextIncident_ = 1000;
};

namespace {

// The tree as it was read before: the top level with qrGetRootFolders, then
// each folder's sub-folders with qrGetFolders, depth first.
void perFolderChildren(TdmData& dm, int project, TFolderNode& node) {
    // The data module's own prepared query is reused at every level, so its parameters are rebound
    // for each folder before it is opened.
    TFbQuery& query = dm.qrGetFolders;
    query.setInteger("ID_PARENT", node.Data.FolderId);
    query.setInteger("ID_PROJECT", project);
    query.open();
    while (query.next())
        node.Children.push_back({query.asString("NAME"),
                                 {query.asInteger("ID_FOLDER"), query.asInteger("ID_PARENT")},
                                 {}});
    // Closed before the recursion below, because each recursive call reopens this same query
    // object for a child.
    query.close();
    for (TFolderNode& child : node.Children)
        perFolderChildren(dm, project, child);
}

// Roots are collected as children of a placeholder node whose own data is never described; only
// its children are returned.
std::vector<TFolderNode> perFolderTree(TdmData& dm, int project) {
    TFolderNode top;
    TFbQuery& query = dm.qrGetRootFolders;
    query.setInteger("ID_PROJECT", project);
    query.open();
    while (query.next())
        top.Children.push_back({query.asString("NAME"), {query.asInteger("ID_FOLDER"), 0}, {}});
    query.close();
    for (TFolderNode& child : top.Children)
        perFolderChildren(dm, project, child);
    return top.Children;
}

// One line per folder, indented by depth: name, id and parent id.
void describe(const std::vector<TFolderNode>& nodes, int depth, QStringList& lines) {
    for (const TFolderNode& node : nodes) {
        lines << QString(depth * 2, QLatin1Char(' ')) + QStringLiteral("%1 #%2^%3")
                                                            .arg(node.Name)
                                                            .arg(node.Data.FolderId)
                                                            .arg(node.Data.ParentId);
        describe(node.Children, depth + 1, lines);
    }
}

QStringList described(const std::vector<TFolderNode>& roots) {
    QStringList lines;
    describe(roots, 0, lines);
    return lines;
}

} // namespace

// Runs in transDefault; nothing is visible to other connections until initTestCase commits.
void TestOneStatement::exec(const QString& sql) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.execute();
}

// ID_PROJECT -1 makes the procedure create a project and hand back its id in RESULT_ID.
int TestOneStatement::addProject(const QString& name) {
    TFbStoredProc& proc = dm.procAddEditProject;
    proc.clearParameters();
    proc.setInteger("ID_PROJECT", -1);
    proc.setString("NAME", name);
    proc.setString("DESCRIPTION", name);
    proc.setInteger("ACTIV", 1);
    proc.execute();
    const int id = proc.asInteger("RESULT_ID");
    // A new project comes with one user, its administrator; the first row found for the project is
    // kept as the user for incidents added later.
    TFbQuery admin(&dm.dbServer, &dm.transDefault);
    admin.setSQL("SELECT ID_USER FROM USERS WHERE ID_PROJECT = :P");
    admin.setInteger("P", id);
    admin.open();
    admin.next();
    admins_.insert(id, admin.asInteger(0));
    admin.close();
    projects_.insert(name, id);
    return id;
}

// Ids are given by hand so the data can use fixed numbers, including twins whose ids run against
// their insertion order.
void TestOneStatement::addFolder(int id, const QString& name, int parent, int project) {
    TFbQuery insert(&dm.dbServer, &dm.transDefault);
    insert.setSQL("INSERT INTO FOLDERS (ID_FOLDER, NAME, ID_PARENT, ID_PROJECT) "
                  "VALUES (:ID, :NAME, :PARENT, :PROJECT)");
    insert.setInteger("ID", id);
    insert.setString("NAME", name);
    // Parent 0 stands for the top level and is stored as NULL.
    if (parent)
        insert.setInteger("PARENT", parent);
    else
        insert.setNull("PARENT");
    insert.setInteger("PROJECT", project);
    insert.execute();
}

// Only the ids that reports group by vary; the project's administrator fills all three user
// columns (0 if the project is unknown to admins_).
void TestOneStatement::addIncident(int project, int status, int category, int priority,
                                   int severity) {
    TFbQuery insert(&dm.dbServer, &dm.transDefault);
    insert.setSQL("INSERT INTO INCIDENTS (ID_INCIDENT, DESCRIPTION, DATE_START, LAST_MODIFIED_BY, "
                  "ID_PROJECT, ID_PRIORITY, ID_SEVERITY, ID_CATEGORY, ID_STATUS, FROM_USER, "
                  "TO_USER) VALUES (:ID, 'x', CURRENT_TIMESTAMP, :U, :P, :PRI, :SEV, :CAT, :ST, "
                  ":U, :U)");
    insert.setInteger("ID", nextIncident_++);
    insert.setInteger("U", admins_.value(project));
    insert.setInteger("P", project);
    insert.setInteger("PRI", priority);
    insert.setInteger("SEV", severity);
    insert.setInteger("CAT", category);
    insert.setInteger("ST", status);
    insert.execute();
}

void TestOneStatement::initTestCase() {
#ifdef OVER_SERVER
    if (!dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    target_ = dbtestkit::serverTarget(false);
#else
    target_ = dbtestkit::embeddedTarget(false);
#endif
    dm.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    // Every insert below goes into this one transaction, committed at the end.
    dm.RestartTransaction(dm.transDefault);

    // No folders and no incidents: 0 folders and zero counts in every report row.
    addProject("empty");

    const int one = addProject("one level");
    // Inserted out of name order (Gamma, Alpha, Beta) so the expected order can only come from
    // sorting.
    addFolder(10, "Gamma", 0, one);
    addFolder(11, "Alpha", 0, one);
    addFolder(12, "Beta", 0, one);

    const int deep = addProject("deep");
    addFolder(20, "L1", 0, deep);
    addFolder(21, "L2", 20, deep);
    addFolder(22, "L3", 21, deep);
    addFolder(23, "L4", 22, deep);
    addFolder(24, "L5 b", 23, deep);
    addFolder(25, "L5 a", 23, deep);
    addFolder(26, "L2 side", 20, deep);
    addFolder(27, "Other top", 0, deep);
    // Added last, under "L5 a", whose id is higher than its sibling's: the tree must not follow
    // insertion order.
    addFolder(28, "L6", 25, deep);

    // The character set's collation, not the order of letters, decides:
    // capitals before small letters, accented letters after "z", digits as
    // text, and names that differ by trailing blanks count as equal, as do
    // twins, whose order the engine keeps from how they are stored (the later
    // twin gets the lower id).
    const int collation = addProject("collation");
    const QStringList names{
        QStringLiteral("beta"),   QStringLiteral("Alpha"),       QStringLiteral("alpha"),
        QStringLiteral("Zulu"),   QStringLiteral("\u00c9clair"), QStringLiteral("\u00e9t\u00e9"),
        QStringLiteral("zeta"),   QStringLiteral("a "),          QStringLiteral("a"),
        QStringLiteral("_under"), QStringLiteral("10"),          QStringLiteral("9"),
        QStringLiteral(" lead")};
    // Thirteen names take ids 30 to 42 at the top and 43 to 55 under folder 30; with the twins
    // that is 15 + 15 = 30 folders, the count in the data table.
    int id = 30;
    for (const QString& name : names)
        addFolder(id++, name, 0, collation);
    addFolder(59, "Twin", 0, collation);
    addFolder(58, "Twin", 0, collation);
    for (const QString& name : names)
        addFolder(id++, name, 30, collation); // the same under a folder ("beta")
    addFolder(57, "Twin", 30, collation);
    addFolder(56, "Twin", 30, collation);

    // A folder of another project whose parent is one of this project's
    // folders belongs to neither tree.
    const int mine = addProject("mine");
    const int theirs = addProject("theirs");
    addFolder(70, "Mine", 0, mine);
    addFolder(71, "Mine child", 70, mine);
    addFolder(72, "Theirs under mine", 70, theirs);
    addFolder(73, "Theirs", 0, theirs);
    addFolder(74, "Theirs child", 73, theirs);

    // Reports: one more status and category nobody uses, and a status
    // without descriptions; incidents in a project and in another one.
    exec("INSERT INTO STATUS (ID_STATUS, DESCRIPTION_RO, DESCRIPTION_ENG) VALUES (15, 'Gol', "
         "'Unused')");
    // Shows up in the report comparisons as "<null>" on both sides.
    exec("INSERT INTO STATUS (ID_STATUS, DESCRIPTION_RO, DESCRIPTION_ENG) VALUES (16, NULL, NULL)");
    exec("INSERT INTO CATEGORY (ID_CATEGORY, DESCRIPTION_RO, DESCRIPTION_ENG) VALUES (99, "
         "'Nefolosit', 'Unused')");
    // In "one level": statuses 1 to 5 get 8 incidents each, categories 1, 2, 3 get 14, 13, 13,
    // priorities 1 and 2 get 20 each, all with severity 1; with the extra row below the project
    // total is 41.
    for (int i = 0; i < 40; ++i)
        addIncident(one, i % 5 + 1, i % 3 + 1, i % 2 + 1, 1);
    addIncident(one, 16, 99, 4, 4);
    // In "deep": statuses 14, 13, 12, 11 get 7, 6, 6, 6 and severities 1 to 4 the same, all with
    // category 2 and priority 3; total 25.
    for (int i = 0; i < 25; ++i)
        addIncident(deep, 14 - i % 4, 2, 3, i % 4 + 1);
    // Each test also ends with its own CommitIfActive on the same transaction.
    dm.CommitIfActive(dm.transDefault);
}

void TestOneStatement::cleanupTestCase() {
    dm.CloseConnection();
}

// Expected folder counts: deep holds ids 20 to 28 (9); mine and theirs each count only their own
// two folders.
void TestOneStatement::treeEqualsPerFolderLoad_data() {
    QTest::addColumn<QString>("project");
    QTest::addColumn<int>("folders");
    QTest::newRow("empty project") << "empty" << 0;
    QTest::newRow("one level") << "one level" << 3;
    QTest::newRow("deep") << "deep" << 9;
    QTest::newRow("siblings by collation") << "collation" << 30;
    QTest::newRow("another project's folder under one of ours") << "mine" << 2;
    QTest::newRow("our folder under another project's") << "theirs" << 2;
}

void TestOneStatement::treeEqualsPerFolderLoad() {
    QFETCH(QString, project);
    QFETCH(int, folders);
    const int id = projects_.value(project);
    const QStringList expected = described(perFolderTree(dm, id));
    // Checks the reference reader itself against the fixture, so an empty result on both sides
    // cannot pass.
    QCOMPARE(expected.size(), folders);
    std::vector<TFolderNode> roots;
    LoadFolderTree(dm, id, roots);
    QCOMPARE(described(roots), expected);
    // The single-statement query must be left closed once the tree is loaded.
    QVERIFY(!dm.qrGetProjectFolders.isOpen());
    dm.CommitIfActive(dm.transDefault);
}

// Three projects times four kinds times two languages: 24 rows.
void TestOneStatement::reportEqualsPerValueCounts_data() {
    QTest::addColumn<QString>("project");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("language");
    for (const char* project : {"one level", "deep", "empty"})
        for (const char* kind : {"status", "category", "priority", "severity"})
            for (const char* language : {"English", "Romana"})
                QTest::addRow("%s %s %s", project, kind, language) << project << kind << language;
}

void TestOneStatement::reportEqualsPerValueCounts() {
    QFETCH(QString, project);
    QFETCH(QString, kind);
    QFETCH(QString, language);
    const int id = projects_.value(project);
    // The report takes no project id; the data module's current project, the entry at
    // ProjectIndex, is set to this one.
    dm.ProjectsList = {TProject{id, project, QString(), 1, QString()}};
    dm.ProjectIndex = 0;

    // One count per lookup value, and the project's count as the total.
    TReportKindInfo info;
    // A kind that ReportKindInfo does not know returns false and fails the row here.
    QVERIFY(ReportKindInfo(kind, info));
    TFbQuery perValue(&dm.dbServer, &dm.transDefault);
    // Every row of the lookup table is listed, with 0 when no incident uses it, so unused status
    // 15 and category 99 appear; with no ORDER BY the report must also list them in the order this
    // select returns.
    perValue.setSQL(QStringLiteral("select %1.%3 as DESCRIPTION, ( select count(*) from incidents "
                                   "where incidents.%2 = %1.%2 and incidents.ID_PROJECT = "
                                   ":ID_PROJECT ) as NR from %1")
                        .arg(info.Table, info.IdColumn, ReportDescriptionColumn(language)));
    perValue.setInteger("ID_PROJECT", id);
    QStringList expected;
    perValue.open();
    while (perValue.next())
        expected << QStringLiteral("%1=%2")
                        .arg(perValue.value(0).isNull() ? "<null>" : perValue.asString(0))
                        .arg(perValue.asInteger(1));
    perValue.close();
    TFbQuery total(&dm.dbServer, &dm.transDefault);
    total.setSQL("SELECT count(*) FROM INCIDENTS WHERE ID_PROJECT = :ID_PROJECT");
    total.setInteger("ID_PROJECT", id);
    total.open();
    total.next();
    // Counted from INCIDENTS directly: 41 for "one level", 25 for "deep", 0 for "empty".
    expected << QStringLiteral("TOTAL=%1").arg(total.asInteger(0));
    total.close();

    const TIncidentsReport report = BuildIncidentsReport(dm, kind, language);
    QStringList got;
    for (const TReportRow& row : report.Rows)
        got << QStringLiteral("%1=%2")
                   .arg(row.Description.isEmpty() ? QStringLiteral("<null>") : row.Description)
                   .arg(row.Nr);
    got << QStringLiteral("TOTAL=%1").arg(report.Total);
    QCOMPARE(got, expected);
    dm.CommitIfActive(dm.transDefault);
}

QTEST_GUILESS_MAIN(TestOneStatement)
#include "test_onestatement.moc"
