#pragma once
// Password guesses against secrets of one kind (share links) from many client
// addresses, under three bounds per window:
// - a client address checks at most `checksPerClient` passwords (any secret);
// - a client address guesses one secret wrong at most `failuresPerClient`
//   times: a stranger's guesses stop the stranger, never the secret's readers
//   elsewhere;
// - a secret takes `failuresBeforeDelay` wrong passwords from all addresses
//   freely; after them every check from an address that has guessed it wrong
//   within the window waits a delay that doubles with each further wrong guess
//   (1 s, 2 s, 4 s … up to the window), and one such check passes per delay.
//   An address that has not guessed wrong is not slowed: a reader with the
//   right password still opens the secret while others guess.
//
//   GuessBudget guesses(pool, "share", {30, 50, 20, std::chrono::seconds(300)});
//   if (auto wait = guesses.admit(linkId, client))
//       return tooManyGuesses(*wait);
//   if (right) guesses.forget(linkId, client); else guesses.record(linkId, client);
#include <chrono>
#include <optional>
#include <string>

#include "auth/Budget.h"
#include "auth/RateLimiter.h"
#include "db/Pool.h"

namespace tv::auth {

struct GuessLimits {
    int checksPerClient = 0;     // 0 or less: no limit, as for every count here
    int failuresPerClient = 0;   // per secret
    int failuresBeforeDelay = 0; // per secret, from all addresses
    std::chrono::seconds window{300};
};

struct GuessFigures {
    BudgetFigures checks, failures, delayed;
};

class GuessBudget {
public:
    // `kind` names the secrets in the budgets' keys ("share").
    GuessBudget(db::Pool& pool, const std::string& kind, const GuessLimits& limits);

    // Whether `client` may check a password of `subject` now (it spends one check): nothing, or the
    // whole seconds to wait.
    std::optional<int> admit(const std::string& subject, const std::string& client);
    // A wrong password.
    void record(const std::string& subject, const std::string& client);
    // A right password: the client's wrong guesses of the subject are forgotten.
    void forget(const std::string& subject, const std::string& client);
    GuessFigures figures() const;

private:
    static std::string pair(const std::string& subject, const std::string& client);

    Budget checks_;
    Budget failures_;
    RateLimiter delays_;
    BudgetFigures delayed_;
};

} // namespace tv::auth
