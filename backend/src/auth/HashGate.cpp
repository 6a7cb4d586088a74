/*
 * Admission takes a ledger place first, then a running slot, and the returned Turn holds both
 * until it is destroyed. The mutex guards the counts of running and queued callers.
 */
#include "auth/HashGate.h"

#include <algorithm>

namespace tv::auth {

HashGate::HashGate(int running, int waiting)
    : running_(std::max(1, running)), waiting_(std::max(0, waiting)) {
}

HashGate::HashGate(int running, int waiting, limits::ResourceLedger& ledger,
                   limits::ResourceLedger::Kind kind)
    : HashGate(running, waiting) {
    ledger_ = &ledger;
    kind_ = kind;
}

HashGate::Turn::~Turn() {
    if (gate_)
        gate_->leave();
}

std::optional<HashGate::Turn> HashGate::enter(const std::string& client) {
    // Declared before the lock, so when the queue is full the mutex is released before the place
    // is given back.
    limits::ResourceLedger::Hold place;
    if (ledger_) {
        place = ledger_->hold(kind_, client);
        if (!place.grow(1))
            return std::nullopt;
    }
    std::unique_lock lock(mutex_);
    if (active_ >= running_) {
        if (queued_ >= waiting_)
            return std::nullopt;
        ++queued_;
        // The condition is tested again on waking, because a newcomer may have taken the freed
        // slot first.
        freed_.wait(lock, [&] { return active_ < running_; });
        --queued_;
    }
    ++active_;
    return Turn(*this, std::move(place));
}

void HashGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --active_;
    }
    freed_.notify_one();
}

} // namespace tv::auth
