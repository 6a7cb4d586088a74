/*
 * Decides whether a call may send mail and under which name the mail goes out. spendMailBudgets
 * charges the caller first, then each recipient in turn, then the server's ledger if the call has
 * limits, and stops at the first refusal with a 429. Nothing here gives back what earlier steps
 * took, so it belongs directly before sending, once per request. senderDisplayName is independent
 * of the budgets and reads the profile through the same pool.
 */
#include "functions/builtin/OutgoingMail.h"

#include <algorithm>
#include <cctype>

#include "auth/RateLimiter.h"
#include "log/Events.h"

namespace tv::functions {

namespace {

constexpr std::chrono::seconds kHour{3600};

// Folds case so that spellings of an address differing only in ASCII case share one budget key.
// The lambda takes unsigned char because std::tolower is undefined for negative values other than
// EOF.
std::string lowered(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// With an empty what, a limit of 20 and a wait of 1 this reads "Too many e-mails: at most 20 per
// hour, try again in 1 second".
FunctionFailure tooMany(const std::string& what, int perHour, int wait) {
    return FunctionFailure{429, "Too many e-mails" + what + ": at most " + std::to_string(perHour) +
                                    " per hour, try again in " + std::to_string(wait) + " second" +
                                    (wait == 1 ? "" : "s")};
}

} // namespace

std::optional<FunctionFailure> spendMailBudgets(const FunctionCall& call, const config::Settings& settings,
                                                db::Pool& pool, const std::vector<std::string>& recipients) {
    auth::RateLimiter limiter(pool);
    const bool signedIn = call.signedIn();
    const int callerLimit = signedIn ? settings.mailHourlyLimit : settings.anonymousMailClientHourlyLimit;
    const auto callerKey =
        signedIn ? "mail|sender|" + call.caller.subject() : "mail|anonymous-client|" + call.clientAddress;
    // A returned value means refusal and holds the seconds to wait. This budget is charged once
    // per call, however many recipients there are, while the ledger below is charged the number of
    // recipients.
    if (auto wait = limiter.take(callerKey, {callerLimit, kHour})) {
        log::line("Functions", call.name + ": mail budget of the caller reached");
        return tooMany("", callerLimit, *wait);
    }
    const int recipientLimit =
        signedIn ? settings.mailRecipientHourlyLimit : settings.anonymousMailRecipientHourlyLimit;
    // A recipient's budget is kept per sender (the account, else the client address): whoever sends a
    // person too many mails spends their own share, never the share of the person's other senders.
    const std::string recipientKind = signedIn
                                          ? "mail|recipient|sender|" + call.caller.subject() + "|"
                                          : "mail|anonymous-recipient|client|" + call.clientAddress + "|";
    for (const auto& recipient : recipients) {
        // An address listed twice is charged twice. A refusal midway leaves the recipients before
        // it charged.
        if (auto wait = limiter.take(recipientKind + lowered(recipient), {recipientLimit, kHour})) {
            log::line("Functions", call.name + ": mail budget of a recipient reached");
            return tooMany(" to " + recipient, recipientLimit, *wait);
        }
    }
    // Every mail the server sends is admitted through its ledger, of all and of the client address.
    if (call.limits &&
        !call.limits->ledger.spend(call.limits->mailSends, call.clientAddress, recipients.size())) {
        log::line("Functions",
                  call.name + ": mails of the server or of the client address beyond their hourly bound");
        return FunctionFailure{429, "Too many e-mails from this server or this address: try again later"};
    }
    return std::nullopt;
}

std::string senderDisplayName(db::Pool& pool, const CallerAccount& account) {
    // A missing profile, a null name and a blank name all give no row, so one row count covers the
    // three cases.
    auto found = serviceQuery(
        pool,
        {{"SELECT btrim(full_name) FROM public.profiles WHERE id = $1 AND btrim(coalesce(full_name, '')) "
          "<> ''",
          {account.userId}}});
    std::string name = found.front().rows() == 1 ? found.front().text(0, 0) : std::string();
    // One line of at most 100 characters: a display name carries no header.
    name.erase(std::remove_if(name.begin(), name.end(),
                              [](unsigned char c) { return c < 0x20 || c == 0x7f || c == '"' || c == '\\'; }),
               name.end());
    if (name.size() > 100)
        name.resize(100);
    // Tested after the cleaning, so a name made only of removed characters also falls back to the
    // address. Without an '@', find gives npos and substr keeps the whole text.
    if (name.empty())
        name = account.email.substr(0, account.email.find('@'));
    return name;
}

} // namespace tv::functions
