#pragma once
// Read-only share links of a tour, of two kinds: day sheets and budgets. This
// module is the whole of a link's life; a kind (ShareKind) adds only who may
// share, what a link covers and how its page looks. Each kind has one
// function that lists, creates and revokes a tour's links:
//   {action: "list", tour_id[, venue_id]}                                   -> {shares}
//   {action: "create", tour_id, share_options, password, is_locked, expires_in, ...the kind's own} -> {url}
//   {action: "revoke", share_id}                                            -> {success: true}
// A link's address carries 32 random bytes; the table keeps only their
// SHA-256, and an optional password only as its Argon2id hash, so neither can
// be read back. The public page is served without a session:
//
//   registry.add("share-daysheet-token", [&](const FunctionCall& call) {
//       return shareLinkFunction(call, daySheetKind, {settings, pool, gate});
//   });
//   router.mount("/share/day-sheet/", [&](const http::Request& r, const std::string& sub) {
//       return serveShareLink(r, sub, daySheetKind, {settings, pool, gate});
//   });
//
// Unknown, revoked and expired links answer 404; a password is asked for with
// HTTP Basic (any user name) and a wrong or missing one answers 401; every
// page served counts one view. Tokens and passwords never reach a log.
// Password checks are bounded like sign-ins (auth/GuessBudget.h): each spends
// the client address's budget (share_link_checks_per_client), wrong ones the
// budget of the link from that address (share_link_failures_per_link) and the
// link's own from all addresses (share_link_failures_before_delay, then growing
// delays for the addresses that guessed wrong); every hash waits for a turn at
// the server's password-hash gate; beyond those the answer is 429.
#include <functional>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "auth/HashGate.h"
#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"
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
// turns the request from `client` away (the caller answers 429). Throws on a database failure.
std::optional<std::string> createShareLink(db::Pool& pool, auth::HashGate& hashGate, const NewShareLink& link,
                                           const std::string& client);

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

// What one kind of link adds to the rest.
struct ShareKind {
    std::string kind;     // as stored: "day_sheet" or "budget"
    std::string pagePath; // where its links open: "/share/day-sheet/"
    // Whether the caller may see the tour's links (`change` false), or create
    // and revoke them (`change` true).
    std::function<bool(const FunctionCall& call, const std::string& tourId, bool change)> callerMay;
    // The refusals when it may not: listing, creating, revoking.
    std::string listRefused, createRefused, revokeRefused;
    // "list" narrows to the links that cover the request's `venue_id`.
    bool listsByDay = false;
    // Reads what a "create" request chooses of the kind's own (days,
    // scenario, share_options) into the link; the refusal when it is not valid.
    std::function<std::optional<FunctionFailure>(const nlohmann::json& body, NewShareLink& link)> readChoice;
    // What a link shows now (a locked link keeps this from its creation).
    std::function<nlohmann::json(const SharedView& view)> content;
    // The page of that content.
    std::function<http::Response(const SharedView& view, const nlohmann::json& content)> render;
};

// The kind's function: {action: "list" | "create" | "revoke", ...}.
FunctionOutcome shareLinkFunction(const FunctionCall& call, const ShareKind& kind,
                                  const ShareServing& serving);

// subPath is the token (what follows the mount point).
http::Response serveShareLink(const http::Request& request, const std::string& subPath, const ShareKind& kind,
                              const ShareServing& serving);

} // namespace tv::functions
