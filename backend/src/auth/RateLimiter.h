#pragma once
// Request budgets per key (a kind, then an e-mail, client address, link or
// recipient): a token bucket that holds `count` requests and refills them
// evenly over `window`. A burst up to the full budget passes; beyond it a
// caller waits for the refill. The buckets live in PostgreSQL
// (tourvane_internal.request_budgets), so every server instance on the
// database spends from the same budget; one statement per request.
//
//   RateLimiter limiter(pool);
//   if (auto wait = limiter.take("sign-in|client|203.0.113.7", {30, std::chrono::seconds(300)}))
//       return tooManyRequests(*wait);
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "db/Pool.h"

namespace tv::auth {

struct RateLimit {
    int count = 0; // requests per window; 0 or less: no limit
    std::chrono::seconds window{300};
};

class RateLimiter {
public:
    using Clock = std::chrono::system_clock;

    explicit RateLimiter(db::Pool& pool) : pool_(pool) {}

    // Spends one request of the key's budget. Nothing when allowed; otherwise
    // the whole seconds until the next request would be allowed (at least 1).
    // When the database cannot be asked, the request is refused (a wait of
    // a few seconds): a budget never opens because its store is away.
    // `at` is the database's clock unless given (tests name their own instants).
    std::optional<int> take(const std::string& key, const RateLimit& limit,
                            std::optional<Clock::time_point> at = std::nullopt);
    // The same answer as take, without spending anything: for budgets that only
    // failures spend (failed sign-ins of one address).
    std::optional<int> wouldWait(const std::string& key, const RateLimit& limit,
                                 std::optional<Clock::time_point> at = std::nullopt);
    // The key's bucket is full again.
    void forget(const std::string& key);
    // A growing delay over all who spend the key (take_guess_turn): `record`
    // counts one more failure; otherwise nothing when a check may go ahead now
    // (it takes the turn), else the whole seconds to wait. The first `free`
    // failures of a window cost no wait; each one after doubles it, up to the window.
    std::optional<int> guessTurn(const std::string& key, const RateLimit& free, bool record);
    // Whether the key has counted a failure within the window (true when the database cannot be
    // asked: the stricter answer), and forgetting its failures.
    bool guessedRecently(const std::string& key, std::chrono::seconds window);
    void forgetGuesses(const std::string& key);

private:
    // One statement on the key's digest ($1); its one-row answer, or nothing when the database
    // cannot answer (logged).
    std::optional<std::string> one(const std::string& sql, const std::string& key,
                                   std::vector<db::Param> more = {});
    std::optional<int> ask(const std::string& key, const RateLimit& limit, bool spend,
                           std::optional<Clock::time_point> at);

    db::Pool& pool_;
};

} // namespace tv::auth
