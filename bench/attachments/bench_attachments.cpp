// Attaching a file to an incident and reading it back through the program's
// code (the incident's save with IncidentFiles::WriteChanges, then
// IncidentFiles::ReadContent into a file) against the bare blob calls of the
// client library (createBlob / putSegment, openBlob / getSegment, segments of
// the same size, the same file reads and writes), on the embedded engine and,
// when QUILLORY_TEST_FB_SERVER names the loopback server (the env file of
// scripts/fb-test-server.sh), on the server. Prints the best of ROUNDS for
// each, the ratios, and the peak memory each transfer added to the process.
//
//   bench_attachments [MEGABYTES=100] [ROUNDS=4]
#include "uDbTestKit.h"
#include "uFbBlob.h"
#include "uIncidentFiles.h"
#include "uIncidentRecord.h"
#include "udmData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <firebird/Interface.h>

namespace {

// Resident set now and its peak since the last reset, in bytes (Linux).
qint64 statusField(const char* name) {
    // Finds the first line that starts with name and takes the first word after it, which the
    // kernel gives in kB, so it is multiplied by 1024. For example "VmHWM:   204800 kB" gives
    // 209715200. Returns 0 when the file cannot be opened or the field is absent.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(static_cast<qsizetype>(std::strlen(name)))
                       .trimmed()
                       .split(' ')
                       .value(0)
                       .toLongLong() *
                   1024;
    return 0;
}
// Writing "5" to clear_refs sets the peak resident size (VmHWM) back to the current size, so a
// later VmHWM reading covers only what came after. If the file cannot be opened, the peak is left
// as it was.
void resetPeak() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// seconds starts far above any real time so the first std::min takes the measured value. peakAdded
// starts at 0, so a run that adds nothing never lowers it.
struct Measure {
    double seconds = 1e9;
    qint64 peakAdded = 0;
};

// Runs work, keeping the fastest time and the largest peak growth.
template <typename Work> void measure(Measure& m, Work work) {
    // The peak is reset before the resident size is sampled, so VmHWM minus before is the growth
    // during work alone. For example, 200 MB before and a 230 MB peak record 30 MB.
    resetPeak();
    const qint64 before = statusField("VmRSS:");
    QElapsedTimer clock;
    clock.start();
    work();
    m.seconds = std::min(m.seconds, clock.nsecsElapsed() / 1e9);
    m.peakAdded = std::max(m.peakAdded, statusField("VmHWM:") - before);
}

// Lets client-library errors out as the program's own.
template <typename Call> void bare(Call call) {
    // Any FbException from call becomes a QuilloryError carrying the status formatted by the
    // client library, cut to fit 512 bytes, so both sides of the bench fail through the same error
    // type.
    try {
        call();
    } catch (const Firebird::FbException& error) {
        char text[512];
        Firebird::fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text,
                                                                              error.getStatus());
        throw QuilloryError(QString::fromLocal8Bit(text));
    }
}

void bareWrite(TdmData& dm, int incident, const QString& path) {
    // A fresh default transaction is started first; the blob, the insert and the commit below all
    // run in it.
    dm.RestartTransaction(dm.transDefault);
    Firebird::ThrowStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
    ISC_QUAD id{};
    bare([&] {
        Firebird::IBlob* blob =
            dm.dbServer.handle()->createBlob(&status, dm.transDefault.handle(), &id, 0, nullptr);
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        // Segments are FbBlob::SegmentSize bytes, the size the program's side uses. Only the last
        // read may be shorter, and putSegment is given exactly the bytes read.
        QByteArray buffer(FbBlob::SegmentSize, Qt::Uninitialized);
        for (qint64 got; (got = file.read(buffer.data(), buffer.size())) > 0;)
            blob->putSegment(&status, static_cast<unsigned>(got), buffer.constData());
        blob->close(&status);
    });
    status.dispose();
    TFbBlobId blobId;
    // The 8-byte id filled by createBlob is copied byte for byte into the program's blob-id type
    // so it can be bound to :C.
    std::memcpy(blobId.bytes.data(), &id, sizeof id);
    TFbQuery insert(&dm.dbServer, &dm.transDefault);
    // The name and a FILE_SIZE of 0 are fixed; only the content is part of the measure.
    insert.setSQL(QStringLiteral("INSERT INTO INCIDENT_FILES (ID_INCIDENT, FILE_NAME, FILE_SIZE, "
                                 "CONTENT, DATE_ADDED) VALUES (:I, 'bare.bin', 0, :C, "
                                 "CURRENT_TIMESTAMP)"));
    insert.setInteger(QStringLiteral("I"), incident);
    insert.setBlobId(QStringLiteral("C"), blobId);
    insert.execute();
    // The commit makes the row visible to lastFile and to bareRead.
    dm.CommitIfActive(dm.transDefault);
}

void bareRead(TdmData& dm, int fileId, const QString& path) {
    TFbQuery select(&dm.dbServer, &dm.transDefault);
    select.setSQL(QStringLiteral("SELECT CONTENT FROM INCIDENT_FILES WHERE ID_FILE = :F"));
    select.setInteger(QStringLiteral("F"), fileId);
    TFbCursor cursor(select);
    cursor.next();
    // Only the blob id is fetched here; the content is streamed below through openBlob in the same
    // transaction.
    const TFbBlobId blobId = select.asBlobId(0);
    ISC_QUAD id;
    std::memcpy(&id, blobId.bytes.data(), sizeof id);
    Firebird::ThrowStatusWrapper status(Firebird::fb_get_master_interface()->getStatus());
    bare([&] {
        Firebird::IBlob* blob =
            dm.dbServer.handle()->openBlob(&status, dm.transDefault.handle(), &id, 0, nullptr);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        QByteArray buffer(FbBlob::SegmentSize, Qt::Uninitialized);
        for (;;) {
            unsigned got = 0;
            const int result = blob->getSegment(&status, static_cast<unsigned>(buffer.size()),
                                                buffer.data(), &got);
            // RESULT_SEGMENT means a segment larger than the buffer was returned in part, so its
            // bytes are still written. Any other result, such as the end of the blob, stops the
            // loop; errors throw through the status wrapper instead.
            if (result != Firebird::IStatus::RESULT_OK &&
                result != Firebird::IStatus::RESULT_SEGMENT)
                break;
            file.write(buffer.constData(), got);
        }
        blob->close(&status);
    });
    status.dispose();
}

// Returns the highest file id, taken as the row just inserted, or 0 when the cursor yields no row.
int lastFile(TdmData& dm) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(QStringLiteral("SELECT MAX(ID_FILE) FROM INCIDENT_FILES"));
    TFbCursor cursor(query);
    return cursor.next() ? query.asInteger(0) : 0;
}

void run(const char* engine, const dbtestkit::Target& target, const QString& source, qint64 size,
         int rounds) {
    TdmData dm;
    dm.OpenConnection(target.server, target.database, target.user, target.password);
    const QTemporaryDir out;
    const QString back = out.filePath(QStringLiteral("back.bin"));
    // Passed as the size limit to PrepareFile and WriteChanges, one byte more than the file's
    // size.
    const qint64 limit = size + 1;
    // unused collects the warm-up round's numbers so they never reach the printed results.
    Measure write, read, bareW, bareR, unused;
    // A first round of the bare side alone, unmeasured: the engine's page
    // cache (inside this process on the embedded engine) and the database
    // file grow to their size once. Then the sides take turns at going
    // first; every transfer of the program's side counts for its memory.
    for (int round = -1; round < rounds; ++round) {
        // Round -1 runs the bare side only. After that, odd rounds run the bare side first and
        // even rounds the program first. With ROUNDS=4 the order is: warm-up; program, bare; bare,
        // program; program, bare; bare, program.
        const bool warm = round >= 0;
        if (!warm || round % 2 == 1) {
            measure(warm ? bareW : unused, [&] { bareWrite(dm, 1, source); });
            const int bareId = lastFile(dm);
            measure(warm ? bareR : unused, [&] { bareRead(dm, bareId, back); });
        }
        if (!warm)
            continue;
        measure(write, [&] {
            TFileChanges changes;
            changes.Added << IncidentFiles::PrepareFile(source, limit);
            // The incident is saved unchanged, old and new being the same record, so the timed
            // work is mostly the file write done in the save's callback with the incident's id.
            const TIncidentRecord base = LoadIncident(dm, 1);
            SaveIncident(dm, base, base, 1, [&](int id) {
                IncidentFiles::WriteChanges(dm, id, changes, 1, limit, {});
            });
        });
        // Taken before any bare write of this round, so it names the program's row.
        const int written = lastFile(dm);
        measure(read, [&] {
            QFile file(back);
            file.open(QIODevice::WriteOnly);
            IncidentFiles::ReadContent(dm, written, file, {});
        });
        // Only the program's read-back is checked for size.
        if (QFile(back).size() != size)
            throw QuilloryError(QStringLiteral("The read-back file has the wrong size."));
        if (round % 2 == 0) {
            measure(bareW, [&] { bareWrite(dm, 1, source); });
            const int bareId = lastFile(dm);
            measure(bareR, [&] { bareRead(dm, bareId, back); });
        }
        // All rows are deleted after each round, so the table starts empty and MAX(ID_FILE) finds
        // this round's rows.
        dm.CommitIfActive(dm.transDefault);
        TFbQuery clean(&dm.dbServer, &dm.transDefault);
        clean.setSQL(QStringLiteral("DELETE FROM INCIDENT_FILES"));
        clean.execute();
        dm.CommitIfActive(dm.transDefault);
    }
    const double mb = size / 1048576.0;
    // The allowed added memory in MB: two segments plus 20 MB, the segment size being in bytes.
    const double memoryLimit = (2.0 * FbBlob::SegmentSize + 20 * 1048576.0) / 1048576.0;
    std::printf("%s, %.0f MB, best of %d:\n", engine, mb, rounds);
    const auto line = [&](const char* what, const Measure& program, const Measure& ref) {
        // A time ratio up to 1.5 passes. For example, 0.9 s against 0.6 s gives 1.50, "(within
        // 1.5)".
        const double ratio = program.seconds / ref.seconds;
        std::printf("  %-6s program %.3f s (%.0f MB/s), bare %.3f s: ratio %.2f %s; peak memory "
                    "added %.1f MB (bare %.1f MB), limit %.1f MB %s\n",
                    what, program.seconds, mb / program.seconds, ref.seconds, ratio,
                    ratio <= 1.5 ? "(within 1.5)" : "(OVER 1.5)", program.peakAdded / 1048576.0,
                    ref.peakAdded / 1048576.0, memoryLimit,
                    program.peakAdded / 1048576.0 < memoryLimit ? "(within)" : "(OVER)");
    };
    line("write", write, bareW);
    line("read", read, bareR);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument converts to 0.
    const qint64 megabytes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 100;
    const int rounds = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 4;
    try {
        dbtestkit::prepare();
        const QTemporaryDir folder;
        const QString source = folder.filePath(QStringLiteral("attachment.bin"));
        const qint64 size = megabytes * 1048576;
        {
            QFile file(source);
            file.open(QIODevice::WriteOnly);
            QByteArray block(1048576, Qt::Uninitialized);
            for (qint64 i = 0; i < megabytes; ++i) {
                // Each 1 MB block gets a different byte pattern. For example, block 1, byte 2 is
                // (7 + 26) % 253 = 33.
                for (qsizetype j = 0; j < block.size(); ++j)
                    block[j] = static_cast<char>((i * 7 + j * 13) % 253);
                file.write(block);
            }
        }
        // The embedded engine always runs; the server runs only when dbtestkit finds it, otherwise
        // the reason is printed.
        run("embedded", dbtestkit::newTarget(false, true), source, size, rounds);
        if (dbtestkit::serverAvailable())
            run("server", dbtestkit::newTarget(true, true), source, size, rounds);
        else
            std::printf("server: %s\n", dbtestkit::serverMissingReason());
    } catch (const std::exception& error) {
        // Any std::exception, including the converted client-library errors, ends the run with its
        // text and exit code 1.
        std::fprintf(stderr, "%s\n", qPrintable(errorText(error)));
        return 1;
    }
    return 0;
}
