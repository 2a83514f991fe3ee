/*
 * Accepts loopback connections, opens a matching connection to the target for each, and moves
 * bytes both ways on one thread, holding each read chunk until its due time before it is sent. The
 * run loop rebuilds a ppoll set on each pass and wakes on the stop pipe, the listener, a socket or
 * the earliest due chunk. readInto stamps chunks with the current time plus the delay, flush sends
 * those whose time has come, and a Pair is dropped once one side has ended and its queue has
 * drained.
 */
#include "uLatencyRelay.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Bytes from one read, due to be sent at `due`; `sent` counts the bytes already written, so a
// partial send resumes at that offset.
struct Chunk {
    Clock::time_point due;
    std::string bytes;
    size_t sent = 0;
};

// One direction of a connection: what was read from `from`, waiting for its
// time to be written to `to`.
struct Lane {
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    bool eof = false;
};

// Both lanes share the same two sockets crosswise. serverSpokeLast starts true, so the client's
// first bytes on a connection count as a turn.
struct Pair {
    Lane up;   // client -> server
    Lane down; // server -> client
    bool serverSpokeLast = true;
    bool dead = false;
    // Each socket is the `from` of exactly one lane (the client for up, the server for down), so
    // closing the two `from` ends closes each socket once.
    ~Pair() {
        if (up.from >= 0)
            ::close(up.from);
        if (down.from >= 0)
            ::close(down.from);
    }
};

// Non-blocking is required: readInto and flush stop at EAGAIN instead of stalling the relay
// thread. TCP_NODELAY keeps the kernel from holding small writes back on top of the chosen delay.
void noDelay(int fd) {
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Looks up IPv4 only, tries only the first address and connects while the socket is still
// blocking. Returns -1 if the lookup, the socket or the connect fails.
int connectTo(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0)
        return -1;
    int fd = ::socket(found->ai_family, found->ai_socktype, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        fd = -1;
    }
    ::freeaddrinfo(found);
    if (fd >= 0)
        noDelay(fd);
    return fd;
}

// Reads what is there; false when the peer closed or failed.
bool readInto(Lane& lane, int64_t delayUs) {
    // Reads in 64 KiB pieces until the socket is drained, and each piece becomes its own chunk.
    // For example, bytes read at t with a delay of 20000 µs are due at t + 20 ms. A read of 0 or
    // any error other than EAGAIN/EINTR ends the lane.
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(lane.from, buffer, sizeof buffer);
        if (n > 0) {
            lane.queue.push_back({Clock::now() + std::chrono::microseconds(delayUs),
                                  std::string(buffer, size_t(n))});
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// Writes every chunk whose time has come; false when the peer is gone.
bool flush(Lane& lane, Clock::time_point now) {
    // Sending stops at the first chunk that is not yet due, so a later chunk never overtakes an
    // earlier one. MSG_NOSIGNAL turns a closed peer into an error return instead of SIGPIPE.
    while (!lane.queue.empty() && lane.queue.front().due <= now) {
        Chunk& chunk = lane.queue.front();
        const ssize_t n = ::send(lane.to, chunk.bytes.data() + chunk.sent,
                                 chunk.bytes.size() - chunk.sent, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        chunk.sent += size_t(n);
        if (chunk.sent < chunk.bytes.size())
            return true; // the socket is full: the rest waits for POLLOUT
        lane.queue.pop_front();
    }
    return true;
}

} // namespace

// The byte written to the pipe wakes ppoll, and the loop then sees stop_ when it checks again. The
// pair sockets close as run's local vector is destroyed.
TLatencyRelay::~TLatencyRelay() {
    stop_ = true;
    if (wake_[1] >= 0) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(wake_[1], &byte, 1);
    }
    if (thread_.joinable())
        thread_.join();
    for (int fd : {listener_, wake_[0], wake_[1]})
        if (fd >= 0)
            ::close(fd);
}

// Binding port 0 lets the kernel choose a free port, which getsockname reads back. Every field run
// uses is set before the thread starts.
int TLatencyRelay::start(const std::string& targetHost, int targetPort) {
    host_ = targetHost;
    targetPort_ = targetPort;
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listener_ < 0)
        throw std::runtime_error("relay: no socket");
    int one = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error(std::string("relay: cannot listen: ") + std::strerror(errno));
    port_ = ntohs(address.sin_port);
    if (::pipe(wake_) != 0)
        throw std::runtime_error("relay: no pipe");
    thread_ = std::thread([this] { run(); });
    return port_;
}

void TLatencyRelay::run() {
    std::vector<std::unique_ptr<Pair>> pairs;
    std::vector<pollfd> fds;
    while (!stop_) {
        fds.clear();
        fds.push_back({wake_[0], POLLIN, 0});
        fds.push_back({listener_, POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        for (const auto& pair : pairs) {
            for (const Lane* lane : {&pair->up, &pair->down}) {
                // POLLOUT is asked for only while the front chunk is part-sent, which means the
                // destination was full. An untouched front chunk instead moves the timeout to its
                // due time.
                short events = lane->eof ? 0 : POLLIN;
                if (!lane->queue.empty()) {
                    if (lane->queue.front().sent > 0)
                        events |= POLLOUT;
                    else if (lane->queue.front().due < next)
                        next = lane->queue.front().due;
                }
                fds.push_back({lane->from, events, 0});
                fds.push_back({lane->to, short(events & POLLOUT ? POLLOUT : 0), 0});
            }
        }
        // A chunk due in 7.5 ms gives left = 7500000, which is tv_sec 0 and tv_nsec 7500000; an
        // overdue chunk clamps to 0. With nothing queued the timeout stays null and ppoll waits
        // indefinitely.
        timespec wait{};
        timespec* timeout = nullptr;
        if (next != Clock::time_point::max()) {
            const auto left = std::max<int64_t>(
                0,
                std::chrono::duration_cast<std::chrono::nanoseconds>(next - Clock::now()).count());
            wait.tv_sec = left / 1000000000;
            wait.tv_nsec = left % 1000000000;
            timeout = &wait;
        }
        if (::ppoll(fds.data(), fds.size(), timeout, nullptr) < 0 && errno != EINTR)
            break;
        // If the target connect fails, the client is closed and is not counted.
        if (fds[1].revents & POLLIN) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client >= 0) {
                const int server = connectTo(host_, targetPort_);
                if (server < 0) {
                    ::close(client);
                } else {
                    noDelay(client);
                    auto pair = std::make_unique<Pair>();
                    pair->up.from = pair->down.to = client;
                    pair->up.to = pair->down.from = server;
                    pairs.push_back(std::move(pair));
                    ++connections_;
                }
            }
        }
        const int64_t delay = delay_.load();
        for (auto& pair : pairs) {
            // Reading every socket without waiting for its poll entry keeps
            // the index bookkeeping away; the sockets do not block.
            const size_t queuedUp = pair->up.queue.size();
            if (!pair->up.eof && !readInto(pair->up, delay))
                pair->up.eof = true;
            // A turn is counted when the client sends after the server last spoke. Client, server,
            // client gives 2 turns; two client reads in a row give 1.
            if (pair->up.queue.size() > queuedUp && pair->serverSpokeLast) {
                ++roundTrips_;
                pair->serverSpokeLast = false;
            }
            const size_t queuedDown = pair->down.queue.size();
            if (!pair->down.eof && !readInto(pair->down, delay))
                pair->down.eof = true;
            if (pair->down.queue.size() > queuedDown)
                pair->serverSpokeLast = true;
            const Clock::time_point now = Clock::now();
            if (!flush(pair->up, now) || !flush(pair->down, now))
                pair->dead = true;
            // A side that closed closes the other once its last bytes left.
            if ((pair->up.eof && pair->up.queue.empty()) ||
                (pair->down.eof && pair->down.queue.empty()))
                pair->dead = true;
        }
        // Erasing a pair destroys it, which closes its two sockets.
        for (size_t i = 0; i < pairs.size();)
            if (pairs[i]->dead)
                pairs.erase(pairs.begin() + long(i));
            else
                ++i;
    }
}
