/*
 * Keeps count of bounded resources: each kind has a total, a share per client and a set of
 * holders, all guarded by one mutex. A Hold is the owner's handle; it grows and shrinks its units
 * through the ledger and gives them back on reset. Growth is first judged against the bounds, and
 * when the kind as a whole is short, a slow holder may be told to stop while the caller waits for
 * room. Spending works without a handle: its units return by themselves once the kind's window has
 * passed.
 */
#include "limits/ResourceLedger.h"

#include <algorithm>
#include <utility>

namespace tv::limits {

namespace {
// A holder's rate is measured over windows of this length.
constexpr auto kRateWindow = std::chrono::seconds(1);
} // namespace

ResourceLedger::Kind ResourceLedger::define(std::string name, Bound bound) {
    std::lock_guard lock(mutex_);
    KindState kind;
    kind.name = std::move(name);
    kind.bound = bound;
    kinds_.push_back(std::move(kind));
    return kinds_.size() - 1;
}

ResourceLedger::Hold ResourceLedger::hold(Kind kind, std::string client) {
    std::lock_guard lock(mutex_);
    // Ids only count up, so an old id never names a newer holder. The hold starts with no units,
    // and setting both times to now keeps it from looking stalled during its first window.
    auto id = nextId_++;
    auto& holder = kinds_.at(kind).holders[id];
    holder.client = std::move(client);
    holder.windowStart = holder.lastGrow = Clock::now();
    return Hold(this, kind, id);
}

// Only judges; add does the booking, so both must happen under the same lock. A global bound of 0
// lifts the client share too. The share is tested first because OverShare, unlike Short, must not
// lead to evictions. Reserve example: with global 100, reserve 20 and smallHold 5, at 78 used a
// request for 4 crosses 80, so a hold of 1 gets it (5 in all) and a hold of 4 does not (8).
ResourceLedger::Admission ResourceLedger::admits(const KindState& kind, const Holder& holder,
                                                 std::size_t units) const {
    const auto& bound = kind.bound;
    if (bound.global == 0)
        return Admission::Yes;
    // True when no other holder has units in this kind; with loneHoldMayPass, a single hold larger
    // than the bound can then still proceed.
    const bool loneInKind = kind.used == holder.units;
    std::size_t ofClient = 0;
    if (!holder.client.empty()) {
        auto it = kind.perClient.find(holder.client);
        ofClient = it == kind.perClient.end() ? 0 : it->second;
    }
    const bool loneOfClient = ofClient == holder.units;
    if (bound.perClient > 0 && !holder.client.empty() && ofClient + units > bound.perClient &&
        !(bound.loneHoldMayPass && loneOfClient))
        return Admission::OverShare;
    if (kind.used + units > bound.global && !(bound.loneHoldMayPass && loneInKind))
        return Admission::Short;
    // The reserve: the last units go to small holds only.
    if (bound.reserve > 0 && kind.used + units > bound.global - std::min(bound.reserve, bound.global) &&
        holder.units + units > bound.smallHold && !(bound.loneHoldMayPass && loneInKind))
        return Admission::Short;
    return Admission::Yes;
}

// Checks no bound: callers ask admits first, except claim, which also uses it to put back units it
// has just taken out.
void ResourceLedger::add(KindState& kind, Holder& holder, std::size_t units) {
    kind.used += units;
    kind.peak = std::max(kind.peak, kind.used);
    holder.units += units;
    if (!holder.client.empty())
        kind.perClient[holder.client] += units;
}

void ResourceLedger::take(KindState& kind, Holder& holder, std::size_t units) {
    // Clamped to what the holder has, so the unsigned totals cannot wrap below zero.
    units = std::min(units, holder.units);
    kind.used -= units;
    holder.units -= units;
    if (!holder.client.empty()) {
        // A client that reaches zero is erased, which keeps perClient.size() equal to the number
        // of clients holding units.
        auto it = kind.perClient.find(holder.client);
        if (it != kind.perClient.end() && (it->second -= units) == 0)
            kind.perClient.erase(it);
    }
}

double ResourceLedger::rateOf(const Holder& holder, Clock::time_point now) {
    if (now - holder.lastGrow >= kRateWindow)
        return 0; // nothing for a whole window: stalled
    if (holder.lastRate >= 0)
        return holder.lastRate;
    return -1; // too young to tell: never evicted
}

// Picks the lowest measured rate below healthyRate, sparing the requester and holders without a
// stop function. With a healthyRate of 1000 and rates of 0, 300, 1500 and -1, the stalled one at 0
// is chosen.
bool ResourceLedger::evictOne(KindState& kind, std::uint64_t except, Clock::time_point now) {
    Holder* slowest = nullptr;
    double slowestRate = 0;
    for (auto& [id, holder] : kind.holders) {
        if (id == except || !holder.stop || holder.stopped || holder.units == 0)
            continue;
        double rate = rateOf(holder, now);
        if (rate < 0 || rate >= static_cast<double>(kind.bound.healthyRate))
            continue;
        if (!slowest || rate < slowestRate) {
            slowest = &holder;
            slowestRate = rate;
        }
    }
    if (!slowest)
        return false;
    // The mark means a holder is told to stop only once. Its units stay booked until its owner
    // gives them back, and stop runs while the ledger is locked, so it should signal the owner
    // rather than call into the ledger.
    slowest->stopped = true;
    ++kind.evicted;
    slowest->stop();
    return true;
}

bool ResourceLedger::grow(Kind kindIndex, std::uint64_t id, std::size_t units) {
    std::unique_lock lock(mutex_);
    auto& kind = kinds_.at(kindIndex);
    auto& holder = kind.holders.at(id);
    const auto now = Clock::now();
    if (now - holder.windowStart >= kRateWindow) {
        // Closes the old window before the new units are counted: 3000 units over 1.5 seconds give
        // a rate of 2000 per second.
        holder.lastRate =
            holder.windowUnits / std::chrono::duration<double>(now - holder.windowStart).count();
        holder.windowStart = now;
        holder.windowUnits = 0;
    }
    holder.windowUnits += units;
    holder.lastGrow = now;
    auto admission = admits(kind, holder, units);
    if (admission == Admission::Yes) {
        add(kind, holder, units);
        return true;
    }
    // Short (not over the client's own share): the slowest holders make room,
    // one at a time, while they are slower than healthy.
    if (admission == Admission::Short && kind.bound.healthyRate > 0) {
        // The deadline counts from the start of this call. Waiting releases the lock, which is
        // what lets other threads shrink or release.
        const auto until = now + kind.bound.evictionWait;
        auto admitted = [&] { return admits(kind, kind.holders.at(id), units) == Admission::Yes; };
        while (evictOne(kind, id, Clock::now())) {
            released_.wait_until(lock, until, admitted);
            if (admitted()) {
                add(kind, kind.holders.at(id), units);
                return true;
            }
            if (Clock::now() >= until)
                break;
        }
    }
    ++kind.refused;
    return false;
}

// Entries are appended in order of time, so the scan can stop at the first one still inside the
// window. With a window of 60 seconds, units spent at 10 come back at 70.
void ResourceLedger::expire(KindState& kind, Clock::time_point now) {
    while (!kind.spent.empty() && now - kind.spent.front().at >= kind.bound.window) {
        // A temporary holder with the entry's client and units lets take do the same bookkeeping
        // as for a real hold.
        Holder spent;
        spent.client = kind.spent.front().client;
        spent.units = kind.spent.front().units;
        take(kind, spent, spent.units);
        kind.spent.pop_front();
    }
}

bool ResourceLedger::spend(Kind kindIndex, const std::string& client, std::size_t units) {
    std::lock_guard lock(mutex_);
    auto& kind = kinds_.at(kindIndex);
    const auto now = Clock::now();
    expire(kind, now);
    // The spender starts at zero units, so each spend is measured against smallHold on its own,
    // whatever the client spent before.
    Holder spender;
    spender.client = client;
    if (admits(kind, spender, units) != Admission::Yes) {
        ++kind.refused;
        return false;
    }
    add(kind, spender, units);
    kind.spent.push_back({now, client, units});
    return true;
}

void ResourceLedger::shrink(Kind kindIndex, std::uint64_t id, std::size_t units) {
    {
        std::lock_guard lock(mutex_);
        auto& kind = kinds_.at(kindIndex);
        take(kind, kind.holders.at(id), units);
    }
    // Notified after the lock is dropped, so a woken thread can take it at once and test admission
    // again.
    released_.notify_all();
}

// The id must still be registered; Hold::reset ensures this by dropping its ledger pointer after
// the one call.
void ResourceLedger::release(Kind kindIndex, std::uint64_t id) {
    {
        std::lock_guard lock(mutex_);
        auto& kind = kinds_.at(kindIndex);
        auto it = kind.holders.find(id);
        take(kind, it->second, it->second.units);
        kind.holders.erase(it);
    }
    released_.notify_all();
}

// Moves the units of an unnamed hold onto a client's share. A hold that already has a client keeps
// it, and the call succeeds unchanged.
bool ResourceLedger::claim(Kind kindIndex, std::uint64_t id, const std::string& client) {
    std::lock_guard lock(mutex_);
    auto& kind = kinds_.at(kindIndex);
    auto& holder = kind.holders.at(id);
    if (!holder.client.empty() || client.empty())
        return true;
    // Judged as if the units were newly requested, so they are taken out first: at 10 of 10 used,
    // a hold of 1 is tested as 9 + 1 and not as 10 + 1.
    Holder named = holder;
    named.client = client;
    named.units = 0;
    const auto units = holder.units;
    take(kind, holder, units);
    if (admits(kind, named, units) != Admission::Yes) {
        add(kind, holder, units);
        ++kind.refused;
        return false;
    }
    // The name must change between take and add, so that the units leave the unnamed side and are
    // charged to the client.
    holder.client = client;
    add(kind, holder, units);
    return true;
}

void ResourceLedger::setStop(Kind kindIndex, std::uint64_t id, std::function<void()> stop) {
    std::lock_guard lock(mutex_);
    kinds_.at(kindIndex).holders.at(id).stop = std::move(stop);
}

ResourceLedger::Figures ResourceLedger::figures(Kind kindIndex) const {
    std::lock_guard lock(mutex_);
    auto& kind = kinds_.at(kindIndex);
    // Without this, a kind nobody has spent from lately would still report units whose window has
    // passed.
    if (kind.bound.window.count() > 0)
        expire(kind, Clock::now());
    Figures out{kind.name, kind.bound,   kind.used,   kind.peak, kind.perClient.size(),
                0,         kind.refused, kind.evicted};
    // Units of unnamed holders count in used, but not among the clients or the largest share.
    for (const auto& [_, units] : kind.perClient)
        out.largestClient = std::max(out.largestClient, units);
    return out;
}

std::vector<ResourceLedger::Figures> ResourceLedger::allFigures() const {
    // The lock covers only the count, because figures takes it again for each kind; the results
    // are therefore not from one single moment.
    std::size_t count;
    {
        std::lock_guard lock(mutex_);
        count = kinds_.size();
    }
    std::vector<Figures> out;
    for (Kind k = 0; k < count; ++k)
        out.push_back(figures(k));
    return out;
}

std::string ResourceLedger::describe() const {
    std::string line;
    for (const auto& f : allFigures()) {
        if (!line.empty())
            line += "; ";
        line += f.name + " " + std::to_string(f.used) + "/" +
                (f.bound.global ? std::to_string(f.bound.global) : std::string("unbounded")) + " (peak " +
                std::to_string(f.peak) + ", " + std::to_string(f.clients) + " addresses, largest " +
                std::to_string(f.largestClient) + ", refused " + std::to_string(f.refused) + ", evicted " +
                std::to_string(f.evicted) + ")";
    }
    return line;
}

ResourceLedger::Hold& ResourceLedger::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        // Gives back this hold's own units before taking over the other's. Clearing other.ledger_
        // leaves one owner per id, so the units are released once.
        reset();
        ledger_ = std::exchange(other.ledger_, nullptr);
        kind_ = other.kind_;
        id_ = other.id_;
        units_ = std::exchange(other.units_, 0);
    }
    return *this;
}

bool ResourceLedger::Hold::grow(std::size_t units) {
    // Growing by zero succeeds even on an empty hold; any other amount on an empty hold is
    // refused.
    if (!ledger_ || units == 0)
        return units == 0;
    if (!ledger_->grow(kind_, id_, units))
        return false;
    units_ += units;
    return true;
}

void ResourceLedger::Hold::shrink(std::size_t units) {
    if (!ledger_)
        return;
    units = std::min(units, units_);
    ledger_->shrink(kind_, id_, units);
    units_ -= units;
}

bool ResourceLedger::Hold::claim(const std::string& client) {
    // An empty hold has nothing to charge, so the claim succeeds.
    return !ledger_ || ledger_->claim(kind_, id_, client);
}

void ResourceLedger::Hold::evictableBy(std::function<void()> stop) {
    if (ledger_)
        ledger_->setStop(kind_, id_, std::move(stop));
}

// Harmless to repeat: after the first call the ledger pointer is null and the hold is empty.
void ResourceLedger::Hold::reset() {
    if (!ledger_)
        return;
    ledger_->release(kind_, id_);
    ledger_ = nullptr;
    units_ = 0;
}

} // namespace tv::limits
