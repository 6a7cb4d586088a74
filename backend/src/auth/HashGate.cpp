#include "auth/HashGate.h"

#include <algorithm>

namespace tv::auth {

HashGate::HashGate(int running, int waiting)
    : running_(std::max(1, running)), waiting_(std::max(0, waiting)) {
}

HashGate::Turn::~Turn() {
    if (gate_)
        gate_->leave();
}

std::optional<HashGate::Turn> HashGate::enter() {
    std::unique_lock lock(mutex_);
    if (active_ >= running_) {
        if (queued_ >= waiting_)
            return std::nullopt;
        ++queued_;
        freed_.wait(lock, [&] { return active_ < running_; });
        --queued_;
    }
    ++active_;
    return Turn(*this);
}

void HashGate::leave() {
    {
        std::lock_guard lock(mutex_);
        --active_;
    }
    freed_.notify_one();
}

} // namespace tv::auth
