/*
 * Tests incident attachments against a real database. Cases connect through connect, build files
 * with makeFile, queue them in an incident save through saveWith, and count committed rows through
 * a second connection in fileRows. They cover sizes around the blob segment size on both engines,
 * refusals in PrepareFile, saves that fail after files were queued, deletes and removals, the
 * shared size limit, and a database without the files table.
 */
#include "uDbTestKit.h"
#include "uFbBlob.h"
#include "uIncidentFiles.h"
#include "uIncidentRecord.h"
#include "udmData.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

// The files of incidents on a real database, embedded and on the loopback
// server: written with the incident's save and read back a segment at a
// time, refused by the rules before anything is written, gone with their
// incident, and a database made before the table.
class TestAttachments : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void writtenWithTheSaveAndReadBack_data();
    void writtenWithTheSaveAndReadBack();
    void refusedBeforeAnythingIsWritten_data();
    void refusedBeforeAnythingIsWritten();
    void aFailedSaveLeavesNoFile_data();
    void aFailedSaveLeavesNoFile();
    void deletingTheIncidentDeletesItsFiles();
    void removedFilesGoAtTheSave();
    void limitIsKeptForTheTeam();
    void databaseWithoutTheTable();

private:
    void connect(bool overServer = false);
    // A file of size bytes in the test's folder whose bytes follow from seed.
    QString makeFile(const QString& name, qint64 size, int seed = 7);
    // The incident's save with these file changes, as the editor saves.
    TIncidentSaveResult saveWith(const TFileChanges& changes, int incident = 1,
                                 const TTransferProgress& progress = {});
    int fileRows(int incident = 1);

    QTemporaryDir folder_;
    std::unique_ptr<TdmData> dm_;
    dbtestkit::Target target_;
};

// prepare runs before every case. Only the cases that call connect get a data module, so
// refusedBeforeAnythingIsWritten runs without a connection.
void TestAttachments::init() {
    dbtestkit::prepare();
}

// Releases the case's data module so the next case starts without one.
void TestAttachments::cleanup() {
    dm_.reset();
}

void TestAttachments::connect(bool overServer) {
    // The target is kept so that fileRows and the collision case can open further connections to
    // the same database.
    target_ = dbtestkit::newTarget(overServer, true);
    dm_ = std::make_unique<TdmData>();
    dm_->OpenConnection(target_.server, target_.database, target_.user, target_.password);
}

// Returns an empty path when the file cannot be opened. QFile's WriteOnly truncates an existing
// file, which the grown case relies on to enlarge a file after PrepareFile took it.
QString TestAttachments::makeFile(const QString& name, qint64 size, int seed) {
    const QString path = folder_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>((i * 31 + seed) % 251);
    file.write(bytes);
    return path;
}

TIncidentSaveResult TestAttachments::saveWith(const TFileChanges& changes, int incident,
                                              const TTransferProgress& progress) {
    // Saves the incident as loaded, with only history lines added. The save's own checks therefore
    // pass unless another connection changed the incident. The callback gets the incident id and
    // writes the file changes within the save, with user 1 and a 1 MB limit.
    const TIncidentRecord base = LoadIncident(*dm_, incident);
    TIncidentRecord mine = base;
    // Adds one history line per change, each after CRLF. writtenWithTheSaveAndReadBack checks that
    // the text ends with the added file's line.
    mine.Text += QStringLiteral("\r\n") + IncidentFiles::HistoryLines(changes).join("\r\n");
    return SaveIncident(*dm_, mine, base, 1, [&](int id) {
        IncidentFiles::WriteChanges(*dm_, id, changes, 1, IncidentFiles::megabytesToBytes(1),
                                    progress);
    });
}

// Committed rows, as another copy sees them.
int TestAttachments::fileRows(int incident) {
    TdmData other;
    other.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    TFbQuery query(&other.dbServer, &other.transDefault);
    query.setSQL(
        QStringLiteral("SELECT COUNT(*) FROM INCIDENT_FILES WHERE ID_INCIDENT = %1").arg(incident));
    TFbCursor cursor(query);
    // -1 marks a count that returned no row, a value no check here accepts.
    return cursor.next() ? query.asInteger(0) : -1;
}

void TestAttachments::writtenWithTheSaveAndReadBack_data() {
    QTest::addColumn<bool>("overServer");
    QTest::addColumn<qint64>("size");
    // The sizes probe the segment boundaries: nothing, a single byte, exactly one segment, and
    // three segments plus 17 bytes. Each size runs on the embedded engine and on the loopback
    // server.
    const qint64 segment = FbBlob::SegmentSize;
    for (bool server : {false, true}) {
        const char* engine = server ? "server" : "embedded";
        QTest::addRow("%s, empty", engine) << server << qint64(0);
        QTest::addRow("%s, one byte", engine) << server << qint64(1);
        QTest::addRow("%s, one segment", engine) << server << segment;
        QTest::addRow("%s, segments and a part", engine) << server << 3 * segment + 17;
    }
}

void TestAttachments::writtenWithTheSaveAndReadBack() {
    QFETCH(bool, overServer);
    QFETCH(qint64, size);
    // Server rows are skipped, not failed, when no server is reachable.
    if (overServer && !dbtestkit::serverAvailable())
        QSKIP(dbtestkit::serverMissingReason());
    connect(overServer);
    QVERIFY(IncidentFiles::TableExists(*dm_));
    // The name holds a blank and an accented Latin-1 letter, and it must come back unchanged from
    // List.
    const QString path = makeFile(QStringLiteral("crash log été.txt"), size);
    TFileChanges changes;
    // The 1 MB limit here matches the one saveWith passes to WriteChanges, so the file passes both
    // checks.
    changes.Added << IncidentFiles::PrepareFile(path, IncidentFiles::megabytesToBytes(1));
    QCOMPARE(saveWith(changes).outcome, TIncidentSaveResult::Outcome::Saved);
    QCOMPARE(fileRows(), 1);

    const QList<TIncidentFile> files = IncidentFiles::List(*dm_, 1);
    QCOMPARE(files.size(), 1);
    QCOMPARE(files.at(0).Name, QStringLiteral("crash log été.txt"));
    QCOMPARE(files.at(0).Size, size);
    QCOMPARE(files.at(0).ContentType, QStringLiteral("text/plain"));
    // 1 is the user id saveWith passes along with the changes.
    QCOMPARE(files.at(0).AddedBy, 1);
    QVERIFY(files.at(0).DateAdded.isValid());
    QVERIFY(
        LoadIncident(*dm_, 1).Text.endsWith(QStringLiteral("\r\nFile added: crash log été.txt")));

    QBuffer back;
    back.open(QIODevice::WriteOnly);
    qint64 told = -1;
    // The callback records the last done value and goes on only while the reported total equals
    // the file size. told ending at size shows that the last report covered every byte.
    IncidentFiles::ReadContent(*dm_, files.at(0).Id, back, [&](qint64 done, qint64 total) {
        told = done;
        return total == size;
    });
    QFile original(path);
    QVERIFY(original.open(QIODevice::ReadOnly));
    // The size is compared first, so a short read fails with a clear count before the byte
    // comparison.
    QCOMPARE(back.data().size(), size);
    QVERIFY(back.data() == original.readAll());
    QCOMPARE(told, size);
}

void TestAttachments::refusedBeforeAnythingIsWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("message");
    // Each row must fail inside PrepareFile, with no connection made: one byte over the limit, or
    // a name with letters outside Latin-1.
    const qint64 limit = IncidentFiles::megabytesToBytes(1);
    QTest::newRow("over the limit")
        << "big.bin" << limit + 1 << "The file \"big.bin\" is 1.0 MB: files of at most 1.0 MB";
    QTest::newRow("a character Latin-1 lacks")
        << QStringLiteral("журнал.log") << qint64(10)
        << QStringLiteral("The name of the file \"журнал.log\" has characters that the database "
                          "cannot store");
}

void TestAttachments::refusedBeforeAnythingIsWritten() {
    QFETCH(QString, name);
    QFETCH(qint64, size);
    QFETCH(QString, message);
    const QString path = makeFile(name, size);
    QVERIFY(!path.isEmpty());
    // PrepareFile must throw QuilloryError. contains lets the message go on past the checked part,
    // and a mismatch prints the whole message.
    try {
        IncidentFiles::PrepareFile(path, IncidentFiles::megabytesToBytes(1));
        QFAIL("The file was taken");
    } catch (const QuilloryError& refused) {
        QVERIFY2(refused.message().contains(message), qPrintable(refused.message()));
    }
}

void TestAttachments::aFailedSaveLeavesNoFile_data() {
    QTest::addColumn<QString>("failure");
    QTest::newRow("cancelled") << "cancel";
    QTest::newRow("grown over the limit since it was chosen") << "grown";
    QTest::newRow("changed by another copy since it was loaded") << "collision";
}

// The files go with the incident's save or not at all: the save's checks
// keep working with them, and no refusal leaves a file or a history line.
void TestAttachments::aFailedSaveLeavesNoFile() {
    QFETCH(QString, failure);
    connect();
    // The history text's length before the save. After the rollback it must be the same, so no
    // history line of the failed save stays.
    const int historyBefore = LoadIncident(*dm_, 1).Text.size();
    TFileChanges changes;
    changes.Added << IncidentFiles::PrepareFile(makeFile("first.bin", 1000),
                                                IncidentFiles::megabytesToBytes(1));
    changes.Added << IncidentFiles::PrepareFile(makeFile("second.bin", 2000),
                                                IncidentFiles::megabytesToBytes(1));
    // The progress callback cancels once done reaches 1000, the first file's size. The save must
    // throw EFileTransferCancelled and still leave no row.
    if (failure == QLatin1String("cancel")) {
        QVERIFY_THROWS_EXCEPTION(EFileTransferCancelled,
                                 saveWith(changes, 1, [](qint64 done, qint64) {
                                     return done < 1000; // after the first file
                                 }));
    } else if (failure == QLatin1String("grown")) {
        // Rewrites second.bin one byte over the limit after PrepareFile accepted it at 2000 bytes,
        // so the write during the save must refuse it.
        makeFile("second.bin", IncidentFiles::megabytesToBytes(1) + 1);
        QVERIFY_THROWS_EXCEPTION(QuilloryError, saveWith(changes));
    } else {
        // Another connection saves a change to incident 1 first. This save, from the stale base,
        // must report Changed and never call the file-writing callback.
        const TIncidentRecord base = LoadIncident(*dm_, 1);
        TdmData other;
        other.OpenConnection(target_.server, target_.database, target_.user, target_.password);
        TIncidentRecord theirs = base;
        theirs.Description = QStringLiteral("Changed elsewhere");
        QCOMPARE(SaveIncident(other, theirs, base, 1).outcome, TIncidentSaveResult::Outcome::Saved);
        bool wrote = false;
        QCOMPARE(SaveIncident(*dm_, base, base, 1, [&](int) { wrote = true; }).outcome,
                 TIncidentSaveResult::Outcome::Changed);
        QVERIFY(!wrote);
    }
    // Counted through another connection, so only committed rows count: none, however the save
    // failed.
    QCOMPARE(fileRows(), 0);
    // Ends whatever dm_'s default transaction still holds, so the reload reads committed text.
    dm_->RollbackIfActive(dm_->transDefault);
    QCOMPARE(LoadIncident(*dm_, 1).Text.size(), historyBefore);
}

void TestAttachments::deletingTheIncidentDeletesItsFiles() {
    connect();
    TFileChanges changes;
    // 1 << 20 is 1048576 bytes, given straight as the limit.
    changes.Added << IncidentFiles::PrepareFile(makeFile("a.bin", 5000), 1 << 20);
    QCOMPARE(saveWith(changes).outcome, TIncidentSaveResult::Outcome::Saved);
    QCOMPARE(fileRows(), 1);
    // As every copy deletes an incident, also those that know nothing of files.
    dm_->RestartTransaction(dm_->transDefault);
    // Incident 1 is deleted through the stored procedure alone. fileRows going from 1 to 0 after
    // the commit shows that the database removed the file rows with the incident.
    dm_->procDelIncident.setInteger(QStringLiteral("ID_INCIDENT"), 1);
    dm_->procDelIncident.execute();
    dm_->CommitIfActive(dm_->transDefault);
    QCOMPARE(fileRows(), 0);
}

void TestAttachments::removedFilesGoAtTheSave() {
    connect();
    TFileChanges changes;
    changes.Added << IncidentFiles::PrepareFile(makeFile("keep.bin", 10), 1 << 20);
    changes.Added << IncidentFiles::PrepareFile(makeFile("drop.bin", 20), 1 << 20);
    QCOMPARE(saveWith(changes).outcome, TIncidentSaveResult::Outcome::Saved);
    TFileChanges removal;
    // Relies on List returning the files in the order they were added, so index 1 is drop.bin.
    removal.Removed << IncidentFiles::List(*dm_, 1).at(1);
    QCOMPARE(saveWith(removal).outcome, TIncidentSaveResult::Outcome::Saved);
    const QList<TIncidentFile> left = IncidentFiles::List(*dm_, 1);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.at(0).Name, QStringLiteral("keep.bin"));
    QVERIFY(LoadIncident(*dm_, 1).Text.endsWith(QStringLiteral("\r\nFile removed: drop.bin")));
}

void TestAttachments::limitIsKeptForTheTeam() {
    connect();
    // A new database starts at the default limit. A limit set through one connection is read back
    // through another, and a refused 0 leaves the stored 3 as it was.
    QCOMPARE(IncidentFiles::LimitMegabytes(*dm_), IncidentFiles::DefaultLimitMegabytes);
    IncidentFiles::SetLimitMegabytes(*dm_, 3);
    TdmData other;
    other.OpenConnection(target_.server, target_.database, target_.user, target_.password);
    QCOMPARE(IncidentFiles::LimitMegabytes(other), 3);
    QVERIFY_THROWS_EXCEPTION(QuilloryError, IncidentFiles::SetLimitMegabytes(*dm_, 0));
    QCOMPARE(IncidentFiles::LimitMegabytes(other), 3);
}

void TestAttachments::databaseWithoutTheTable() {
    connect();
    // Drops the table and commits, leaving a database like one made before the table existed.
    TFbQuery drop(&dm_->dbServer, &dm_->transDefault);
    drop.setSQL(QStringLiteral("DROP TABLE INCIDENT_FILES"));
    drop.execute();
    dm_->CommitIfActive(dm_->transDefault);
    QVERIFY(!IncidentFiles::TableExists(*dm_));
    // Incidents are saved and deleted as ever.
    const TIncidentRecord base = LoadIncident(*dm_, 1);
    // An unchanged save and a delete must both work without the table; FindIncident then finds
    // nothing.
    QCOMPARE(SaveIncident(*dm_, base, base, 1).outcome, TIncidentSaveResult::Outcome::Saved);
    dm_->RestartTransaction(dm_->transDefault);
    dm_->procDelIncident.setInteger(QStringLiteral("ID_INCIDENT"), 1);
    dm_->procDelIncident.execute();
    dm_->CommitIfActive(dm_->transDefault);
    QVERIFY(!FindIncident(*dm_, 1));
}

QTEST_GUILESS_MAIN(TestAttachments)
#include "test_attachments.moc"
