// Fills a database with a generated project:
//   bench_db_generate DATABASE FOLDERS INCIDENTS [SERVER USER PASSWORD]
// DATABASE must exist (scripts/create-db.sh makes one); without SERVER it is
// opened by the embedded engine.
#include "uBenchData.h"
#include "uFbEnvironment.h"
#include "udmData.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4 && args.size() != 7) {
        std::fprintf(stderr, "usage: %s DATABASE FOLDERS INCIDENTS [SERVER USER PASSWORD]\n",
                     argv[0]);
        return 2;
    }
    try {
        prepareFirebirdEnvironment();
        TdmData dm;
        const bool remote = args.size() == 7;
        dm.OpenConnection(remote ? args[4] : QString(), args[1],
                          remote ? args[5] : QStringLiteral("SYSDBA"),
                          remote ? args[6] : QStringLiteral("tessaract"));
        const int id = generateBenchProject(dm, args[2].toInt(), args[3].toInt());
        dm.CloseConnection();
        std::printf("project %d: %s folders, %s incidents\n", id, qPrintable(args[2]),
                    qPrintable(args[3]));
        return 0;
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
}
