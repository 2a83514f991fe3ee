#pragma once

#include <functional>

// Ending the program on SIGTERM and SIGINT (a session logout, `kill`, Ctrl+C
// in a terminal). The embedded Firebird engine installs handlers of its own
// for these signals that do not end the program; blocking them in every
// thread and waiting for them in a thread of our own takes them back.

// Call first thing in main(), before any thread exists, so that every thread
// created later (Qt's, Firebird's) inherits the block.
void blockTerminationSignals();

// Runs handler on the UI thread whenever SIGTERM or SIGINT arrives. Call
// once, after the application object exists.
void onTerminationSignal(std::function<void()> handler);
