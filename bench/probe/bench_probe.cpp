// Latency probe: the user's actions through the program's own code paths,
// against the loopback server behind a relay that adds a delay to each
// direction (TLatencyRelay) and counts request/answer turns, and on the
// embedded engine. Prints, per action, the statements run, the round trips
// and the time at each delay, and the tree load and reports against their
// references (one bulk fetch of the folders, one COUNT of the incidents).
//
//   bench_probe [--folders 5000] [--incidents 100000] [--delays 0,0.5,2]
//               [--work-dir DIR]
//   bench_probe --short   a small project, delays 0 and 0.5: checks that the
//                         relay carries every action and each one completes
//
// The server is the tests' (QUILLORY_TEST_FB_* from scripts/fb-test-server.sh);
// without it the probe exits with 77 (skipped). The generated project is kept
// in the work folder (default: the temporary folder) and used again by later
// runs of the same size.
#include "uBenchData.h"
#include "uErrors.h"
#include "uFbEnvironment.h"
#include "uFolderPathBox.h"
#include "uFolderTree.h"
#include "uIncidentHistory.h"
#include "uIncidentRecord.h"
#include "uIncidentsModel.h"
#include "uIncidentsReport.h"
#include "uLatencyRelay.h"
#include "uLoginSession.h"
#include "uMessagesManager.h"
#include "uOptions.h"
#include "udmData.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

// The exit code returned when the loopback server's environment variables are missing; it marks
// the run as skipped, not failed.
const int SkipCode = 77;

// The command-line settings, with the defaults of the usage line; "--short" overwrites folders,
// incidents and delays together, so a later "--folders N" still overrides its 60.
struct Options {
    int folders = 5000;
    int incidents = 100000;
    // The delay the relay adds to each direction, in milliseconds; run multiplies by 1000 before
    // handing it over, so 0.5 becomes 500 microseconds.
    QList<double> delaysMs{0, 0.5, 2};
    QString workDir;
    bool isShort = false;
};

// Where a session connects: an empty server means the embedded engine opening the database file
// directly, otherwise "host/port" as the relay's address is built.
struct Where {
    QString server; // empty: embedded
    QString database;
    QString user;
    QString password;
};

// One action's cost in one pass, each taken as the difference of a counter before and after the
// action; roundTrips stays zero when no relay is given.
struct Figures {
    quint64 statements = 0;
    quint64 roundTrips = 0;
    double ms = 0;
};

// What a run of every action leaves to check.
struct Seen {
    // The number of nodes in the whole tree, every level included, as last counted by openBrowser;
    // run compares it with the requested folder count.
    int folders = 0;
    // -1 until the first report runs; after that, each report's total is compared with the
    // previous one, across kinds and across passes.
    int reportTotal = -1;
    bool reportsAddUp = true;
};

// The actions, in the order a user meets them; each one a step of the real
// code that its window runs.
class Session {
public:
    // The session owns its own data module, so each pass opens a fresh connection; seen is held by
    // reference and must outlive it. The actions depend on each other's state and must run in the
    // listed order.
    Session(const Where& where, int projectId, Seen& seen)
        : where_(where), projectId_(projectId), seen_(seen) {}

    // The global dmData points at this session's module only after the account is accepted; logout
    // clears it again.
    void login() {
        dm_.OpenConnection(where_.server, where_.database, where_.user, where_.password);
        dm_.CheckDatabase();
        dm_.LoadActiveProjects();
        if (!LoginSession::Open(dm_, projectId_, QStringLiteral("admin"), QStringLiteral("vexil")))
            throw QuilloryError(QStringLiteral("The probe's account was refused."));
        dmData = &dm_;
    }
    // Counts the tree, then reads the root list (folder 0) three times in all, as the browser
    // window does on opening.
    void openBrowser() {
        std::vector<TFolderNode> roots;
        LoadFolderTree(dm_, projectId_, roots);
        seen_.folders = count(roots);
        LoadFolderIncidents(dm_, projectId_, 0, model_);
        // The browser's activation and its delayed selection read the root
        // list twice more.
        ReloadFolderIncidents(dm_, projectId_, 0, model_);
        ReloadFolderIncidents(dm_, projectId_, 0, model_);
        // With no roots, folder_ keeps 0 and selectFolder reads the root list again.
        if (!roots.empty())
            folder_ = roots.front().Data.FolderId;
    }
    void selectFolder() {
        LoadFolderIncidents(dm_, projectId_, folder_, model_);
        // The first listed incident becomes the one to open; an empty folder leaves -1, and
        // openIncident then throws if FindIncident returns nothing.
        incident_ = model_.rowCount() > 0 ? model_.incidentId(0) : -1;
    }
    // The path box and the history are loaded only for their cost; the history rows are thrown
    // away, while the found record is kept as the base for the save.
    void openIncident() {
        TFolderPathBox path;
        path.LoadCurrentProject();
        const std::optional<TIncidentRecord> found = FindIncident(dm_, incident_);
        if (!found)
            throw QuilloryError(QStringLiteral("The probe's incident is missing."));
        base_ = *found;
        QList<QStringList> history;
        LoadHistoryRows(dm_, incident_, history);
    }
    // Appends a line to the text and saves against the unchanged base; any outcome other than
    // Saved throws, which ends the whole probe through main's catch.
    void saveIncident() {
        TIncidentRecord edited = base_;
        edited.Text = base_.Text + QStringLiteral("\r\nProbed.");
        const TIncidentSaveResult result = SaveIncident(dm_, edited, base_, projectId_);
        if (result.outcome != TIncidentSaveResult::Outcome::Saved)
            throw QuilloryError(QStringLiteral("The probe's save was refused."));
    }
    // The whole project with an empty filter, loaded into the model through the shared incidents
    // query.
    void allIncidents() {
        dm_.IncidentsSQL = TdmData::IncidentsStatement(projectId_, QString());
        dm_.qrCustomGetIncidents.setSQL(dm_.IncidentsSQL);
        model_.loadFromQuery(dm_.qrCustomGetIncidents);
    }
    // Runs saved query 0 through the data module and then loads whatever IncidentsSQL holds
    // afterwards.
    void savedQuery() {
        dm_.ExecuteQuery(0);
        dm_.qrCustomGetIncidents.setSQL(dm_.IncidentsSQL);
        model_.loadFromQuery(dm_.qrCustomGetIncidents);
    }
    // Two checks share reportsAddUp: each report's row counts must sum to its total, and every
    // report must share one total, since every incident is counted once per lookup table. For
    // example, a status total of 400 followed by a category total of 399 marks the reports as not
    // adding up.
    void report(const QString& kind) {
        const TIncidentsReport report = BuildIncidentsReport(dm_, kind, QStringLiteral("English"));
        int sum = 0;
        for (const TReportRow& row : report.Rows)
            sum += row.Nr;
        if (seen_.reportTotal >= 0 && seen_.reportTotal != report.Total)
            seen_.reportsAddUp = false;
        seen_.reportTotal = report.Total;
        // Every generated incident carries a value of each lookup table.
        if (sum != report.Total)
            seen_.reportsAddUp = false;
    }
    // Shown and given one round of events so that the dialog builds and paints its pages, then
    // hidden; nothing is saved.
    void options() {
        TFOptions options;
        options.SetPagesForLevel(dm_.SecurityLevel);
        options.ReloadAdminLists();
        options.show();
        QApplication::processEvents();
        options.hide();
    }
    // The global is cleared before the connection closes, so it never refers to a closed module.
    void logout() {
        dmData = nullptr;
        dm_.CloseConnection();
    }

private:
    // Counts a level plus all its descendants: two roots with three children each, one of which
    // has one child, give 2 + 3 + 3 + 1 = 9.
    static int count(const std::vector<TFolderNode>& nodes) {
        int n = int(nodes.size());
        for (const TFolderNode& node : nodes)
            n += count(node.Children);
        return n;
    }

    Where where_;
    int projectId_;
    Seen& seen_;
    TdmData dm_;
    TIncidentsModel model_;
    int folder_ = 0;
    int incident_ = -1;
    TIncidentRecord base_;
};

// name is the row label of the printed table; run calls one Session method.
struct Action {
    const char* name;
    std::function<void(Session&)> run;
};

// Built once; its order is both the order the actions run in and the row order of the table, and
// runActions' figures are matched to it by position.
const QList<Action>& actions() {
    static const QList<Action> list{
        {"login", [](Session& s) { s.login(); }},
        {"open browser", [](Session& s) { s.openBrowser(); }},
        {"select folder", [](Session& s) { s.selectFolder(); }},
        {"open incident", [](Session& s) { s.openIncident(); }},
        {"save incident", [](Session& s) { s.saveIncident(); }},
        {"all incidents", [](Session& s) { s.allIncidents(); }},
        {"saved query", [](Session& s) { s.savedQuery(); }},
        {"report status", [](Session& s) { s.report(QStringLiteral("status")); }},
        {"report category", [](Session& s) { s.report(QStringLiteral("category")); }},
        {"report priority", [](Session& s) { s.report(QStringLiteral("priority")); }},
        {"report severity", [](Session& s) { s.report(QStringLiteral("severity")); }},
        {"options (admin)", [](Session& s) { s.options(); }},
    };
    return list;
}

// One pass of every action; the relay (when there is one) counts the turns.
QList<Figures> runActions(const Where& where, int projectId, const TLatencyRelay* relay,
                          Seen& seen) {
    // Each call logs in anew with a new Session. If an action throws, the exception leaves without
    // logout, and main reports it.
    QList<Figures> figures;
    Session session(where, projectId, seen);
    for (const Action& action : actions()) {
        Figures f;
        const quint64 statements = TFbQuery::executedCount();
        const quint64 trips = relay ? relay->roundTrips() : 0;
        QElapsedTimer timer;
        timer.start();
        action.run(session);
        f.ms = double(timer.nsecsElapsed()) / 1e6;
        f.statements = TFbQuery::executedCount() - statements;
        f.roundTrips = relay ? relay->roundTrips() - trips : 0;
        figures << f;
    }
    session.logout();
    return figures;
}

// Creates the database, generates the project and stores one saved query, named "Open", whose text
// is a filter fragment, for the first user the SELECT returns for the project; the saved-query
// action then runs it.
int makeProject(const QString& path, int folders, int incidents) {
    createBenchDatabase(path);
    TdmData dm;
    dm.OpenConnection(QString(), path, QStringLiteral("SYSDBA"), QStringLiteral("tessaract"));
    const int projectId = generateBenchProject(dm, folders, incidents);
    // A saved query of the project's administrator for the "saved query" action.
    dm.RestartTransaction(dm.transDefault);
    TFbQuery admin(&dm.dbServer, &dm.transDefault);
    admin.setSQL(QStringLiteral("SELECT ID_USER FROM USERS WHERE ID_PROJECT = :P"));
    admin.setInteger(QStringLiteral("P"), projectId);
    admin.open();
    admin.next();
    const int user = admin.asInteger(0);
    admin.close();
    TFbStoredProc& query = dm.procAddEditQuery;
    query.setInteger(QStringLiteral("ID_QUERY"), 0);
    query.setString(QStringLiteral("NAME"), QStringLiteral("Open"));
    query.setTextBlob(QStringLiteral("SQL"), QStringLiteral(" AND ID_STATUS < 8"));
    query.setInteger(QStringLiteral("ID_USER"), user);
    query.execute();
    dm.CommitIfActive(dm.transDefault);
    dm.CloseConnection();
    return projectId;
}

// QFile::copy does not overwrite, so the old copy is removed first; the copy is then made readable
// and writable by everyone, so the server's process can open and change the file whatever account
// it runs under.
void copyFile(const QString& from, const QString& to) {
    QFile::remove(to);
    if (!QFile::copy(from, to))
        throw QuilloryError(QStringLiteral("Cannot copy %1 to %2.").arg(from, to));
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                  QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther);
}

// Returns the fastest of the runs in milliseconds; with no runs it returns 1e18.
double bestOf(int times, const std::function<void()>& work) {
    double best = 1e18;
    for (int i = 0; i < times; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

// The tree load and each report against their references, warm (best of 5).
void printTargets(const char* engine, const Where& where, int projectId) {
    // ProjectIndex is pointed at the probed project's position in the active list, staying 0 if
    // the project is not found.
    TdmData dm;
    dm.OpenConnection(where.server, where.database, where.user, where.password);
    dm.LoadActiveProjects();
    dm.ProjectIndex = 0;
    for (int i = 0; i < dm.ProjectsList.size(); ++i)
        if (dm.ProjectsList.at(i).Id == projectId)
            dm.ProjectIndex = i;
    // The reference for the tree: the same folders read in one statement, three columns per row,
    // with no tree built.
    TFbQuery bulk(&dm.dbServer, &dm.transDefault);
    bulk.setSQL(QStringLiteral(
        "SELECT ID_FOLDER, ID_PARENT, NAME FROM FOLDERS WHERE ID_PROJECT = :ID_PROJECT"));
    bulk.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    const double fetch = bestOf(5, [&] {
        TFbCursor cursor(bulk);
        while (cursor.next()) {
            bulk.asInteger(0);
            bulk.asInteger(1);
            bulk.asString(2);
        }
    });
    const double tree = bestOf(5, [&] {
        std::vector<TFolderNode> roots;
        LoadFolderTree(dm, projectId, roots);
    });
    // The reference for the reports: one COUNT over the same incidents, so the ratio tells how far
    // each grouped report is from a single scan.
    TFbQuery count(&dm.dbServer, &dm.transDefault);
    count.setSQL(QStringLiteral("SELECT COUNT(*) FROM INCIDENTS WHERE ID_PROJECT = :ID_PROJECT"));
    count.setInteger(QStringLiteral("ID_PROJECT"), projectId);
    const double counting = bestOf(5, [&] {
        TFbCursor cursor(count);
        cursor.next();
    });
    std::printf("\n%s: folder tree %.1f ms, one bulk fetch of the folders %.1f ms: ratio %.2f\n",
                engine, tree, fetch, tree / fetch);
    std::printf("%s: one COUNT over the project's incidents %.1f ms\n", engine, counting);
    for (const char* kind : {"status", "category", "priority", "severity"}) {
        const double report = bestOf(5, [&] {
            BuildIncidentsReport(dm, QString::fromLatin1(kind), QStringLiteral("English"));
        });
        std::printf("%s: report %-8s %.1f ms: ratio %.2f\n", engine, kind, report,
                    report / counting);
    }
    dm.CommitIfActive(dm.transDefault);
    dm.CloseConnection();
}

// Returns 77 when skipped, 0 when every check passes and 1 otherwise.
int run(const Options& options) {
    const QString server = qEnvironmentVariable("QUILLORY_TEST_FB_SERVER");
    const QString serverDir = qEnvironmentVariable("QUILLORY_TEST_FB_DIR");
    if (server.isEmpty() || serverDir.isEmpty()) {
        std::printf("skipped: no loopback test server (start scripts/fb-test-server.sh and "
                    "source its env file)\n");
        return SkipCode;
    }
    // "localhost/3051" gives host "localhost" and port 3051; without a slash the whole value is
    // the host and the port is 3050.
    const qsizetype slash = server.indexOf(QLatin1Char('/'));
    const QString host = slash > 0 ? server.left(slash) : server;
    const int port = slash > 0 ? server.mid(slash + 1).toInt() : 3050;

    // An explicit folder wins; a short run uses a scratch folder removed at exit, and a full run
    // uses the system's temporary folder so that its large project is kept for later runs.
    QTemporaryDir scratch;
    const QString workDir = options.workDir.isEmpty()
                                ? (options.isShort ? scratch.path() : QDir::tempPath())
                                : options.workDir;
    QDir().mkpath(workDir);
    const QString name =
        QStringLiteral("probe-%1-%2.fdb").arg(options.folders).arg(options.incidents);
    const QString master = workDir + QLatin1Char('/') + name;
    const QString projectFile = master + QStringLiteral(".project");
    int projectId = 0;
    // The project id is reused only when both files exist; an empty or unreadable id reads as 0,
    // and the project is generated again.
    if (QFileInfo::exists(master) && QFileInfo::exists(projectFile)) {
        QFile f(projectFile);
        f.open(QIODevice::ReadOnly);
        projectId = f.readAll().trimmed().toInt();
    }
    if (projectId <= 0) {
        QFile::remove(master);
        std::printf("generating %d folders and %d incidents...\n", options.folders,
                    options.incidents);
        std::fflush(stdout);
        projectId = makeProject(master, options.folders, options.incidents);
        QFile f(projectFile);
        if (f.open(QIODevice::WriteOnly))
            f.write(QByteArray::number(projectId));
    }
    // Each engine works on a copy of its own: the saves change it.
    const QString embeddedCopy = workDir + QStringLiteral("/embedded-") + name;
    // The server opens databases by its own path, so its copy goes into the server's folder.
    const QString serverCopy = serverDir + QStringLiteral("/") + name;
    copyFile(master, embeddedCopy);
    copyFile(master, serverCopy);

    TLatencyRelay relay;
    // The relay listens on a local port and forwards to the server; sessions connect to that port
    // so each turn can be counted and delayed.
    const int relayPort = relay.start(host.toStdString(), port);
    const Where viaRelay{QStringLiteral("127.0.0.1/%1").arg(relayPort), serverCopy,
                         qEnvironmentVariable("QUILLORY_TEST_FB_USER", QStringLiteral("SYSDBA")),
                         qEnvironmentVariable("QUILLORY_TEST_FB_PASSWORD")};
    const Where embedded{QString(), embeddedCopy, QStringLiteral("SYSDBA"),
                         QStringLiteral("tessaract")};

    bool ok = true;
    Seen seen;
    // Once unmeasured, so that every measured pass finds the server warm.
    runActions(viaRelay, projectId, &relay, seen);
    QList<QList<Figures>> passes;
    // One measured pass per delay, all against the same copy, each after the one before it.
    for (double delay : options.delaysMs) {
        relay.setDelayMicroseconds(qint64(delay * 1000));
        passes << runActions(viaRelay, projectId, &relay, seen);
    }
    relay.setDelayMicroseconds(0);
    // The embedded engine gets its own unmeasured warm-up pass before the measured one.
    runActions(embedded, projectId, nullptr, seen);
    const QList<Figures> local = runActions(embedded, projectId, nullptr, seen);

    std::printf("\n%d folders, %d incidents; loopback server through the relay, delay each "
                "direction\n",
                options.folders, options.incidents);
    std::printf("%-16s %6s %7s", "action", "stmts", "trips");
    for (double delay : options.delaysMs)
        std::printf(" %9.1f ms", delay);
    std::printf(" %10s\n", "embedded");
    // Statements and trips come from the first measured pass; the times come from every pass, one
    // column per delay, then the embedded one.
    for (int a = 0; a < actions().size(); ++a) {
        const Figures& first = passes.front().at(a);
        std::printf("%-16s %6llu %7llu", actions().at(a).name,
                    static_cast<unsigned long long>(first.statements),
                    static_cast<unsigned long long>(first.roundTrips));
        for (const QList<Figures>& pass : passes)
            std::printf(" %12.1f", pass.at(a).ms);
        std::printf(" %10.1f\n", local.at(a).ms);
        // The relay must have carried every action that reads or writes.
        if (first.statements > 0 && first.roundTrips == 0)
            ok = false;
    }
    // The reference comparisons are skipped in short runs.
    if (!options.isShort) {
        printTargets("embedded", embedded, projectId);
        printTargets("loopback", viaRelay, projectId);
    }
    // seen.folders holds the count from the last pass, the embedded one.
    if (seen.folders != options.folders) {
        std::printf("the tree held %d folders, not %d\n", seen.folders, options.folders);
        ok = false;
    }
    if (!seen.reportsAddUp) {
        std::printf("the reports' rows do not add up to their totals\n");
        ok = false;
    }
    // Only the working copies are removed; the master and its project file stay for later runs.
    QFile::remove(serverCopy);
    QFile::remove(embeddedCopy);
    std::printf("%s\n", ok ? "probe passed" : "probe FAILED");
    return ok ? 0 : 1;
}

} // namespace

// An offscreen platform is set only if none is already chosen, so a display can still be requested
// from outside.
int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMessagesManager catalogue;
    MessagesManager = &catalogue;
    Options options;
    const QStringList args = app.arguments();
    // Each flag that takes a value reads the next argument and skips it; a missing, empty or
    // non-positive value falls through to the usage message and exit code 2, as does an unknown
    // argument.
    for (int i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        const QString value = args.value(i + 1);
        if (arg == QLatin1String("--short")) {
            options.isShort = true;
            options.folders = 60;
            options.incidents = 400;
            options.delaysMs = {0, 0.5};
        } else if (arg == QLatin1String("--folders") && value.toInt() > 0) {
            options.folders = value.toInt();
            ++i;
        } else if (arg == QLatin1String("--incidents") && value.toInt() > 0) {
            options.incidents = value.toInt();
            ++i;
        } else if (arg == QLatin1String("--delays") && !value.isEmpty()) {
            options.delaysMs.clear();
            // Entries that are not numbers convert to 0, that is, to a pass with no added delay.
            for (const QString& d : value.split(QLatin1Char(',')))
                options.delaysMs << d.toDouble();
            ++i;
        } else if (arg == QLatin1String("--work-dir") && !value.isEmpty()) {
            options.workDir = value;
            ++i;
        } else {
            std::fprintf(stderr, "usage: bench_probe [--short] [--folders N] [--incidents N] "
                                 "[--delays MS,...] [--work-dir DIR]\n");
            return 2;
        }
    }
    // Errors thrown by the probe are printed, and main returns 1 after clearing the catalogue
    // pointer; a normal run returns run's code directly.
    try {
        prepareFirebirdEnvironment();
        return run(options);
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
    }
    MessagesManager = nullptr;
    return 1;
}
