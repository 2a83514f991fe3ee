#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>

// Where a stress process works: the four connection values of the program's
// own connection settings (server empty: the embedded engine).
struct StressTarget {
    QString server;
    QString database;
    QString user = QStringLiteral("SYSDBA");
    QString password = QStringLiteral("tessaract");

    // "path" or "host/port:path", as scripts and gfix take it.
    QString text() const;
    static StressTarget fromText(const QString& text, const QString& user, const QString& password);
};

// What one worker process did, as it reports it on its last output line.
struct StressTally {
    int saves = 0;             // writes committed
    int conflicts = 0;         // writes refused at once because another copy held the row
    int refusals = 0;          // writes the procedures refused as they should (a folder cycle)
    int reads = 0;             // reads that found what they looked for
    int lastStreak = 0;        // saves in a row at the end, with no error after them
    QMap<QString, int> errors; // everything else, by kind
    QList<int> created;        // ids of incidents created

    int errorCount() const;
    QJsonObject toJson() const;
    static StressTally fromJson(const QJsonObject& object);
    void add(const StressTally& other);
};

// The kinds of work a worker does, all through the program's data module.
enum class StressMode {
    Same,      // every worker loads and saves one incident, as an editor does
    Different, // each worker loads and saves an incident of its own
    Create,    // new incidents
    Readers,   // half the workers save one incident, the others read beside them
    Moves,     // folders moved under each other at random
    Queries,   // every worker saves the same query names
    Steady     // one save every 100 ms, for the fault script (ops = seconds)
};

bool parseStressMode(const QString& text, StressMode* mode);
QString stressModeName(StressMode mode);
QStringList stressModeNames(); // the modes of a stress run (without Steady)

// A short kind for an error text: the database's own refusal line when there
// is one, numbers replaced by N.
QString errorKind(const QString& message);

// Runs `ops` operations of mode as worker number index (0-based) of a run
// and returns the tally. Once connected it calls connected (when set), which
// lets the workers of a run start their work together, and after every
// operation progressed (when set), which feeds the run's watchdog. The
// embedded engine's environment must be prepared.
StressTally runStressWorker(StressMode mode, int index, int ops, const StressTarget& target,
                            const std::function<void()>& connected = {},
                            const std::function<void()>& progressed = {});
