#pragma once
// What every function that sends mail does first: spend the mail budgets,
// and name the sender only as the product or the user's own profile does.
//
// A signed-in caller spends mail_hourly_limit (per user) and
// mail_recipient_hourly_limit (per recipient address); a call without an
// account spends the stricter anonymous budgets per client address and per
// recipient. The budgets are shared by every server instance. Then the mails
// are admitted through the server's ledger (its mail sends per hour, of all
// and of the client address).
//
//   if (auto refused = spendMailBudgets(call, settings, pool, {recipient}))
//       return *refused; // 429
#include <optional>
#include <string>
#include <vector>

#include "functions/builtin/Builtins.h"

namespace tv::functions {

std::optional<FunctionFailure> spendMailBudgets(const FunctionCall& call, const config::Settings& settings,
                                                db::Pool& pool, const std::vector<std::string>& recipients);

// The name mail from a user goes out under: their profile's full name, else
// the part of their address before the '@'.
std::string senderDisplayName(db::Pool& pool, const CallerAccount& account);

} // namespace tv::functions
