// The guards in front of the auth endpoints: redirect targets, request
// budgets, the password-hash gate and the client address behind a proxy.
#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

#include "LocalDatabase.h"
#include "auth/HashGate.h"
#include "auth/RateLimiter.h"
#include "auth/RedirectTarget.h"
#include "http/CanonicalPath.h"
#include "http/ClientAddress.h"

using namespace std::chrono_literals;

// safeRedirect reports no error: it hands back the requested address when it is admitted and the
// site's base otherwise, so each row tells the two outcomes apart by the returned text.
TEST(RedirectTarget, AdmitsOnlyTheSameSchemeHostPortAndAPathBelowTheBase) {
    const std::string site = "https://tourvane.app/app/";
    // An origin without a path admits the pages of its host, while one with a path admits that
    // path and what lies below it. The match ends at a whole segment: /help/page passes under
    // /help, /helpdesk does not.
    const std::vector<std::string> origins = {"https://partner.example", "https://docs.example/help"};
    struct Case {
        std::string requested;
        bool allowed;
    };
    const Case cases[] = {
        {"https://tourvane.app/app/", true},
        {"https://tourvane.app/app/reset?x=1#y", true},
        {"https://TourVane.APP:443/app/confirm", true},
        {"https://tourvane.app/application", false},
        {"https://tourvane.app/", false},
        {"https://tourvane.app.evil.example/app/", false},
        {"https://tourvane.app@evil.example/app/", false},
        {"https://tourvane.app:444/app/", false},
        {"http://tourvane.app/app/", false},
        {"https://tourvane.app\\@evil.example/app/", false},
        {"https://tourvane.app/app/ x", false},
        {"https://partner.example", true},
        {"https://partner.example/any/path", true},
        {"https://partner.example:8443/", false},
        {"https://docs.example/help", true},
        {"https://docs.example/help/page", true},
        {"https://docs.example/helpdesk", false},
        {"http://localhost:5173/reset", true},
        {"http://127.0.0.1:8080/", true},
        {"http://localhost.evil.example/", false},
        {"tourvane://localhost/welcome", true},
        {"tourvane://localhostevil/", false},
        {"/relative/path", false},
        {"", false},
        {"javascript:alert(1)", false},
        // The server's own paths are no page of the front end, on any host.
        {"http://127.0.0.1:54321/storage/v1/object/sign/uploads/a.pdf?token=x", false},
        {"http://localhost:5173/functions/v1/anything", false},
        {"http://127.0.0.1:54321/rest/v1/tours", false},
        {"https://partner.example/Storage/v1/object/public/x", false},
        {"https://tourvane.app/app/../storage/v1/object/x", false},
        {"http://127.0.0.1:54321/confirm/%2e%2e/storage/v1/x", false},
        {"http://127.0.0.1:54321/share/budget/abc", false},
        // Decided on the path as the server routes it: escaped letters are the letters.
        {"http://127.0.0.1:54321/%73torage/v1/object/sign/uploads/a.pdf?token=x", false},
        {"http://127.0.0.1:54321/%72est/v1/tours", false},
        {"http://127.0.0.1:54321/%66unctions/v1/anything", false},
        {"http://127.0.0.1:54321/%73hare/budget/abc", false},
        {"http://127.0.0.1:54321/%61uth/v1/verify", false},
        {"http://127.0.0.1:54321/%43alendar/x.ics", false},
        {"http://127.0.0.1:54321/re%61ltime/v1/websocket", false},
        {"https://partner.example/%53TORAGE/v1/object/public/x", false},
        {"http://127.0.0.1:54321/c%6fnfirm", true},
        {"http://127.0.0.1:54321/confirm", true},
        {"http://127.0.0.1:54321/reset-password?flow=abc", true},
    };
    // An admitted address must come back exactly as it was asked for, capitals and explicit port
    // included; normalizing serves the comparison only.
    for (const auto& c : cases) {
        auto answer = tv::auth::safeRedirect(c.requested, site, origins);
        if (c.allowed)
            EXPECT_EQ(answer, c.requested) << c.requested;
        else
            EXPECT_EQ(answer, site) << c.requested;
    }
}

// Decoding happens once: %2573 becomes %73 and stays so. A second pass would turn it into the
// letter s and give a path that differs from the one the first pass produced.
TEST(CanonicalPath, DecodesOnceAndRefusesPathsWithoutOneReading) {
    struct Case {
        std::string encoded;
        std::optional<std::string> canonical;
    };
    // Dot segments are looked for after decoding, since /a%2f..%2fstorage holds none until its
    // slashes are decoded. Three dots are an ordinary name. The encoded text itself must start
    // with a slash, so %2fstorage is refused although it would decode to /storage.
    const Case cases[] = {
        {"/storage/v1/object/x", "/storage/v1/object/x"},
        {"/%73torage/v1/object/x", "/storage/v1/object/x"},
        {"/%2573torage", "/%73torage"},
        {"/a%2Fb", "/a/b"},
        {"//storage/v1", "//storage/v1"},
        {"/", "/"},
        {"/a/./b", std::nullopt},
        {"/a/../storage", std::nullopt},
        {"/a/%2e%2E/storage", std::nullopt},
        {"/a%2f..%2fstorage", std::nullopt},
        {"/..", std::nullopt},
        {"/a/.", std::nullopt},
        {"/a/...", "/a/..."},
        {"", std::nullopt},
        {"*", std::nullopt},
        {"http://host/storage/v1", std::nullopt},
        {"%2fstorage", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tv::http::canonicalPath(c.encoded), c.canonical) << c.encoded;
}

// Parsing lowers the case of scheme and host, fills in port 80 for http and gives an address
// without a path the path "/", so that later comparisons need no special cases.
TEST(RedirectTarget, ParsesDefaultPortsAndBracketedHosts) {
    auto a = tv::auth::parseAddress("HTTP://Example.COM");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->scheme, "http");
    EXPECT_EQ(a->host, "example.com");
    EXPECT_EQ(a->port, 80);
    EXPECT_EQ(a->path, "/");
    // The brackets stay part of the host, and the colons inside them are not taken for the start
    // of the port.
    auto b = tv::auth::parseAddress("https://[::1]:9000/x");
    ASSERT_TRUE(b);
    EXPECT_EQ(b->host, "[::1]");
    EXPECT_EQ(b->port, 9000);
    // A port above 65535 and an empty host both make the whole address unreadable; neither falls
    // back to a default.
    EXPECT_FALSE(tv::auth::parseAddress("https://host:99999999/"));
    EXPECT_FALSE(tv::auth::parseAddress("https://:80/"));
}

// The budgets live in the local backend's database; each run names its own keys.
class RateLimiterTest : public ::testing::Test {
protected:
    // Runs before each test. Without a local database the skip leaves SetUp early and the test
    // body does not run, so the bodies may dereference pool_ and limiter_ unchecked.
    void SetUp() override {
        auto uri = localDatabaseUri();
        if (!uri)
            GTEST_SKIP() << "the local backend has not been started (scripts/local.sh start)";
        pool_.emplace(*uri, 2);
        limiter_.emplace(*pool_);
        // The clock's tick count sets this test's keys apart from those of earlier tests, whose
        // spent budgets may still be stored. Two tests can therefore both use the name "k".
        run_ = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()) + "|";
    }
    std::string key(const std::string& name) const { return "unit-test|" + run_ + name; }

    // Declared before limiter_, which is built from it: members are destroyed in reverse order, so
    // the limiter goes first.
    std::optional<tv::db::Pool> pool_;
    std::optional<tv::auth::RateLimiter> limiter_;
    std::string run_;
};

// take answers nothing when the request is granted and the seconds to wait when it is refused,
// hence EXPECT_FALSE for a granted request.
TEST_F(RateLimiterTest, AllowsTheBudgetThenRefillsOverTheWindow) {
    auto& limiter = *limiter_;
    const tv::auth::RateLimit limit{3, 60s};
    // The time is passed in, so the refill is tested without sleeping and does not depend on how
    // fast the test runs.
    const auto start = tv::auth::RateLimiter::Clock::time_point{} + 1000s;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(limiter.take(key("k"), limit, start)) << i;
    auto wait = limiter.take(key("k"), limit, start);
    ASSERT_TRUE(wait);
    EXPECT_EQ(*wait, 20); // one request per 20 s
    EXPECT_FALSE(limiter.take(key("other"), limit, start)) << "keys are separate";
    // After 19 s only 19/20 of a request has been refilled, which is still a refusal; by 40 s more
    // than one whole request is there again.
    EXPECT_TRUE(limiter.take(key("k"), limit, start + 19s));
    EXPECT_FALSE(limiter.take(key("k"), limit, start + 40s));
    EXPECT_FALSE(limiter.take(key("free"), {0, 60s}, start)) << "0 means no limit";
}

// With a budget of one, a wouldWait that spent anything would make the second check or the
// following take fail. Only take uses the budget up, after which wouldWait reports a wait.
TEST_F(RateLimiterTest, WouldWaitSpendsNothing) {
    auto& limiter = *limiter_;
    const tv::auth::RateLimit limit{1, 10s};
    const auto now = tv::auth::RateLimiter::Clock::time_point{} + 50s;
    EXPECT_FALSE(limiter.wouldWait(key("k"), limit, now));
    EXPECT_FALSE(limiter.wouldWait(key("k"), limit, now));
    EXPECT_FALSE(limiter.take(key("k"), limit, now));
    EXPECT_TRUE(limiter.wouldWait(key("k"), limit, now));
}

TEST_F(RateLimiterTest, ConcurrentCallersNeverSpendOneTokenTwice) {
    // Five requests an hour refill one every 720 s, so no refill adds to the count while the
    // threads run.
    const tv::auth::RateLimit limit{5, 3600s};
    std::atomic<int> granted{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i) {
        callers.emplace_back([&] {
            // Each thread has its own limiter over the shared pool, so the count can hold only if
            // the budget is guarded in the database and not inside one limiter object.
            tv::auth::RateLimiter own(*pool_);
            // Four threads make 20 attempts in all, of which exactly 5 may be granted.
            for (int j = 0; j < 5; ++j)
                granted += own.take(key("shared"), limit) ? 0 : 1;
        });
    }
    for (auto& caller : callers)
        caller.join();
    EXPECT_EQ(granted.load(), 5);
}

// The gate is built with two running places and no waiting place. A turn holds its slot as long as
// the returned object lives, so first and second must stay in scope for the third call to be
// refused.
TEST(HashGate, TurnsAwayCallersBeyondTheRunningAndWaitingBudget) {
    tv::auth::HashGate gate(2, 0);
    auto first = gate.enter();
    auto second = gate.enter();
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(gate.enter()) << "no room to wait";
    // Dropping the turn gives the slot back; no separate call for leaving is needed.
    first.reset();
    EXPECT_TRUE(gate.enter()) << "a finished turn frees its slot";
}

TEST(HashGate, AWaitingCallerRunsWhenASlotFrees) {
    tv::auth::HashGate gate(1, 1);
    auto running = gate.enter();
    ASSERT_TRUE(running);
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        auto turn = gate.enter();
        entered = turn.has_value();
    });
    // The waiter holds the only waiting place (or has not queued yet); either
    // way it runs once the slot frees.
    running.reset();
    // Joining first makes sure the waiter has stored its result before entered is read.
    waiter.join();
    EXPECT_TRUE(entered);
}

TEST(ClientAddress, TrustsForwardedForOnlyFromConfiguredProxies) {
    struct Case {
        std::string peer, forwarded;
        std::vector<std::string> proxies;
        std::string expected;
    };
    const Case cases[] = {
        {"192.0.2.1", "", {}, "192.0.2.1"},
        {"192.0.2.1", "203.0.113.5", {}, "192.0.2.1"},
        {"::ffff:192.0.2.1", "", {}, "192.0.2.1"},
        {"10.0.0.1", "203.0.113.5", {"10.0.0.1"}, "203.0.113.5"},
        {"10.0.0.1", "6.6.6.6, 203.0.113.5", {"10.0.0.1"}, "203.0.113.5"},
        {"10.0.0.1", "203.0.113.5, 10.0.0.2", {"10.0.0.1", "10.0.0.2"}, "203.0.113.5"},
        {"::ffff:10.0.0.1", "203.0.113.5", {"10.0.0.1"}, "203.0.113.5"},
        {"10.0.0.1", " , ", {"10.0.0.1"}, "10.0.0.1"},
    };
    for (const auto& c : cases) {
        tv::http::Request request;
        request.remoteAddress = c.peer;
        // An empty text stands for a request without the header, not for one with an empty value.
        if (!c.forwarded.empty())
            request.headers["x-forwarded-for"] = c.forwarded;
        EXPECT_EQ(tv::http::clientAddress(request, c.proxies), c.expected) << c.peer << " / " << c.forwarded;
    }
}
