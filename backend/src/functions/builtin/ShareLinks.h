#pragma once
// Read-only share links of a tour (day sheets and budgets: `kind`).
// A link's address carries 32 random bytes; the table keeps only their
// SHA-256, and an optional password only as its Argon2id hash, so neither can
// be read back. The public page is served without a session:
//
//   auto token = createShareLink(pool, gate, link);        // shown to its creator once
//   router.mount("/share/day-sheet/", [&](const http::Request& r, const std::string& sub) {
//       return serveShareLink(r, sub, "day_sheet", {settings, pool, gate},
//                             [](const SharedView& v) { return publicPage(...); });
//   });
//
// Unknown, revoked and expired links answer 404; a password is asked for with
// HTTP Basic (any user name) and a wrong or missing one answers 401; every
// page served counts one view. Tokens and passwords never reach a log.
// Password checks are bounded like sign-ins: each spends the client
// address's budget (share_link_checks_per_client), wrong ones the link's
// (share_link_failures_per_link), and every hash waits for a turn at the
// server's password-hash gate; beyond those the answer is 429.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/HashGate.h"
#include "config/Settings.h"
#include "db/Pool.h"
#include "http/Message.h"

namespace tv::functions {

struct NewShareLink {
    std::string kind; // "day_sheet" or "budget"
    std::string tourId;
    std::string createdBy;
    nlohmann::json venueIds = nlohmann::json::array();
    std::optional<std::string> scenarioId; // a budget link's scenario; absent: the records without one
    nlohmann::json options = nlohmann::json::object();
    std::optional<std::string> password; // absent: no password
    bool locked = false;
    nlohmann::json snapshot = nullptr; // what a locked link shows
    std::string expiresIn = "30d";     // "7d", "30d", "18m" or "never"
};

// The SQL interval of an expiry choice ("" for never); nothing when unknown.
std::optional<std::string> shareExpiryInterval(const std::string& expiresIn);

// The shortest password a link may have, in characters.
constexpr int kMinSharePasswordLength = 8;

// The password of a "create" request's `password`: trimmed; null, absent or
// blank means none. `error` is set when it is not text, is shorter than
// kMinSharePasswordLength or longer than 64 characters.
struct SharePasswordChoice {
    std::optional<std::string> password;
    std::string error;
};
SharePasswordChoice sharePasswordOf(const nlohmann::json& body);

// The address a link is opened at: the server's public address + path + token.
// Example: shareAddress(settings, "/share/budget/", token).
std::string shareAddress(const config::Settings& settings, const std::string& path, const std::string& token);

// Stores the link and answers its token; nothing when the password-hash gate
// turns the request away (the caller answers 429). Throws on a database failure.
std::optional<std::string> createShareLink(db::Pool& pool, auth::HashGate& hashGate,
                                           const NewShareLink& link);

// What serving a link needs besides the request.
struct ShareServing {
    const config::Settings& settings;
    db::Pool& pool;
    auth::HashGate& hashGate;
};

// The active links of a tour of that kind covering the day (any day when
// venueId is empty), newest first, as {id, share_options, day_count,
// is_locked, has_password, expires_at, view_count, last_viewed_at}, with
// `scenario_id` for a link that names a scenario.
nlohmann::json listShareLinks(db::Pool& pool, const std::string& kind, const std::string& tourId,
                              const std::string& venueId);

// The tour of a link of that kind (revoked or not); nothing when unknown.
std::optional<std::string> shareLinkTour(db::Pool& pool, const std::string& kind, const std::string& shareId);

void revokeShareLink(db::Pool& pool, const std::string& shareId);

// What a served link shows.
struct SharedView {
    std::string tourId;
    nlohmann::json venueIds;
    std::optional<std::string> scenarioId;
    nlohmann::json options;
    bool locked = false;
    nlohmann::json snapshot;
};

// subPath is the token (what follows the mount point). render answers the page.
http::Response serveShareLink(const http::Request& request, const std::string& subPath,
                              const std::string& kind, const ShareServing& serving,
                              const std::function<http::Response(const SharedView&)>& render);

} // namespace tv::functions
