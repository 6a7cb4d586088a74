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

// The 400 message in resolveModuleAccess spells out the same names by hand, so a new module has to
// be added in both places.
const std::vector<std::string> kModules = {"budgeting", "on_the_road", "tourvane",
                                           "riders",    "advance",     "merch"};

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

} // namespace

// Runs the statements with service rights and throws on a database error, so handlers need no
// error branch of their own. Registry::invoke catches the exception, logs its text and answers
// 500. Callers read the first statement's result with front().
std::vector<db::Result> serviceQuery(db::Pool& pool, std::vector<db::Statement> statements) {
    auto outcome = storage::runAsService(pool, statements);
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    return std::get<std::vector<db::Result>>(std::move(outcome));
}

// A body that is not an object, an absent key and a value of another type all give an empty
// string, so callers test one case. The contains test must come before body[key], because indexing
// a const JSON object with a missing key is undefined.
std::string textField(const json& body, const char* key) {
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return {};
    return body[key].get<std::string>();
}

// The left join keeps a user who has no profile row and gives them the role 'user'. No value comes
// back when the id matches no account. An id is compared as text, so a malformed one simply finds
// nothing instead of failing a cast.
std::optional<CallerAccount> readAccount(const std::string& userId, const config::Settings& settings,
                                         db::Pool& pool) {
    auto results = serviceQuery(pool, {{"SELECT lower(u.email), coalesce(p.role, 'user'), "
                                        "EXISTS (SELECT 1 FROM public.user_roles r WHERE lower(r.email) = "
                                        "lower(u.email) AND r.role = 'super_admin') "
                                        "FROM auth.users u LEFT JOIN public.profiles p ON p.id = u.id::text "
                                        "WHERE u.id::text = $1",
                                        {userId}}});
    const auto& r = results.front();
    if (r.rows() != 1)
        return std::nullopt;
    CallerAccount account{userId, r.text(0, 0), r.text(0, 1), r.text(0, 2) == "t"};
    // The query already lowered the account's email, so only the configured address needs
    // lowering. This loop can grant the super administrator flag but does not take away one that
    // user_roles gave.
    for (const auto& email : settings.superAdminEmails) {
        if (lower(email) == account.email)
            account.superAdmin = true;
    }
    return account;
}

// No value means either that the caller is not signed in or that the account behind the token is
// gone; handlers treat both alike.
std::optional<CallerAccount> readCallerAccount(const FunctionCall& call, const config::Settings& settings,
                                               db::Pool& pool) {
    if (!call.signedIn())
        return std::nullopt;
    return readAccount(call.caller.subject(), settings, pool);
}

namespace {

// A refusal is a normal 200 answer with allowed false and a reason; of the checks here, only an
// unknown module_key is a failure. Access is tried from the broadest right to the narrowest: super
// administrator, artist owner, artist admin, then a grant for the one module.
FunctionOutcome resolveModuleAccess(const FunctionCall& call, const config::Settings& settings,
                                    db::Pool& pool) {
    const auto module = textField(call.body, "module_key");
    if (std::find(kModules.begin(), kModules.end(), module) == kModules.end())
        return FunctionFailure{
            400, "module_key must be one of budgeting, on_the_road, tourvane, riders, advance, merch"};
    const auto artistName = textField(call.body, "artist_name");
    const auto tourId = textField(call.body, "tour_id");
    // Debug details name the artist's id and the caller's membership: only
    // for its owner and members and for super administrators, never for a
    // stranger asking about someone else's artist by name.
    const bool debugAsked = call.body.value("debug", false) == true;
    bool mayDebug = false;
    // mayDebug is captured by reference, so its value when answer is called decides. Details
    // passed before it is set to true, as for a caller who is not a member, are dropped.
    auto answer = [&](bool allowed, const std::string& reason, json details = json::object()) {
        json out = {{"allowed", allowed}, {"reason", reason}, {"module", module}};
        if (debugAsked && mayDebug)
            out["debug"] = details;
        return out;
    };

    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return answer(false, "Not authenticated");
    mayDebug = account->superAdmin;
    if (account->superAdmin)
        return answer(true, "Super admin has full access", {{"userId", account->userId}});

    // The artist by its exact name, else the artist of the tour.
    auto results =
        serviceQuery(pool, {{"SELECT a.id, lower(coalesce(a.owner_email, '')) FROM public.artists a "
                             "WHERE (a.name = $1 AND $1 <> '') OR a.id = (SELECT t.artist_id FROM "
                             "public.tours t WHERE t.id = $2) "
                             "ORDER BY (a.name = $1) DESC, a.created_at LIMIT 1",
                             {artistName, tourId}}});
    // A name match sorts before the tour's artist, and the oldest row wins among equal names. With
    // artist_name "A" and a tour belonging to "B", artist A is used if it exists, otherwise B. An
    // empty artist_name is kept from matching by the $1 <> '' test.
    if (results.front().rows() != 1)
        return answer(false, "Could not determine artist", {{"userId", account->userId}});
    const auto artistId = results.front().text(0, 0);
    json details = {{"userId", account->userId}, {"artistId", artistId}};
    // The query turns a missing owner into an empty string, so without the empty test an account
    // whose email is empty would pass as the owner of an ownerless artist.
    if (!account->email.empty() && results.front().text(0, 1) == account->email) {
        mayDebug = true;
        return answer(true, "Artist owner has full access", details);
    }

    // Grants hang on the membership row, not on the user, so a grant counts only through the
    // membership picked here, the oldest one for this artist.
    results = serviceQuery(pool, {{"SELECT m.id, m.role, EXISTS (SELECT 1 FROM public.user_module_access g "
                                   "WHERE g.artist_member_id = m.id AND g.module = $3) "
                                   "FROM public.artist_members m WHERE m.artist_id = $1 AND m.user_id = $2 "
                                   "ORDER BY m.created_at LIMIT 1",
                                   {artistId, account->userId, module}}});
    const auto& member = results.front();
    if (member.rows() != 1)
        return answer(false, "User is not a member of this artist", details);
    mayDebug = true;
    details["memberId"] = member.text(0, 0);
    details["role"] = member.text(0, 1);
    // An artist admin needs no grant row. A member with another role who asks for "merch" passes
    // only if a "merch" grant exists for this membership.
    if (member.text(0, 1) == "admin")
        return answer(true, "Artist admin has full access", details);
    if (member.text(0, 2) == "t")
        return answer(true, "Module access granted via user_module_access", details);
    return answer(false, "No " + module + " module access for this user", details);
}

// A caller without an account gets 200 with both flags false, not a 401, so a page can ask before
// anyone has signed in.
FunctionOutcome checkUserAdminStatus(const FunctionCall& call, const config::Settings& settings,
                                     db::Pool& pool) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return json{{"is_admin", false}, {"is_super_admin", false}};
    return json{{"is_admin", account->isAdmin()}, {"is_super_admin", account->superAdmin}};
}

// Whether an administrator manages the user: the user holds a grant or a
// membership on an artist the administrator owns.
bool managesUser(const CallerAccount& admin, const CallerAccount& target, db::Pool& pool) {
    // Both emails come from readAccount already in lower case, so the query lowers only the stored
    // columns. Permissions match by email, memberships by user id.
    auto results = serviceQuery(
        pool,
        {{"SELECT EXISTS (SELECT 1 FROM public.artists a WHERE lower(a.owner_email) = $1 AND ("
          "EXISTS (SELECT 1 FROM public.artist_permissions g WHERE g.artist_id = a.id AND "
          "lower(g.user_email) = $2) OR "
          "EXISTS (SELECT 1 FROM public.artist_members m WHERE m.artist_id = a.id AND m.user_id = $3)))",
          {admin.email, target.email, target.userId}}});
    return results.front().text(0, 0) == "t";
}

// Who may delete whom: developers anyone but developers and super
// administrators; super administrators the ordinary users; administrators
// the ordinary users of their own artists; nobody themselves.
std::optional<FunctionFailure> deletionRefused(const CallerAccount& caller, const CallerAccount& target,
                                               db::Pool& pool) {
    // The target's protection is checked before the caller's power, so even a developer cannot
    // delete a super administrator. A super administrator whose profile role is not "developer" is
    // also refused when the target is an admin. The ownership query comes last and runs only when
    // the roles alone have not settled the matter.
    const bool developer = caller.profileRole == "developer";
    if (target.superAdmin)
        return FunctionFailure{403, "Super administrators cannot be deleted"};
    if (target.profileRole == "developer")
        return FunctionFailure{403, "Developers cannot be deleted"};
    if (target.profileRole == "admin" && !developer)
        return FunctionFailure{403, "Only developers can delete administrators"};
    if (developer || caller.superAdmin)
        return std::nullopt;
    if (!managesUser(caller, target, pool))
        return FunctionFailure{403, "Administrators can only delete users of their own artists"};
    return std::nullopt;
}

// The caller's own rights are settled before the target is looked up, so someone without them gets
// the same 403 whether or not the id exists.
FunctionOutcome adminDeleteUser(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};
    if (!account->isAdmin() && account->profileRole != "developer")
        return FunctionFailure{403, "Only administrators can delete users"};
    const auto target = textField(call.body, "targetUserId");
    if (target.empty())
        return FunctionFailure{400, "targetUserId is required"};
    // The exact comparison is enough: the lookups match id::text exactly too, so another spelling
    // of the caller's own id would find no account.
    if (target == account->userId)
        return FunctionFailure{400, "Administrators cannot delete their own account here"};
    auto targetAccount = readAccount(target, settings, pool);
    if (!targetAccount)
        return FunctionFailure{404, "User not found"};
    if (auto refused = deletionRefused(*account, *targetAccount, pool))
        return *refused;
    // Sessions and refresh tokens go with the account (foreign keys cascade).
    auto results = serviceQuery(pool, {{"DELETE FROM auth.users WHERE id::text = $1 RETURNING id", {target}},
                                       {"DELETE FROM public.profiles WHERE id = $1", {target}}});
    // RETURNING gives one row when the account was deleted. No row means it disappeared after
    // readAccount found it, for example through a second request running at the same time.
    if (results.front().rows() != 1)
        return FunctionFailure{404, "User not found"};
    log::line("Functions", "administrator " + account->userId + " deleted user " + target);
    return json{{"success", true}};
}

} // namespace

// The handlers capture settings and pool by reference, so both must live as long as the registry
// can still call them.
void registerAccessFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("resolveModuleAccess",
                 [&](const FunctionCall& call) { return resolveModuleAccess(call, settings, pool); });
    registry.add("checkUserAdminStatus",
                 [&](const FunctionCall& call) { return checkUserAdminStatus(call, settings, pool); });
    registry.add("admin-delete-user",
                 [&](const FunctionCall& call) { return adminDeleteUser(call, settings, pool); });
}

} // namespace tv::functions
