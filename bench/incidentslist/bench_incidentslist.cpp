// Loads a generated project's incidents into the incidents list and prints
// the times against the reference: fetching the same twelve cells through
// the same query object without keeping them. Also the time until the
// window has shown its first screen, the CSV export of the whole list, and
// the memory the loaded rows take.
//
//   bench_incidentslist [INCIDENTS=100000] [FOLDERS=1000]
#include "uBenchData.h"
#include "uFbEnvironment.h"
#include "uIncidentsList.h"
#include "uMessagesManager.h"
#include "uWorkspace.h"
#include "udmData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTreeView>
#include <cstdio>

namespace {

// Fetches every row and touches the cells the list keeps, by index.
qint64 fetchOnly(TdmData& dm) {
    TFbQuery& q = dm.qrCustomGetIncidents;
    q.setSQL(dm.IncidentsSQL);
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

qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int incidents = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int folders = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;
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
        qint64 memory = 0;
        for (int run = 0; run < 3; ++run) {
            timer.start();
            fetchOnly(dm);
            const qint64 fetch = timer.nsecsElapsed();

            TIncidentsModel model;
            const qint64 before = residentKiB();
            timer.restart();
            model.loadFromQuery(dm.qrCustomGetIncidents);
            const qint64 load = timer.nsecsElapsed();
            // Freed rows of an earlier run would be reused: the first run tells.
            if (run == 0)
                memory = residentKiB() - before;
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

        TFIncidentsList list;
        list.show();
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
        std::printf("window shown and painted: %.1f ms, ratio to fetch %.3f\n", bestShow / 1e6,
                    double(bestShow) / double(bestFetch));
        std::printf("resident memory of the loaded rows: %lld KiB (%.0f bytes per row)\n", memory,
                    memory * 1024.0 / rows);
        std::printf("CSV export: %.1f ms for %lld bytes, ratio to fetch %.3f\n", exportTime / 1e6,
                    bytes, double(exportTime) / double(bestFetch));
        dmData = nullptr;
        dm.CloseConnection();
        return 0;
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
