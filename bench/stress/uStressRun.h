#pragma once

#include "uStressWorker.h"

#include <QString>
#include <QStringList>

// A stress run: for each engine and mode, `runs` times a fresh copy of the
// demo database, `procs` worker processes of `ops` operations each, started
// together; a watchdog that takes a backtrace of a worker that outlives
// `watchdogSeconds` and kills it (a hang); then the database's own checks
// (history rows against saves, created ids, folder cycles) and gfix -v -full.
struct StressOptions {
    QStringList engines{QStringLiteral("embedded"), QStringLiteral("server")};
    QStringList modes;
    int procs = 5;
    int ops = 200;
    int runs = 9;
    int watchdogSeconds = 60;
    bool forcedWrites = true;
    QString workDir; // databases, backtraces; a temporary folder when empty
    QString self;    // this program, started again as each worker
};

// Prints one table row per run and a summary per engine and mode. Returns 0
// when no run had a hang, an error other than an immediate lock conflict, an
// integrity error or a validation error; 1 otherwise.
int runStress(const StressOptions& options);

// gfix -v -full on a database no one is attached to: the number of errors it
// reports, and its output when there are any (or when it failed to run).
struct StressValidation {
    int errors = 0;
    QString output;
};
StressValidation validateDatabase(const StressTarget& target);
