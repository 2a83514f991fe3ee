#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// A TCP relay on 127.0.0.1 between a database client and its server that holds
// every chunk of bytes for a chosen delay in each direction, as a network
// would, and counts the request/answer turns that cross it: a turn begins
// each time the client sends after the server last spoke (or for the first
// time on a connection).
//
// Runs on a thread of its own, serving any number of connections at once;
// start() and the destructor belong to the thread that made it, the other
// members may be called from anywhere. Errors of start() throw
// std::runtime_error; a connection that fails later is simply closed, as a
// dropped network connection would be.
class TLatencyRelay {
public:
    TLatencyRelay() = default;
    ~TLatencyRelay(); // stops the thread and closes every socket
    TLatencyRelay(const TLatencyRelay&) = delete;
    TLatencyRelay& operator=(const TLatencyRelay&) = delete;

    // Listens on a free port of 127.0.0.1 and forwards each accepted
    // connection to targetHost:targetPort. Returns the port.
    int start(const std::string& targetHost, int targetPort);
    int port() const { return port_; }

    // Applies to bytes read from now on.
    void setDelayMicroseconds(int64_t delay) { delay_.store(delay); }
    uint64_t roundTrips() const { return roundTrips_.load(); }
    uint64_t connections() const { return connections_.load(); }

private:
    void run();

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int port_ = 0;
    std::string host_;
    int targetPort_ = 0;
    std::atomic<int64_t> delay_{0};
    std::atomic<uint64_t> roundTrips_{0};
    std::atomic<uint64_t> connections_{0};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};
