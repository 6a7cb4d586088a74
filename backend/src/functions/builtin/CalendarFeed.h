#pragma once
// The private calendar feed of a user. `calendar-feed-token` (signed in only)
// hands out a random link token and keeps only its SHA-256; the feed
// GET /calendar/<token>.ics answers the owner's tour dates and personal events
// as an iCalendar document, read with the owner's rights. Tokens never reach
// a log.
//
//   registerCalendarFunctions(registry, settings, pool);
//   router.mount("/calendar/", [&](const http::Request& r, const std::string& sub) {
//       return serveCalendarFeed(r, sub, settings, pool);
//   });
#include <string>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
#include "http/Message.h"

namespace tv::functions {

void registerCalendarFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);

// subPath is what follows "/calendar/": "<token>.ics".
http::Response serveCalendarFeed(const http::Request& request, const std::string& subPath,
                                 const config::Settings& settings, db::Pool& pool);

// Lower-case hex SHA-256 of a token, as stored.
std::string calendarTokenDigest(const std::string& token);

} // namespace tv::functions
