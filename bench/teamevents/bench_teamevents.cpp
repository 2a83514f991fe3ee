// The time from a commit's return in another process (the tests' writer) to the
// listener hearing its event, to the hub's coalesced signal and to the
// incidents model reloaded after it, on the embedded engine and, when
// QUILLORY_TEST_FB_SERVER names the loopback server (the env file of
// scripts/fb-test-server.sh), on the server; then the signals a burst of
// commits gives, against the commits.
//
//   bench_teamevents [ROUNDS=30] [BURST=1000]
#include "uDbTestKit.h"
#include "uErrors.h"
#include "uEventWriter.h"
#include "uFbEvents.h"
#include "uIncidentsModel.h"
#include "uMessagesManager.h"
#include "uTeamEvents.h"
#include "udmData.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// 3 - ID_STATUS swaps 1 and 2, so the row stays in the IN (1, 2) set. Every commit therefore
// changes the same lowest-id row for real.
const char* const SaveOne = "UPDATE INCIDENTS SET ID_STATUS = 3 - ID_STATUS WHERE ID_INCIDENT = "
                            "(SELECT MIN(ID_INCIDENT) FROM INCIDENTS WHERE ID_PROJECT = 1 AND "
                            "ID_STATUS IN (1, 2))";

// Runs the event loop until done() or the time-out; false on time-out.
template <typename Done> bool waitFor(Done done, int timeoutMs) {
    // done() is tested before the clock, so a condition met just at the limit still counts as
    // success. Each wait for events lasts at most 5 ms, so the time-out overshoots by about that
    // much.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

struct Figures {
    std::vector<double> values;
    // Stored in milliseconds; for example, 1,500,000 ns is stored as 1.5.
    void add(qint64 nanoseconds) { values.push_back(nanoseconds / 1e6); }
    // Sorts in place, hence not const. With an even count this takes the upper middle: of 4
    // values, index 2, the third smallest.
    double median() {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0 : values[values.size() / 2];
    }
    double max() const {
        return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    }
};

void run(const char* engine, const dbtestkit::Target& target, int rounds, int burst) {
    TTeamEvents hub;
    hub.setProject(1);
    hub.listen(target.server, target.database, target.user, target.password);
    // heardAt keeps only the first event of a round, while signalledAt and refreshedAt keep the
    // last. All three are reset before each commit.
    qint64 heardAt = 0, signalledAt = 0, refreshedAt = 0;
    int heard = 0, signalled = 0;
    TdmData dm;
    dm.OpenConnection(target.server, target.database, target.user, target.password);
    dm.UserName = QStringLiteral("admin");
    dm.LoadUsers(1);
    TIncidentsModel model;
    QObject::connect(hub.listener(), &TFbEvents::eventReceived, [&] {
        ++heard;
        if (!heardAt)
            heardAt = TEventWriter::now();
    });
    QObject::connect(&hub, &TTeamEvents::incidentsChanged, [&] {
        ++signalled;
        signalledAt = TEventWriter::now();
        // The reload runs inside the signal handler, so refreshedAt includes the time to load
        // folder 0 of project 1.
        LoadFolderIncidents(dm, 1, 0, model);
        refreshedAt = TEventWriter::now();
    });
    // The hub must be listening before the first commit, or that commit's event could go unheard.
    if (!waitFor([&] { return hub.listening(); }, 30000)) {
        std::printf("%s: not listening after 30 s\n", engine);
        return;
    }
    TEventWriter writer(target);
    Figures toEvent, toSignal, toRefresh;
    for (int round = 0; round < rounds; ++round) {
        heardAt = signalledAt = refreshedAt = 0;
        const qint64 committed = writer.commit({QLatin1String(SaveOne)});
        // A round without a refresh ends this engine's measurement, burst included.
        if (!waitFor([&] { return refreshedAt != 0; }, 5000)) {
            std::printf("%s: round %d: no signal within 5 s\n", engine, round);
            return;
        }
        toEvent.add(heardAt - committed);
        toSignal.add(signalledAt - committed);
        toRefresh.add(refreshedAt - committed);
    }
    std::printf("%s, %d commits, each waited for:\n", engine, rounds);
    std::printf("  commit -> event heard:      median %7.2f ms, max %7.2f ms (target < 1000 ms, "
                "typically < 100 ms)\n",
                toEvent.median(), toEvent.max());
    std::printf("  commit -> coalesced signal: median %7.2f ms, max %7.2f ms (of which %d ms "
                "coalescing)\n",
                toSignal.median(), toSignal.max(), TTeamEvents::CoalesceMilliseconds);
    std::printf("  commit -> list reloaded:    median %7.2f ms, max %7.2f ms (%d rows; target < "
                "1000 ms)\n",
                toRefresh.median(), toRefresh.max(), model.rowCount());

    // Counters are reset so the burst's figures stand alone. Each signal triggers one reload, so
    // the signal count is printed as the reload count as well.
    heard = signalled = 0;
    QElapsedTimer clock;
    clock.start();
    writer.burst(burst, QLatin1String(SaveOne));
    const qint64 burstMs = clock.elapsed();
    // The condition is never true, so this always waits the full time. That lets late deliveries
    // and the last coalesced signal arrive before counting.
    waitFor([] { return false; }, 500 + TTeamEvents::CoalesceMilliseconds);
    std::printf("  burst of %d commits in %lld ms: %d deliveries heard, %d signals, %d list "
                "reloads (target: a few, not %d)\n",
                burst, burstMs, heard, signalled, signalled, burst);
    hub.stopListening(5000);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A non-numeric or non-positive argument is read by atoi as 0 or less and raised to 1.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 30;
    const int burst = argc > 2 ? std::max(1, atoi(argv[2])) : 1000;
    MessagesManager = new TMessagesManager;
    try {
        dbtestkit::prepare();
        run("embedded", dbtestkit::embeddedTarget(true), rounds, burst);
        if (dbtestkit::serverAvailable())
            run("loopback server", dbtestkit::serverTarget(true), rounds, burst);
        else
            std::printf("loopback server: skipped (%s)\n", dbtestkit::serverMissingReason());
    } catch (const QuilloryError& error) {
        std::fprintf(stderr, "%s\n", qPrintable(error.message()));
        return 1;
    }
    // Waits for the event listeners to stop before MessagesManager is deleted.
    TFbEvents::waitForStopped(30000);
    delete MessagesManager;
    return 0;
}
