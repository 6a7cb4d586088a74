#pragma once
// One kind of request budget over its subjects (client addresses, links,
// recipients): each subject has a token bucket of `count` requests refilled
// evenly over `window`, kept where RateLimiter keeps them (shared by every
// server instance). The four operations are the whole interface, so a budget
// can move behind another store without its callers changing:
//
//   Budget checks(pool, {"share-check|client", 30, std::chrono::seconds(300)});
//   if (auto wait = checks.record(client))   // spends one; the wait when none was left
//       return tooManyRequests(*wait);
//   checks.admit(client);                     // the same answer without spending
//   checks.forget(client);                    // the subject's bucket is full again
//   checks.figures();                         // its kind and bounds, for logs and reports
#include <chrono>
#include <optional>
#include <string>

#include "auth/RateLimiter.h"
#include "db/Pool.h"

namespace tv::auth {

struct BudgetFigures {
    std::string kind; // the key's first part: what is counted and per what
    int count = 0;    // per window; 0 or less: no limit
    std::chrono::seconds window{300};
};

class Budget {
public:
    Budget(db::Pool& pool, BudgetFigures figures) : limiter_(pool), figures_(std::move(figures)) {}

    // Nothing when a request of the subject may go ahead, else the whole seconds to wait; spends nothing.
    std::optional<int> admit(const std::string& subject);
    // Spends one request of the subject: nothing when there was one left, else the wait. Callers that
    // must not pass the bound under concurrent requests go ahead only on nothing.
    std::optional<int> record(const std::string& subject);
    void forget(const std::string& subject);
    const BudgetFigures& figures() const { return figures_; }

private:
    std::string key(const std::string& subject) const { return figures_.kind + "|" + subject; }
    RateLimit limit() const { return {figures_.count, figures_.window}; }

    RateLimiter limiter_;
    BudgetFigures figures_;
};

} // namespace tv::auth
