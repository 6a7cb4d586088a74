// Connecting a user's mailbox. A sign-in starts with start-oauth-flow (a
// pending row of the caller, valid 10 minutes); the provider's consent page
// returns a code to the callback page, which either hands it to the opening
// window or deposits it once into the pending row (deposit-oauth-code never
// answers the code). connect-email-provider exchanges the code server-side,
// keeps the tokens sealed in tourvane_internal.mail_tokens and writes only
// status fields into email_connections.
#include "auth/Passwords.h"
#include "functions/builtin/MailProviderClient.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// The adjacent literals join into one string, so the space at the end of each part is what
// separates the scopes. oauthDiagnostics reports this list.
constexpr const char* kScopes = "https://www.googleapis.com/auth/gmail.send "
                                "https://www.googleapis.com/auth/gmail.readonly "
                                "https://www.googleapis.com/auth/gmail.modify "
                                "https://www.googleapis.com/auth/userinfo.email";

// Opens a pending sign-in and returns its state. Provider settings are checked before the row is
// written, so an unconfigured server leaves no pending row behind.
FunctionOutcome startOAuthFlow(const FunctionCall& call, const ProviderSettings& providers, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    if (textField(call.body, "provider") != "gmail")
        return FunctionFailure{400, "provider must be \"gmail\""};
    auto provider = requireMailProvider(providers);
    if (auto* failure = std::get_if<FunctionFailure>(&provider))
        return *failure;
    const auto state = auth::randomUuid(); // the row's id, and ids are UUIDs
    const auto user = call.caller.subject();
    // Clears just the caller's expired rows; an earlier sign-in that is still valid stays open
    // beside the new one. The same UUID is stored as id and as state, which lets depositOAuthCode
    // find the row by id. A row made at 12:00 takes a code until 12:10.
    serviceQuery(
        pool, {{"DELETE FROM public.pending_oauth_authorizations WHERE user_id = $1 AND expires_at < now()",
                {user}},
               {"INSERT INTO public.pending_oauth_authorizations (id, user_id, created_by, provider, state, "
                "expires_at) VALUES ($1, $2, $2, 'gmail', $1, now() + interval '10 minutes')",
                {state, user}}});
    log::line("Functions", "start-oauth-flow opened a mail sign-in for user " + user);
    return json{{"state", state}};
}

// Public: the callback page in the system browser is not signed in. The state
// is the only key; the code goes into an unexpired, unfilled row once.
FunctionOutcome depositOAuthCode(const FunctionCall& call, db::Pool& pool) {
    const auto state = textField(call.body, "state");
    const auto code = textField(call.body, "code");
    // The size limit bounds what a caller who is not signed in can store; a code over 4096 bytes
    // gets the same answer as a missing one.
    if (state.empty() || code.empty() || code.size() > 4096)
        return FunctionFailure{400, "state and code are required"};
    // Test and write are one UPDATE, so of two deposits racing for the same row just one can find
    // oauth_code still NULL. RETURNING makes the number of rows show whether it was filled.
    auto filled =
        serviceQuery(pool, {{"UPDATE public.pending_oauth_authorizations SET oauth_code = $2 "
                             "WHERE id = $1 AND oauth_code IS NULL AND expires_at > now() RETURNING id",
                             {state, code}}});
    // One answer covers an unknown, an expired and an already filled state, so the caller can't
    // tell which it was.
    if (filled.front().rows() != 1)
        return FunctionFailure{404, "This sign-in is unknown, expired or already completed"};
    log::line("Functions", "deposit-oauth-code filled a pending mail sign-in");
    return json{{"success", true}};
}

// Records the last failure for the diagnostics. On an existing row it changes just the error
// columns and the time, so a failed attempt to reconnect keeps the tokens saved earlier. For a
// user without a row it creates one with no tokens, which oauthDiagnostics reports as not saved.
void rememberFailure(db::Pool& pool, const std::string& userId, const std::string& code,
                     const std::string& message) {
    serviceQuery(
        pool, {{"INSERT INTO tourvane_internal.mail_tokens (user_id, provider, last_error_code, "
                "last_error_message) VALUES ($1, 'gmail', $2, $3) ON CONFLICT (user_id, provider) DO UPDATE "
                "SET last_error_code = $2, last_error_message = $3, updated_at = now()",
                {userId, code, message}}});
}

// Works in three steps: exchange the code for tokens, ask whose mailbox it is, then store both.
// Nothing of the tokens is written until the mailbox is known. A refusal by the provider is
// returned as ordinary JSON with success false and the stage reached, while bad input or missing
// settings give a FunctionFailure.
FunctionOutcome connectEmailProvider(const FunctionCall& call, const config::Settings& settings,
                                     const ProviderSettings& providers, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    if (textField(call.body, "provider") != "gmail")
        return FunctionFailure{400, "provider must be \"gmail\""};
    const auto code = textField(call.body, "code");
    if (code.empty())
        return FunctionFailure{400, "code is required"};
    auto found = requireMailProvider(providers);
    if (auto* failure = std::get_if<FunctionFailure>(&found))
        return *failure;
    const auto& provider = std::get<MailProvider>(found);
    // OAuth requires the redirect address sent here to equal the one used for the consent page, so
    // a caller that used another address must pass it; the fallback is the product site's
    // /oauth-callback.
    auto redirect = textField(call.body, "redirect_uri");
    if (redirect.empty()) {
        const auto site = productSiteUrl(settings);
        if (site.empty())
            return FunctionFailure{400,
                                   std::string("redirect_uri is required (or set ") + kProductSiteEnv + ")"};
        redirect = site + "/oauth-callback";
    }
    const auto user = call.caller.subject();
    auto exchange = postJson(provider.endpoint, "/oauth/token",
                             {{"grant_type", "authorization_code"},
                              {"code", code},
                              {"redirect_uri", redirect},
                              {"client_id", provider.clientId},
                              {"client_secret", provider.clientSecret}});
    const auto access = exchange.body.is_object() ? textField(exchange.body, "access_token") : std::string();
    // A 200 without an access token is a failure as well, and is then reported as "status 200".
    if (exchange.status != 200 || access.empty()) {
        // Status 0 means there was no HTTP status to report, so the client's own error text is
        // used.
        const auto why = exchange.status == 0 ? exchange.error : "status " + std::to_string(exchange.status);
        const auto raw = exchange.body.is_object() ? textField(exchange.body, "error") : std::string();
        // Joins the status with the provider's error word, for example "status 400 invalid_grant".
        // The log line below carries the status part alone.
        rememberFailure(pool, user, "token_exchange", why + (raw.empty() ? "" : " " + raw));
        log::line("Functions",
                  "connect-email-provider: the code exchange failed for user " + user + ": " + why);
        return json{{"success", false},     {"stage", "token_exchange"},
                    {"token_saved", false}, {"error", "The mail provider refused the sign-in code"},
                    {"error_message", why}, {"error_raw", raw}};
    }
    // May be empty, since a provider need not send a refresh token with each exchange; the upsert
    // below allows for that.
    const auto refresh = textField(exchange.body, "refresh_token");
    // The body is known to be an object here, because a non-empty access token was read from it. A
    // missing expires_in counts as 3600 seconds, one hour.
    const auto seconds = exchange.body.value("expires_in", 3600);
    auto who = postJson(provider.endpoint, "/userinfo", {{"access_token", access}});
    auto email = who.body.is_object() ? textField(who.body, "email") : std::string();
    // Lower-cases the address so that it is stored and shown in one form. The cast avoids
    // undefined behaviour of tolower for negative char values.
    for (auto& c : email)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // The tokens just received are dropped here, and any saved by an earlier connection stay as
    // they were.
    if (who.status != 200 || email.empty()) {
        rememberFailure(pool, user, "userinfo", "status " + std::to_string(who.status));
        return json{{"success", false},
                    {"stage", "userinfo"},
                    {"token_saved", false},
                    {"error", "The mail provider did not name the mailbox"}};
    }
    // The sealed tokens go to the internal table, the status alone to the public one. An empty
    // refresh token is passed as an empty string, which nullif turns into NULL and coalesce
    // replaces with the stored one, so reconnecting without a new refresh token keeps the old.
    // Success also clears the last error. The public row is deleted and inserted anew, leaving one
    // gmail row for the user.
    auto saved = serviceQuery(
        pool,
        {{"INSERT INTO tourvane_internal.mail_tokens (user_id, provider, connected_email, "
          "access_token_sealed, "
          "refresh_token_sealed, token_expires_at, last_error_code, last_error_message) VALUES ($1, 'gmail', "
          "$2, "
          "decode($3, 'base64'), decode(nullif($4, ''), 'base64'), now() + make_interval(secs => $5::int), "
          "NULL, "
          "NULL) ON CONFLICT (user_id, provider) DO UPDATE SET connected_email = $2, access_token_sealed = "
          "decode($3, 'base64'), refresh_token_sealed = coalesce(decode(nullif($4, ''), 'base64'), "
          "tourvane_internal.mail_tokens.refresh_token_sealed), token_expires_at = now() + "
          "make_interval(secs => "
          "$5::int), last_error_code = NULL, last_error_message = NULL, updated_at = now()",
          {user, email, sealToken(settings, access), refresh.empty() ? "" : sealToken(settings, refresh),
           std::to_string(seconds)}},
         {"DELETE FROM public.email_connections WHERE user_id = $1 AND provider = 'gmail'", {user}},
         {"INSERT INTO public.email_connections (id, user_id, created_by, provider, connected_email, "
          "token_saved, "
          "token_expires_at) VALUES (gen_random_uuid()::text, $1, $1, 'gmail', $2, true, now() + "
          "make_interval(secs => $3::int)) RETURNING to_json(token_expires_at)#>>'{}'",
          {user, email, std::to_string(seconds)}}});
    log::line("Functions", "connect-email-provider connected a mailbox for user " + user);
    // Index 2 is the third statement, the INSERT with RETURNING. Passing the time through to_json
    // gives ISO 8601 text, whatever date style the session uses.
    return json{{"success", true},
                {"stage", "verified_persisted"},
                {"token_saved", true},
                {"connected_email", email},
                {"token_expires_at", saved.at(2).text(0, 0)}};
}

// Reads the public status table and no tokens. Over no rows jsonb_agg gives NULL, which coalesce
// turns into an empty array, so there is always valid JSON to parse.
FunctionOutcome connectionStatus(const FunctionCall& call, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto found = serviceQuery(
        pool, {{"SELECT coalesce(jsonb_agg(jsonb_build_object('provider', provider, 'connected_email', "
                "connected_email, 'token_saved', coalesce(token_saved, false), 'last_sync', last_sync, "
                "'token_expires_at', token_expires_at) ORDER BY created_at), '[]'::jsonb)::text "
                "FROM public.email_connections WHERE user_id = $1",
                {call.caller.subject()}}});
    return json{{"connections", json::parse(found.front().text(0, 0))}};
}

FunctionOutcome disconnectEmailProvider(const FunctionCall& call, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto provider = textField(call.body, "provider");
    if (provider.empty())
        return FunctionFailure{400, "provider is required"};
    const auto user = call.caller.subject();
    // Removes the tokens together with the status row, and with them the remembered last error.
    // With nothing to delete the answer is still success, so the call can be repeated.
    serviceQuery(
        pool,
        {{"DELETE FROM tourvane_internal.mail_tokens WHERE user_id = $1 AND provider = $2", {user, provider}},
         {"DELETE FROM public.email_connections WHERE user_id = $1 AND provider = $2", {user, provider}}});
    log::line("Functions", "disconnect-email-provider removed the " + provider + " mailbox of user " + user);
    return json{{"success", true}};
}

// Shows an administrator the state of their own gmail sign-in: the query is bound to the caller's
// account, not to a user named in the body.
FunctionOutcome oauthDiagnostics(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto account = readCallerAccount(call, settings, pool);
    if (!account || !account->isAdmin())
        return FunctionFailure{403, "Only administrators can read the sign-in diagnostics"};
    const auto environment = config::processEnvironment();
    // at() throws on a missing key, so an unset variable is tested for first and reads as an empty
    // string.
    auto clientId = environment.contains(kMailClientIdEnv) ? environment.at(kMailClientIdEnv) : std::string();
    const auto site = productSiteUrl(settings);
    auto found = serviceQuery(
        pool, {{"SELECT access_token_sealed IS NOT NULL, connected_email, to_json(token_expires_at)#>>'{}', "
                "last_error_code, last_error_message FROM tourvane_internal.mail_tokens "
                "WHERE user_id = $1 AND provider = 'gmail'",
                {account->userId}}});
    const auto& row = found.front();
    // Gives JSON null both for a user without a row and for a NULL column. The row count is tested
    // first because there is no row 0 to read otherwise.
    auto text = [&](int col) {
        return row.rows() == 1 && !row.isNull(0, col) ? json(row.text(0, col)) : json();
    };
    // Only the end of the client id is given, so "abcd1234" shows as "1234"; an id shorter than
    // four characters is given whole, as substr would otherwise start out of range. "t" is
    // PostgreSQL's text form of true. last_error repeats last_error_message under a second name.
    return json{{"redirect_uri_token", site.empty() ? json() : json(site + "/oauth-callback")},
                {"client_id_last4", clientId.size() >= 4 ? clientId.substr(clientId.size() - 4) : clientId},
                {"scopes_requested", kScopes},
                {"token_saved", row.rows() == 1 && row.text(0, 0) == "t"},
                {"connected_email", text(1)},
                {"token_expires_at", text(2)},
                {"last_error", text(4)},
                {"last_error_code", text(3)},
                {"last_error_message", text(4)}};
}

} // namespace

// The handlers hold settings, pool and providers by reference, so these must outlive the
// registry's use of them. Each handler checks the sign-in itself, with deposit-oauth-code as the
// one that does not ask for it.
void registerMailAccountFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                  const ProviderSettings& providers) {
    registry.add("start-oauth-flow", [&providers, &pool](const FunctionCall& call) {
        return startOAuthFlow(call, providers, pool);
    });
    registry.add("deposit-oauth-code",
                 [&pool](const FunctionCall& call) { return depositOAuthCode(call, pool); });
    registry.add("connect-email-provider", [&settings, &providers, &pool](const FunctionCall& call) {
        return connectEmailProvider(call, settings, providers, pool);
    });
    registry.add("get-email-connection-status",
                 [&pool](const FunctionCall& call) { return connectionStatus(call, pool); });
    registry.add("disconnect-email-provider",
                 [&pool](const FunctionCall& call) { return disconnectEmailProvider(call, pool); });
    registry.add("get-oauth-diagnostics", [&settings, &pool](const FunctionCall& call) {
        return oauthDiagnostics(call, settings, pool);
    });
}

} // namespace tv::functions
