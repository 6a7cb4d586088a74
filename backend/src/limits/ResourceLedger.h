#pragma once
// The one place where the server admits what a client can make it keep:
// connections of every protocol, request bodies in memory and on disk, answer
// bytes waiting for slow readers, realtime channels, password checks, mails
// sent. Each kind of resource has
// a global bound and a share per client address; a holder takes units of a
// kind through a Hold, which gives them back when it ends (however the
// request or socket ends), so a count never leaks.
//
//   ResourceLedger ledger;
//   auto bodies = ledger.define("body memory", {.global = 256 << 20, .perClient = 64 << 20});
//   auto hold = ledger.hold(bodies, "203.0.113.7");
//   if (!hold.grow(bytes)) answer503();      // past the bound or the address's share
//
// A kind may keep a reserve that only small holds (at most `smallHold` units
// in all) may use, so ordinary small requests are served while big ones hold
// the rest. A kind may also evict: a hold that registers how to stop its
// holder (and reports its progress through grow) is dropped when a newcomer
// finds the kind short and the holder moves slower than `healthyRate` units
// per second, the slowest first; a holder moving at a healthy rate is never
// dropped. Figures of every kind (in use, peak, refusals, evictions) are read
// by figures() and describe() (one log line).
//
// A kind with a window counts work done rather than things held: spend()
// takes units that come back by themselves a window after they were taken,
// so the bound and the share are per window (mails sent per hour).
//
//   auto mails = ledger.define("mail sends", {.global = 2000, .perClient = 100, .window =
//   std::chrono::hours(1)}); if (!ledger.spend(mails, client)) answerAsSentButSendNothing();
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace tv::limits {

class ResourceLedger {
public:
    using Clock = std::chrono::steady_clock;
    using Kind = std::size_t;

    struct Bound {
        std::size_t global = 0;    // units of the kind held at once (0: no bound, only counted)
        std::size_t perClient = 0; // units one client address holds at once (0: no share)
        std::size_t reserve = 0;   // the last units of `global`, for holds of at most smallHold units
        std::size_t smallHold = 0;
        // A hold that is its client's only one (or the kind's only one) may
        // pass the share (or the bound): the largest single holding still fits.
        bool loneHoldMayPass = false;
        // Holders slower than this (units per second over their last second) may be
        // evicted for a newcomer when the kind is short (0: no eviction).
        std::size_t healthyRate = 0;
        // How long a newcomer waits for an evicted holder's units to come back.
        std::chrono::milliseconds evictionWait{2000};
        // Units spent come back this long after spend() took them (0: the kind is held through holds).
        std::chrono::milliseconds window{0};
    };

    struct Figures {
        std::string name;
        Bound bound;
        std::size_t used = 0;
        std::size_t peak = 0;
        std::size_t clients = 0;       // client addresses holding any
        std::size_t largestClient = 0; // units the largest holding address has
        std::uint64_t refused = 0;     // grows refused since start
        std::uint64_t evicted = 0;     // holders dropped for a newcomer since start
    };

    class Hold;

    ResourceLedger() = default;
    ResourceLedger(const ResourceLedger&) = delete;
    ResourceLedger& operator=(const ResourceLedger&) = delete;

    // Adds a kind; set up before holds are taken.
    Kind define(std::string name, Bound bound);
    // An empty hold of `kind` for `client` (an empty client counts toward the
    // bound only, until claim()).
    Hold hold(Kind kind, std::string client);
    // Takes `units` of a kind with a window for `client`, given back when the
    // window has passed; false (nothing taken, one refusal counted) past the
    // bound or the client's share.
    bool spend(Kind kind, const std::string& client, std::size_t units = 1);

    Figures figures(Kind kind) const;
    std::vector<Figures> allFigures() const;
    // One line naming each kind's use against its bound, e.g.
    // "connections 12/4096 (peak 40, refused 0, evicted 0)".
    std::string describe() const;

private:
    struct Holder {
        std::string client;
        std::size_t units = 0;
        std::function<void()> stop; // empty: not evictable
        bool stopped = false;
        Clock::time_point windowStart;
        Clock::time_point lastGrow;
        std::size_t windowUnits = 0; // grown in the current window
        double lastRate = -1;        // units/s of the last full window; -1: none yet
    };
    struct KindState {
        std::string name;
        Bound bound;
        std::size_t used = 0;
        std::size_t peak = 0;
        std::uint64_t refused = 0;
        std::uint64_t evicted = 0;
        std::unordered_map<std::string, std::size_t> perClient;
        std::map<std::uint64_t, Holder> holders;
        struct Spent {
            Clock::time_point at;
            std::string client;
            std::size_t units;
        };
        std::deque<Spent> spent; // of a kind with a window, oldest first
    };

    enum class Admission { Yes, OverShare, Short };
    Admission admits(const KindState& kind, const Holder& holder, std::size_t units) const;
    bool grow(Kind kind, std::uint64_t id, std::size_t units);
    void shrink(Kind kind, std::uint64_t id, std::size_t units);
    void release(Kind kind, std::uint64_t id);
    bool claim(Kind kind, std::uint64_t id, const std::string& client);
    void setStop(Kind kind, std::uint64_t id, std::function<void()> stop);
    // Stops the slowest evictable holder below the healthy rate; false when none is.
    bool evictOne(KindState& kind, std::uint64_t except, Clock::time_point now);
    static double rateOf(const Holder& holder, Clock::time_point now);
    static void add(KindState& kind, Holder& holder, std::size_t units);
    static void take(KindState& kind, Holder& holder, std::size_t units);
    // Gives back what a kind with a window spent a window ago or earlier.
    static void expire(KindState& kind, Clock::time_point now);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    // Mutable: reading a windowed kind's figures first gives back what its window let go.
    mutable std::vector<KindState> kinds_;
    std::uint64_t nextId_ = 1;
};

// What one holder has of one kind; given back when it ends. Move-only.
class ResourceLedger::Hold {
public:
    Hold() = default;
    Hold(Hold&& other) noexcept { *this = std::move(other); }
    Hold& operator=(Hold&& other) noexcept;
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
    ~Hold() { reset(); }

    // Takes `units` more; false (nothing taken) when the bound or the
    // client's share cannot give them, after evicting a slow holder where the
    // kind allows. Growing also reports progress (units per second).
    bool grow(std::size_t units);
    void shrink(std::size_t units);
    // Counts an unnamed hold against `client` from now; false (nothing
    // changed) when that client holds its share.
    bool claim(const std::string& client);
    // Makes the holder evictable (an empty `stop`: no longer): `stop` ends it (it is called under the
    // ledger's lock, so it only signals, e.g. shuts a socket down).
    void evictableBy(std::function<void()> stop);
    std::size_t units() const { return units_; }
    explicit operator bool() const { return ledger_ != nullptr; }
    // Gives everything back now.
    void reset();

private:
    friend class ResourceLedger;
    Hold(ResourceLedger* ledger, Kind kind, std::uint64_t id) : ledger_(ledger), kind_(kind), id_(id) {}
    ResourceLedger* ledger_ = nullptr;
    Kind kind_ = 0;
    std::uint64_t id_ = 0;
    std::size_t units_ = 0;
};

} // namespace tv::limits
