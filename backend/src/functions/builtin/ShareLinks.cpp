/*
 * Creates, lists and revokes links that open a page without an account, and serves those pages.
 * Signed-in calls enter through shareLinkFunction, and visitors through serveShareLink. What
 * differs between kinds of link (rights, choices, content, rendering) comes from the ShareKind
 * passed in, while storage, passwords and expiry are handled here for all of them. A link's token
 * exists in clear only in the address returned on creation; the share_links table holds its
 * SHA-256, and serving hashes the requested token to find the row.
 */
#include "functions/builtin/ShareLinks.h"

#include <algorithm>
#include <regex>

#include "auth/GuessBudget.h"
#include "auth/Passwords.h"
#include "db/SqlFragment.h"
#include "functions/builtin/Builtins.h"
#include "functions/builtin/PublicPage.h"
#include "http/ClientAddress.h"
#include "identity/Jwt.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// The password of an "Authorization: Basic ..." header; any user name.
std::optional<std::string> basicPassword(const http::Request& request) {
    const auto* header = request.header("authorization");
    if (!header || header->size() < 6 || header->compare(0, 6, "Basic ") != 0)
        return std::nullopt;
    // Basic credentials use the standard base64 alphabet with padding, while the decoder at hand
    // takes the URL form. So the trailing '=' are cut off, and '+' and '/' become '-' and '_'
    // first.
    std::string encoded = header->substr(6);
    while (!encoded.empty() && encoded.back() == '=')
        encoded.pop_back();
    for (auto& c : encoded) {
        if (c == '+')
            c = '-';
        else if (c == '/')
            c = '_';
    }
    auto decoded = identity::base64UrlDecode(encoded);
    if (!std::holds_alternative<std::string>(decoded))
        return std::nullopt;
    const auto& pair = std::get<std::string>(decoded);
    // Splits at the first colon, since a password may contain colons itself: "guest:pa:ss" gives
    // "pa:ss". Without a colon there is no password, and the visitor is asked for one.
    const auto colon = pair.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    return pair.substr(colon + 1);
}

// The WWW-Authenticate header is what makes a browser show its password prompt; a bare 401 would
// only show the text. The charset asks the browser to send the password as UTF-8.
http::Response askForPassword() {
    auto r = publicText(401, "This link is protected by a password");
    r.set("WWW-Authenticate", "Basic realm=\"Shared from Tourvane\", charset=\"UTF-8\"");
    return r;
}

http::Response tooManyGuesses(int waitSeconds) {
    auto r = publicText(429, "Too many password attempts. Try again in " + std::to_string(waitSeconds) +
                                 " second" + (waitSeconds == 1 ? "" : "s") + ".");
    r.set("Retry-After", std::to_string(waitSeconds));
    return r;
}

// The guessing budgets of share links, from the settings.
auth::GuessBudget shareGuesses(const ShareServing& serving) {
    const auto& settings = serving.settings;
    return auth::GuessBudget(serving.pool, "share",
                             {settings.shareLinkChecksPerClient, settings.shareLinkFailuresPerLink,
                              settings.shareLinkFailuresBeforeDelay,
                              std::chrono::seconds(settings.rateLimitWindowSeconds)});
}

// Whether the password opens the link, within the guessing budgets and the hash
// gate; the refusal to answer otherwise.
std::optional<http::Response> refusedPassword(const http::Request& request, const ShareServing& serving,
                                              const std::string& linkId, const std::string& hash) {
    // A visitor's first request usually carries no password. It gets the prompt without touching
    // the guessing budget.
    const auto password = basicPassword(request);
    if (!password)
        return askForPassword();
    const auto client = http::clientAddress(request, serving.settings.trustedProxies);
    auto guesses = shareGuesses(serving);
    if (auto wait = guesses.admit(linkId, client))
        return tooManyGuesses(*wait);
    // The turn is held only while the hash is computed. Being turned away here is not recorded as
    // a wrong guess, because the password was never checked.
    auto turn = serving.hashGate.enter(client);
    if (!turn) {
        log::line("Share", "password hashing busy: request turned away");
        return tooManyGuesses(1);
    }
    const bool right = auth::verifyPassword(*password, &hash);
    // Gives the turn back before the budget is updated, so other visitors' checks need not wait
    // for that.
    turn.reset();
    if (right) {
        guesses.forget(linkId, client);
        return std::nullopt;
    }
    guesses.record(linkId, client);
    return askForPassword();
}

// A budget link's scenario rides in its stored options (the table has no
// column of its own); callers see it apart from the options.
constexpr const char* kScenarioKey = "scenario_id";

// Works on a copy, so link.options stays without the scenario. takeScenario is the reverse step,
// used when a row is read back.
json storedOptions(const NewShareLink& link) {
    json options = link.options;
    if (link.scenarioId)
        options[kScenarioKey] = *link.scenarioId;
    return options;
}

// Changes its argument: the key is removed even when its value is not a string, in which case no
// scenario is returned.
std::optional<std::string> takeScenario(json& options) {
    if (!options.is_object() || !options.contains(kScenarioKey))
        return std::nullopt;
    std::optional<std::string> scenario;
    if (options[kScenarioKey].is_string())
        scenario = options[kScenarioKey].get<std::string>();
    options.erase(kScenarioKey);
    return scenario;
}

json parsedOrNull(const db::Result& result, int row, int col) {
    if (result.isNull(row, col))
        return nullptr;
    return json::parse(result.text(row, col));
}

} // namespace

// There are three kinds of answer: an interval for SQL, an empty string for a link that never
// expires, and nullopt for an unknown choice. Callers must keep the last two apart. The empty
// string is what the INSERT in createShareLink turns into a NULL expires_at.
std::optional<std::string> shareExpiryInterval(const std::string& expiresIn) {
    if (expiresIn == "7d")
        return "7 days";
    if (expiresIn == "30d")
        return "30 days";
    if (expiresIn == "18m")
        return "18 months";
    if (expiresIn == "never")
        return "";
    return std::nullopt;
}

// A missing, null or blank password means a link without one and is no error. Otherwise either
// error or password is filled, so callers have to look at error first.
SharePasswordChoice sharePasswordOf(const json& body) {
    SharePasswordChoice choice;
    if (!body.is_object() || !body.contains("password") || body["password"].is_null())
        return choice;
    if (!body["password"].is_string()) {
        choice.error = "password must be text or null";
        return choice;
    }
    const auto password = body["password"].get<std::string>();
    const auto first = password.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return choice;
    // Spaces around the password are cut before it is measured and stored, so they do not count
    // towards the minimum length.
    const auto trimmed = password.substr(first, password.find_last_not_of(" \t\r\n") - first + 1);
    // Characters, not bytes: UTF-8 continuation bytes do not start one.
    const auto characters = std::count_if(trimmed.begin(), trimmed.end(), [](char c) {
        // Continuation bytes have the form 10xxxxxx. "é" is the two bytes C3 A9: C3 & C0 is C0 and
        // counts, A9 & C0 is 80 and does not, which makes one character.
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    });
    if (characters > 64) {
        choice.error = "password must be at most 64 characters";
        return choice;
    }
    if (characters < kMinSharePasswordLength) {
        choice.error = "password must be at least " + std::to_string(kMinSharePasswordLength) + " characters";
        return choice;
    }
    choice.password = trimmed;
    return choice;
}

// Slashes are cut from the end of the base only, and nothing is put between path and token, so
// path must bring its own: "/s/" and "abc" give an address ending in "/s/abc".
std::string shareAddress(const config::Settings& settings, const std::string& path,
                         const std::string& token) {
    auto base = settings.publicUrl;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + path + token;
}

// Returns the token, or nullopt when the hash gate gives no turn, in which case nothing is stored.
// It checks no rights and no input; createShare does that beforehand.
std::optional<std::string> createShareLink(db::Pool& pool, auth::HashGate& hashGate, const NewShareLink& link,
                                           const std::string& client) {
    // An unknown choice falls back to 30 days here. "never" gives an empty string, which is still
    // a value, so the fallback does not replace it.
    const auto interval = shareExpiryInterval(link.expiresIn).value_or("30 days");
    const auto token = auth::randomToken();
    db::Param passwordHash;
    if (link.password) {
        // The turn ends with this block, before the INSERT runs. A link without a password does
        // not pass through the gate at all.
        auto turn = hashGate.enter(client);
        if (!turn)
            return std::nullopt;
        passwordHash = auth::hashPassword(*link.password);
    }
    serviceQuery(
        pool,
        {{"INSERT INTO public.share_links (id, created_by, kind, tour_id, venue_ids, share_options, "
          "token_sha256, password_hash, is_locked, snapshot, expires_at) "
          "VALUES ($1, $2, $3, $4, $5::jsonb, $6::jsonb, $7, $8, $9::boolean, $10::jsonb, "
          "CASE WHEN $11 = '' THEN NULL ELSE now() + $11::interval END)",
          {auth::randomUuid(), link.createdBy, link.kind, link.tourId, link.venueIds.dump(),
           storedOptions(link).dump(), auth::sha256Hex(token), passwordHash, link.locked ? "true" : "false",
           link.snapshot.is_null() ? db::Param{} : db::Param{link.snapshot.dump()}, interval}}});
    // The log names the kind, the tour and the creator but not the token, since anyone who reads
    // the token could open a link that has no password.
    log::line("Share", link.kind + " link created on tour " + link.tourId + " by " + link.createdBy);
    return token;
}

// Gives only links that still open: revoked and expired ones are left out. An empty venueId lists
// the whole tour; otherwise venue_ids must contain that id. The page address is not part of an
// entry, because it cannot be rebuilt from the stored hash.
json listShareLinks(db::Pool& pool, const std::string& kind, const std::string& tourId,
                    const std::string& venueId) {
    // greatest(..., 1) makes a link with an empty venue_ids list count as one day. The id in the
    // ORDER BY keeps the order steady for links created at the same moment.
    auto results = serviceQuery(
        pool, {{std::string(
                    "SELECT id, share_options::text, greatest(jsonb_array_length(venue_ids), 1), is_locked, "
                    "password_hash IS NOT NULL, ") +
                    db::isoTimestamp("expires_at") + ", view_count, " + db::isoTimestamp("last_viewed_at") +
                    " FROM public.share_links WHERE kind = $1 AND tour_id = $2 AND revoked_at IS NULL "
                    "AND (expires_at IS NULL OR expires_at > now()) AND ($3 = '' OR venue_ids ? $3) "
                    "ORDER BY created_at DESC, id",
                {kind, tourId, venueId}}});
    const auto& rows = results.front();
    json shares = json::array();
    for (int row = 0; row < rows.rows(); ++row) {
        auto options = json::parse(rows.text(row, 1));
        // Must run before entry is built, because it also removes the scenario from options;
        // otherwise it would show up inside share_options as well.
        const auto scenarioId = takeScenario(options);
        json entry = {{"id", rows.text(row, 0)},
                      {"share_options", options},
                      {"day_count", std::stoi(rows.text(row, 2))},
                      {"is_locked", rows.text(row, 3) == "t"},
                      {"has_password", rows.text(row, 4) == "t"},
                      {"expires_at", rows.isNull(row, 5) ? json(nullptr) : json(rows.text(row, 5))},
                      {"view_count", std::stoi(rows.text(row, 6))},
                      {"last_viewed_at", rows.isNull(row, 7) ? json(nullptr) : json(rows.text(row, 7))}};
        if (scenarioId)
            entry["scenario_id"] = *scenarioId;
        shares.push_back(std::move(entry));
    }
    return shares;
}

// Finds revoked and expired links too, so revoking one again is not answered with "Share not
// found". The kind is part of the condition, so an id of another kind is not found.
std::optional<std::string> shareLinkTour(db::Pool& pool, const std::string& kind,
                                         const std::string& shareId) {
    auto results = serviceQuery(
        pool, {{"SELECT tour_id FROM public.share_links WHERE kind = $1 AND id = $2", {kind, shareId}}});
    if (results.front().rows() != 1)
        return std::nullopt;
    return results.front().text(0, 0);
}

// Checks no rights; revokeShare does so first. coalesce keeps the time of the first revocation
// when the call is repeated.
void revokeShareLink(db::Pool& pool, const std::string& shareId) {
    serviceQuery(pool,
                 {{"UPDATE public.share_links SET revoked_at = coalesce(revoked_at, now()) WHERE id = $1",
                   {shareId}}});
}

namespace {

FunctionOutcome listShares(const FunctionCall& call, const ShareKind& kind, const ShareServing& serving) {
    const auto tourId = textField(call.body, "tour_id");
    if (tourId.empty())
        return FunctionFailure{400, "tour_id is required"};
    // The last argument is false for listing and true for creating and revoking, so a kind can ask
    // for different rights for looking and for changing.
    if (!kind.callerMay(call, tourId, false))
        return FunctionFailure{403, kind.listRefused};
    // For a kind that does not list by day, a venue_id in the request is ignored and the whole
    // tour is listed.
    const auto day = kind.listsByDay ? textField(call.body, "venue_id") : std::string();
    return json{{"shares", listShareLinks(serving.pool, kind.kind, tourId, day)}};
}

FunctionOutcome createShare(const FunctionCall& call, const ShareKind& kind, const ShareServing& serving) {
    const auto& body = call.body;
    const auto tourId = textField(body, "tour_id");
    if (tourId.empty())
        return FunctionFailure{400, "tour_id is required"};
    if (!kind.callerMay(call, tourId, true))
        return FunctionFailure{403, kind.createRefused};
    NewShareLink link;
    link.kind = kind.kind;
    link.tourId = tourId;
    link.createdBy = call.caller.subject();
    // readChoice fills the rest of link from the body or returns a refusal. It has to run before
    // the snapshot below, which is built from the venues, scenario and options in link.
    if (auto refused = kind.readChoice(body, link))
        return *refused;
    auto password = sharePasswordOf(body);
    if (!password.error.empty())
        return FunctionFailure{400, password.error};
    link.password = password.password;
    link.locked = body.value("is_locked", false) == true;
    const auto expiresIn = textField(body, "expires_in");
    link.expiresIn = expiresIn.empty() ? "30d" : expiresIn;
    // Refused here, because createShareLink would quietly turn an unknown choice into 30 days.
    if (!shareExpiryInterval(link.expiresIn))
        return FunctionFailure{400, "expires_in must be 7d, 30d, 18m or never"};
    // A locked link stores its content as it is now, and serveShareLink shows that instead of
    // building it afresh. It comes after the input checks, so a refused request does not build
    // content for nothing.
    if (link.locked)
        link.snapshot =
            kind.content({link.tourId, link.venueIds, link.scenarioId, link.options, true, nullptr});
    auto token = createShareLink(serving.pool, serving.hashGate, link, call.clientAddress);
    if (!token)
        return FunctionFailure{429, "The server is busy, try again in a moment"};
    return json{{"url", shareAddress(serving.settings, kind.pagePath, *token)}};
}

FunctionOutcome revokeShare(const FunctionCall& call, const ShareKind& kind, const ShareServing& serving) {
    const auto shareId = textField(call.body, "share_id");
    if (shareId.empty())
        return FunctionFailure{400, "share_id is required"};
    // The tour comes from the stored link and not from the request, so the right is checked
    // against the tour the link really belongs to.
    const auto tourId = shareLinkTour(serving.pool, kind.kind, shareId);
    if (!tourId)
        return FunctionFailure{404, "Share not found"};
    if (!kind.callerMay(call, *tourId, true))
        return FunctionFailure{403, kind.revokeRefused};
    revokeShareLink(serving.pool, shareId);
    return json{{"success", true}};
}

} // namespace

FunctionOutcome shareLinkFunction(const FunctionCall& call, const ShareKind& kind,
                                  const ShareServing& serving) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto action = textField(call.body, "action");
    if (action == "list")
        return listShares(call, kind, serving);
    if (action == "create")
        return createShare(call, kind, serving);
    if (action == "revoke")
        return revokeShare(call, kind, serving);
    return FunctionFailure{400, "action must be list, create or revoke"};
}

// Malformed, unknown, revoked and expired tokens all get the same 404, so the answer does not tell
// which it was. After that come the password, the content, the page and the view count, in that
// order.
http::Response serveShareLink(const http::Request& request, const std::string& subPath, const ShareKind& kind,
                              const ShareServing& serving) {
    auto& pool = serving.pool;
    // Anything that cannot be a token is turned away before it is hashed or looked up in the
    // database.
    static const std::regex form(R"(^[A-Za-z0-9_-]{16,128}$)");
    if ((request.method != "GET" && request.method != "HEAD") || !std::regex_match(subPath, form))
        return publicText(404, "Not found");
    // Failures are answered here: the router would log the path, and the path holds the token.
    try {
        auto found = serviceQuery(
            pool, {{"SELECT id, tour_id, venue_ids::text, share_options::text, is_locked, snapshot::text, "
                    "password_hash FROM public.share_links WHERE kind = $1 AND token_sha256 = $2 "
                    "AND revoked_at IS NULL AND (expires_at IS NULL OR expires_at > now())",
                    {kind.kind, auth::sha256Hex(subPath)}}});
        const auto& link = found.front();
        if (link.rows() != 1)
            return publicText(404, "Not found");
        // Runs before the content is built, so nothing of the share is shown until the password
        // fits. HEAD requests have to pass it too.
        if (!link.isNull(0, 6)) {
            if (auto refused = refusedPassword(request, serving, link.text(0, 0), link.text(0, 6)))
                return *refused;
        }
        SharedView view;
        view.tourId = link.text(0, 1);
        view.venueIds = json::parse(link.text(0, 2));
        view.options = json::parse(link.text(0, 3));
        view.scenarioId = takeScenario(view.options);
        view.locked = link.text(0, 4) == "t";
        view.snapshot = parsedOrNull(link, 0, 5);
        // A locked link shows its stored snapshot. One that is not locked, or has no snapshot,
        // gets its content built at each visit and so follows later changes.
        const auto content = view.locked && !view.snapshot.is_null() ? view.snapshot : kind.content(view);
        auto page = kind.render(view, content);
        // HEAD renders the full page and then drops the body, so its status and headers match
        // those of a GET. Neither a HEAD request nor a page with a status other than 200 counts as
        // a view.
        if (request.method == "HEAD" || page.status != 200) {
            if (request.method == "HEAD")
                page.body.clear();
            return page;
        }
        serviceQuery(pool,
                     {{"UPDATE public.share_links SET view_count = view_count + 1, last_viewed_at = now() "
                       "WHERE id = $1",
                       {link.text(0, 0)}}});
        return page;
    } catch (const std::exception& e) {
        // Only the exception's text is logged, and the visitor gets a fixed message without the
        // cause.
        log::line("Share", std::string("shared page failed: ") + e.what());
        return publicText(500, "This page is unavailable");
    }
}

} // namespace tv::functions
