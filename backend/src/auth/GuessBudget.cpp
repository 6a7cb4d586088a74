/*
 * Runs a password guess through three bounds in turn: the address's checks, its wrong guesses of
 * this secret, then the delay shared by all who guess the secret. Callers ask admit first, then
 * report the outcome with record or forget. All state lives behind the limiters; this class only
 * builds the keys that keep the counts apart.
 */
#include "auth/GuessBudget.h"

#include "log/Events.h"

namespace tv::auth {

GuessBudget::GuessBudget(db::Pool& pool, const std::string& kind, const GuessLimits& limits)
    : checks_(pool, {kind + "-check|client", limits.checksPerClient, limits.window}),
      failures_(pool, {kind + "-failure|link", limits.failuresPerClient, limits.window}),
      delays_(pool), delayed_{kind + "-delay|link", limits.failuresBeforeDelay, limits.window} {
}

std::string GuessBudget::pair(const std::string& subject, const std::string& client) {
    return subject + "|client|" + client;
}

std::optional<int> GuessBudget::admit(const std::string& subject, const std::string& client) {
    // Spent before the other bounds are asked, so a check they refuse still costs the address one.
    if (auto wait = checks_.record(client)) {
        log::auth("password checks of a client address beyond its budget (" + checks_.figures().kind + ")");
        return wait;
    }
    // Only looks at the budget; record spends it once the password has proved wrong.
    if (auto wait = failures_.admit(pair(subject, client))) {
        log::auth(failures_.figures().kind + " " + subject + ": beyond the budget of one client address");
        return wait;
    }
    // Only an address that has guessed this secret wrong within the window waits for the secret's turn.
    if (!delays_.guessedRecently(delayed_.kind + "|" + pair(subject, client), delayed_.window))
        return std::nullopt;
    if (auto wait =
            delays_.guessTurn(delayed_.kind + "|" + subject, {delayed_.count, delayed_.window}, false)) {
        log::auth(delayed_.kind + " " + subject + ": a guessing address waits " + std::to_string(*wait) +
                  " s");
        return wait;
    }
    return std::nullopt;
}

void GuessBudget::record(const std::string& subject, const std::string& client) {
    failures_.record(pair(subject, client));
    // The address's own wrong guesses are counted for guessedRecently (any free count records them).
    delays_.guessTurn(delayed_.kind + "|" + pair(subject, client), {1, delayed_.window}, true);
    // The same guess also counts for the secret as a whole: with 20 free failures, 20 addresses
    // guessing wrong once each use them up.
    delays_.guessTurn(delayed_.kind + "|" + subject, {delayed_.count, delayed_.window}, true);
}

void GuessBudget::forget(const std::string& subject, const std::string& client) {
    // The secret's shared count stays, so one reader's right password does not lift the delay for
    // those still guessing.
    failures_.forget(pair(subject, client));
    delays_.forgetGuesses(delayed_.kind + "|" + pair(subject, client));
}

GuessFigures GuessBudget::figures() const {
    return {checks_.figures(), failures_.figures(), delayed_};
}

} // namespace tv::auth
