#include "auth/RateLimiter.h"

#include "auth/Passwords.h"
#include "log/Events.h"

namespace tv::auth {

namespace {

constexpr int kWaitWhenUnavailable = 5;

} // namespace

std::optional<int> RateLimiter::ask(const std::string& key, const RateLimit& limit, bool spend,
                                    std::optional<Clock::time_point> at) {
    if (limit.count <= 0)
        return std::nullopt;
    auto lease = pool_.acquire();
    if (!lease) {
        log::auth("request budget unavailable: the database cannot be reached");
        return kWaitWhenUnavailable;
    }
    // Keys hold addresses and e-mails: the table keeps only their digest.
    db::Param instant;
    if (at) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(at->time_since_epoch()).count();
        instant =
            std::to_string(micros / 1000000) + "." + std::to_string(1000000 + micros % 1000000).substr(1);
    }
    auto outcome = lease->exec({"SELECT tourvane_internal.take_request_budget($1, $2::int, $3::int, "
                                "$4::boolean, to_timestamp($5::float8))",
                                {sha256Hex(key), std::to_string(limit.count),
                                 std::to_string(limit.window.count()), spend ? "true" : "false", instant}});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        log::auth("request budget unavailable: " + e->sqlstate + " " + e->message);
        return kWaitWhenUnavailable;
    }
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    const int wait = results.empty() || results.front().rows() != 1 ? kWaitWhenUnavailable
                                                                    : std::stoi(results.front().text(0, 0));
    if (wait <= 0)
        return std::nullopt;
    return wait;
}

std::optional<int> RateLimiter::take(const std::string& key, const RateLimit& limit,
                                     std::optional<Clock::time_point> at) {
    return ask(key, limit, true, at);
}

std::optional<int> RateLimiter::wouldWait(const std::string& key, const RateLimit& limit,
                                          std::optional<Clock::time_point> at) {
    return ask(key, limit, false, at);
}

} // namespace tv::auth
