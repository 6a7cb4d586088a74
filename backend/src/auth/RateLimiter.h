#pragma once
// Request budgets per key (an e-mail address or a client address): a token
// bucket that holds `count` requests and refills them evenly over `window`.
// A burst up to the full budget passes; beyond it a caller waits for the
// refill. The buckets live in this server's memory, so with several server
// instances each one grants its own budget.
//
//   RateLimiter limiter;
//   if (auto wait = limiter.take("sign-in|client|203.0.113.7", {30, std::chrono::seconds(300)}))
//       return tooManyRequests(*wait);
#include <chrono>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace tv::auth {

struct RateLimit {
    int count = 0; // requests per window; 0 or less: no limit
    std::chrono::seconds window{300};
};

class RateLimiter {
public:
    using Clock = std::chrono::steady_clock;

    // Spends one request of the key's budget. Nothing when allowed; otherwise
    // the whole seconds until the next request would be allowed (at least 1).
    std::optional<int> take(const std::string& key, const RateLimit& limit,
                            Clock::time_point now = Clock::now());
    // The same answer as take, without spending anything: for budgets that only
    // failures spend (failed sign-ins of one address).
    std::optional<int> wouldWait(const std::string& key, const RateLimit& limit,
                                 Clock::time_point now = Clock::now());

private:
    struct Bucket {
        double tokens = 0;
        double capacity = 0;
        double perSecond = 0;
        Clock::time_point updated;
    };
    Bucket& refilled(const std::string& key, const RateLimit& limit, Clock::time_point now);
    void forgetFullBuckets(Clock::time_point now);

    static constexpr std::size_t kMaxKeys = 100000;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

} // namespace tv::auth
