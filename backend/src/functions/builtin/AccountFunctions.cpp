// delete-account: a signed-in user deletes their own account. Gone with it:
// the profile and the rows that are the user's alone (devices, notifications,
// personal events, mail connection, memberships and grants). Artists, tours
// and everything shared with others stay, even where the user created them.
#include "functions/builtin/Builtins.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

FunctionOutcome deleteAccount(const FunctionCall& call, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto user = call.caller.subject();
    auto own = [&](const char* sql) { return db::Statement{sql, {user}}; };
    // One transaction: either all of it or nothing. Sessions and refresh
    // tokens go with the account (foreign keys cascade), so the caller's
    // tokens stop working at once.
    auto results = serviceQuery(
        pool, {own("DELETE FROM public.device_push_tokens WHERE user_id = $1"),
               own("DELETE FROM public.notifications WHERE user_id = $1"),
               own("DELETE FROM public.personal_events WHERE user_id = $1"),
               own("DELETE FROM public.email_connections WHERE user_id = $1"),
               own("DELETE FROM public.pending_oauth_authorizations WHERE user_id = $1"),
               own("DELETE FROM public.user_module_access WHERE artist_member_id IN "
                   "(SELECT id FROM public.artist_members WHERE user_id = $1)"),
               own("DELETE FROM public.artist_members WHERE user_id = $1"),
               own("DELETE FROM public.tour_members WHERE user_id = $1"),
               own("DELETE FROM public.team_members WHERE user_id = $1"),
               own("DELETE FROM public.organisation_members WHERE user_id = $1"),
               own("DELETE FROM public.artist_permissions WHERE user_id = $1 OR lower(btrim(user_email)) = "
                   "(SELECT lower(email) FROM auth.users WHERE id::text = $1)"),
               own("DELETE FROM public.profiles WHERE id = $1"),
               own("DELETE FROM auth.users WHERE id::text = $1 RETURNING id")});
    if (results.back().rows() != 1)
        return FunctionFailure{404, "User not found"};
    log::line("Functions", "user " + user + " deleted their account");
    return json{{"success", true}};
}

} // namespace

void registerAccountFunctions(Registry& registry, db::Pool& pool) {
    registry.add("delete-account", [&](const FunctionCall& call) { return deleteAccount(call, pool); });
}

} // namespace tv::functions
