// resolveModuleAccess, checkUserAdminStatus and admin-delete-user. They read
// membership tables as the service role because the answer must not depend
// on which membership rows the caller happens to be allowed to see; each
// function checks the caller itself first.
#include <algorithm>
#include <stdexcept>

#include "functions/builtin/Builtins.h"
#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

const std::vector<std::string> kModules = {"budgeting", "on_the_road", "tourvane",
                                           "riders",    "advance",     "merch"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::vector<db::Result> serviceQuery(db::Pool& pool, std::vector<db::Statement> statements) {
    auto outcome = storage::runAsService(pool, statements);
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    return std::get<std::vector<db::Result>>(std::move(outcome));
}

std::string textField(const json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return {};
    return body[key].get<std::string>();
}

} // namespace

std::optional<CallerAccount> readCallerAccount(const FunctionCall& call, const config::Settings& settings,
                                               db::Pool& pool) {
    if (!call.signedIn())
        return std::nullopt;
    auto results = serviceQuery(pool, {{"SELECT lower(u.email), coalesce(p.role, 'user'), "
                                        "EXISTS (SELECT 1 FROM public.user_roles r WHERE lower(r.email) = "
                                        "lower(u.email) AND r.role = 'super_admin') "
                                        "FROM auth.users u LEFT JOIN public.profiles p ON p.id = u.id::text "
                                        "WHERE u.id::text = $1",
                                        {call.caller.subject()}}});
    const auto& r = results.front();
    if (r.rows() != 1)
        return std::nullopt;
    CallerAccount account{call.caller.subject(), r.text(0, 0), r.text(0, 1), r.text(0, 2) == "t"};
    for (const auto& email : settings.superAdminEmails) {
        if (lower(email) == account.email)
            account.superAdmin = true;
    }
    return account;
}

namespace {

FunctionOutcome resolveModuleAccess(const FunctionCall& call, const config::Settings& settings,
                                    db::Pool& pool) {
    const auto module = textField(call.body, "module_key");
    if (std::find(kModules.begin(), kModules.end(), module) == kModules.end())
        return FunctionFailure{
            400, "module_key must be one of budgeting, on_the_road, tourvane, riders, advance, merch"};
    const auto artistName = textField(call.body, "artist_name");
    const auto tourId = textField(call.body, "tour_id");
    const bool debug = call.body.value("debug", false) == true;
    auto answer = [&](bool allowed, const std::string& reason, json details = json::object()) {
        json out = {{"allowed", allowed}, {"reason", reason}, {"module", module}};
        if (debug)
            out["debug"] = details;
        return out;
    };

    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return answer(false, "Not authenticated");
    if (account->superAdmin)
        return answer(true, "Super admin has full access", {{"userId", account->userId}});

    // The artist by its exact name, else the artist of the tour.
    auto results =
        serviceQuery(pool, {{"SELECT a.id, lower(coalesce(a.owner_email, '')) FROM public.artists a "
                             "WHERE (a.name = $1 AND $1 <> '') OR a.id = (SELECT t.artist_id FROM "
                             "public.tours t WHERE t.id = $2) "
                             "ORDER BY (a.name = $1) DESC, a.created_at LIMIT 1",
                             {artistName, tourId}}});
    if (results.front().rows() != 1)
        return answer(false, "Could not determine artist", {{"userId", account->userId}});
    const auto artistId = results.front().text(0, 0);
    json details = {{"userId", account->userId}, {"artistId", artistId}};
    if (!account->email.empty() && results.front().text(0, 1) == account->email)
        return answer(true, "Artist owner has full access", details);

    results = serviceQuery(pool, {{"SELECT m.id, m.role, EXISTS (SELECT 1 FROM public.user_module_access g "
                                   "WHERE g.artist_member_id = m.id AND g.module = $3) "
                                   "FROM public.artist_members m WHERE m.artist_id = $1 AND m.user_id = $2 "
                                   "ORDER BY m.created_at LIMIT 1",
                                   {artistId, account->userId, module}}});
    const auto& member = results.front();
    if (member.rows() != 1)
        return answer(false, "User is not a member of this artist", details);
    details["memberId"] = member.text(0, 0);
    details["role"] = member.text(0, 1);
    if (member.text(0, 1) == "admin")
        return answer(true, "Artist admin has full access", details);
    if (member.text(0, 2) == "t")
        return answer(true, "Module access granted via user_module_access", details);
    return answer(false, "No " + module + " module access for this user", details);
}

FunctionOutcome checkUserAdminStatus(const FunctionCall& call, const config::Settings& settings,
                                     db::Pool& pool) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return json{{"is_admin", false}, {"is_super_admin", false}};
    return json{{"is_admin", account->isAdmin()}, {"is_super_admin", account->superAdmin}};
}

FunctionOutcome adminDeleteUser(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};
    if (!account->isAdmin())
        return FunctionFailure{403, "Only administrators can delete users"};
    const auto target = textField(call.body, "targetUserId");
    if (target.empty())
        return FunctionFailure{400, "targetUserId is required"};
    if (target == account->userId)
        return FunctionFailure{400, "Administrators cannot delete their own account here"};
    // Sessions and refresh tokens go with the account (foreign keys cascade).
    auto results = serviceQuery(pool, {{"DELETE FROM auth.users WHERE id::text = $1 RETURNING id", {target}},
                                       {"DELETE FROM public.profiles WHERE id = $1", {target}}});
    if (results.front().rows() != 1)
        return FunctionFailure{404, "User not found"};
    log::line("Functions", "administrator " + account->userId + " deleted user " + target);
    return json{{"success", true}};
}

} // namespace

void registerAccessFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("resolveModuleAccess",
                 [&](const FunctionCall& call) { return resolveModuleAccess(call, settings, pool); });
    registry.add("checkUserAdminStatus",
                 [&](const FunctionCall& call) { return checkUserAdminStatus(call, settings, pool); });
    registry.add("admin-delete-user",
                 [&](const FunctionCall& call) { return adminDeleteUser(call, settings, pool); });
}

} // namespace tv::functions
