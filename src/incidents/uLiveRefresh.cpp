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
    return !heldByDialogOrMenu() && QGuiApplication::mouseButtons() == Qt::NoButton;
}

bool TLiveRefresh::heldByDialogOrMenu() const {
    if (running_ || !window_)
        return true;
    const QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != window_->window())
        return true;
    return QApplication::activePopupWidget() != nullptr;
}

void TLiveRefresh::tryRun() {
    if (kinds_ == 0)
        return;
    // A button's release can go astray (let go outside every window of the
    // program): a held button delays a refresh, but not for ever.
    const bool mouseHeld =
        QGuiApplication::mouseButtons() != Qt::NoButton && mouseWaits_ < MaxMouseWaits;
    if (heldByDialogOrMenu() || mouseHeld) {
        if (mouseHeld)
            ++mouseWaits_;
        // A refresh that is running will look again when it ends.
        if (!running_ && !retry_.isActive())
            retry_.start();
        return;
    }
    mouseWaits_ = 0;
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
