#pragma once
// The open connections and their deadlines. A connection's own thread blocks
// in its reads and writes; one watchdog thread shuts down the sockets whose
// deadline passed (an idle keep-alive connection, a client that stopped
// sending or reading), which ends the blocked call, and a newcomer finding
// the places taken may have an idle or slow connection shut down for it. Each
// connection holds its place in the server's ledger (the places and
// per-address shares realtime sockets count in too).
//
//   http::Connections connections(limits);
//   http::ConnectionPlace place(connections, std::move(socket));
//   if (auto* refused = place.join(client)) ...;   // the socket is listed
//   connections.expire(false);                     // the watchdog, each second
#include <boost/asio/ip/tcp.hpp>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "limits/ServerLimits.h"

namespace tv::http {

// What a connection is doing; the ones not being handled may be dropped for
// a newcomer when the connection places run short.
enum class Phase : int {
    Idle,      // waiting for the next request on a kept connection
    Header,    // reading a request's header
    Body,      // reading a request's body
    Handling,  // the router runs the request
    Answering, // writing the answer (or an early answer's linger)
};

class Connections {
public:
    using Clock = std::chrono::steady_clock;
    using Hold = limits::ResourceLedger::Hold;
    using Socket = boost::asio::ip::tcp::socket;
    // The deadline, phase and progress are the connection's own to set,
    // without the list's lock (a few times a request); the watchdog and
    // admission read them under the lock. The socket is forgotten (under the
    // lock) before it is destroyed.
    struct Entry {
        explicit Entry(Socket* s) : socket(s) {}
        Socket* socket;
        std::atomic<Clock::rep> deadline{Clock::time_point::max().time_since_epoch().count()};
        std::atomic<int> phase{static_cast<int>(Phase::Header)};
        std::atomic<Clock::rep> since{Clock::now().time_since_epoch().count()}; // the phase's start
        std::atomic<std::uint64_t> moved{0};        // bytes of bodies read and answers written
        std::atomic<std::uint64_t> movedAtPhase{0}; // `moved` when the phase began
        // Under the lock: the rate over the watchdog's last second (-1: not measured yet).
        std::uint64_t sampled = 0;
        std::int64_t rate = -1;
        Hold place;           // of the ledger's connections
        bool dropped = false; // shut down to make room; leaving
    };
    using Handle = std::list<Entry>::iterator;

    explicit Connections(limits::ServerLimits& limits) : limits_(limits) {}

    // A connection joins unless the server is stopping or its client (when
    // given) holds its share. When the places are taken, the idlest or
    // slowest connection that is not being handled is dropped to make room;
    // with none such the newcomer is refused.
    std::variant<Handle, const char*> add(Socket* socket, const std::string& client);
    // Counts a connection that came through a trusted proxy against the
    // client its request names; false when that client holds its share.
    bool claim(Handle handle, const std::string& client);
    void remove(Handle handle);
    // The place, for the connection going on in another protocol (realtime),
    // which holds it from now. The entry stays until the session ends (after
    // the handover), so a stopping server waits for it.
    Hold takePlace(Handle handle);
    // The socket is about to be destroyed: nothing shuts it down from here.
    void forgetSocket(Handle handle);
    void setDeadline(Handle handle, Clock::time_point deadline) {
        handle->deadline.store(deadline.time_since_epoch().count(), std::memory_order_relaxed);
    }
    void setPhase(Handle handle, Phase phase) {
        handle->movedAtPhase.store(handle->moved.load(std::memory_order_relaxed), std::memory_order_relaxed);
        handle->since.store(Clock::now().time_since_epoch().count(), std::memory_order_relaxed);
        handle->phase.store(static_cast<int>(phase), std::memory_order_relaxed);
    }
    void moved(Handle handle, std::size_t bytes) {
        handle->moved.fetch_add(bytes, std::memory_order_relaxed);
    }
    // Shuts down the sockets past their deadline (every socket when
    // stopping) and measures each connection's rate of the last second.
    void expire(bool all);
    void stop();
    void waitUntilDrained();

private:
    bool dropOne();

    limits::ServerLimits& limits_;
    std::mutex mutex_;
    std::condition_variable drained_;
    std::list<Entry> entries_;
    bool stopping_ = false;
};

// A connection's socket and its entry in the list, given up last by its
// owner: the socket is forgotten by the list, then destroyed, and only then
// does the entry leave (a server waiting for its connections to drain never
// goes away under a connection still being destroyed).
class ConnectionPlace {
public:
    ConnectionPlace(Connections& connections, Connections::Socket socket)
        : connections(connections), socket_(std::move(socket)) {}
    ~ConnectionPlace();
    ConnectionPlace(const ConnectionPlace&) = delete;
    ConnectionPlace& operator=(const ConnectionPlace&) = delete;

    // Lists the socket (see Connections::add); the reason when refused, else null.
    const char* join(const std::string& client);
    Connections::Socket& socket() { return *socket_; }

    Connections& connections;
    std::optional<Connections::Handle> handle; // once joined

private:
    std::optional<Connections::Socket> socket_;
};

} // namespace tv::http
