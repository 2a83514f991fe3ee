#pragma once

#include "QuilloryApplication.h"

#include <exception>
#include <utility>

// Qt leaves undefined what an exception thrown through a signal-slot
// connection does. A slot that may fail (a database read, the work of a
// timer) is therefore connected through guardedSlot: an error it throws is
// shown by the general error handling, in the same message box as an error
// that escapes an event handler, and the slot returns normally, so its
// window stays open with what it had loaded. Errors a window handles itself
// (its writes) never get this far. UI thread only.

// Runs work; an error it throws is shown instead of passed on.
template <typename Work> void runGuarded(Work&& work) {
    try {
        std::forward<Work>(work)();
    } catch (const std::exception& error) {
        QuilloryApplication::showUnhandledError(error);
    }
}

// A slot that calls receiver's member slot, with the signal's arguments,
// under runGuarded.
template <typename Receiver, typename Result, typename... Args>
auto guardedSlot(Receiver* receiver, Result (Receiver::*slot)(Args...)) {
    return [receiver, slot](Args... args) {
        runGuarded([&] { (receiver->*slot)(std::forward<Args>(args)...); });
    };
}

// A slot that runs work, a callable without arguments, under runGuarded.
template <typename Work> auto guardedSlot(Work work) {
    return [work = std::move(work)] { runGuarded(work); };
}
