/*
 * Drives the stress runs. For each engine it builds a template demo database once; then, for each
 * mode and each run, it copies the template fresh, starts worker processes of this same program on
 * the copy, releases them together, watches them for hangs and checks the result. Counts read from
 * the database before and after the run are set against the tallies the workers print as JSON,
 * which gives the integrity problems, and gfix validation adds its error count. Each run prints a
 * row, each engine and mode prints a summary row, and the exit code is 0 only when every run
 * passed.
 */
#include "uStressRun.h"

#include "uErrors.h"
#include "uFbEnvironment.h"
#include "udmData.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

namespace {

// The server script and the database script are looked up under this folder.
const char* const sourceDir = QUILLORY_SOURCE_DIR;

void say(const QString& text) {
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

// stdout and stderr are merged into the returned text. After timeoutMs (five minutes by default)
// the tool is killed, exitCode is set to -1 and the text says it did not finish; a crash also
// gives -1.
QString runTool(const QString& program, const QStringList& arguments, int* exitCode,
                int timeoutMs = 300000) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        *exitCode = -1;
        return QStringLiteral("%1 did not finish").arg(program);
    }
    *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return QString::fromLocal8Bit(process.readAll());
}

// The loopback server: the one the tests' environment names, or a private one
// started here for as long as the run lasts.
class Server {
public:
    // When the tests' server is named, nothing is started and dir_ stays empty, so the destructor
    // stops nothing. Otherwise the script starts a server under workDir/server and writes `export
    // NAME=value` lines. These are copied into this process's environment, which read() and the
    // worker processes then use.
    explicit Server(const QString& workDir) {
        if (!qEnvironmentVariableIsEmpty("QUILLORY_TEST_FB_SERVER")) {
            read();
            return;
        }
        dir_ = workDir + QStringLiteral("/server");
        int code = 0;
        const QString out = runTool(QString::fromLatin1(sourceDir) + "/scripts/fb-test-server.sh",
                                    {QStringLiteral("start"), dir_}, &code);
        if (code != 0)
            throw QuilloryError(QStringLiteral("Cannot start a Firebird server: ") + out);
        QFile env(dir_ + QStringLiteral("/env"));
        if (!env.open(QIODevice::ReadOnly))
            throw QuilloryError(QStringLiteral("The server wrote no env file."));
        static const QRegularExpression line(QStringLiteral("^export (\\w+)=(.*)$"));
        for (const QByteArray& raw : env.readAll().split('\n')) {
            const auto match = line.match(QString::fromLocal8Bit(raw));
            if (match.hasMatch())
                qputenv(match.captured(1).toLatin1().constData(), match.captured(2).toLocal8Bit());
        }
        read();
    }
    ~Server() {
        if (dir_.isEmpty())
            return;
        int code = 0;
        runTool(QString::fromLatin1(sourceDir) + "/scripts/fb-test-server.sh",
                {QStringLiteral("stop"), dir_}, &code);
    }
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // A target is QUILLORY_TEST_FB_DIR plus the file name, with the user defaulting to SYSDBA.
    StressTarget target(const QString& fileName) const {
        StressTarget t;
        t.server = server_;
        t.database = databases_ + QLatin1Char('/') + fileName;
        t.user = user_;
        t.password = password_;
        return t;
    }

private:
    void read() {
        server_ = qEnvironmentVariable("QUILLORY_TEST_FB_SERVER");
        databases_ = qEnvironmentVariable("QUILLORY_TEST_FB_DIR");
        user_ = qEnvironmentVariable("QUILLORY_TEST_FB_USER", QStringLiteral("SYSDBA"));
        password_ = qEnvironmentVariable("QUILLORY_TEST_FB_PASSWORD");
    }
    QString dir_, server_, databases_, user_, password_;
};

// Any non-zero exit of the script throws an error carrying the script's output.
void createDemoDatabase(const StressTarget& target, bool forcedWrites) {
    QStringList arguments{target.text(), QStringLiteral("--demo"),     QStringLiteral("--user"),
                          target.user,   QStringLiteral("--password"), target.password};
    if (!forcedWrites)
        arguments << QStringLiteral("--no-forced-writes");
    int code = 0;
    const QString out =
        runTool(QString::fromLatin1(sourceDir) + "/scripts/create-db.sh", arguments, &code);
    if (code != 0)
        throw QuilloryError(QStringLiteral("create-db.sh %1 failed: %2").arg(target.text(), out));
}

// A fresh database for each run: a copy of a template made once (the folder
// of the loopback server's databases is a local one).
StressTarget freshDatabase(const StressTarget& templ, const QString& name) {
    // The copy sits beside the template. The old file is removed first because QFile::copy does
    // not overwrite an existing file, and the copy is then made readable and writable by every
    // account.
    StressTarget copy = templ;
    copy.database = QFileInfo(templ.database).dir().filePath(name);
    QFile::remove(copy.database);
    if (!QFile::copy(templ.database, copy.database))
        throw QuilloryError(QStringLiteral("Cannot copy %1.").arg(templ.database));
    QFile::setPermissions(copy.database, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                             QFile::WriteGroup | QFile::ReadOther |
                                             QFile::WriteOther);
    return copy;
}

// The figures read from one database: history rows, saved queries and their duplicates, folders
// caught in a parent cycle, and the incidents whose description starts with 'stress create'.
struct Counts {
    int history = 0;
    QSet<int> createdFound;
    int createdHistoryWrong = 0;
    int cycles = 0;
    int queries = 0;          // saved queries
    int duplicateQueries = 0; // saved queries whose user has another of the same name
};

// Returns the first column of the first row, or 0 when the query returns no row.
int scalar(TdmData& dm, const QString& sql) {
    TFbQuery query(&dm.dbServer, &dm.transDefault);
    query.setSQL(sql);
    query.open();
    const int value = query.next() ? query.asInteger(0) : 0;
    query.close();
    return value;
}

// Opens a connection of its own, so it is called while no worker is running, before and after a
// run.
Counts countRows(const StressTarget& target) {
    Counts counts;
    TdmData dm;
    dm.OpenConnection(target.server, target.database, target.user, target.password);
    counts.history = scalar(dm, QStringLiteral("SELECT COUNT(*) FROM HISTORY"));
    counts.queries = scalar(dm, QStringLiteral("SELECT COUNT(*) FROM QUERY"));
    // Counts each query that has an earlier one with the same user and name, so three queries
    // sharing a name count as 2.
    counts.duplicateQueries = scalar(
        dm, QStringLiteral("SELECT COUNT(*) FROM QUERY Q WHERE EXISTS (SELECT 1 FROM QUERY P "
                           "WHERE P.ID_USER = Q.ID_USER AND P.NAME = Q.NAME AND P.ID_QUERY < "
                           "Q.ID_QUERY)"));
    TFbQuery created(&dm.dbServer, &dm.transDefault);
    created.setSQL(QStringLiteral(
        "SELECT I.ID_INCIDENT, (SELECT COUNT(*) FROM HISTORY H WHERE H.ID_INCIDENT = "
        "I.ID_INCIDENT) FROM INCIDENTS I WHERE I.DESCRIPTION STARTING WITH 'stress create'"));
    created.open();
    while (created.next()) {
        counts.createdFound.insert(created.asInteger(0));
        if (created.asInteger(1) != 1)
            ++counts.createdHistoryWrong;
    }
    created.close();
    // A folder whose walk to the top never ends is part of a cycle.
    QMap<int, int> parent;
    TFbQuery folders(&dm.dbServer, &dm.transDefault);
    folders.setSQL(QStringLiteral("SELECT ID_FOLDER, ID_PARENT FROM FOLDERS"));
    folders.open();
    while (folders.next())
        parent.insert(folders.asInteger(0), folders.isNull(1) ? 0 : folders.asInteger(1));
    folders.close();
    for (auto it = parent.begin(); it != parent.end(); ++it) {
        int walk = it.key(), steps = 0;
        // The walk stops at 0 or after more steps than there are folders, which only a loop can
        // reach. With 1→2 and 2→1, walk is still non-zero after three steps, so both folders
        // count. A folder whose chain only leads into a cycle counts as well.
        while (walk != 0 && steps <= parent.size()) {
            walk = parent.value(walk, 0);
            ++steps;
        }
        if (walk != 0)
            ++counts.cycles;
    }
    dm.CloseConnection();
    return counts;
}

// The database's own account of the run, against what the workers reported.
QMap<QString, int> integrity(const Counts& before, const Counts& after, const StressTally& tally,
                             StressMode mode, bool complete) {
    // Cycles and duplicate names are reported even when a worker was killed; the comparisons
    // against saves that follow need every tally.
    QMap<QString, int> problems;
    if (after.cycles > 0)
        problems[QStringLiteral("folders in a cycle")] = after.cycles;
    if (after.duplicateQueries > 0)
        problems[QStringLiteral("saved-query names stored twice")] = after.duplicateQueries;
    if (!complete)
        return problems; // a killed worker's saves are not known
    // Every save of an incident leaves exactly one history row; every saved
    // query one row of QUERY.
    const int written = mode == StressMode::Queries ? after.queries - before.queries
                                                    : after.history - before.history;
    if (mode != StressMode::Moves && written != tally.saves)
        problems[QStringLiteral("rows written against saves")] = written - tally.saves;
    QSet<int> reported;
    // Each repeat of an id counts once, and each reported id absent from the database counts as
    // missing.
    for (int id : tally.created) {
        if (reported.contains(id))
            ++problems[QStringLiteral("an incident id given twice")];
        reported.insert(id);
        if (!after.createdFound.contains(id))
            ++problems[QStringLiteral("a created incident missing")];
    }
    // Only the after set is used here. 12 'stress create' incidents found against 10 distinct
    // reported ids adds 2.
    if (after.createdFound.size() != reported.size())
        problems[QStringLiteral("created incidents not reported")] +=
            int(after.createdFound.size()) - int(reported.size());
    if (after.createdHistoryWrong > 0)
        problems[QStringLiteral("created incident without exactly one history row")] =
            after.createdHistoryWrong;
    return problems;
}

// A run passes only with no hang, no validation error, no integrity problem and no error in the
// tally.
struct RunResult {
    StressTally tally;
    int hangs = 0;
    int validation = 0;
    QMap<QString, int> integrity;
    double seconds = 0;
    bool ok() const {
        return hangs == 0 && validation == 0 && integrity.isEmpty() && tally.errorCount() == 0;
    }
};

// gdb gets up to 60 s to attach and dump every thread's stack, and its merged output is written to
// the file.
void backtrace(qint64 pid, const QString& file) {
    int code = 0;
    const QString out =
        runTool(QStringLiteral("gdb"),
                {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"),
                 QStringLiteral("-ex"), QStringLiteral("thread apply all bt")},
                &code, 60000);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(out.toLocal8Bit());
}

RunResult runOnce(const StressOptions& options, StressMode mode, const StressTarget& target,
                  const QString& label) {
    RunResult result;
    const Counts before = countRows(target);
    std::vector<std::unique_ptr<QProcess>> workers;
    for (int i = 0; i < options.procs; ++i) {
        auto worker = std::make_unique<QProcess>();
        worker->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // stderr goes straight through to ours; stdout is read here for the ready line, the dots
        // and the tally.
        worker->start(options.self,
                      {QStringLiteral("worker"), stressModeName(mode), QString::number(i),
                       QString::number(options.ops), target.text(), target.user, target.password,
                       QStringLiteral("--together")});
        workers.push_back(std::move(worker));
    }
    // Every worker connects first; then all start their work at once.
    for (auto& worker : workers)
        while (!worker->canReadLine() && worker->state() != QProcess::NotRunning &&
               worker->waitForReadyRead(60000)) {
        }
    // Each worker has now said ready, ended, or stayed silent for a 60 s wait. The clock starts
    // only after that, so connecting is not counted in the run's seconds.
    QElapsedTimer clock;
    clock.start();
    for (auto& worker : workers) {
        // "go" is sent even to a worker that never said ready. Closing its input afterwards makes
        // any later read on its stdin see end of input.
        if (worker->canReadLine() && worker->peek(6) == "ready\n")
            worker->readLine();
        worker->write("go\n");
        worker->closeWriteChannel();
    }
    // A worker that has done nothing for watchdogSeconds hangs: its backtrace
    // is taken and it is killed. A slow one (a loaded disk) is left alone.
    bool complete = true;
    // lastProgress starts at 0, the moment of the go, so a worker that never writes is judged from
    // then.
    std::vector<QByteArray> output(workers.size());
    std::vector<qint64> lastProgress(workers.size(), 0);
    for (;;) {
        bool running = false;
        for (std::size_t i = 0; i < workers.size(); ++i) {
            QProcess& worker = *workers[i];
            // The short wait on each worker paces the loop: with five workers a pass takes at most
            // about 25 ms.
            worker.waitForFinished(5); // also the loop's pause
            const QByteArray more = worker.readAllStandardOutput();
            if (!more.isEmpty()) {
                output[i] += more;
                lastProgress[i] = clock.elapsed();
            }
            if (worker.state() == QProcess::NotRunning)
                continue;
            running = true;
            // Any output resets a worker's watchdog. With a 60 s watchdog, a worker that has been
            // silent for 61 s is treated as hung.
            if (clock.elapsed() - lastProgress[i] < qint64(options.watchdogSeconds) * 1000)
                continue;
            ++result.hangs;
            complete = false;
            const QString file =
                options.workDir + QStringLiteral("/hang-%1-worker%2.txt").arg(label).arg(i);
            backtrace(worker.processId(), file);
            say(QStringLiteral("  hang: worker %1 of %2 did nothing for %3 s; backtrace in %4")
                    .arg(i)
                    .arg(label)
                    .arg(options.watchdogSeconds)
                    .arg(file));
            worker.kill();
            worker.waitForFinished();
            // Clearing the output lets the loop below recognise this worker as killed, since kill
            // ends it as a crash.
            output[i].clear();
        }
        if (!running)
            break;
    }
    for (std::size_t i = 0; i < workers.size(); ++i) {
        QProcess& worker = *workers[i];
        if (output[i].isEmpty() && worker.exitStatus() == QProcess::CrashExit)
            continue; // killed as a hang, counted above
        output[i] += worker.readAllStandardOutput();
        // The tally is the last line; the ready line, if it was not consumed, and the line of dots
        // come before it.
        const QList<QByteArray> lines = output[i].trimmed().split('\n');
        const QJsonDocument doc = QJsonDocument::fromJson(lines.last());
        // A crash, or a last line that is not a JSON object, counts as an error and marks the
        // tallies incomplete.
        if (worker.exitStatus() != QProcess::NormalExit || !doc.isObject()) {
            ++result.tally.errors[QStringLiteral("worker ended abnormally")];
            complete = false;
            continue;
        }
        result.tally.add(StressTally::fromJson(doc.object()));
    }
    result.seconds = clock.elapsed() / 1000.0;
    // A failure to read the counts back becomes an integrity problem keyed by the error's kind, so
    // this run fails but the program goes on.
    try {
        const Counts after = countRows(target);
        result.integrity = integrity(before, after, result.tally, mode, complete);
    } catch (const std::exception& error) {
        result.integrity[QStringLiteral("cannot read back: ") + errorKind(errorText(error))] = 1;
    }
    // Validation runs even after a hang or a failed read-back.
    const StressValidation validation = validateDatabase(target);
    result.validation = validation.errors;
    if (validation.errors > 0)
        say(QStringLiteral("  gfix on %1:\n%2").arg(label, validation.output.trimmed()));
    return result;
}

// Gives '3 x name' parts joined by '; ', in key order.
QString kindsText(const QMap<QString, int>& kinds) {
    QStringList parts;
    for (auto it = kinds.begin(); it != kinds.end(); ++it)
        parts << QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
    return parts.join(QStringLiteral("; "));
}

// Negative widths left-align the engine and mode. The errors column is the tally's errors plus
// every integrity count, and the last column lists each kind, with integrity problems prefixed
// 'integrity: '.
QString row(const QString& engine, const QString& mode, const QString& run, const RunResult& r) {
    QMap<QString, int> other = r.tally.errors;
    for (auto it = r.integrity.begin(); it != r.integrity.end(); ++it)
        other[QStringLiteral("integrity: ") + it.key()] += it.value();
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10  %11")
        .arg(engine, -9)
        .arg(mode, -9)
        .arg(run, 4)
        .arg(r.tally.saves + r.tally.reads, 7)
        .arg(r.tally.conflicts, 9)
        .arg(r.tally.refusals, 8)
        .arg(
            r.tally.errorCount() +
                [&] {
                    int n = 0;
                    for (int v : r.integrity)
                        n += v;
                    return n;
                }(),
            6)
        .arg(r.hangs, 5)
        .arg(r.validation, 10)
        .arg(r.seconds, 7, 'f', 1)
        .arg(kindsText(other));
}

} // namespace

// Sums every 'errors : N' that gfix prints, so two sections reporting 0 and 3 give 3.
StressValidation validateDatabase(const StressTarget& target) {
    StressValidation validation;
    int code = 0;
    validation.output =
        runTool(QStringLiteral("gfix"),
                {QStringLiteral("-v"), QStringLiteral("-full"), QStringLiteral("-user"),
                 target.user, QStringLiteral("-password"), target.password, target.text()},
                &code);
    static const QRegularExpression count(QStringLiteral("errors\\s*:\\s*(\\d+)"));
    auto it = count.globalMatch(validation.output);
    while (it.hasNext())
        validation.errors += it.next().captured(1).toInt();
    if (code != 0 && validation.errors == 0)
        validation.errors = 1; // gfix itself failed: nothing says the database is sound
    return validation;
}

int runStress(const StressOptions& options) {
    // The scratch folder is deleted when runStress returns. When a work folder was given, scratch
    // goes unused and the given folder is kept.
    QTemporaryDir scratch(QDir::tempPath() + QStringLiteral("/quillory-stress-XXXXXX"));
    StressOptions opts = options;
    if (opts.workDir.isEmpty())
        opts.workDir = scratch.path();
    QDir().mkpath(opts.workDir);
    if (opts.modes.isEmpty())
        opts.modes = stressModeNames();
    prepareFirebirdEnvironment();

    // The private server starts only when the server engine is reached, and at most once; the
    // unique_ptr stops it at return.
    std::unique_ptr<Server> server;
    say(QStringLiteral("%1 processes x %2 operations, %3 run(s) per engine and mode, watchdog "
                       "%4 s, forced writes %5")
            .arg(opts.procs)
            .arg(opts.ops)
            .arg(opts.runs)
            .arg(opts.watchdogSeconds)
            .arg(opts.forcedWrites ? QStringLiteral("on") : QStringLiteral("off")));
    say(QStringLiteral("engine    mode       run    work conflicts refusals errors hangs "
                       "validation seconds  other errors"));
    bool allOk = true;
    QStringList summary;
    for (const QString& engine : std::as_const(opts.engines)) {
        StressTarget templ;
        if (engine == QLatin1String("server")) {
            if (!server)
                server = std::make_unique<Server>(opts.workDir);
            templ = server->target(QStringLiteral("stress-template.fdb"));
        } else {
            templ.database = opts.workDir + QStringLiteral("/stress-template.fdb");
        }
        // The template is made anew for each engine and removed once all of that engine's modes
        // are done.
        QFile::remove(templ.database);
        createDemoDatabase(templ, opts.forcedWrites);
        for (const QString& modeName : std::as_const(opts.modes)) {
            StressMode mode = StressMode::Same;
            if (!parseStressMode(modeName, &mode))
                throw QuilloryError(QStringLiteral("Unknown mode %1.").arg(modeName));
            RunResult total;
            int failedRuns = 0;
            // Each run gets its own copy named engine-mode-run, for example embedded-same-2.fdb.
            // Only a passing run's copy is deleted, so a failing run's database stays in the
            // folder.
            for (int run = 1; run <= opts.runs; ++run) {
                const QString label = QStringLiteral("%1-%2-%3").arg(engine, modeName).arg(run);
                const StressTarget target = freshDatabase(templ, label + QStringLiteral(".fdb"));
                const RunResult r = runOnce(opts, mode, target, label);
                say(row(engine, modeName, QString::number(run), r));
                total.tally.add(r.tally);
                total.hangs += r.hangs;
                total.validation += r.validation;
                total.seconds += r.seconds;
                for (auto it = r.integrity.begin(); it != r.integrity.end(); ++it)
                    total.integrity[it.key()] += it.value();
                if (!r.ok())
                    ++failedRuns;
                if (r.ok())
                    QFile::remove(target.database);
            }
            // One failed run of any engine or mode makes the whole result FAIL and the exit code
            // 1.
            allOk = allOk && failedRuns == 0;
            summary
                << row(engine, modeName, QStringLiteral("all"), total) +
                       QStringLiteral("  [%1 of %2 runs failed]").arg(failedRuns).arg(opts.runs);
        }
        QFile::remove(templ.database);
    }
    say(QStringLiteral("\nsummary"));
    for (const QString& line : std::as_const(summary))
        say(line);
    say(allOk ? QStringLiteral("PASS") : QStringLiteral("FAIL"));
    return allOk ? 0 : 1;
}
