#pragma once

#include <QString>

// The desktop's secret store (the Secret Service, or a wallet, through
// QtKeychain), asked synchronously: each call waits for the store's answer
// in a local event loop, at most TimeoutMilliseconds, and never hangs on a
// missing or locked store. The first call that finds no usable store (no
// session bus, no service, a time-out, access refused) marks the store
// unavailable for the rest of the run, so later calls answer at once.
//
// Main thread only, and only while a QCoreApplication exists; without one
// the store counts as unavailable.
namespace SecretStore {

inline constexpr int TimeoutMilliseconds = 3000;

enum class Outcome {
    Done,       // read, written or removed
    NotFound,   // the store works but holds no such entry
    Unavailable // no usable store: the caller keeps the value elsewhere
};

struct ReadResult {
    Outcome outcome = Outcome::Unavailable;
    QString text;
};

ReadResult read(const QString& key);
Outcome write(const QString& key, const QString& text);
Outcome remove(const QString& key);

// False once a call of this run found no usable store.
bool mayBeAvailable();
// Asks the store again at the next call (a store started after a failure;
// tests that switch stores).
void forgetUnavailable();

} // namespace SecretStore
