#pragma once
// Bounds how many password hashes run at once. Each Argon2id hash takes
// 64 MiB for its duration, so a burst of sign-ins must not start them all
// together: at most `running` hash at a time, at most `waiting` more queue
// for a turn, and anyone beyond that is turned away at once (the caller
// answers 429) instead of holding a worker thread.
//
//   auto turn = gate.enter();
//   if (!turn) return busy();
//   auto hash = hashPassword(password); // the turn ends with `turn`
#include <condition_variable>
#include <mutex>
#include <optional>

namespace tv::auth {

class HashGate {
public:
    HashGate(int running, int waiting);

    class Turn {
    public:
        explicit Turn(HashGate& gate) : gate_(&gate) {}
        Turn(Turn&& other) noexcept : gate_(other.gate_) { other.gate_ = nullptr; }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        HashGate* gate_;
    };

    // Waits for a free slot; nothing when the queue is already full.
    std::optional<Turn> enter();

private:
    void leave();

    const int running_;
    const int waiting_;
    int active_ = 0;
    int queued_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

} // namespace tv::auth
