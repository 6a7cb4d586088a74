#pragma once
// Bounds how many password hashes run at once. Each Argon2id hash takes
// 64 MiB for its duration, so a burst of sign-ins must not start them all
// together: at most `running` hash at a time, at most `waiting` more queue
// for a turn, and anyone beyond that is turned away at once (the caller
// answers 429) instead of holding a worker thread. Given the server's
// ledger, every check is first admitted there for its client address (the
// ledger's "password checks": one address holds at most its share of the
// places), so one address cannot fill the queue against everyone else.
//
//   auto turn = gate.enter(client);
//   if (!turn) return busy();
//   auto hash = hashPassword(password); // the turn ends with `turn`
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "limits/ResourceLedger.h"

namespace tv::auth {

class HashGate {
public:
    HashGate(int running, int waiting);
    // Admits every check through `kind` of `ledger` first.
    HashGate(int running, int waiting, limits::ResourceLedger& ledger, limits::ResourceLedger::Kind kind);

    class Turn {
    public:
        Turn(HashGate& gate, limits::ResourceLedger::Hold place) : gate_(&gate), place_(std::move(place)) {}
        Turn(Turn&& other) noexcept : gate_(other.gate_), place_(std::move(other.place_)) {
            other.gate_ = nullptr;
        }
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        Turn& operator=(Turn&&) = delete;
        ~Turn();

    private:
        HashGate* gate_;
        limits::ResourceLedger::Hold place_; // of the ledger's password checks, given back after the slot
    };

    // Waits for a free slot; nothing when the ledger refuses `client` its place or the queue is already full.
    std::optional<Turn> enter(const std::string& client = {});

private:
    void leave();

    const int running_;
    const int waiting_;
    limits::ResourceLedger* ledger_ = nullptr;
    limits::ResourceLedger::Kind kind_ = 0;
    int active_ = 0;
    int queued_ = 0;
    std::mutex mutex_;
    std::condition_variable freed_;
};

} // namespace tv::auth
