#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>

// Listens for events that the database posts (POST_EVENT in a trigger, heard
// when the posting transaction commits) on an attachment of its own, opened
// as TFbConnection opens one: the embedded engine for an empty server (with
// this process's lock area), otherwise the server, with the same connect
// time-out and keep-alive. On a server the events travel over a second TCP
// connection that the server opens a port for (its RemoteAuxPort, a random
// one unless set).
//
// Lives on the UI thread and signals there; the attachment is opened, the
// events queued and the attachment closed on a thread of its own, so that a
// server that does not answer never holds up the UI thread. Events arrive on
// a thread of the client library and are handed over through that thread.
//
// It never fails the program: any error (no answer, a blocked event port, a
// lost server, a file that cannot be opened) only makes listening() false,
// without a word to the user, and it tries again every retry interval. Once
// it listens again after having listened, eventReceived follows for every
// name, since what was missed meanwhile is unknown. A database without the
// triggers is listened to all the same: nothing ever arrives.
class TFbEvents : public QObject {
    Q_OBJECT
public:
    explicit TFbEvents(QObject* parent = nullptr);
    // stop() without waiting.
    ~TFbEvents() override;

    // Stops any earlier listening, then listens for names on the database
    // (the values TFbConnection::open takes). Returns at once.
    void start(const QString& server, const QString& database, const QString& user,
               const QString& password, const QStringList& names);
    // Cancels the events and detaches. Waits at most waitMilliseconds for
    // that; what is not done by then (a connect to a server that does not
    // answer) finishes on its own thread. True when it is all done.
    bool stop(int waitMilliseconds = 0);

    bool started() const { return worker_ != nullptr; }
    bool listening() const { return listening_; }

    // How often a lost or failed attachment is tried again, and how often a
    // listening one is checked (a ping on its thread).
    void setRetryInterval(int milliseconds);
    static constexpr int RetrySeconds = 30;
    // The connect time-out on a server (TFbConnection::ConnectTimeoutSeconds
    // unless set).
    void setConnectTimeout(int seconds) { connectTimeout_ = seconds; }

    // Waits at most waitMilliseconds until the threads of every stopped
    // listener have ended (at program end, before the client library goes).
    static bool waitForStopped(int waitMilliseconds);

    class Worker;

signals:
    void eventReceived(const QString& name);
    void listeningChanged(bool listening);

private:
    void connectNow();
    void tick();
    void reported(bool listening);
    void delivered(const QString& name);
    void setListening(bool listening);

    std::shared_ptr<Worker> worker_;
    QTimer timer_;
    QString server_, database_, user_, password_;
    QStringList names_;
    int connectTimeout_;
    bool listening_ = false;
    bool connecting_ = false;
    bool heardBefore_ = false;
};
