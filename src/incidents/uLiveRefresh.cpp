#include "uLiveRefresh.h"

#include "uSlotGuard.h"
#include "uTeamEvents.h"

#include <QApplication>
#include <QWidget>
#include <exception>

TLiveRefresh::TLiveRefresh(QWidget* window, Refresh refresh)
    : QObject(window), window_(window), refresh_(std::move(refresh)) {
    retry_.setSingleShot(true);
    retry_.setInterval(RetryMilliseconds);
    connect(&retry_, &QTimer::timeout, this, &TLiveRefresh::tryRun);
}

void TLiveRefresh::request(int kinds) {
    kinds_ |= kinds;
    tryRun();
}

bool TLiveRefresh::mayRunNow() const {
    if (running_ || !window_)
        return false;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window_->window())
        return false;
    return !QApplication::activePopupWidget() && QGuiApplication::mouseButtons() == Qt::NoButton;
}

void TLiveRefresh::tryRun() {
    if (kinds_ == 0)
        return;
    if (!mayRunNow()) {
        // A refresh that is running will look again when it ends.
        if (!running_ && !retry_.isActive())
            retry_.start();
        return;
    }
    const int kinds = kinds_;
    kinds_ = 0;
    running_ = true;
    bool failed = true;
    runGuarded([&] {
        refresh_(kinds);
        failed = false;
    });
    running_ = false;
    failed_ = failed;
    // Changes heard while it ran (an error box has an event loop of its own).
    if (kinds_ != 0 && !retry_.isActive())
        retry_.start();
}

bool TeamEventsHeard() {
    return teamEvents && teamEvents->listening();
}
