/*
 * Exercises the admission rules of ResourceLedger, each test and each table row on a fresh ledger.
 * A kind is defined with a Bound, holds are then taken on it for a client address, and their grow,
 * shrink, claim, move and reset change what is counted, while spend counts units that only time
 * gives back. Results are read from the bool a call returns and from figures, which shows use,
 * refusals and evictions. The window and eviction tests sleep for real, so their outcome depends
 * on the durations they choose.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "limits/ResourceLedger.h"

using tv::limits::ResourceLedger;

namespace {

using Bound = ResourceLedger::Bound;

// Each case: a bound, what is held before (per address), and whether the last
// address's next grow is admitted.
TEST(ResourceLedger, AdmitsWithinTheBoundTheShareAndTheReserve) {
    struct Step {
        std::string client;
        std::size_t units;
    };
    struct Case {
        std::string what;
        Bound bound;
        std::vector<Step> before;
        Step next;
        bool admitted;
    };
    // With global 100 and reserve 10, ordinary holds stop at 90: 85 + 6 = 91 is refused, while 90
    // + 4 = 94 is admitted because 4 is within smallHold. After 90, 4 and 4 another 4 would make
    // 102, past the bound itself, so even a small hold is refused. The lone-hold exemption ends
    // once the address holds something: 3 + 3 = 6 is past the share of 5.
    const Case cases[] = {
        {"within the bound", {.global = 10}, {{"a", 4}}, {"b", 6}, true},
        {"past the bound", {.global = 10}, {{"a", 4}}, {"b", 7}, false},
        {"no bound: only counted", {.global = 0}, {{"a", 1000}}, {"b", 1000}, true},
        {"past the address's share", {.global = 100, .perClient = 5}, {{"a", 5}}, {"a", 1}, false},
        {"another address has its own share", {.global = 100, .perClient = 5}, {{"a", 5}}, {"b", 5}, true},
        {"the reserve is kept from a big hold",
         {.global = 100, .reserve = 10, .smallHold = 4},
         {{"a", 85}},
         {"b", 6},
         false},
        {"a small hold gets the reserve",
         {.global = 100, .reserve = 10, .smallHold = 4},
         {{"a", 90}},
         {"b", 4},
         true},
        {"the reserve is no more than the bound",
         {.global = 100, .reserve = 10, .smallHold = 4},
         {{"a", 90}, {"b", 4}, {"c", 4}},
         {"d", 4},
         false},
        {"a lone hold may pass the bound", {.global = 10, .loneHoldMayPass = true}, {}, {"a", 50}, true},
        {"an address's only hold may pass its share",
         {.global = 100, .perClient = 5, .loneHoldMayPass = true},
         {},
         {"a", 50},
         true},
        {"a second hold may not pass the share",
         {.global = 100, .perClient = 5, .loneHoldMayPass = true},
         {{"a", 3}},
         {"a", 3},
         false},
    };
    for (const auto& c : cases) {
        ResourceLedger ledger;
        auto kind = ledger.define("test", c.bound);
        // The holds stay in this vector so that their units are still counted when the last grow
        // is tried; a hold that ended in the loop would give them back.
        std::vector<ResourceLedger::Hold> holds;
        for (const auto& step : c.before) {
            holds.push_back(ledger.hold(kind, step.client));
            // A refused earlier step would leave the ledger in another state than the row
            // describes, so the test stops there.
            ASSERT_TRUE(holds.back().grow(step.units)) << c.what;
        }
        auto next = ledger.hold(kind, c.next.client);
        EXPECT_EQ(next.grow(c.next.units), c.admitted) << c.what;
        // All earlier grows were admitted, so a count of 1 can come only from the last one.
        EXPECT_EQ(ledger.figures(kind).refused, c.admitted ? 0u : 1u) << c.what;
    }
}

TEST(ResourceLedger, GivesEverythingBackWhenAHoldEndsOrMoves) {
    ResourceLedger ledger;
    auto kind = ledger.define("sockets", {.global = 2, .perClient = 2});
    {
        auto first = ledger.hold(kind, "a");
        ASSERT_TRUE(first.grow(1));
        // The unit passes to the new hold. Both objects end with this scope, and the unit must be
        // given back once, not twice.
        auto moved = std::move(first);
        ASSERT_TRUE(moved.grow(1));
        EXPECT_EQ(ledger.figures(kind).used, 2u);
        // Address b holds nothing, so this refusal comes from the global bound of 2 and not from
        // its share.
        EXPECT_FALSE(ledger.hold(kind, "b").grow(1));
        moved.shrink(1);
        EXPECT_EQ(ledger.figures(kind).largestClient, 1u);
    }
    auto figures = ledger.figures(kind);
    EXPECT_EQ(figures.used, 0u);
    EXPECT_EQ(figures.clients, 0u);
    // The peak keeps the highest use reached, 2, after the use itself has fallen to 0.
    EXPECT_EQ(figures.peak, 2u);
    EXPECT_NE(ledger.describe().find("sockets 0/2 (peak 2"), std::string::npos) << ledger.describe();
}

TEST(ResourceLedger, WhatIsSpentPerWindowComesBackWhenTheWindowHasPassed) {
    ResourceLedger ledger;
    // The first five spends must all fall within these 200 ms, or an early one would come back and
    // change the later answers.
    const auto window = std::chrono::milliseconds(200);
    auto mails = ledger.define("mails", {.global = 3, .perClient = 2, .window = window});
    EXPECT_TRUE(ledger.spend(mails, "a"));
    EXPECT_TRUE(ledger.spend(mails, "a"));
    EXPECT_FALSE(ledger.spend(mails, "a")) << "past the address's share";
    EXPECT_TRUE(ledger.spend(mails, "b"));
    EXPECT_FALSE(ledger.spend(mails, "c")) << "past the bound";
    auto figures = ledger.figures(mails);
    EXPECT_EQ(figures.used, 3u);
    // Refused spends are counted here but take no units, which is why the use above stays at 3.
    EXPECT_EQ(figures.refused, 2u);
    EXPECT_EQ(figures.largestClient, 2u);
    std::this_thread::sleep_for(window + std::chrono::milliseconds(50));
    EXPECT_EQ(ledger.figures(mails).used, 0u) << "the window has let everything go";
    EXPECT_TRUE(ledger.spend(mails, "c"));
    EXPECT_TRUE(ledger.spend(mails, "a"));
}

TEST(ResourceLedger, AHoldClaimedForAnAddressCountsInItsShare) {
    ResourceLedger ledger;
    auto kind = ledger.define("connections", {.global = 10, .perClient = 1});
    auto named = ledger.hold(kind, "a");
    ASSERT_TRUE(named.grow(1));
    // This hold starts under an empty address and gets its real one from claim. A refused claim
    // leaves the hold usable, as the second claim shows.
    auto proxied = ledger.hold(kind, "");
    ASSERT_TRUE(proxied.grow(1));
    EXPECT_FALSE(proxied.claim("a")) << "a holds its share";
    EXPECT_TRUE(proxied.claim("b"));
    EXPECT_EQ(ledger.figures(kind).clients, 2u);
}

// A newcomer that finds the kind short drops the slowest holder that moves
// below the healthy rate, never one moving faster, and never for a grow past
// its own address's share.
TEST(ResourceLedger, WhenShortDropsTheSlowestHolderNeverAHealthyOne) {
    ResourceLedger ledger;
    // The sums behind the steps: 40 stalled and 10 + 3 * 10 = 40 healthy make 80. The greedy grow
    // would bring b to 70, past its share of 60. The newcomer's 50 would make 130, and fits as 90
    // once the stalled 40 are back.
    auto kind = ledger.define(
        "bodies",
        {.global = 100, .perClient = 60, .healthyRate = 5, .evictionWait = std::chrono::milliseconds(500)});
    auto stalled = ledger.hold(kind, "a");
    auto healthy = ledger.hold(kind, "b");
    ASSERT_TRUE(stalled.grow(40));
    ASSERT_TRUE(healthy.grow(10));
    // Atomic because the stalled flag is polled by another thread while the grow below is under
    // way.
    std::atomic<bool> stalledStopped = false, healthyStopped = false;
    stalled.evictableBy([&] { stalledStopped = true; });
    healthy.evictableBy([&] { healthyStopped = true; });
    // Over a second and a half the healthy holder grows fast, the stalled one not at all.
    for (int i = 0; i < 3; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(550));
        ASSERT_TRUE(healthy.grow(10));
    }
    // Past its own share: refused, nobody dropped.
    auto greedy = ledger.hold(kind, "b");
    EXPECT_FALSE(greedy.grow(30));
    EXPECT_FALSE(stalledStopped);
    // Short in all: the stalled holder is dropped, and its units coming back admit the newcomer.
    std::thread holderEnds([&] {
        while (!stalledStopped)
            std::this_thread::yield();
        // The eviction callback only raises a flag; the units come back when the holder itself
        // ends its hold, which the waiting grow needs.
        stalled.reset();
    });
    auto newcomer = ledger.hold(kind, "c");
    EXPECT_TRUE(newcomer.grow(50));
    holderEnds.join();
    EXPECT_FALSE(healthyStopped);
    EXPECT_EQ(ledger.figures(kind).evicted, 1u);
    // With only healthy holders left, a newcomer that does not fit is refused.
    auto late = ledger.hold(kind, "d");
    // The healthy 40 and the newcomer's 50 make 90, so 30 more would be 120.
    EXPECT_FALSE(late.grow(30));
    EXPECT_FALSE(healthyStopped);
}

} // namespace
