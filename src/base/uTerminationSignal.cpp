#include "uTerminationSignal.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <csignal>
#include <pthread.h>
#include <thread>

namespace {
sigset_t terminationSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    return set;
}
} // namespace

void blockTerminationSignals() {
    const sigset_t set = terminationSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

void onTerminationSignal(std::function<void()> handler) {
    // The waiter lives as long as the process; it only ever posts to the UI
    // thread, which may already be gone at exit, so it is detached.
    std::thread([handler = std::move(handler)] {
        const sigset_t set = terminationSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0)
                return;
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, handler, Qt::QueuedConnection);
        }
    }).detach();
}
