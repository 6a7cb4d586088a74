#pragma once
// Share links of a scenario's budget. `share-budget-token` lists a tour's
// links for its budget viewers and creates and revokes them for its budget
// editors only:
//   {action: "list", tour_id}                                          -> {shares}
//   {action: "create", tour_id, scenario_id, share_options, password, is_locked, expires_in} -> {url}
//   {action: "revoke", share_id}                                       -> {success: true}
// share_options: hide_actuals, hide_notes, hide_adjustments, include_expenses,
// include_cash_tracker. GET /share/budget/<token> answers the scenario's
// budget as a read-only page, its figures worked out in the database
// (tourvane.budget_share_content); a locked link shows the budget as it was
// when the link was made.
//
//   registerBudgetShareFunctions(registry, settings, pool);
//   router.mount("/share/budget/", [&](const http::Request& r, const std::string& sub) {
//       return serveBudgetShare(r, sub, pool);
//   });
#include <string>

#include <nlohmann/json.hpp>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
#include "functions/builtin/ShareLinks.h"
#include "http/Message.h"

namespace tv::functions {

void registerBudgetShareFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                  auth::HashGate& hashGate);

// subPath is the token.
http::Response serveBudgetShare(const http::Request& request, const std::string& subPath,
                                const ShareServing& serving);

// The page of a budget's shared content (as tourvane.budget_share_content answers it), every value escaped.
std::string budgetPageBody(const nlohmann::json& content, bool locked);

} // namespace tv::functions
