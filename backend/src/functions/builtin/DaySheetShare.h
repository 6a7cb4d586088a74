#pragma once
// Share links of day sheets. `share-daysheet-token` (tour administrators
// only) lists, creates and revokes a tour's links:
//   {action: "list", tour_id, venue_id}                      -> {shares}
//   {action: "create", tour_id, venue_ids, share_options, password, is_locked, expires_in} -> {url}
//   {action: "revoke", share_id}                             -> {success: true}
// GET /share/day-sheet/<token> answers the shared days as a read-only page:
// only the ticked sections, and in them only what every member of the tour
// sees (records for "everyone", approved notes, confirmed guests by name,
// plus-ones and pass). A locked link shows the days as they were when it was
// created.
//
//   registerDaySheetShareFunctions(registry, settings, pool, hashGate);
//   router.mount("/share/day-sheet/", [&](const http::Request& r, const std::string& sub) {
//       return serveDaySheetShare(r, sub, {settings, pool, hashGate});
//   });
#include <string>

#include <nlohmann/json.hpp>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
#include "functions/builtin/ShareLinks.h"
#include "http/Message.h"

namespace tv::functions {

void registerDaySheetShareFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                    auth::HashGate& hashGate);

// subPath is the token.
http::Response serveDaySheetShare(const http::Request& request, const std::string& subPath,
                                  const ShareServing& serving);

// The shared content of the days, as the page draws it:
// {tour_name, days: [{id, date, date_label, name, city, schedule, venue, ...}]}.
nlohmann::json readDaySheetContent(db::Pool& pool, const std::string& tourId, const nlohmann::json& venueIds,
                                   const nlohmann::json& options);

// The page of that content.
std::string daySheetPageBody(const nlohmann::json& content, const nlohmann::json& options);

} // namespace tv::functions
