// Reads every incident of a generated project through the data module's
// query path (what an incidents list does: the statement in
// qrCustomGetIncidents, twelve cells read by column name) and, as the
// reference, with a bare fetch loop over libfbclient that decodes the same
// cells at fixed offsets. Prints both times and their ratio.
//
//   bench_db_read [INCIDENTS=100000] [FOLDERS=1000]
#include "uBenchData.h"
#include "uFbEnvironment.h"
#include "udmData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <cstdio>
#include <firebird/Interface.h>

using namespace Firebird;

namespace {

// readBare uses these positions: 0 is the id, 1 the description, 2 to 8 integers, 9 and 10
// timestamps, 11 the version.
const char* const columns[] = {
    "ID_INCIDENT",      "DESCRIPTION", "ID_STATUS",          "ID_PRIORITY",
    "ID_SEVERITY",      "ID_CATEGORY", "FROM_USER",          "TO_USER",
    "LAST_MODIFIED_BY", "DATE_START",  "DATE_LAST_MODIFIED", "PROJECT_VERSION"};

// Each reader adds up what it decoded, so its work has a visible result and the two readers'
// totals can be compared at the end.
struct Sink {
    qint64 numbers = 0;
    qint64 characters = 0;
    qint64 rows = 0;
};

QDateTime stamp(IUtil* util, const ISC_TIMESTAMP& ts) {
    unsigned y, mo, d, h, mi, s, f;
    util->decodeDate(ts.timestamp_date, &y, &mo, &d);
    util->decodeTime(ts.timestamp_time, &h, &mi, &s, &f);
    // The time fraction is in tenths of a millisecond, so dividing by 10 gives milliseconds; for
    // example, 12345 gives 1234 ms.
    return QDateTime(QDate(int(y), int(mo), int(d)), QTime(int(h), int(mi), int(s), int(f / 10)));
}

Sink readThroughDataModule(TdmData& dm, const QString& sql) {
    Sink sink;
    dm.IncidentsSQL = sql;
    TFbQuery& q = dm.qrCustomGetIncidents;
    // The statement is prepared again only when its text changed, so repeated runs reuse the
    // prepared query, as the list does.
    if (q.sql() != dm.IncidentsSQL)
        q.setSQL(dm.IncidentsSQL);
    q.open();
    while (q.next()) {
        // Every cell is looked up by column name on every row; that lookup is part of what this
        // path costs.
        sink.numbers += q.asInteger(QStringLiteral("ID_INCIDENT"));
        sink.characters += q.asString(QStringLiteral("DESCRIPTION")).size();
        sink.numbers += q.asInteger(QStringLiteral("ID_STATUS"));
        sink.numbers += q.asInteger(QStringLiteral("ID_PRIORITY"));
        sink.numbers += q.asInteger(QStringLiteral("ID_SEVERITY"));
        sink.numbers += q.asInteger(QStringLiteral("ID_CATEGORY"));
        sink.numbers += q.asInteger(QStringLiteral("FROM_USER"));
        sink.numbers += q.asInteger(QStringLiteral("TO_USER"));
        sink.numbers += q.asInteger(QStringLiteral("LAST_MODIFIED_BY"));
        sink.numbers += q.asDateTime(QStringLiteral("DATE_START")).date().day();
        sink.numbers += q.asDateTime(QStringLiteral("DATE_LAST_MODIFIED")).date().day();
        sink.characters += q.asString(QStringLiteral("PROJECT_VERSION")).size();
        ++sink.rows;
    }
    q.close();
    // Ending the transaction here matches the bare reader's commit.
    dm.CommitIfActive(dm.transDefault);
    return sink;
}

// The reference: libfbclient alone, offsets taken once, the same cells
// decoded into the same Qt types.
Sink readBare(IAttachment* att, ThrowStatusWrapper* st, const QByteArray& sql) {
    Sink sink;
    IUtil* util = fb_get_master_interface()->getUtilInterface();
    // The same transaction kind as the program's, so that only the layers differ.
    static const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    // A new transaction is started on each call and committed at the end.
    ITransaction* tra = att->startTransaction(st, sizeof tpb, tpb);
    // Dialect 3, with the output metadata fetched at prepare time.
    IStatement* stmt =
        att->prepare(st, tra, 0, sql.constData(), 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = stmt->getOutputMetadata(st);
    unsigned offset[12], nullOffset[12];
    // Each wanted column's position is searched for by alias once, before fetching. If several
    // share an alias, the last wins. If none matches, found stays 0 and the first column's offsets
    // are used.
    for (int c = 0; c < 12; ++c) {
        unsigned found = 0;
        for (unsigned i = 0; i < meta->getCount(st); ++i)
            if (qstrcmp(meta->getAlias(st, i), columns[c]) == 0)
                found = i;
        offset[c] = meta->getOffset(st, found);
        nullOffset[c] = meta->getNullOffset(st, found);
    }
    // One message buffer, sized by the metadata, is refilled by every fetchNext.
    QByteArray buffer(int(meta->getMessageLength(st)), '\0');
    char* b = buffer.data();
    IResultSet* rs = stmt->openCursor(st, tra, nullptr, nullptr, meta, 0);
    // A nonzero null indicator marks NULL. A NULL cell decodes to 0, an empty string or an invalid
    // date, and adds 0 to the sums.
    auto isNull = [&](int c) { return *reinterpret_cast<short*>(b + nullOffset[c]) != 0; };
    auto integer = [&](int c) {
        return isNull(c) ? 0 : *reinterpret_cast<ISC_LONG*>(b + offset[c]);
    };
    auto text = [&](int c) {
        if (isNull(c))
            return QString();
        // A VARCHAR cell is a 2-byte length followed by the bytes. The attachment uses ISO8859_1,
        // so each byte is one Latin-1 character.
        const ISC_USHORT length = *reinterpret_cast<ISC_USHORT*>(b + offset[c]);
        return QString::fromLatin1(b + offset[c] + 2, length);
    };
    auto date = [&](int c) {
        return isNull(c) ? QDateTime()
                         : stamp(util, *reinterpret_cast<ISC_TIMESTAMP*>(b + offset[c]));
    };
    // Fetching stops at the first result other than RESULT_OK, which is the end of the rows.
    while (rs->fetchNext(st, b) == IStatus::RESULT_OK) {
        sink.numbers += integer(0);
        sink.characters += text(1).size();
        for (int c = 2; c <= 8; ++c)
            sink.numbers += integer(c);
        sink.numbers += date(9).date().day();
        sink.numbers += date(10).date().day();
        sink.characters += text(11).size();
        ++sink.rows;
    }
    rs->close(st);
    meta->release();
    stmt->free(st);
    tra->commit(st);
    return sink;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric argument converts to 0.
    const int incidents = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int folders = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    try {
        prepareFirebirdEnvironment();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        createBenchDatabase(path);

        TdmData dm;
        dm.OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QStringLiteral("tessaract"));
        QElapsedTimer timer;
        timer.start();
        const int project = generateBenchProject(dm, folders, incidents);
        std::printf("generated %d folders and %d incidents in %.1f s\n", folders, incidents,
                    timer.elapsed() / 1000.0);
        // The same statement the incidents list runs for this project, with an empty second
        // argument.
        const QString sql = TdmData::IncidentsStatement(project, QString());

        IMaster* master = fb_get_master_interface();
        ThrowStatusWrapper st(master->getStatus());
        // A second attachment to the same file, of the same user and character set, through the
        // in-process engine. This is the one the bare reader uses.
        IXpbBuilder* dpb =
            master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
        dpb->insertString(&st, isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertString(&st, isc_dpb_config, "Providers=Engine12");
        IAttachment* att = master->getDispatcher()->attachDatabase(
            &st, path.toLocal8Bit().constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
        dpb->dispose();

        // Warm the page cache, then take the best of five runs each.
        readBare(att, &st, sql.toLatin1());
        readThroughDataModule(dm, sql);
        qint64 bestModule = -1, bestBare = -1;
        Sink module, bare;
        for (int run = 0; run < 5; ++run) {
            // Alternate which goes first, so neither profits from the
            // other's leftovers.
            qint64 b = 0, m = 0;
            for (int half = 0; half < 2; ++half) {
                timer.restart();
                // Run 0 goes bare then module, run 1 module then bare, and so on, alternating for
                // five runs.
                if ((run + half) % 2 == 0) {
                    bare = readBare(att, &st, sql.toLatin1());
                    b = timer.nsecsElapsed();
                } else {
                    module = readThroughDataModule(dm, sql);
                    m = timer.nsecsElapsed();
                }
            }
            // The lowest of the five times is kept for each side.
            bestBare = bestBare < 0 ? b : qMin(bestBare, b);
            bestModule = bestModule < 0 ? m : qMin(bestModule, m);
        }
        att->detach(&st);
        st.dispose();
        dm.CloseConnection();
        // Both readers must decode the same rows and reach the same totals, or the timings are
        // rejected.
        if (module.rows != bare.rows || module.numbers != bare.numbers ||
            module.characters != bare.characters)
            throw QuilloryError(QStringLiteral("the two readers disagree"));
        // For example, 120 ms against 100 ms gives 1.200, which meets the 1.2 target.
        const double ratio = double(bestModule) / double(bestBare);
        std::printf("rows read: %lld\n", module.rows);
        std::printf("data module query path: %.1f ms (%.2f us per row)\n", bestModule / 1e6,
                    bestModule / 1e3 / double(module.rows));
        std::printf("bare fetch loop (reference): %.1f ms (%.2f us per row)\n", bestBare / 1e6,
                    bestBare / 1e3 / double(bare.rows));
        std::printf("ratio data module / bare: %.3f (target <= 1.2)\n", ratio);
        return 0;
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    } catch (const FbException& error) {
        char text[1024];
        fb_get_master_interface()->getUtilInterface()->formatStatus(text, sizeof text,
                                                                    error.getStatus());
        std::fprintf(stderr, "%s\n", text);
        return 1;
    }
}
