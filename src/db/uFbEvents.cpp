#include "uFbEvents.h"

#include "uFbApi.h"
#include "uFbConnection.h"
#include "uFbLockArea.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

using namespace Firebird;

namespace {

// Threads of listeners, stopped or not, that have not ended yet.
std::mutex runningMutex;
std::condition_variable runningChanged;
int runningThreads = 0;

constexpr char EventBlockVersion = 1; // EPB_version1 of the legacy API

// An event parameter block: version 1, then per name its length, its bytes
// and the count last seen (four bytes, least significant first).
QByteArray eventBlock(const QStringList& names) {
    QByteArray block(1, EventBlockVersion);
    for (const QString& name : names) {
        const QByteArray bytes = name.toLatin1().left(255);
        block.append(char(bytes.size()));
        block.append(bytes);
        block.append(4, '\0');
    }
    return block;
}

// The names of a block with their counts.
std::vector<std::pair<QByteArray, quint32>> eventCounts(const QByteArray& block) {
    std::vector<std::pair<QByteArray, quint32>> counts;
    const auto* data = reinterpret_cast<const unsigned char*>(block.constData());
    qsizetype at = 1;
    while (at < block.size()) {
        const int length = data[at];
        if (at + 1 + length + 4 > block.size())
            break;
        const QByteArray name = block.mid(at + 1, length);
        const unsigned char* count = data + at + 1 + length;
        counts.emplace_back(name, quint32(count[0]) | quint32(count[1]) << 8 |
                                      quint32(count[2]) << 16 | quint32(count[3]) << 24);
        at += 1 + length + 4;
    }
    return counts;
}

// The names whose count grew from one block to the next.
QStringList firedNames(const QByteArray& before, const QByteArray& after) {
    const auto old = eventCounts(before);
    QStringList fired;
    for (const auto& [name, count] : eventCounts(after))
        for (const auto& [oldName, oldCount] : old)
            if (oldName == name && count != oldCount)
                fired << QString::fromLatin1(name);
    return fired;
}

} // namespace

// The listener's thread and everything it holds. Only commands cross
// threads (post()); the attachment and the event request are touched on the
// thread alone.
class TFbEvents::Worker : public std::enable_shared_from_this<Worker> {
public:
    struct Target {
        QString server, database, user, password;
        QStringList names;
        std::shared_ptr<void> fileGuard;
        int connectTimeout = 0;
    };
    struct Command {
        enum Kind { Connect, Ping, Delivered, Stop } kind;
        Target target = {};
        unsigned serial = 0;
        QByteArray block = {};
    };

    void post(Command command) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            queue_.push_back(std::move(command));
        }
        wake_.notify_one();
    }
    void setOwner(TFbEvents* owner) {
        std::lock_guard<std::mutex> lock(ownerMutex_);
        owner_ = owner;
    }
    bool waitFinished(int milliseconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        return wake_.wait_for(lock, std::chrono::milliseconds(milliseconds),
                              [this] { return finished_; });
    }
    void run();

    std::thread thread;
    quint64 session = 0; // which start() made it

private:
    class Callback;
    Command take();
    void connect(Target target);
    void queue();
    void delivered(unsigned serial, const QByteArray& block);
    void ping();
    void drop();
    void report(bool listening);
    void tell(const QString& name);
    // Runs deliver(owner) on the owner's thread, unless the owner is gone or
    // has started another session meanwhile.
    template <class Deliver> void handOver(Deliver deliver);

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Command> queue_;
    bool finished_ = false;

    std::mutex ownerMutex_;
    TFbEvents* owner_ = nullptr;

    // The thread's own.
    Target target_;
    IAttachment* attachment_ = nullptr;
    IEvents* events_ = nullptr;
    Callback* callback_ = nullptr;
    QByteArray block_;
    unsigned serial_ = 0;
    bool primed_ = false;
};

// Receives one delivery of one event request, on a thread of the client
// library, and posts it to the worker: a delivery with no block says that
// the server is gone.
class TFbEvents::Worker::Callback final : public IEventCallbackImpl<Callback, ThrowStatusWrapper> {
public:
    Callback(std::weak_ptr<Worker> worker, unsigned serial)
        : worker_(std::move(worker)), serial_(serial) {}
    void addRef() override { ++references_; }
    int release() override {
        if (--references_ == 0) {
            delete this;
            return 0;
        }
        return 1;
    }
    void eventCallbackFunction(unsigned length, const ISC_UCHAR* events) override {
        if (const std::shared_ptr<Worker> worker = worker_.lock())
            worker->post({Command::Delivered,
                          {},
                          serial_,
                          events ? QByteArray(reinterpret_cast<const char*>(events), int(length))
                                 : QByteArray()});
    }

private:
    std::weak_ptr<Worker> worker_;
    unsigned serial_;
    std::atomic<int> references_{1};
};

TFbEvents::Worker::Command TFbEvents::Worker::take() {
    std::unique_lock<std::mutex> lock(mutex_);
    wake_.wait(lock, [this] { return !queue_.empty(); });
    Command command = std::move(queue_.front());
    queue_.pop_front();
    return command;
}

void TFbEvents::Worker::run() {
    for (;;) {
        Command command = take();
        switch (command.kind) {
        case Command::Connect:
            connect(std::move(command.target));
            break;
        case Command::Ping:
            ping();
            break;
        case Command::Delivered:
            delivered(command.serial, command.block);
            break;
        case Command::Stop:
            drop();
            {
                std::lock_guard<std::mutex> lock(mutex_);
                finished_ = true;
            }
            wake_.notify_all();
            return;
        }
    }
}

void TFbEvents::Worker::connect(Target target) {
    drop();
    target_ = std::move(target);
    const bool local = target_.server.isEmpty();
    const QByteArray name =
        TFbConnection::makeDatabaseName(target_.server, target_.database).toUtf8();
    const QByteArray user = target_.user.toUtf8();
    const QByteArray password = target_.password.toUtf8();
    fbapi::Status status;
    IXpbBuilder* dpb = nullptr;
    try {
        // As TFbConnection::open attaches.
        dpb = fbapi::util()->getXpbBuilder(status.get(), IXpbBuilder::DPB, nullptr, 0);
        dpb->insertString(status.get(), isc_dpb_user_name, user.constData());
        dpb->insertString(status.get(), isc_dpb_password, password.constData());
        dpb->insertString(status.get(), isc_dpb_lc_ctype, "ISO8859_1");
        dpb->insertInt(status.get(), isc_dpb_sql_dialect, 3);
        dpb->insertTag(status.get(), isc_dpb_utf8_filename);
        if (local)
            dpb->insertString(status.get(), isc_dpb_config, "Providers=Engine12");
        else
            dpb->insertInt(status.get(), isc_dpb_connect_timeout, target_.connectTimeout);
        const std::set<int> before = local ? std::set<int>() : fbapi::openDescriptors();
        attachment_ = fbapi::provider()->attachDatabase(status.get(), name.constData(),
                                                        dpb->getBufferLength(status.get()),
                                                        dpb->getBuffer(status.get()));
        dpb->dispose();
        dpb = nullptr;
        block_ = eventBlock(target_.names);
        primed_ = false;
        // On a server the first request opens the event connection.
        queue();
        if (!local)
            fbapi::shortenKeepAlive(before);
    } catch (const FbException&) {
        // Not listening is the whole answer: the owner tries again later.
        if (dpb)
            dpb->dispose();
        drop();
        report(false);
        return;
    }
    report(true);
}

void TFbEvents::Worker::queue() {
    fbapi::Status status;
    callback_ = new Callback(weak_from_this(), ++serial_);
    events_ = attachment_->queEvents(status.get(), callback_, unsigned(block_.size()),
                                     reinterpret_cast<const unsigned char*>(block_.constData()));
}

void TFbEvents::Worker::delivered(unsigned serial, const QByteArray& block) {
    // A server calls a spent request's callback once more, with no block,
    // when the request is released: only the current request counts.
    if (serial != serial_ || !attachment_)
        return;
    // A delivered request is spent.
    if (events_) {
        events_->release();
        events_ = nullptr;
    }
    if (callback_) {
        callback_->release();
        callback_ = nullptr;
    }
    if (block.isEmpty()) {
        drop();
        report(false);
        return;
    }
    // The first delivery answers the zero counts of a new request at once,
    // with the counts as they stand: it says nothing about a change. Counts
    // grow by the number of posts (a transaction that changes fifty rows adds
    // fifty), so only whether a count moved matters.
    const QStringList fired = primed_ ? firedNames(block_, block) : QStringList();
    primed_ = true;
    block_ = block;
    try {
        queue();
    } catch (const FbException&) {
        drop();
        report(false);
    }
    for (const QString& name : fired)
        tell(name);
}

void TFbEvents::Worker::ping() {
    if (!attachment_)
        return;
    fbapi::Status status;
    try {
        attachment_->ping(status.get());
    } catch (const FbException&) {
        drop();
        report(false);
    }
}

void TFbEvents::Worker::drop() {
    fbapi::Status status;
    if (events_) {
        try {
            events_->cancel(status.get());
        } catch (const FbException&) {
            // Spent or gone with its attachment: nothing left to cancel.
            events_->release();
        }
        events_ = nullptr;
    }
    if (callback_) {
        callback_->release();
        callback_ = nullptr;
    }
    if (attachment_) {
        try {
            attachment_->detach(status.get());
        } catch (const FbException&) {
            // A lost attachment cannot detach; the handle goes all the same.
            attachment_->release();
        }
        attachment_ = nullptr;
    }
    target_.fileGuard.reset(); // once the engine has let go of the file
}

template <class Deliver> void TFbEvents::Worker::handOver(Deliver deliver) {
    std::lock_guard<std::mutex> lock(ownerMutex_);
    if (!owner_)
        return;
    TFbEvents* owner = owner_;
    const quint64 mine = session;
    QMetaObject::invokeMethod(
        owner,
        [owner, mine, deliver] {
            if (owner->worker_ && owner->worker_->session == mine)
                deliver(owner);
        },
        Qt::QueuedConnection);
}

void TFbEvents::Worker::report(bool listening) {
    handOver([listening](TFbEvents* owner) { owner->reported(listening); });
}

void TFbEvents::Worker::tell(const QString& name) {
    handOver([name](TFbEvents* owner) { owner->delivered(name); });
}

TFbEvents::TFbEvents(QObject* parent)
    : QObject(parent), connectTimeout_(TFbConnection::ConnectTimeoutSeconds) {
    timer_.setInterval(RetrySeconds * 1000);
    QObject::connect(&timer_, &QTimer::timeout, this, &TFbEvents::tick);
}

TFbEvents::~TFbEvents() {
    stop(0);
}

void TFbEvents::setRetryInterval(int milliseconds) {
    timer_.setInterval(milliseconds);
}

void TFbEvents::start(const QString& server, const QString& database, const QString& user,
                      const QString& password, const QStringList& names) {
    stop(0);
    server_ = server;
    database_ = database;
    user_ = user;
    password_ = password;
    names_ = names;
    heardBefore_ = false;
    static quint64 sessions = 0;
    worker_ = std::make_shared<Worker>();
    worker_->session = ++sessions;
    worker_->setOwner(this);
    {
        std::lock_guard<std::mutex> lock(runningMutex);
        ++runningThreads;
    }
    worker_->thread = std::thread([worker = worker_] {
        worker->run();
        std::lock_guard<std::mutex> lock(runningMutex);
        --runningThreads;
        runningChanged.notify_all();
    });
    timer_.start();
    connectNow();
}

bool TFbEvents::stop(int waitMilliseconds) {
    timer_.stop();
    connecting_ = false;
    bool done = true;
    if (const std::shared_ptr<Worker> worker = std::move(worker_)) {
        worker->setOwner(nullptr);
        worker->post({Worker::Command::Stop});
        done = worker->waitFinished(waitMilliseconds);
        worker->thread.detach();
    }
    setListening(false);
    return done;
}

bool TFbEvents::waitForStopped(int waitMilliseconds) {
    std::unique_lock<std::mutex> lock(runningMutex);
    return runningChanged.wait_for(lock, std::chrono::milliseconds(waitMilliseconds),
                                   [] { return runningThreads == 0; });
}

void TFbEvents::connectNow() {
    if (!worker_ || connecting_)
        return;
    Worker::Target target{server_, database_, user_, password_, names_, nullptr, connectTimeout_};
    if (server_.isEmpty()) {
        // The file is marked as this process's on this thread, where every
        // other attachment marks it.
        try {
            target.fileGuard = guardEmbeddedFile(database_);
        } catch (const EFbError&) {
            return; // refused for this lock area: the next tick tries again
        }
    }
    connecting_ = true;
    worker_->post({Worker::Command::Connect, std::move(target)});
}

void TFbEvents::tick() {
    if (listening_)
        worker_->post({Worker::Command::Ping});
    else
        connectNow();
}

void TFbEvents::reported(bool listening) {
    connecting_ = false;
    setListening(listening);
    if (!listening)
        return;
    if (heardBefore_)
        for (const QString& name : std::as_const(names_))
            emit eventReceived(name);
    heardBefore_ = true;
}

void TFbEvents::delivered(const QString& name) {
    emit eventReceived(name);
}

void TFbEvents::setListening(bool listening) {
    if (listening_ == listening)
        return;
    listening_ = listening;
    emit listeningChanged(listening);
}
