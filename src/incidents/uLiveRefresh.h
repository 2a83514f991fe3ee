#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

class QWidget;

// Runs a window's refresh when other copies of the program changed what it
// shows, at a moment when the refresh cannot break what the user is doing.
// A requested refresh waits while
// - a refresh of this window runs (requests made meanwhile are not nested:
//   they run once afterwards),
// - a modal dialog other than the window itself is open (a question about the
//   row being deleted must still be about that row when it is answered),
// - a popup (a context menu, a drop-down) is open or a mouse button is held
//   down (a drag, a scroll bar being pulled; for MaxMouseWaits looks at
//   most),
// and runs as soon as none of that holds any more, once however many requests
// came meanwhile. The kinds of change requested meanwhile are handed to the
// refresh together (a bit set the window defines).
//
// The refresh may throw: its error is shown by the general error handling
// (uSlotGuard.h) and lastFailed() tells so until a refresh succeeds. UI thread
// only; the window owns the object.
class TLiveRefresh : public QObject {
    Q_OBJECT
public:
    using Refresh = std::function<void(int kinds)>;
    TLiveRefresh(QWidget* window, Refresh refresh);

    // Asks for a refresh of those kinds; it runs now when nothing stands in
    // its way, otherwise later.
    void request(int kinds = 1);
    // A refresh is waiting.
    bool pending() const { return kinds_ != 0; }
    bool running() const { return running_; }
    bool lastFailed() const { return failed_; }
    // Whether a refresh may run now (see above).
    bool mayRunNow() const;

    // How often a waiting refresh looks again.
    static constexpr int RetryMilliseconds = 50;
    static constexpr int MaxMouseWaits = 40;

private:
    void tryRun();
    bool heldByDialogOrMenu() const;

    QPointer<QWidget> window_;
    Refresh refresh_;
    QTimer retry_;
    int kinds_ = 0;
    bool running_ = false;
    bool failed_ = false;
    int mouseWaits_ = 0;
};

// Whether the windows hear of other copies' changes: a hub that listens.
// Without one they refresh when activated.
bool TeamEventsHeard();
