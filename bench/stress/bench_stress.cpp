// Stress and fault probe of the data layer: processes of the program's own
// data module (TdmData, LoadIncident, SaveIncident, SaveFolder ...) working on
// one database at once.
//
//   bench_stress [--engine embedded|server|both] [--mode MODE[,MODE...]]
//                [--procs 5] [--ops 200] [--runs 9] [--watchdog 60]
//                [--no-forced-writes] [--work-dir DIR]
//   bench_stress --short      a few seconds: 3 x 30 of every mode, one run, on
//                             the embedded engine and, when the tests' loopback
//                             server is named in the environment, on it too
//   bench_stress worker MODE INDEX OPS TARGET USER PASSWORD [--together]
//                             one worker; prints its tally as JSON (with
//                             --together: "ready" once connected, then it waits
//                             for a line on its input before it starts)
//   bench_stress check TARGET [USER PASSWORD]
//                             gfix -v -full; exit code 1 on any error
//
// Modes: same, different, create, readers, moves (and steady for the fault
// script: one save every 100 ms for OPS seconds). TARGET is a path (embedded)
// or host/port:path. The server engine uses the tests' server when
// QUILLORY_TEST_FB_SERVER names it, otherwise starts a private one.
#include "uErrors.h"
#include "uFbEnvironment.h"
#include "uStressRun.h"
#include "uTerminationSignal.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <cstdio>

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: bench_stress [--short] [--engine embedded|server|both] [--mode M,...]\n"
                 "                    [--procs N] [--ops N] [--runs N] [--watchdog S]\n"
                 "                    [--no-forced-writes] [--work-dir DIR]\n"
                 "       bench_stress worker MODE INDEX OPS TARGET USER PASSWORD [--together]\n"
                 "       bench_stress check TARGET [USER PASSWORD]\n");
    return 2;
}

int worker(const QStringList& args) {
    StressMode mode = StressMode::Same;
    if ((args.size() != 8 && args.size() != 9) || !parseStressMode(args[2], &mode))
        return usage();
    prepareFirebirdEnvironment();
    // With --together the worker says "ready" once connected, starts its
    // work when a line comes on its input, and writes a dot after every
    // operation for the watchdog; its tally follows on a line of its own.
    const bool together = args.value(8) == QLatin1String("--together");
    const StressTally tally = runStressWorker(
        mode, args[3].toInt(), args[4].toInt(), StressTarget::fromText(args[5], args[6], args[7]),
        [together] {
            if (!together)
                return;
            std::printf("ready\n");
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return;
        },
        [together] {
            if (!together)
                return;
            std::fputc('.', stdout);
            std::fflush(stdout);
        });
    if (together)
        std::printf("\n");
    std::printf("%s\n", QJsonDocument(tally.toJson()).toJson(QJsonDocument::Compact).constData());
    return 0;
}

int check(const QStringList& args) {
    if (args.size() != 3 && args.size() != 5)
        return usage();
    prepareFirebirdEnvironment();
    const StressValidation validation =
        validateDatabase(StressTarget::fromText(args[2], args.value(3), args.value(4)));
    std::printf("%d validation errors\n%s", validation.errors,
                qPrintable(validation.errors ? validation.output : QString()));
    return validation.errors == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Every process as the program sets itself up (main.cpp), so that the
    // engine runs with the same signal dispositions.
    blockTerminationSignals();
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        if (args.value(1) == QLatin1String("worker"))
            return worker(args);
        if (args.value(1) == QLatin1String("check"))
            return check(args);
        StressOptions options;
        options.self = QCoreApplication::applicationFilePath();
        for (int i = 1; i < args.size(); ++i) {
            const QString& arg = args[i];
            const QString value = args.value(i + 1);
            auto number = [&](int* into) {
                bool ok = false;
                *into = value.toInt(&ok);
                ++i;
                return ok && *into > 0;
            };
            if (arg == QLatin1String("--short")) {
                options.procs = 3;
                options.ops = 30;
                options.runs = 1;
                options.forcedWrites = false;
                options.engines = {QStringLiteral("embedded")};
                if (!qEnvironmentVariableIsEmpty("QUILLORY_TEST_FB_SERVER"))
                    options.engines << QStringLiteral("server");
            } else if (arg == QLatin1String("--engine")) {
                ++i;
                if (value == QLatin1String("both"))
                    options.engines = {QStringLiteral("embedded"), QStringLiteral("server")};
                else if (value == QLatin1String("embedded") || value == QLatin1String("server"))
                    options.engines = {value};
                else
                    return usage();
            } else if (arg == QLatin1String("--mode")) {
                ++i;
                options.modes = value.split(QLatin1Char(','), Qt::SkipEmptyParts);
            } else if (arg == QLatin1String("--procs")) {
                if (!number(&options.procs))
                    return usage();
            } else if (arg == QLatin1String("--ops")) {
                if (!number(&options.ops))
                    return usage();
            } else if (arg == QLatin1String("--runs")) {
                if (!number(&options.runs))
                    return usage();
            } else if (arg == QLatin1String("--watchdog")) {
                if (!number(&options.watchdogSeconds))
                    return usage();
            } else if (arg == QLatin1String("--no-forced-writes")) {
                options.forcedWrites = false;
            } else if (arg == QLatin1String("--work-dir")) {
                ++i;
                options.workDir = value;
            } else {
                return usage();
            }
        }
        return runStress(options);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", qPrintable(errorText(error)));
        return 1;
    }
}
