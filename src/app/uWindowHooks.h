#pragma once

#include <functional>

// How the program's windows reach each other without linking each other's
// libraries: a window that needs another calls a hook here, and start-up
// (main.cpp) fills every hook, in one place, once the windows exist. Each
// hook says who provides it and who calls it. A caller skips an empty hook,
// so a window shown on its own (as in tests) does nothing there. Tests fill
// the hooks they need and reset the set between cases. UI thread only.
struct TWindowHooks {
    // The saved-queries list (dmData->QueriesList) changed.
    // Provided by the main window: rebuilds its saved-queries drop-down.
    // Called by the saved-queries dialog after a delete.
    std::function<void()> queriesChanged;
};

// The one set of the running program.
extern TWindowHooks WindowHooks;

// Calls hook when it is set.
inline void runHook(const std::function<void()>& hook) {
    if (hook)
        hook();
}
