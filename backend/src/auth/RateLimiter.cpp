/*
 * Turns each budget question into one SQL call and reads its single answer. The counting happens
 * in the database functions, so this class keeps no counts of its own. Every call goes through
 * one(), which returns nothing on any failure; waitOf then makes that a wait and guessedRecently
 * makes it true, so both lean towards refusing.
 */
#include "auth/RateLimiter.h"

#include <iterator>

#include "auth/Passwords.h"
#include "log/Events.h"

namespace tv::auth {

namespace {

constexpr int kWaitWhenUnavailable = 5;

// A wait as the budget functions answer it: nothing when allowed; a few seconds when they could not answer.
std::optional<int> waitOf(const std::optional<std::string>& answer) {
    // An answer of "0" means allowed, "7" means wait 7 seconds, and no answer means wait 5.
    const int wait = answer ? std::stoi(*answer) : kWaitWhenUnavailable;
    if (wait <= 0)
        return std::nullopt;
    return wait;
}

} // namespace

std::optional<std::string> RateLimiter::one(const std::string& sql, const std::string& key,
                                            std::vector<db::Param> more) {
    auto lease = pool_.acquire();
    if (!lease) {
        log::auth("request budget unavailable: the database cannot be reached");
        return std::nullopt;
    }
    // Keys hold addresses and e-mails: the tables keep only their digest.
    std::vector<db::Param> params{sha256Hex(key)};
    // The digest is always $1, so the callers' own values start at $2 in their SQL.
    params.insert(params.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    auto outcome = lease->exec({sql, std::move(params)});
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        log::auth("request budget unavailable: " + e->sqlstate + " " + e->message);
        return std::nullopt;
    }
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    // Anything but exactly one row counts as no answer, and is treated like a failed statement.
    if (results.empty() || results.front().rows() != 1)
        return std::nullopt;
    return results.front().optText(0, 0).value_or(std::string());
}

std::optional<int> RateLimiter::ask(const std::string& key, const RateLimit& limit, bool spend,
                                    std::optional<Clock::time_point> at) {
    // An unlimited budget returns before the database is asked, so it keeps working while the
    // database is away.
    if (limit.count <= 0)
        return std::nullopt;
    db::Param instant;
    if (at) {
        const auto micros =
            std::chrono::duration_cast<std::chrono::microseconds>(at->time_since_epoch()).count();
        // Adding 1000000 and dropping the first digit keeps the leading zeros of the fraction:
        // 12000345 microseconds give "12" and "000345", so "12.000345".
        instant =
            std::to_string(micros / 1000000) + "." + std::to_string(1000000 + micros % 1000000).substr(1);
    }
    return waitOf(one("SELECT tourvane_internal.take_request_budget($1, $2::int, $3::int, $4::boolean, "
                      "to_timestamp($5::float8))",
                      key,
                      {std::to_string(limit.count), std::to_string(limit.window.count()),
                       spend ? "true" : "false", instant}));
}

bool RateLimiter::guessedRecently(const std::string& key, std::chrono::seconds window) {
    // PostgreSQL writes a true boolean as "t", so the fallback for a missing answer reads as true.
    return one("SELECT tourvane_internal.guessed_recently($1, $2::int)", key,
               {std::to_string(window.count())})
               .value_or("t") == "t";
}

void RateLimiter::forgetGuesses(const std::string& key) {
    // The answer is ignored: if the statement fails, the failures stay counted and the caller is
    // not told.
    one("SELECT tourvane_internal.forget_guesses($1)", key);
}

void RateLimiter::forget(const std::string& key) {
    one("SELECT tourvane_internal.forget_request_budget($1)", key);
}

std::optional<int> RateLimiter::guessTurn(const std::string& key, const RateLimit& free, bool record) {
    // With a count of 0 or less nothing is recorded either, so GuessBudget passes 1 for an
    // address's own guesses, whatever its configured limit.
    if (free.count <= 0)
        return std::nullopt;
    return waitOf(
        one("SELECT tourvane_internal.take_guess_turn($1, $2::int, $3::int, $4::boolean)", key,
            {std::to_string(free.count), std::to_string(free.window.count()), record ? "true" : "false"}));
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
