// The administration of users under /auth/v1/admin: listing, reading,
// creating, changing and deleting accounts, and making e-mail links without
// sending them. Only the service key reaches it; a user's token is refused.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <optional>

#include "auth/AuthApi.h"
#include "auth/AuthRequest.h"
#include "auth/Passwords.h"
#include "identity/ApiKeys.h"
#include "log/Events.h"

namespace tv::auth {

using errors::ApiError;
using errors::authError;
using nlohmann::json;

namespace {

// A request with no usable per_page gets fifty users. A larger number than kMaxPerPage is lowered
// to it rather than refused, so one listing never builds more than a thousand users into an
// answer.
constexpr long long kDefaultPerPage = 50;
constexpr long long kMaxPerPage = 1000;

// The same 404 answers an id that is no UUID, an id without an account, and a magiclink or
// recovery link asked for an address nobody has.
ApiError userNotFound() {
    return authError(404, "user_not_found", "User not found");
}

// A duration such as "24h", "1h30m", "90s" or "0.5h" in seconds; nothing
// when the text is not one.
std::optional<double> durationSeconds(const std::string& text) {
    // An empty text would skip the loop below and come out as a valid zero seconds, so it is
    // turned away first.
    if (text.empty())
        return std::nullopt;
    double total = 0;
    std::size_t at = 0;
    // Each round takes one number and its unit and adds them up: "1h30m" gives 1 * 3600, then 30 *
    // 60, in all 5400. Signs and spaces are neither digit nor letter, so a text holding one is
    // refused.
    while (at < text.size()) {
        std::size_t end = at;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
            ++end;
        if (end == at)
            return std::nullopt;
        double amount = 0;
        try {
            // std::stod throws on a lone "." and on a number too large for a double; both count as
            // no duration.
            amount = std::stod(text.substr(at, end - at));
        } catch (...) {
            return std::nullopt;
        }
        std::size_t unitEnd = end;
        // All letters up to the next digit form the unit, so "ms" is read whole and not as minutes
        // followed by a stray "s". A number without a unit, as in "90", leaves the unit empty and
        // is refused below.
        while (unitEnd < text.size() && std::isalpha(static_cast<unsigned char>(text[unitEnd])))
            ++unitEnd;
        std::string unit = text.substr(end, unitEnd - end);
        double scale = unit == "h" ? 3600 : unit == "m" ? 60 : unit == "s" ? 1 : unit == "ms" ? 0.001 : -1;
        if (scale < 0)
            return std::nullopt;
        total += amount * scale;
        at = unitEnd;
    }
    // The sum can still reach infinity when a huge amount is multiplied by its unit. The limit of
    // 1e10 seconds, a little over three centuries, keeps the value within what can be added to a
    // timestamp in banSteps.
    if (!std::isfinite(total) || total > 1e10)
        return std::nullopt;
    return total;
}

// The ban a request names: "none" lifts it; nothing when it names none.
std::variant<std::monostate, std::string, ApiError> banOf(const json& body) {
    // The three outcomes stay apart for the callers: monostate leaves the ban as it is, a string
    // is handed to banSteps, and an ApiError ends the request before any statement has run.
    if (!body.contains("ban_duration"))
        return std::monostate{};
    std::string text = stringField(body, "ban_duration");
    if (text == "none")
        return std::string("none");
    auto seconds = durationSeconds(text);
    if (!seconds)
        return authError(400, "validation_failed", "invalid format for ban duration: " + text);
    // The seconds travel as text because statement parameters are strings: "24h" becomes
    // "86400.000000", which banSteps casts back to double precision.
    return std::to_string(*seconds);
}

// The statements that set the ban given ("none" lifts it); a ban ends the account's sessions.
std::vector<db::Statement> banSteps(const std::string& userId, const std::string& ban) {
    if (ban == "none")
        return {
            {"UPDATE auth.users SET banned_until = NULL, updated_at = now() WHERE id = $1::uuid", {userId}}};
    // The end of the ban is counted from the database's clock, not this process's. The sessions
    // are deleted in a second statement, so callers must append every step returned, in this
    // order.
    return {{"UPDATE auth.users SET banned_until = now() + make_interval(secs => $2::double precision), "
             "updated_at = now() WHERE id = $1::uuid",
             {userId, ban}},
            {"DELETE FROM auth.sessions WHERE user_id = $1::uuid", {userId}}};
}

long long positiveQuery(const http::Request& request, const char* key, long long fallback) {
    std::string text = queryValue(request, key);
    // At most nine digits are accepted, so std::stoll cannot throw and the offset in listUsers, at
    // most about 1e12, stays far inside a long long. Anything else, zero included, quietly gives
    // the fallback instead of an error.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); }))
        return fallback;
    long long value = std::stoll(text);
    return value > 0 ? value : fallback;
}

// Callers put this last in their batch, so it reads the account after their changes. It gives no
// row for an unknown id, which is how reading and updating notice a missing account.
const char* kSelectUser = "SELECT auth.user_json(u)::text FROM auth.users u WHERE id = $1::uuid";

} // namespace

http::Response AuthApi::admin(const http::Request& request, const std::string& subPath) {
    // The role check stands before all routing, so no handler below repeats it; a new admin route
    // belongs after it. A failed identification is answered with its own error, a valid identity
    // of another role with 403.
    auto who = identity::identify(request, settings_);
    if (auto* e = std::get_if<ApiError>(&who))
        return http::errorResponse(*e);
    if (std::get<identity::Identity>(who).role != "service_role")
        return http::errorResponse(authError(403, "not_admin", "User not allowed"));
    const auto& m = request.method;
    if (subPath == "/admin/users" && m == "GET")
        return listUsers(request);
    if (subPath == "/admin/users" && m == "POST")
        return createUser(request);
    if (subPath == "/admin/generate_link" && m == "POST")
        return generateLink(request);
    if (subPath == "/admin/resources" && m == "GET")
        return resources();
    const std::string prefix = "/admin/users/";
    if (subPath.rfind(prefix, 0) == 0) {
        std::string userId = subPath.substr(prefix.size());
        // The id is checked here because the handlers cast it with ::uuid, and PostgreSQL raises
        // an error for malformed text. This way the caller gets a plain 404 instead of a database
        // error.
        if (!identity::isUuid(userId))
            return http::errorResponse(userNotFound());
        if (m == "GET")
            return getUserById(userId);
        if (m == "PUT")
            return updateUserById(request, userId);
        if (m == "DELETE")
            return deleteUser(userId);
    }
    // Unknown paths end here, and so do known paths with a method that has no handler, such as
    // PATCH on a user.
    return http::errorResponse(authError(404, "not_found", "Not found"));
}

http::Response AuthApi::resources() {
    json kinds = json::array();
    for (const auto& f : limits_.ledger.allFigures())
        kinds.push_back(
            {{"name", f.name},
             {"bound", f.bound.global},
             {"per_client", f.bound.perClient},
             {"window_seconds", std::chrono::duration_cast<std::chrono::seconds>(f.bound.window).count()},
             {"used", f.used},
             {"peak", f.peak},
             {"clients", f.clients},
             {"largest_client", f.largestClient},
             {"refused", f.refused},
             {"evicted", f.evicted}});
    return http::jsonResponse(200, {{"kinds", kinds}});
}

http::Response AuthApi::listUsers(const http::Request& request) {
    long long page = positiveQuery(request, "page", 1);
    long long perPage = std::min(positiveQuery(request, "per_page", kDefaultPerPage), kMaxPerPage);
    // The count and the page come from one batch. Ordering by id after created_at settles ties, so
    // accounts created at the same instant keep one place across pages. Page 3 with 50 a page
    // skips 100 rows. A page past the end aggregates no rows, which would be NULL, and coalesce
    // turns that into an empty array.
    auto found =
        run({{"SELECT count(*)::text FROM auth.users", {}},
             {"SELECT coalesce(jsonb_agg(auth.user_json(u) ORDER BY u.created_at, u.id), '[]')::text FROM "
              "(SELECT * FROM auth.users ORDER BY created_at, id OFFSET $1::bigint LIMIT $2::bigint) u",
              {std::to_string((page - 1) * perPage), std::to_string(perPage)}}});
    if (auto* e = std::get_if<ApiError>(&found))
        return http::errorResponse(*e);
    auto& results = std::get<std::vector<db::Result>>(found);
    long long total = std::stoll(results[0].text(0, 0));
    // Rounds up: 120 users at 50 a page give (120 + 49) / 50 = 3. With no users the result would
    // be 0, so it is raised to 1 and the "last" link still names a valid page.
    long long lastPage = std::max(1LL, (total + perPage - 1) / perPage);
    auto response = http::jsonResponse(
        200, {{"users", json::parse(results[1].text(0, 0))}, {"aud", settings_.jwtAudience}});
    auto link = [&](long long target, const char* rel) {
        return "</admin/users?page=" + std::to_string(target) + "&per_page=" + std::to_string(perPage) +
               ">; rel=\"" + rel + "\"";
    };
    // "next" is left out on the last page and beyond it, so a client following the links comes to
    // an end; "last" is present on every answer.
    std::string links = page < lastPage ? link(page + 1, "next") + ", " : std::string();
    response.set("Link", links + link(lastPage, "last"));
    response.set("X-Total-Count", std::to_string(total));
    return response;
}

http::Response AuthApi::getUserById(const std::string& userId) {
    auto found = run({{kSelectUser, {userId}}});
    if (auto* e = std::get_if<ApiError>(&found))
        return http::errorResponse(*e);
    auto& r = std::get<std::vector<db::Result>>(found)[0];
    if (r.rows() == 0)
        return http::errorResponse(userNotFound());
    return http::jsonResponse(200, json::parse(r.text(0, 0)));
}

http::Response AuthApi::createUser(const http::Request& request) {
    // Everything that can be refused from the body is checked before the first statement is built,
    // so a bad password or ban leaves no half-made account behind.
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    std::string email = normaliseEmail(stringField(body, "email"));
    if (!plausibleEmail(email))
        return http::errorResponse(invalidEmail());
    // Without a password the column is stored as NULL, not as the hash of an empty string.
    std::optional<std::string> hash;
    if (body.contains("password")) {
        auto made = newPasswordHash(stringField(body, "password"), request);
        if (auto* e = std::get_if<ApiError>(&made))
            return http::errorResponse(*e);
        hash = std::get<std::string>(made);
    }
    auto ban = banOf(body);
    if (auto* e = std::get_if<ApiError>(&ban))
        return http::errorResponse(*e);
    json userMeta = body.contains("user_metadata") && body["user_metadata"].is_object()
                        ? body["user_metadata"]
                        : json::object();
    // The given app_metadata is laid over these defaults key by key: a "provider" in the request
    // replaces "email", while "providers" stays unless it is named too. A value that is not an
    // object is ignored, as for user_metadata.
    json appMeta = {{"provider", "email"}, {"providers", json::array({"email"})}};
    if (body.contains("app_metadata") && body["app_metadata"].is_object())
        appMeta.update(body["app_metadata"]);
    bool confirmed = body.value("email_confirm", false) == true;
    // The id is made here and not by the database, so the ban steps and the final select in the
    // same batch can already name the new row.
    std::string userId = randomUuid();
    std::vector<db::Statement> steps = {
        {"INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, raw_app_meta_data, "
         "email_confirmed_at) VALUES ($1::uuid, $2, $3, $4::jsonb, $5::jsonb, CASE WHEN $6::boolean THEN "
         "now() END)",
         {userId, email, hash ? db::Param(*hash) : db::Param(std::nullopt), userMeta.dump(), appMeta.dump(),
          confirmed ? "true" : "false"}}};
    // An error has already returned above, so only monostate is skipped here. The steps must
    // follow the INSERT, since they update the row it creates.
    if (auto* b = std::get_if<std::string>(&ban))
        for (auto& step : banSteps(userId, *b))
            steps.push_back(std::move(step));
    steps.push_back({kSelectUser, {userId}});
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    log::auth("administrator created a user");
    return http::jsonResponse(200, json::parse(std::get<std::vector<db::Result>>(done).back().text(0, 0)));
}

http::Response AuthApi::updateUserById(const http::Request& request, const std::string& userId) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    auto ban = banOf(body);
    if (auto* e = std::get_if<ApiError>(&ban))
        return http::errorResponse(*e);
    // Each field present adds its own statements, and absent fields stay untouched. An empty
    // object therefore changes nothing and answers with the account as it stands.
    std::vector<db::Statement> steps;
    if (body.contains("email")) {
        std::string email = normaliseEmail(stringField(body, "email"));
        if (!plausibleEmail(email))
            return http::errorResponse(invalidEmail());
        // Setting the address directly also clears a change still waiting for confirmation, so its
        // token no longer matches anything stored.
        steps.push_back(
            {"UPDATE auth.users SET email = $2, email_change = NULL, email_change_token_hash = NULL, "
             "updated_at = now() WHERE id = $1::uuid",
             {userId, email}});
    }
    if (body.contains("password")) {
        auto hash = newPasswordHash(stringField(body, "password"), request);
        if (auto* e = std::get_if<ApiError>(&hash))
            return http::errorResponse(*e);
        // Whoever knew the old password is signed out.
        steps.push_back(
            {"UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE id = $1::uuid",
             {userId, std::get<std::string>(hash)}});
        steps.push_back({"DELETE FROM auth.sessions WHERE user_id = $1::uuid", {userId}});
    }
    // The || operator merges at the top level only: keys not named survive, while a nested object
    // that is named is replaced whole.
    if (body.contains("user_metadata") && body["user_metadata"].is_object())
        steps.push_back({"UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data || $2::jsonb, "
                         "updated_at = now() WHERE id = $1::uuid",
                         {userId, body["user_metadata"].dump()}});
    if (body.contains("app_metadata") && body["app_metadata"].is_object())
        steps.push_back({"UPDATE auth.users SET raw_app_meta_data = raw_app_meta_data || $2::jsonb, "
                         "updated_at = now() WHERE id = $1::uuid",
                         {userId, body["app_metadata"].dump()}});
    // Only true acts; false does not withdraw a confirmation. The coalesce keeps the first
    // confirmation time, and clearing the hash retires a confirmation link still open.
    if (body.value("email_confirm", false) == true)
        steps.push_back({"UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()), "
                         "confirmation_token_hash = NULL, updated_at = now() WHERE id = $1::uuid",
                         {userId}});
    if (auto* b = std::get_if<std::string>(&ban))
        for (auto& step : banSteps(userId, *b))
            steps.push_back(std::move(step));
    steps.push_back({kSelectUser, {userId}});
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    auto& last = std::get<std::vector<db::Result>>(done).back();
    // No earlier step checks that the account exists: for an unknown id the updates match no rows
    // without failing, and the empty final select reveals it.
    if (last.rows() == 0)
        return http::errorResponse(userNotFound());
    log::auth("administrator changed a user");
    return http::jsonResponse(200, json::parse(last.text(0, 0)));
}

http::Response AuthApi::deleteUser(const std::string& userId) {
    // Sessions, refresh tokens and open sign-in flows go with the account.
    auto done = run({{"DELETE FROM public.profiles WHERE id = $1", {userId}},
                     {"DELETE FROM auth.users WHERE id = $1::uuid RETURNING 1", {userId}}});
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    // RETURNING gives a row only if an account was deleted. The last result is the one that
    // counts, so an account without a profile is still reported as deleted.
    if (std::get<std::vector<db::Result>>(done).back().rows() == 0)
        return http::errorResponse(userNotFound());
    log::auth("administrator deleted a user");
    return http::jsonResponse(200, json::object());
}

// A link as the mails carry it, answered rather than sent: signup (a new
// account with its password), invite (a new account without one), magiclink
// and recovery (an existing account).
http::Response AuthApi::generateLink(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    std::string type = stringField(body, "type");
    // Past this check the type is one of four known words, so it can go into the link, the reply
    // and the log as it is.
    if (type != "signup" && type != "invite" && type != "magiclink" && type != "recovery")
        return http::errorResponse(authError(400, "validation_failed", "Invalid link type \"" + type + "\""));
    std::string email = normaliseEmail(stringField(body, "email"));
    if (!plausibleEmail(email))
        return http::errorResponse(invalidEmail());
    auto existing =
        run({{"SELECT id::text, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1",
              {email}}});
    if (auto* e = std::get_if<ApiError>(&existing))
        return http::errorResponse(*e);
    auto& found = std::get<std::vector<db::Result>>(existing)[0];
    std::string tokenText = randomToken();
    // Only the hash goes to the database; the token itself leaves in the reply and cannot be read
    // back later. A newer link overwrites the hash in its column and so replaces the earlier one.
    std::string tokenHash = sha256Hex(tokenText);
    // Reusing the id of an account found by address is what makes the INSERT below run into its ON
    // CONFLICT branch; a fresh id creates a new account.
    std::string userId = found.rows() ? found.text(0, 0) : randomUuid();
    json meta = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    std::vector<db::Statement> steps;
    if (type == "signup" || type == "invite") {
        // "t" is PostgreSQL's text for true, here a confirmed address. An account still
        // unconfirmed passes, so its signup or invite can be repeated.
        if (found.rows() && found.text(0, 1) == "t")
            return http::errorResponse(
                authError(422, "email_exists", "A user with this email address has already been registered"));
        std::optional<std::string> hash;
        if (type == "signup") {
            auto made = newPasswordHash(stringField(body, "password"), request);
            if (auto* e = std::get_if<ApiError>(&made))
                return http::errorResponse(*e);
            hash = std::get<std::string>(made);
        }
        // For a repeated request the row is refreshed in place. An invite brings a NULL password,
        // and coalesce then keeps the stored one, whereas a signup replaces it. New metadata is
        // merged over the old.
        steps.push_back(
            {"INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, "
             "confirmation_token_hash, confirmation_sent_at) VALUES ($1::uuid, $2, $3, $4::jsonb, $5, "
             "now()) ON CONFLICT (id) DO UPDATE SET encrypted_password = "
             "coalesce(EXCLUDED.encrypted_password, "
             "auth.users.encrypted_password), raw_user_meta_data = auth.users.raw_user_meta_data || "
             "EXCLUDED.raw_user_meta_data, confirmation_token_hash = EXCLUDED.confirmation_token_hash, "
             "confirmation_sent_at = now(), updated_at = now()",
             {userId, email, hash ? db::Param(*hash) : db::Param(std::nullopt), meta.dump(), tokenHash}});
    } else {
        if (!found.rows())
            return http::errorResponse(userNotFound());
        // Magiclink and recovery share this one column, so making either kind ends the other's
        // earlier link for the same account.
        steps.push_back(
            {"UPDATE auth.users SET recovery_token_hash = $2, recovery_sent_at = now() WHERE id = $1::uuid",
             {userId, tokenHash}});
    }
    steps.push_back({kSelectUser, {userId}});
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    std::string redirect = redirectTarget(request);
    json reply = json::parse(std::get<std::vector<db::Result>>(done).back().text(0, 0));
    // The link is built from the plain token, and only after the batch has succeeded, so no link
    // is handed out whose hash was not stored.
    reply["action_link"] = emailLink(tokenText, type, redirect);
    // The token a client verifies without opening the link (POST /verify with token_hash).
    reply["hashed_token"] = tokenText;
    reply["email_otp"] = "";
    reply["redirect_to"] = redirect;
    reply["verification_type"] = type;
    log::auth("administrator made a " + type + " link");
    return http::jsonResponse(200, reply);
}

} // namespace tv::auth
