// The connection pool against the local PostgreSQL (scripts/local.sh start,
// which scripts/test.sh runs first): requests that wait for a connection are
// served in the order they came.
#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "LocalDatabase.h"
#include "db/Pool.h"

namespace {

// Every test needs the local database; without it they are skipped.
class PoolTest : public ::testing::Test {
protected:
    void SetUp() override {
        uri = localDatabaseUri();
        if (!uri)
            GTEST_SKIP() << "the local backend has not been started (scripts/local.sh start)";
    }
    std::optional<std::string> uri;
};

TEST_F(PoolTest, WaitersAreServedInTheOrderTheyCame) {
    tv::db::Pool pool(*uri, 1);
    auto held = pool.acquire();
    ASSERT_TRUE(held) << "cannot reach the local database";

    constexpr int kWaiters = 5;
    std::mutex mutex;
    std::vector<int> served;
    std::vector<std::thread> waiters;
    for (int i = 0; i < kWaiters; ++i) {
        waiters.emplace_back([&, i] {
            auto lease = pool.acquire(); // held until the order is noted
            std::lock_guard lock(mutex);
            served.push_back(lease ? i : -1);
        });
        // The next one comes only once this one waits.
        while (pool.waiting() < static_cast<std::size_t>(i + 1))
            std::this_thread::yield();
    }
    held.reset();
    for (auto& waiter : waiters)
        waiter.join();
    EXPECT_EQ(served, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(pool.waiting(), 0u);
}

// A statement the server refuses is not a lost connection, whatever its
// SQLSTATE's class: a bind of more values than the statement takes is a
// protocol violation (08P01) on a connection that stays usable.
TEST_F(PoolTest, ARefusedStatementIsNoLostConnection) {
    tv::db::Pool pool(*uri, 1);
    auto lease = pool.acquire();
    ASSERT_TRUE(lease) << "cannot reach the local database";
    const std::vector<std::pair<std::string, std::vector<tv::db::Param>>> refused = {
        {"SELECT $1::int", {"1", "2"}},           // more values than the statement takes
        {"SELECT 1/0", {}},                       // division by zero
        {"SELECT * FROM no_such_table_here", {}}, // undefined table
    };
    for (const auto& [sql, params] : refused) {
        auto outcome = lease->pipeline({tv::db::Statement{sql, params}});
        auto* error = std::get_if<tv::db::PgError>(&outcome);
        ASSERT_NE(error, nullptr) << sql;
        EXPECT_FALSE(error->sqlstate.empty()) << sql;
        EXPECT_FALSE(error->connectionLost()) << sql << ": " << error->sqlstate;
    }
    auto after = lease->pipeline({tv::db::Statement{"SELECT 1", {}}});
    EXPECT_TRUE(std::holds_alternative<std::vector<tv::db::Result>>(after)) << "the connection stays usable";
    EXPECT_TRUE((tv::db::PgError{"", "gone", "", ""}.connectionLost()));
}

// Text goes out as C strings: a NUL in a statement's text or a value would
// cut it short, so such a statement is refused as the database refuses NUL in
// text, and nothing is sent.
TEST_F(PoolTest, ANulInAValueIsRefusedNotCutShort) {
    tv::db::Pool pool(*uri, 1);
    auto lease = pool.acquire();
    ASSERT_TRUE(lease) << "cannot reach the local database";
    const std::vector<tv::db::Statement> refused = {
        {"SELECT $1::text", {std::string("a\0b", 3)}},
        {std::string("SELECT 1\0; DROP TABLE x", 23), {}},
        {"SELECT $1::text, $2::text", {"fine", std::string("\0", 1)}},
    };
    for (const auto& statement : refused) {
        auto outcome = lease->pipeline({tv::db::Statement{"SELECT 1", {}}, statement});
        auto* error = std::get_if<tv::db::PgError>(&outcome);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->sqlstate, "22021");
    }
    auto kept = lease->pipeline({tv::db::Statement{"SELECT $1::text", {std::string("a b")}}});
    ASSERT_TRUE(std::holds_alternative<std::vector<tv::db::Result>>(kept));
    EXPECT_EQ(std::get<std::vector<tv::db::Result>>(kept)[0].text(0, 0), "a b");
}

} // namespace
