// Loads a generated project's incidents into the incidents list and prints
// the times against the reference: fetching the same twelve cells through
// the same query object without keeping them. Also the time until the
// window has shown its first screen, the CSV export of the whole list, the
// memory the loaded rows take, a header-click sort by each column and a
// filter keystroke, against their targets.
//
// Last, re-running the statement of a shown, sorted list with its rows
// selected, against loading it.
//
//   bench_incidentslist [INCIDENTS=100000] [FOLDERS=1000] [background]
//
// With "background", only the fetches and the window's background loads.
#include "uBenchData.h"
#include "uFbEnvironment.h"
#include "uIncidentsList.h"
#include "uIncidentsLoader.h"
#include "uIncidentsProxyModel.h"
#include "uMessagesManager.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>
#include <malloc.h>

namespace {

// Fetches every row and touches the cells the list keeps, by index.
qint64 fetchOnly(TdmData& dm, bool listColumns = false) {
    TFbQuery& q = dm.qrCustomGetIncidents;
    q.setSQL(listColumns ? IncidentListStatement(dm.IncidentsSQL) : dm.IncidentsSQL);
    q.open();
    const char* names[] = {
        "ID_INCIDENT",      "DESCRIPTION", "ID_STATUS",          "ID_PRIORITY",
        "ID_SEVERITY",      "ID_CATEGORY", "FROM_USER",          "TO_USER",
        "LAST_MODIFIED_BY", "DATE_START",  "DATE_LAST_MODIFIED", "PROJECT_VERSION"};
    int at[12];
    for (int c = 0; c < 12; ++c)
        at[c] = q.fieldIndex(QString::fromLatin1(names[c]));
    qint64 sink = 0;
    while (q.next()) {
        sink += q.asInteger(at[0]) + q.asString(at[1]).size();
        for (int c = 2; c <= 8; ++c)
            sink += q.asInteger(at[c]);
        sink += q.asDateTime(at[9]).date().day() + q.asDateTime(at[10]).date().day();
        sink += q.asString(at[11]).size();
    }
    q.close();
    return sink;
}

// The window's own load: the first screen painted, then the rest in the
// background until the end, with the longest step of the event loop (one
// slice and whatever the window does with it), optionally sorted by a column
// from the start.
struct BackgroundLoad {
    qint64 firstPaint = 0, full = 0, longestStep = 0;
    int rows = 0;
    bool narrowed = false;
};
BackgroundLoad backgroundLoad(int sortColumn) {
    BackgroundLoad result;
    QElapsedTimer timer;
    timer.start();
    auto* list = new TFIncidentsList;
    list->resize(900, 600);
    if (sortColumn >= 0)
        list->Shown->sort(sortColumn);
    list->show();
    list->ViewList->viewport()->grab(); // paints the first screen
    result.firstPaint = timer.nsecsElapsed();
    QElapsedTimer step;
    while (list->Loader->loading()) {
        step.start();
        QCoreApplication::processEvents();
        result.longestStep = qMax(result.longestStep, step.nsecsElapsed());
    }
    result.full = timer.nsecsElapsed();
    result.rows = list->Incidents->rowCount();
    result.narrowed = list->Loader->narrowed();
    delete list;
    return result;
}

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

// The time of one call of f, in nanoseconds.
template <typename F> qint64 timed(F&& f) {
    QElapsedTimer timer;
    timer.start();
    f();
    return timer.nsecsElapsed();
}

// Sorts the loaded list by each column, both ways, and filters it by a few
// first keystrokes (each over every row, the slowest case: a later keystroke
// runs over the same rows), printing the best of three runs (the machine is
// shared) against the targets. Each run starts with a fresh proxy, so that
// it orders the texts anew.
void sortAndFilter(TIncidentsModel& model) {
    const int columns = TIncidentsModel::ColumnCount;
    std::vector<qint64> up(columns, -1), down(columns, -1);
    const char* texts[] = {"e", "q", "7", "1", "12", ""};
    std::vector<qint64> filter(std::size(texts), -1);
    std::vector<int> shown(std::size(texts));
    auto best = [](qint64& kept, qint64 time) { kept = kept < 0 ? time : qMin(kept, time); };
    for (int run = 0; run < 3; ++run) {
        TIncidentsProxyModel proxy;
        proxy.setSourceModel(&model);
        for (int column = 0; column < columns; ++column) {
            best(up[size_t(column)], timed([&] {
                     proxy.sort(column, Qt::AscendingOrder);
                     proxy.rowCount();
                 }));
            best(down[size_t(column)], timed([&] {
                     proxy.sort(column, Qt::DescendingOrder);
                     proxy.rowCount();
                 }));
            proxy.sort(-1);
        }
        // A letter most subjects hold, one few texts hold, digits (the dates
        // are made as text), a second keystroke, and clearing; on a sorted list.
        proxy.sort(TIncidentsModel::ColumnSubject, Qt::AscendingOrder);
        for (size_t at = 0; at < std::size(texts); ++at) {
            // The view asks for the rows at once: the filter runs by then.
            best(filter[at], timed([&] {
                     proxy.setFilterText(QString::fromLatin1(texts[at]));
                     proxy.rowCount();
                 }));
            shown[at] = proxy.rowCount();
        }
    }
    qint64 worstSort = 0;
    for (int column = 0; column < columns; ++column) {
        worstSort = qMax(worstSort, qMax(up[size_t(column)], down[size_t(column)]));
        std::printf("sort by %-20s %7.1f ms ascending, %7.1f ms descending\n",
                    qPrintable(model.headerData(column, Qt::Horizontal).toString() + ':'),
                    up[size_t(column)] / 1e6, down[size_t(column)] / 1e6);
    }
    std::printf("slowest sort: %.1f ms (target <= 300 ms)\n", worstSort / 1e6);
    qint64 worstFilter = 0;
    for (size_t at = 0; at < std::size(texts); ++at) {
        worstFilter = qMax(worstFilter, filter[at]);
        std::printf("filter \"%s\": %.1f ms, %d rows shown\n", texts[at], filter[at] / 1e6,
                    shown[at]);
    }
    std::printf("slowest filter keystroke (sorted list): %.1f ms (target <= 50 ms)\n",
                worstFilter / 1e6);
}

void runElsewhere(TdmData& dm, const QString& sql) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.execute();
    dm.CommitIfActive(dm.transDefault);
}

// Re-running the statement of a shown list sorted by subject, with every row
// selected and scrolled half-way (what a heard change does), against loading
// it: with nothing changed, with one row changed in place, and with one row
// deleted (a model reset, then the selection and the scroll position put
// back). Best of three each.
void reloadTimes(TdmData& dm) {
    TFIncidentsList list;
    list.resize(900, 600);
    list.show();
    list.Loader->finish();
    list.ViewList->sortByColumn(TIncidentsModel::ColumnSubject, Qt::AscendingOrder);
    qint64 load = -1, same = -1, changed = -1, deleted = -1;
    auto best = [](qint64& kept, qint64 time) { kept = kept < 0 ? time : qMin(kept, time); };
    for (int run = 0; run < 3; ++run) {
        best(load, timed([&] {
                 list.FormShow();
                 list.Loader->finish();
                 list.ViewList->viewport()->grab();
             }));
        list.ViewList->selectAll();
        list.ViewList->scrollTo(list.Shown->index(list.Shown->rowCount() / 2, 0),
                                QAbstractItemView::PositionAtTop);
        best(same, timed([&] {
                 list.Reload();
                 list.ViewList->viewport()->grab();
             }));
        runElsewhere(dm, "UPDATE INCIDENTS SET DESCRIPTION = DESCRIPTION || 'x' WHERE "
                         "ID_INCIDENT = (SELECT MIN(ID_INCIDENT) FROM INCIDENTS)");
        best(changed, timed([&] {
                 list.Reload();
                 list.ViewList->viewport()->grab();
             }));
        runElsewhere(dm, "DELETE FROM HISTORY WHERE ID_INCIDENT = (SELECT MAX(ID_INCIDENT) FROM "
                         "INCIDENTS)");
        runElsewhere(dm, "DELETE FROM INCIDENTS WHERE ID_INCIDENT = (SELECT MAX(ID_INCIDENT) "
                         "FROM INCIDENTS)");
        best(deleted, timed([&] {
                 list.Reload();
                 list.ViewList->viewport()->grab();
             }));
    }
    std::printf("sorted list shown (load, sort, paint): %.1f ms\n", load / 1e6);
    std::printf("re-run, all rows selected, nothing changed: %.1f ms, ratio %.3f (target <= 1.2)\n",
                same / 1e6, double(same) / double(load));
    std::printf("re-run, one row changed: %.1f ms, ratio %.3f (target <= 1.2)\n", changed / 1e6,
                double(changed) / double(load));
    std::printf("re-run, one row deleted (reset, selection and scroll put back): %.1f ms, "
                "ratio %.3f (target <= 1.2)\n",
                deleted / 1e6, double(deleted) / double(load));
}

// Bytes the program holds on the heap now (freed memory not counted,
// however the allocator keeps it).
qint64 liveHeapBytes() {
    const struct mallinfo2 info = mallinfo2();
    return qint64(info.uordblks + info.hblkhd);
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int incidents = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int folders = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
    const bool onlyBackground = argc > 3 && QByteArray(argv[3]) == "background";
    try {
        prepareFirebirdEnvironment();
        TMessagesManager catalogue;
        catalogue.LoadLanguage(QString());
        MessagesManager = &catalogue;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.fdb"));
        createBenchDatabase(path);

        TdmData dm;
        dmData = &dm;
        dm.OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QStringLiteral("tessaract"));
        const int project = generateBenchProject(dm, folders, incidents);
        dm.LoadUsers(project);
        dm.LoadAllProjects(project);
        dm.LoadLookupLists(false);
        dm.IncidentsSQL = TdmData::IncidentsStatement(project, QString());

        fetchOnly(dm); // warm the page cache
        QElapsedTimer timer;
        qint64 bestFetch = -1, bestLoad = -1, bestShow = -1;
        int rows = 0;
        qint64 memory = 0, memoryShown = 0, memorySorted = 0, memoryKept = 0;
        qint64 heapLoaded = 0, heapSorted = 0;
        for (int run = 0; run < 3; ++run) {
            timer.start();
            fetchOnly(dm);
            const qint64 fetch = timer.nsecsElapsed();

            TIncidentsModel model;
            if (run == 0) {
                // The collation data and the sorting thread are loaded once
                // per program, not per row: not counted.
                TIncidentRow row;
                row.Description = QStringLiteral("warm");
                model.setRows(std::vector<TIncidentRow>(30000, row));
                TIncidentsProxyModel proxy;
                proxy.setSourceModel(&model);
                proxy.sort(TIncidentsModel::ColumnSubject);
                model.clear();
                malloc_trim(0);
            }
            if (onlyBackground) {
                bestFetch = bestFetch < 0 ? fetch : qMin(bestFetch, fetch);
                continue;
            }
            const qint64 before = residentKiB();
            const qint64 heapBefore = liveHeapBytes();
            timer.restart();
            model.loadFromQuery(dm.qrCustomGetIncidents);
            const qint64 load = timer.nsecsElapsed();
            // Freed rows of an earlier run would be reused: the first run tells.
            if (run == 0) {
                memory = residentKiB() - before;
                heapLoaded = liveHeapBytes() - heapBefore;
                // What the view adds: the proxy's row maps, then a text sort's ranks.
                TIncidentsProxyModel proxy;
                proxy.setSourceModel(&model);
                memoryShown = residentKiB() - before;
                proxy.sort(TIncidentsModel::ColumnSubject);
                memorySorted = residentKiB() - before;
                heapSorted = liveHeapBytes() - heapBefore;
                // What the sort keeps, without the freed memory it used on the way.
                malloc_trim(0);
                memoryKept = residentKiB() - before;
            }
            rows = model.rowCount();

            timer.restart();
            auto* list = new TFIncidentsList;
            list->resize(900, 600);
            list->show();
            list->ViewList->viewport()->grab(); // paints the first screen
            const qint64 show = timer.nsecsElapsed();
            delete list;

            bestFetch = bestFetch < 0 ? fetch : qMin(bestFetch, fetch);
            bestLoad = bestLoad < 0 ? load : qMin(bestLoad, load);
            bestShow = bestShow < 0 ? show : qMin(bestShow, show);
        }

        if (!onlyBackground) {
            TFIncidentsList list;
            list.show();
            list.Loader->finish();
            list.qeListViewExport->ExportType = xtCSV;
            list.qeListViewExport->ExportStyle = xsFile;
            list.qeListViewExport->FileName = dir.filePath(QStringLiteral("list.csv"));
            list.qeListViewExport->setProgress(nullptr);
            timer.restart();
            list.qeListViewExport->Execute();
            const qint64 exportTime = timer.nsecsElapsed();
            const qint64 bytes = QFileInfo(list.qeListViewExport->LastOutputName()).size();

            std::printf("rows: %d\n", rows);
            std::printf("fetch only (reference): %.1f ms (%.2f us per row)\n", bestFetch / 1e6,
                        bestFetch / 1e3 / rows);
            std::printf("model load: %.1f ms (%.2f us per row)\n", bestLoad / 1e6,
                        bestLoad / 1e3 / rows);
            std::printf("ratio model load / fetch: %.3f (target <= 1.3)\n",
                        double(bestLoad) / double(bestFetch));
            std::printf("window shown, first screen painted: %.1f ms, ratio to fetch %.3f\n",
                        bestShow / 1e6, double(bestShow) / double(bestFetch));
            std::printf("resident memory of the loaded rows: %lld KiB (%.0f bytes per row)\n",
                        memory, memory * 1024.0 / rows);
            // Resident memory also keeps what the sort used and freed (the
            // allocator holds it for later use); the live heap tells what the
            // list keeps.
            std::printf("resident memory with the view's proxy: %.0f bytes per row; sorted by "
                        "subject: %.0f bytes per row, %.0f once freed memory is returned\n",
                        memoryShown * 1024.0 / rows, memorySorted * 1024.0 / rows,
                        memoryKept * 1024.0 / rows);
            std::printf("live heap of the list: %.0f bytes per row loaded, %.0f with the view's "
                        "proxy sorted by subject: ratio %.3f (target <= 1.10)\n",
                        double(heapLoaded) / rows, double(heapSorted) / rows,
                        double(heapSorted) / double(heapLoaded));
            std::printf("CSV export: %.1f ms for %lld bytes, ratio to fetch %.3f\n",
                        exportTime / 1e6, bytes, double(exportTime) / double(bestFetch));
            {
                TIncidentsModel model;
                model.setCaptions(IncidentColumnCaptions(MessagesManager->IncidentsList));
                model.loadFromQuery(dm.qrCustomGetIncidents);
                sortAndFilter(model);
            }
        }
        qint64 narrowFetch = -1;
        for (int run = 0; run < 3; ++run) {
            timer.restart();
            fetchOnly(dm, true);
            narrowFetch = run == 0 ? timer.nsecsElapsed() : qMin(narrowFetch, timer.nsecsElapsed());
        }
        dm.qrCustomGetIncidents.setSQL(dm.IncidentsSQL);
        std::printf("fetch only, the list's columns from the statement as a derived table: "
                    "%.1f ms, ratio to the whole rows' fetch %.3f\n",
                    narrowFetch / 1e6, double(narrowFetch) / double(bestFetch));
        for (int sortColumn :
             {-1, int(TIncidentsModel::ColumnID), int(TIncidentsModel::ColumnSubject)}) {
            BackgroundLoad best;
            for (int run = 0; run < 3; ++run) {
                const BackgroundLoad load = backgroundLoad(sortColumn);
                if (run == 0 || load.full < best.full)
                    best = load;
            }
            std::printf("background load%s: %d rows (%s), first screen painted %.1f ms "
                        "(target <= 100), whole list %.1f ms, ratio to fetch %.3f (target <= "
                        "1.1), to the fetch of the list's columns %.3f, longest step of the event "
                        "loop %.1f ms\n",
                        sortColumn < 0                            ? ""
                        : sortColumn == TIncidentsModel::ColumnID ? ", sorted by ID"
                                                                  : ", sorted by subject",
                        best.rows, best.narrowed ? "list columns" : "every column",
                        best.firstPaint / 1e6, best.full / 1e6, best.full / 1e6 / (bestFetch / 1e6),
                        double(best.full) / double(narrowFetch), best.longestStep / 1e6);
        }
        if (!onlyBackground)
            reloadTimes(dm);
        dmData = nullptr;
        dm.CloseConnection();
        return 0;
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
