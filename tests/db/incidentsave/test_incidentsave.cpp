#include "uDbTestKit.h"
#include "uIncidentRecord.h"
#include "uMessagesManager.h"
#include "udmData.h"

#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

// The editor's save (SaveIncident with the row it loaded) while another copy
// saves the same incident: two attachments of one database, as two copies of
// the program have, on the embedded engine and on the loopback server.
class TestIncidentSave : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void foreignSaveIsACollision_data() { engines(); }
    void foreignSaveIsACollision();
    void ownRepeatedSavesNeverCollide_data() { engines(); }
    void ownRepeatedSavesNeverCollide();
    void deletedIsReportedNotRecreated_data() { engines(); }
    void deletedIsReportedNotRecreated();
    void racingSavesOnlyOnePasses_data();
    void racingSavesOnlyOnePasses();

private:
    static void engines();
    // Both attachments on a new demo database of the row's engine; false
    // (and the test skipped) when the server is not there.
    bool connect();
    // Committed rows only, as a third copy would see them.
    QVariant stored(const QString& column, int incident = 1);
    int historyRows(int incident = 1);

    std::unique_ptr<TdmData> mine_, other_;
    dbtestkit::Target target_;
};

void TestIncidentSave::init() {
    dbtestkit::prepare();
}

void TestIncidentSave::cleanup() {
    mine_.reset();
    other_.reset();
}

void TestIncidentSave::engines() {
    QTest::addColumn<bool>("overServer");
    QTest::newRow("embedded") << false;
    QTest::newRow("server") << true;
}

bool TestIncidentSave::connect() {
    QFETCH(bool, overServer);
    if (overServer && !dbtestkit::serverAvailable())
        return false;
    target_ = dbtestkit::newTarget(overServer, true);
    mine_ = std::make_unique<TdmData>();
    other_ = std::make_unique<TdmData>();
    for (TdmData* dm : {mine_.get(), other_.get()})
        dm->OpenConnection(target_.server, target_.database, target_.user, target_.password);
    return true;
}

QVariant TestIncidentSave::stored(const QString& column, int incident) {
    TdmData third;
    third.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    TFbQuery query(&third.dbServer, &third.transDefault);
    query.setSQL(QStringLiteral("SELECT %1 FROM INCIDENTS WHERE ID_INCIDENT = %2")
                     .arg(column)
                     .arg(incident));
    TFbCursor cursor(query);
    return cursor.next() ? query.value(0) : QVariant();
}

int TestIncidentSave::historyRows(int incident) {
    TdmData third;
    third.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    TFbQuery query(&third.dbServer, &third.transDefault);
    query.setSQL(
        QStringLiteral("SELECT COUNT(*) FROM HISTORY WHERE ID_INCIDENT = %1").arg(incident));
    TFbCursor cursor(query);
    return cursor.next() ? query.asInteger(0) : -1;
}

// Another copy saves after this one loaded: nothing of this save is
// written, and it is told what is stored now. Saving anyway over that row
// writes; a third save in between is caught again.
void TestIncidentSave::foreignSaveIsACollision() {
    if (!connect())
        QSKIP(dbtestkit::serverMissingReason());
    const TIncidentRecord base = LoadIncident(*mine_, 1);
    TIncidentRecord edited = base;
    edited.Text = QStringLiteral("my edit");
    edited.IdStatus = 3;

    const TIncidentRecord theirsLoaded = LoadIncident(*other_, 1);
    TIncidentRecord theirs = theirsLoaded;
    theirs.Text = QStringLiteral("their edit");
    QCOMPARE(int(SaveIncident(*other_, theirs, theirsLoaded, 1).outcome),
             int(TIncidentSaveResult::Outcome::Saved));
    const int history = historyRows();

    const TIncidentSaveResult met = SaveIncident(*mine_, edited, base, 1);
    QCOMPARE(int(met.outcome), int(TIncidentSaveResult::Outcome::Changed));
    QCOMPARE(met.stored.Text, QStringLiteral("their edit"));
    QCOMPARE(met.stored.IdStatus, base.IdStatus);
    QVERIFY(!mine_->transDefault.active());
    QCOMPARE(stored(QStringLiteral("TEXT")).toString(), QStringLiteral("their edit"));
    QCOMPARE(stored(QStringLiteral("ID_STATUS")).toInt(), base.IdStatus);
    QCOMPARE(historyRows(), history);

    // A third save between the question and the answer is met again.
    TIncidentRecord third = met.stored;
    third.ProjectVersion = QStringLiteral("9.9");
    QCOMPARE(int(SaveIncident(*other_, third, met.stored, 1).outcome),
             int(TIncidentSaveResult::Outcome::Saved));
    const TIncidentSaveResult again = SaveIncident(*mine_, edited, met.stored, 1);
    QCOMPARE(int(again.outcome), int(TIncidentSaveResult::Outcome::Changed));
    QCOMPARE(again.stored.ProjectVersion, QStringLiteral("9.9"));
    QCOMPARE(stored(QStringLiteral("TEXT")).toString(), QStringLiteral("their edit"));

    // Saving mine anyway: over the row as it is stored now.
    const TIncidentSaveResult anyway = SaveIncident(*mine_, edited, again.stored, 1);
    QCOMPARE(int(anyway.outcome), int(TIncidentSaveResult::Outcome::Saved));
    QCOMPARE(anyway.id, 1);
    QCOMPARE(stored(QStringLiteral("TEXT")).toString(), QStringLiteral("my edit"));
    QCOMPARE(stored(QStringLiteral("ID_STATUS")).toInt(), 3);
    QCOMPARE(historyRows(), history + 2);
}

// The base after a save is what the save stored: one's own next saves meet
// no change, for an existing incident and for a new one.
void TestIncidentSave::ownRepeatedSavesNeverCollide() {
    if (!connect())
        QSKIP(dbtestkit::serverMissingReason());
    const int user = LoadIncident(*mine_, 1).FromUser;
    for (int incident : {1, -1}) {
        TIncidentRecord record = incident == -1 ? TIncidentRecord() : LoadIncident(*mine_, 1);
        if (incident == -1) {
            record.Description = QStringLiteral("New one");
            record.FromUser = record.ToUser = record.LastModifiedBy = user;
            record.IdStatus = record.IdPriority = record.IdSeverity = record.IdCategory = 1;
        }
        TIncidentRecord base = record;
        for (int save = 1; save <= 3; ++save) {
            record.Text = QStringLiteral("save %1").arg(save);
            const TIncidentSaveResult result = SaveIncident(*mine_, record, base, 1);
            QCOMPARE(int(result.outcome), int(TIncidentSaveResult::Outcome::Saved));
            QVERIFY(result.id > 0);
            QCOMPARE(result.stored.Id, result.id);
            QCOMPARE(result.stored.Text, record.Text);
            QVERIFY(result.stored.DateLastModified.isValid());
            record.Id = result.id;
            base = result.stored;
        }
        QCOMPARE(stored(QStringLiteral("TEXT"), record.Id).toString(), QStringLiteral("save 3"));
    }
}

// Deleted by another copy: reported as such, and not made again.
void TestIncidentSave::deletedIsReportedNotRecreated() {
    if (!connect())
        QSKIP(dbtestkit::serverMissingReason());
    const TIncidentRecord base = LoadIncident(*mine_, 1);
    TIncidentRecord edited = base;
    edited.Text = QStringLiteral("my edit");
    other_->RestartTransaction(other_->transDefault);
    other_->procDelIncident.setInteger(QStringLiteral("ID_INCIDENT"), 1);
    other_->procDelIncident.execute();
    other_->CommitIfActive(other_->transDefault);

    const TIncidentSaveResult result = SaveIncident(*mine_, edited, base, 1);
    QCOMPARE(int(result.outcome), int(TIncidentSaveResult::Outcome::Deleted));
    QVERIFY(!mine_->transDefault.active());
    QVERIFY(!stored(QStringLiteral("ID_INCIDENT")).isValid());
    QCOMPARE(historyRows(), 0);
}

void TestIncidentSave::racingSavesOnlyOnePasses_data() {
    QTest::addColumn<bool>("overServer");
    // How long the other copy's save goes on after ours asked for the row;
    // 0: longer than the lock time-out.
    QTest::addColumn<int>("holdMilliseconds");
    QTest::newRow("embedded, the other commits while ours waits") << false << 300;
    QTest::newRow("server, the other commits while ours waits") << true << 300;
    QTest::newRow("embedded, the other outlasts the time-out") << false << 0;
}

// Two saves of one incident at once: the other copy is in the middle of its
// save (its change made, not committed) when ours asks for the row. Ours
// waits; whether the other commits meanwhile or outlasts the wait, ours
// writes nothing and says why: a lock conflict in the catalogue's words, or
// the other's change. Exactly one save passes.
void TestIncidentSave::racingSavesOnlyOnePasses() {
    QFETCH(int, holdMilliseconds);
    if (!connect())
        QSKIP(dbtestkit::serverMissingReason());
    const TIncidentRecord base = LoadIncident(*mine_, 1);
    TIncidentRecord edited = base;
    edited.Text = QStringLiteral("my edit");

    other_->RestartTransaction(other_->transDefault);
    TFbQuery update(&other_->dbServer, &other_->transDefault);
    update.setSQL(QStringLiteral("UPDATE INCIDENTS SET TEXT = 'their edit', DATE_LAST_MODIFIED = "
                                 "CURRENT_TIMESTAMP WHERE ID_INCIDENT = 1"));
    update.execute();
    std::thread committer;
    if (holdMilliseconds > 0)
        committer = std::thread([this, holdMilliseconds] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMilliseconds));
            other_->transDefault.commit();
        });
    bool conflict = false;
    TIncidentSaveResult result;
    try {
        result = SaveIncident(*mine_, edited, base, 1);
    } catch (const EFbLockConflict& error) {
        conflict = true;
        const QString prefix = catalogueText("IncidentsDetails", "ErrorSavingLocked");
        QVERIFY2(error.message().startsWith(prefix + QStringLiteral("\n\n")) &&
                     error.message().length() > prefix.length() + 2,
                 qPrintable(error.message()));
    }
    if (committer.joinable())
        committer.join();
    else
        other_->CommitIfActive(other_->transDefault);
    QVERIFY(conflict || result.outcome == TIncidentSaveResult::Outcome::Changed);
    QVERIFY(!mine_->transDefault.active());
    QCOMPARE(stored(QStringLiteral("TEXT")).toString(), QStringLiteral("their edit"));

    // Told what is stored now, the user may still save over it.
    const TIncidentRecord now = LoadIncident(*mine_, 1);
    QCOMPARE(int(SaveIncident(*mine_, edited, now, 1).outcome),
             int(TIncidentSaveResult::Outcome::Saved));
    QCOMPARE(stored(QStringLiteral("TEXT")).toString(), QStringLiteral("my edit"));
}

QTEST_GUILESS_MAIN(TestIncidentSave)
#include "test_incidentsave.moc"
