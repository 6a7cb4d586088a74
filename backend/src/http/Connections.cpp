#include "http/Connections.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "log/Events.h"

namespace tv::http {

std::variant<Connections::Handle, const char*> Connections::add(Socket* socket, const std::string& client) {
    std::lock_guard lock(mutex_);
    if (stopping_)
        return "the server is stopping";
    auto place = limits_.ledger.hold(limits_.connections, client);
    if (!place.grow(1)) {
        auto figures = limits_.ledger.figures(limits_.connections);
        if (figures.used < figures.bound.global)
            return "too many open connections from one client";
        if (!dropOne() || !place.grow(1))
            return "too many open connections";
    }
    entries_.emplace_back(socket);
    auto handle = std::prev(entries_.end());
    handle->place = std::move(place);
    return handle;
}

bool Connections::claim(Handle handle, const std::string& client) {
    std::lock_guard lock(mutex_);
    return handle->place.claim(client);
}

void Connections::remove(Handle handle) {
    std::lock_guard lock(mutex_);
    entries_.erase(handle);
    if (entries_.empty())
        drained_.notify_all();
}

Connections::Hold Connections::takePlace(Handle handle) {
    std::lock_guard lock(mutex_);
    return std::move(handle->place);
}

void Connections::forgetSocket(Handle handle) {
    std::lock_guard lock(mutex_);
    handle->socket = nullptr;
}

void Connections::expire(bool all) {
    std::lock_guard lock(mutex_);
    auto now = Clock::now().time_since_epoch().count();
    for (auto& entry : entries_) {
        auto moved = entry.moved.load(std::memory_order_relaxed);
        entry.rate = static_cast<std::int64_t>(moved - entry.sampled);
        entry.sampled = moved;
        if (entry.socket && (all || entry.deadline.load(std::memory_order_relaxed) <= now)) {
            boost::system::error_code ec;
            entry.socket->shutdown(Socket::shutdown_both, ec);
            entry.deadline.store(Clock::time_point::max().time_since_epoch().count(),
                                 std::memory_order_relaxed);
        }
    }
}

void Connections::stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    expire(true);
}

void Connections::waitUntilDrained() {
    std::unique_lock lock(mutex_);
    drained_.wait(lock, [this] { return entries_.empty(); });
}

// Drops, by lack of progress: the connection waiting for a next request
// the longest, else the one with an incomplete head the longest, else
// the slowest one sending a body or reading an answer below the healthy
// rate. Never one being handled, nor one moving at a healthy rate. Its
// place is given back at once. Under the lock.
bool Connections::dropOne() {
    const auto now = Clock::now();
    const auto healthy = static_cast<std::int64_t>(limits::ServerLimits::kHealthyBytesPerSecond);
    // The rank of a connection (lower goes first) and the key within it; nothing: never dropped.
    auto rank = [&](const Entry& entry) -> std::optional<std::pair<int, std::int64_t>> {
        auto since = entry.since.load(std::memory_order_relaxed);
        switch (static_cast<Phase>(entry.phase.load(std::memory_order_relaxed))) {
        case Phase::Idle:
            return std::pair{0, since};
        case Phase::Header:
            return std::pair{1, since};
        case Phase::Body:
        case Phase::Answering: {
            // The rate of the watchdog's last second once the phase has lasted two; before, the
            // phase's bytes over its time so far (at least a second).
            auto age = now - Clock::time_point(Clock::duration(since));
            std::int64_t rate = entry.rate;
            if (rate < 0 || age < std::chrono::seconds(2)) {
                auto bytes = entry.moved.load(std::memory_order_relaxed) -
                             entry.movedAtPhase.load(std::memory_order_relaxed);
                auto ms = std::max<std::int64_t>(
                    1000, std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
                rate = static_cast<std::int64_t>(bytes * 1000 / static_cast<std::uint64_t>(ms));
            }
            if (rate >= healthy)
                return std::nullopt;
            return std::pair{2, rate};
        }
        case Phase::Handling:
            break;
        }
        return std::nullopt;
    };
    Entry* victim = nullptr;
    std::pair<int, std::int64_t> victimRank;
    for (auto& entry : entries_) {
        if (entry.dropped || !entry.socket)
            continue;
        auto r = rank(entry);
        if (r && (!victim || *r < victimRank)) {
            victim = &entry;
            victimRank = *r;
        }
    }
    if (!victim)
        return false;
    boost::system::error_code ec;
    victim->socket->shutdown(Socket::shutdown_both, ec);
    victim->dropped = true;
    victim->place.reset();
    log::server(std::string("connection places short: ") +
                (victimRank.first == 0                                     ? "an idle"
                 : victimRank.first == 1                                   ? "a slow sending"
                 : static_cast<Phase>(victim->phase.load()) == Phase::Body ? "a slow sending"
                                                                           : "a slow reading") +
                " connection dropped for a new one");
    return true;
}

const char* ConnectionPlace::join(const std::string& client) {
    auto added = connections.add(&*socket_, client);
    if (auto* reason = std::get_if<const char*>(&added))
        return *reason;
    handle = std::get<Connections::Handle>(added);
    return nullptr;
}

// The watchdog and admission shut sockets down from their threads: the socket
// leaves their reach before it is destroyed (its descriptor's number may be
// another connection's at once).
ConnectionPlace::~ConnectionPlace() {
    if (handle)
        connections.forgetSocket(*handle);
    socket_.reset();
    if (handle)
        connections.remove(*handle);
}

} // namespace tv::http
