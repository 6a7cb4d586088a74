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

TEST(PoolTest, WaitersAreServedInTheOrderTheyCame) {
    auto uri = localDatabaseUri();
    if (!uri)
        GTEST_SKIP() << "the local backend has not been started (scripts/local.sh start)";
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

} // namespace
