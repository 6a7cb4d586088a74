/*
 * Answers the calls of the authentication API: handle checks the project key and picks a handler
 * by path and method. Handlers that queue mail check the request first, then spend rate budgets,
 * and then pass the account change and the mail_outbox row to run in one call. E-mail links carry
 * a random token whose SHA-256 digest is stored; redeemEmailToken trades it for a user id, and
 * openSession turns that id into a session. If the link was asked for with a code challenge,
 * issueCode hands out a code instead, which pkceGrant later exchanges. Access tokens name their
 * session, and caller looks that session up again, so a deleted session stops working before its
 * token expires.
 */
#include "auth/AuthApi.h"

#include "auth/AuthRequest.h"
#include "auth/Passwords.h"
#include "auth/RedirectTarget.h"
#include "db/SqlFragment.h"
#include "http/ClientAddress.h"
#include "http/HtmlText.h"
#include "http/Url.h"
#include "http/JsonReader.h"
#include "identity/ApiKeys.h"
#include "identity/Jwt.h"
#include "log/Events.h"

namespace tv::auth {

using errors::ApiError;
using errors::authError;
using nlohmann::json;

namespace {

// Also the life of an e-mail change link, and the base for the age at which flowStateInsert clears
// old flow states.
constexpr int kSignupLinkHours = 24;
// Covers both recovery and magiclink links, which share the recovery_token_hash column and one
// branch of redeemEmailToken.
constexpr int kRecoveryLinkHours = 1;
// How long the code an e-mail link hands out can be exchanged.
constexpr int kCodeSeconds = 300;

// The sign-in method a session opened by an e-mail link records.
std::string amrMethod(const std::string& linkType) {
    // Signup, magiclink and email_change all become "otp". The method stored with a flow state
    // passes through here as well, so a session opened by code exchange records the same as one
    // opened by the link directly.
    return linkType == "recovery" ? "recovery" : "otp";
}

// The text is stored with the session, so a long header is cut to its first 512 bytes. A missing
// header gives an empty string.
std::string userAgent(const http::Request& r) {
    const auto* ua = r.header("user-agent");
    return ua ? ua->substr(0, 512) : std::string();
}

const char* kUserJson = "auth.user_json(u)::text";

// The mail flag picks between two error codes with the same 429 status, so a client can tell a
// mail limit from a request limit. A wait of 1 reads "Try again in 1 second.", a wait of 30 "Try
// again in 30 seconds."
ApiError overLimit(int waitSeconds, bool mail) {
    std::string when =
        " Try again in " + std::to_string(waitSeconds) + " second" + (waitSeconds == 1 ? "" : "s") + ".";
    return mail ? authError(429, "over_email_send_rate_limit",
                            "Email rate limit exceeded: too many e-mails to this address." + when)
                : authError(429, "over_request_rate_limit",
                            "Request rate limit reached: too many requests from this address." + when);
}

// Retry-After carries the same number of seconds as the message, for clients that read headers
// rather than text.
http::Response tooManyRequests(int waitSeconds, bool mail) {
    auto response = http::errorResponse(overLimit(waitSeconds, mail));
    response.set("Retry-After", std::to_string(waitSeconds));
    return response;
}

// One message in two forms. mailBodies fills it by position, so the order of the two fields
// matters.
struct MailBodies {
    std::string text;
    std::string html;
};

// What a new account's app metadata holds (the column's default).
constexpr const char* kNewUserAppMetadata = R"({"provider": "email", "providers": ["email"]})";

// All three inputs are escaped because they land in HTML. The link needs it too: the & between its
// query parameters becomes &amp; inside the href. The subject doubles as the visible text of the
// link, and the plain form shows the bare URL instead.
MailBodies mailBodies(const std::string& subject, const std::string& intro, const std::string& link) {
    return {intro + "\n\n" + link + "\n", "<p>" + http::escapeHtml(intro) + "</p><p><a href=\"" +
                                              http::escapeHtml(link) + "\">" + http::escapeHtml(subject) +
                                              "</a></p>"};
}

} // namespace

// Turns the redirect_to query value into the address that goes into links and redirects. The
// configured origins are copied first, so adding a page affects this call and not the settings.
std::string AuthApi::redirectTarget(const http::Request& request) const {
    // The product site's pages (the confirmation and reset pages the front end asks for) are pages of
    // the front end as the configured origins are.
    auto pages = settings_.allowedOrigins;
    // An unset product site is left out, so no empty entry joins the list that safeRedirect
    // compares with.
    if (!settings_.productSiteUrl.empty())
        pages.push_back(settings_.productSiteUrl);
    return safeRedirect(queryValue(request, "redirect_to"), settings_.siteUrl, pages);
}

// All limits taken from limiter_ in this code share one window length from the settings and differ
// in their count alone.
RateLimit AuthApi::window(int count) const {
    return RateLimit{count, std::chrono::seconds(settings_.rateLimitWindowSeconds)};
}

// The kind keeps the counts of different actions of one client apart. Calls that pass the same
// kind share a count: mailLink, otp and updateUser all use "mail-request", so a recovery, a
// sign-in link and a change of address draw on one budget.
AuthApi::Budget AuthApi::clientBudget(const std::string& kind, int count,
                                      const http::Request& request) const {
    return {kind + "|client|" + http::clientAddress(request, settings_.trustedProxies), count, false};
}

// Mails to one address count per client address that asks for them: a stranger's requests spend the
// stranger's share, never the owner's own (the owner's recovery still goes out while someone else asks
// for links to the same address). A client's requests to all addresses have their own budget.
AuthApi::Budget AuthApi::mailBudget(const std::string& email, const http::Request& request) const {
    // The final true marks a mail budget, which makes spend answer with the e-mail wording and
    // error code. The address is part of the key as text, so callers pass it already normalised.
    return {"mail|" + email + "|client|" + http::clientAddress(request, settings_.trustedProxies),
            settings_.emailsPerAddress, true};
}

// Takes from the budgets in the order given and stops at the first one that is exhausted. Those
// before it stay charged: when signup is refused by its mail budget, the client's sign-up budget
// has already been spent. An empty result means all of them admitted the request.
std::optional<http::Response> AuthApi::spend(const std::vector<Budget>& budgets) {
    for (const auto& budget : budgets) {
        auto wait = limiter_.take(budget.key, window(budget.count));
        if (!wait)
            continue;
        log::auth(std::string("rate limit reached (") +
                  (budget.mail ? "mails to an address" : "client address") + ")");
        return tooManyRequests(*wait, budget.mail);
    }
    return std::nullopt;
}

// Asks the bound of the recipient first, and the bounds of the server and the client only if that
// one admits the mail. Used where the address may belong to an existing account; signup and otp
// send a brand-new address through mailAdmitted alone. On false the caller leaves out the mail and
// the change that goes with it, and still answers as if both had happened.
bool AuthApi::mayMail(const std::string& email, const http::Request& request) {
    if (recipientMails_.record(email)) {
        log::auth("auth mails to one address beyond its hourly bound: answered as sent, nothing changed");
        return false;
    }
    return mailAdmitted(request);
}

// Charges the shared ledger of sent mails under the client's address. A false result is not
// reported to the client as an error, so callers must return their usual success answer.
bool AuthApi::mailAdmitted(const http::Request& request) {
    if (limits_.ledger.spend(limits_.mailSends, http::clientAddress(request, settings_.trustedProxies)))
        return true;
    log::auth("mails of the server or of a client address beyond their hourly bound: answered as sent, "
              "nothing sent");
    return false;
}

// Limits how much password hashing runs at once. The returned turn holds the place, so it has to
// stay alive while the hash is computed and should be dropped right after. No turn means the
// request is to be answered with hashingBusy.
std::optional<HashGate::Turn> AuthApi::hashTurn(const http::Request& request) {
    auto turn = hashGate_.enter(http::clientAddress(request, settings_.trustedProxies));
    if (!turn)
        log::auth("password hashing busy: request turned away");
    return turn;
}

// The length check comes before the turn, so a password that is too short does not occupy a
// hashing place. Length is counted in bytes: four characters of two bytes each count as eight. The
// turn lives until the function returns and so covers hashPassword. signup does these steps itself
// because it spends budgets and looks up the account between the check and the hashing.
std::variant<std::string, ApiError> AuthApi::newPasswordHash(const std::string& password,
                                                             const http::Request& request) {
    if (password.size() < static_cast<std::size_t>(settings_.minPasswordLength))
        return weakPassword(settings_.minPasswordLength);
    auto turn = hashTurn(request);
    if (!turn)
        return hashingBusy();
    return hashPassword(password);
}

// The way to the database for the handlers: it borrows a connection, runs the statements as one
// pipeline and returns one result for each statement, in order. Details of a database error go to
// the log, while the reply carries a general message. Statements that belong together, such as an
// account change and its mail, should be passed in one call.
std::variant<std::vector<db::Result>, ApiError> AuthApi::run(std::vector<db::Statement> statements) {
    auto lease = pool_.acquire();
    if (!lease)
        return errors::databaseUnavailable();
    // The role is set ahead of the caller's statements because they are to run under it. The last
    // argument, true, limits the setting to the current transaction, so it does not stay on the
    // connection for the next borrower.
    statements.insert(statements.begin(),
                      db::Statement{"SELECT set_config('role', 'tourvane_auth', true)", {}});
    auto outcome = lease->pipeline(statements);
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        // A lost connection is answered like a pool without a free connection, since neither says
        // anything about the request itself.
        if (e->connectionLost())
            return errors::databaseUnavailable();
        log::auth("database error " + e->sqlstate + ": " + e->message);
        // PostgreSQL's code for a unique violation. It is answered as a taken address, which
        // covers an address being registered between a handler's own lookup and its write.
        if (e->sqlstate == "23505")
            return authError(422, "email_exists",
                             "A user with this email address has already been registered");
        return authError(500, "unexpected_failure", "Database error");
    }
    auto results = std::get<std::vector<db::Result>>(std::move(outcome));
    // Drops the result of the role statement, so that index 0 is the caller's first statement. A
    // call with three statements yields four results and returns three.
    results.erase(results.begin());
    return results;
}

// Builds the address that verifyLink answers. The redirect is percent-encoded because its own ?
// and & would otherwise split the outer query. The type goes in unencoded, so it has to be a plain
// word, and it must be one that redeemEmailToken knows.
std::string AuthApi::emailLink(const std::string& token, const std::string& type,
                               const std::string& redirect) const {
    std::string base = settings_.publicUrl;
    // A public URL ending in one or more slashes would otherwise give a double slash before
    // "auth".
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base + "/auth/v1/verify?token=" + http::percentEncode(token) + "&type=" + type +
           "&redirect_to=" + http::percentEncode(redirect);
}

// Only builds the statement; nothing is queued until the caller passes it to run. Put next to the
// account change in one list, the two are sent to the database together.
db::Statement AuthApi::outboxInsert(const std::string& recipient, const std::string& subject,
                                    const std::string& intro, const std::string& link) const {
    auto bodies = mailBodies(subject, intro, link);
    return {"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body) VALUES ($1, $2, "
            "$3, $4, $5)",
            {randomUuid(), recipient, subject, bodies.text, bodies.html}};
}

// Makes a statement that queues a mail only if the given UPDATE hits a row: with no row, u is
// empty and the INSERT selects nothing. The caller therefore need not know whether the account
// matched. The mail goes to the address stored in the row. The UPDATE must not have a RETURNING
// clause of its own, because one is appended.
db::Statement AuthApi::mailAfterUpdate(const std::string& update, std::vector<std::string> params,
                                       const std::string& subject, const std::string& intro,
                                       const std::string& link) const {
    auto bodies = mailBodies(subject, intro, link);
    // Adds a value and returns its placeholder in one step. With two parameters in the UPDATE, the
    // four mail values take $3 to $6. C++ does not fix the order in which these calls within one
    // expression run, but each placeholder still names the value pushed with it.
    auto next = [&](const std::string& value) {
        params.push_back(value);
        return "$" + std::to_string(params.size());
    };
    std::string sql =
        "WITH u AS (" + update +
        " RETURNING email) "
        "INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body) SELECT " +
        next(randomUuid()) + ", u.email, " + next(subject) + ", " + next(bodies.text) + ", " +
        next(bodies.html) + " FROM u";
    return {sql, std::vector<db::Param>(params.begin(), params.end())};
}

// The order of the checks matters: the health answer and the link from an e-mail come before the
// key check, everything below it needs a key. With a valid key, a known path with the wrong
// method, such as GET /signup, ends in the 404 at the bottom; without a key the same call gets
// 401.
http::Response AuthApi::handle(const http::Request& request, const std::string& subPath) {
    const auto& m = request.method;
    // Answered without a key, a database call or a rate budget, so a probe can ask as often as it
    // likes.
    if (subPath == "/health" && (m == "GET" || m == "HEAD"))
        return http::jsonResponse(
            200, {{"name", "Tourvane Auth"}, {"description", "Tourvane authentication service"}});
    // E-mail links are opened by a browser without keys.
    if (subPath == "/verify" && m == "GET")
        return verifyLink(request);
    // Every other call carries one of the project's keys: a valid apikey
    // header, or else a valid bearer token. An expired session token with a
    // valid apikey still reaches /user and /logout, which answer for it.
    if (!identity::carriesProjectKey(request, settings_))
        return http::errorResponse(authError(401, "no_authorization", "Invalid API key"));
    if (subPath == "/signup" && m == "POST")
        return signup(request);
    if (subPath == "/token" && m == "POST")
        return token(request);
    if (subPath == "/verify" && m == "POST")
        return verifyOtp(request);
    if (subPath == "/user" && m == "GET")
        return getUser(request);
    if (subPath == "/user" && m == "PUT")
        return updateUser(request);
    if (subPath == "/logout" && m == "POST")
        return logout(request);
    if (subPath == "/recover" && m == "POST")
        return recover(request);
    if (subPath == "/resend" && m == "POST")
        return resend(request);
    if (subPath == "/otp" && m == "POST")
        return otp(request);
    // A prefix test: rfind with position 0 matches only at the start. "/admin" without a further
    // slash does not match and gets the 404.
    if (subPath.rfind("/admin/", 0) == 0)
        return admin(request, subPath);
    return http::errorResponse(authError(404, "not_found", "Not found"));
}

// Validates, spends budgets, looks the address up and hashes the password before it branches on
// whether the account exists. If confirmation is required, a fresh account, an existing one and a
// mail refused by its hourly bounds are all answered with a user object of the same shape. If it
// is not required, a new account gets a session at once and an existing one an open error.
http::Response AuthApi::signup(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    std::string email = normaliseEmail(stringField(body, "email"));
    std::string password = stringField(body, "password");
    if (email.empty() && password.empty())
        return http::errorResponse(authError(400, "validation_failed", "Signup requires a valid password"));
    if (!plausibleEmail(email))
        return http::errorResponse(invalidEmail());
    if (password.size() < static_cast<std::size_t>(settings_.minPasswordLength))
        return http::errorResponse(weakPassword(settings_.minPasswordLength));
    // Anything but an object is dropped without an error: "data": [1] gives the same empty
    // metadata as no data at all.
    json meta = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    std::string redirect = redirectTarget(request);
    auto challenged = challengeOf(body);
    if (auto* e = std::get_if<ApiError>(&challenged))
        return http::errorResponse(*e);
    const auto& challenge = std::get<std::optional<CodeChallenge>>(challenged);
    // Spent only after the whole request has been checked, so a mistyped address or a short
    // password costs the client nothing.
    if (auto refused =
            spend({clientBudget("sign-up", settings_.signUpPerClient, request), mailBudget(email, request)}))
        return *refused;

    auto existing =
        run({{"SELECT id::text, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1",
              {email}}});
    if (auto* e = std::get_if<ApiError>(&existing))
        return http::errorResponse(*e);
    // Column 0 is the user id and column 1 reads "t", PostgreSQL's text for true, once the address
    // is confirmed. No rows means the address is free.
    auto& found = std::get<std::vector<db::Result>>(existing)[0];
    // The answer of a fresh sign-up, as the user it would have made, after `steps`.
    auto answerAsMade = [&](std::vector<db::Statement> steps) {
        // Builds a users row in memory from JSON and formats it with the same SQL function that
        // formats a stored row, so the shape cannot drift from a real answer. Nothing is inserted,
        // and the id is a new random one in each answer.
        steps.push_back({"SELECT auth.user_json(jsonb_populate_record(NULL::auth.users, jsonb_build_object("
                         "'id', $1::uuid, 'email', $2::text, 'raw_user_meta_data', $3::jsonb, "
                         "'raw_app_meta_data', $4::jsonb, 'confirmation_sent_at', now(), "
                         "'created_at', now(), 'updated_at', now())))::text",
                         {randomUuid(), email, meta.dump(), kNewUserAppMetadata}});
        auto fake = run(std::move(steps));
        if (auto* e = std::get_if<ApiError>(&fake))
            return http::errorResponse(*e);
        // The user is read from the last result because the steps passed in, such as a notice to
        // the owner, come before it.
        return http::jsonResponse(200,
                                  json::parse(std::get<std::vector<db::Result>>(fake).back().text(0, 0)));
    };
    // Taken before the lookup result is examined, so a busy gate also gives the same reply for
    // known and unknown addresses.
    auto turn = hashTurn(request);
    if (!turn)
        return http::errorResponse(hashingBusy());
    // The same hashing work whether or not the address has an account, so
    // neither reply nor timing tells.
    std::string hash = hashPassword(password);
    // Gives the hashing place back before the database work, so that other requests need not wait
    // for it.
    turn.reset();
    if (found.rows() > 0) {
        // A fresh sign-up in this mode answers with a session, which could not be imitated for an
        // account that belongs to someone, so the reply says openly that the address is taken.
        if (!settings_.emailConfirmRequired)
            return http::errorResponse(authError(422, "user_already_exists", "User already registered"));
        // If the mail is refused, the password and the profile data stay as they were too. Control
        // then falls through to the imitated answer, so the reply does not show it.
        if (found.text(0, 1) != "t" && mayMail(email, request)) {
            // Not confirmed yet: the newest sign-up decides the password and
            // the profile data, and only the newest link confirms, so whoever
            // signed up first with someone else's address cannot keep the
            // account once its owner confirms.
            std::string tokenText = randomToken();
            // The condition on email_confirmed_at is repeated because the account may have been
            // confirmed since the lookup. In that case the UPDATE hits nothing, so the password
            // stays and no mail goes out. The raw token appears only in the link; the users row
            // and the flow state both store its digest.
            auto replaced = run(
                {mailAfterUpdate(
                     "UPDATE auth.users SET encrypted_password = $2, raw_user_meta_data = $3::jsonb, "
                     "confirmation_token_hash = $4, confirmation_sent_at = now(), updated_at = now() "
                     "WHERE id = $1::uuid AND email_confirmed_at IS NULL",
                     {found.text(0, 0), hash, meta.dump(), sha256Hex(tokenText)}, "Confirm your signup",
                     "Follow this link to confirm your account:", emailLink(tokenText, "signup", redirect)),
                 flowStateInsert(challenge, sha256Hex(tokenText), "signup")});
            if (auto* e = std::get_if<ApiError>(&replaced))
                return http::errorResponse(*e);
            log::auth(
                "sign-up repeated before confirmation: password replaced, new confirmation mail queued");
        }
        std::vector<db::Statement> steps;
        // The notice links to the site and carries no token, so it cannot confirm or change
        // anything. It is run together with the imitated answer. If the owner has had too many
        // mails, the notice is left out and the reply stays the same.
        if (found.text(0, 1) == "t" && mayMail(email, request)) {
            // A confirmed account: its owner learns of the attempt, the caller learns nothing.
            steps.push_back(outboxInsert(
                email, "Someone tried to sign up with your e-mail address",
                "Someone tried to create a Tourvane account with this e-mail address, which already has "
                "one. Nothing was changed. If it was you, sign in instead, or reset your password:",
                settings_.siteUrl));
            log::auth("sign-up for a confirmed address: the owner is told");
        }
        return answerAsMade(std::move(steps));
    }

    std::string userId = randomUuid();
    // The account and its session are made by two calls of run. If opening the session fails, the
    // account remains and can be signed in to with its password.
    if (!settings_.emailConfirmRequired) {
        auto created = run({{"INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, "
                             "email_confirmed_at) "
                             "VALUES ($1::uuid, $2, $3, $4::jsonb, now())",
                             {userId, email, hash, meta.dump()}}});
        if (auto* e = std::get_if<ApiError>(&created))
            return http::errorResponse(*e);
        log::auth("user signed up (confirmed on creation)");
        return answer(openSession(userId, request, "password"));
    }
    // Past the server's mail bounds nothing is made or sent, and the answer is that of an account made.
    if (!mailAdmitted(request))
        return answerAsMade({});
    // The same digest goes into the users row and the flow state. When the link is opened,
    // redeemEmailToken finds the account by it and issueCode then finds the flow state.
    std::string tokenText = randomToken();
    auto created = run(
        {{"INSERT INTO auth.users (id, email, encrypted_password, raw_user_meta_data, "
          "confirmation_token_hash, confirmation_sent_at) "
          "VALUES ($1::uuid, $2, $3, $4::jsonb, $5, now()) RETURNING auth.user_json(users)::text",
          {userId, email, hash, meta.dump(), sha256Hex(tokenText)}},
         outboxInsert(email, "Confirm your signup",
                      "Follow this link to confirm your account:", emailLink(tokenText, "signup", redirect)),
         flowStateInsert(challenge, sha256Hex(tokenText), "signup")});
    if (auto* e = std::get_if<ApiError>(&created))
        return http::errorResponse(*e);
    // The INSERT of the user is the first statement, so its RETURNING text is result 0, ahead of
    // those of the mail and the flow state.
    log::auth("user signed up, confirmation mail queued");
    return http::jsonResponse(200, json::parse(std::get<std::vector<db::Result>>(created)[0].text(0, 0)));
}

// The grant type comes from the query and the credentials from the body. The body is parsed first,
// so malformed JSON is refused whichever grant was asked for.
http::Response AuthApi::token(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    std::string grant = queryValue(request, "grant_type");
    if (grant == "password") {
        // Counts each password attempt of a client, successful ones included, across all accounts.
        // The two failure checks further down are about a single account.
        if (auto refused = spend({clientBudget("sign-in", settings_.signInPerClient, request)}))
            return *refused;
        // Only failures spend an account's budgets, so its owner signing in on
        // several devices is never locked out. Failures count per client
        // address, so a stranger's guesses stop the stranger and not the
        // owner's own device; a looser budget of the account from anywhere
        // stops guessing spread over many addresses, but never shuts out an
        // address the account is signed in from.
        std::string email = normaliseEmail(stringField(std::get<json>(parsed), "email"));
        // Has to be worked out the same way as in passwordGrant, which charges the failures under
        // this address; otherwise the check would look at a different key.
        const auto client = http::clientAddress(request, settings_.trustedProxies);
        // This only asks whether the budget is used up. The charge is made in passwordGrant, once
        // the password has proved wrong.
        if (auto wait = limiter_.wouldWait(failureKey(email, client), failuresFromClient())) {
            log::auth("rate limit reached (failed sign-ins of an address from one client)");
            return tooManyRequests(*wait, false);
        }
        // The session lookup in ownersAddress stands second in the condition, so that query runs
        // only once the account's budget is exhausted and not at each sign-in.
        if (auto wait = limiter_.wouldWait(accountFailureKey(email), failuresOfAccount());
            wait && !ownersAddress(email, client)) {
            log::auth("rate limit reached (failed sign-ins of an address)");
            return tooManyRequests(*wait, false);
        }
        return answer(passwordGrant(std::get<json>(parsed), request));
    }
    if (grant == "refresh_token")
        return answer(refreshGrant(std::get<json>(parsed), request));
    if (grant == "pkce")
        return answer(pkceGrant(std::get<json>(parsed), request));
    return http::errorResponse(authError(400, "validation_failed", "unsupported_grant_type"));
}

// An unknown address and a wrong password go the same way: both take a hashing turn, call
// verifyPassword, charge the failure budgets and get the same reply. Expects token to have checked
// those budgets beforehand.
AuthApi::Answer AuthApi::passwordGrant(const json& body, const http::Request& request) {
    std::string email = normaliseEmail(stringField(body, "email"));
    std::string password = stringField(body, "password");
    if (email.empty() || password.empty())
        return authError(400, "validation_failed", "missing email or phone");
    auto found = run({{"SELECT id::text, encrypted_password, email_confirmed_at IS NOT NULL FROM auth.users "
                       "WHERE lower(email) = $1",
                       {email}}});
    if (auto* e = std::get_if<ApiError>(&found))
        return *e;
    auto& rows = std::get<std::vector<db::Result>>(found)[0];
    // Stays unset for an unknown address and for an account whose password column is null.
    // verifyPassword then gets a null pointer and is still called, so the missing hash does not
    // shorten the path.
    std::optional<std::string> hash;
    if (rows.rows() == 1)
        hash = rows.optText(0, 1);
    auto turn = hashTurn(request);
    if (!turn)
        return hashingBusy();
    if (!verifyPassword(password, hash ? &*hash : nullptr)) {
        turn.reset();
        // The results of both charges are ignored because this attempt has already been judged.
        // The limit takes effect at a later attempt, through wouldWait in token.
        limiter_.take(failureKey(email, http::clientAddress(request, settings_.trustedProxies)),
                      failuresFromClient());
        limiter_.take(accountFailureKey(email), failuresOfAccount());
        return authError(400, "invalid_credentials", "Invalid login credentials");
    }
    turn.reset();
    // Checked after the password, so that only someone who knows the password learns that the
    // account is still unconfirmed.
    if (settings_.emailConfirmRequired && rows.text(0, 2) != "t")
        return authError(400, "email_not_confirmed", "Email not confirmed");
    log::auth("password sign-in");
    return openSession(rows.text(0, 0), request, "password");
}

// Shared by the check in token and the charge in passwordGrant, so the two cannot use different
// limits for one key.
RateLimit AuthApi::failuresFromClient() const {
    return window(settings_.signInFailuresPerEmail);
}

RateLimit AuthApi::failuresOfAccount() const {
    return window(settings_.signInFailuresPerAccount);
}

// The client address stands where accountFailureKey puts the word "account". For client A and
// address E the keys are "sign-in-failure|A|E" and "sign-in-failure|account|E", so the two counts
// stay apart.
std::string AuthApi::failureKey(const std::string& email, const std::string& client) {
    return "sign-in-failure|" + client + "|" + email;
}

std::string AuthApi::accountFailureKey(const std::string& email) {
    return "sign-in-failure|account|" + email;
}

// True when the account has a session that was opened from this client address; openSession stores
// the address in s.ip, and the comparison is of the exact text. A database error gives false, so
// in doubt the account's limit applies.
bool AuthApi::ownersAddress(const std::string& email, const std::string& client) {
    auto found = run({{"SELECT EXISTS (SELECT 1 FROM auth.sessions s JOIN auth.users u ON u.id = s.user_id "
                       "WHERE lower(u.email) = $1 AND s.ip = $2)",
                       {email, client}}});
    auto* results = std::get_if<std::vector<db::Result>>(&found);
    return results && results->front().rows() == 1 && results->front().text(0, 0) == "t";
}

// The last step of each kind of sign-in except a refresh. It trusts the user id it is given, so
// the caller must have checked a password, a link or a code first. The session, the refresh token
// and last_sign_in_at are written by one statement, so a refused account leaves none of them
// behind.
AuthApi::Answer AuthApi::openSession(const std::string& userId, const http::Request& request,
                                     const std::string& method) {
    std::string sessionId = randomUuid();
    std::string refresh = randomToken();
    // The later parts hang on s: if the account is missing or banned, s is empty, no token is
    // stored, the user is not updated and no row comes back. The coalesce is needed because an
    // account that was never banned has a null banned_until, and NOT null would exclude it. The
    // user is read from the UPDATE's own RETURNING, so the answer shows the new last_sign_in_at.
    auto created = run(
        {{"WITH s AS (INSERT INTO auth.sessions (id, user_id, user_agent, ip) SELECT $1::uuid, id, $3, $4 "
          "FROM auth.users WHERE id = $2::uuid AND NOT coalesce(banned_until > now(), false) RETURNING id), "
          "t AS (INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id) SELECT $5, $2::uuid, "
          "id FROM s RETURNING 1), "
          "u AS (UPDATE auth.users SET last_sign_in_at = now() WHERE id = $2::uuid AND EXISTS (SELECT 1 FROM "
          "s) "
          "RETURNING *) "
          "SELECT auth.user_json(u)::text FROM u, t",
          {sessionId, userId, userAgent(request), http::clientAddress(request, settings_.trustedProxies),
           sha256Hex(refresh)}}});
    if (auto* e = std::get_if<ApiError>(&created))
        return *e;
    auto& r = std::get<std::vector<db::Result>>(created)[0];
    if (r.rows() != 1) {
        // The account is banned (or gone since the credentials were checked).
        log::auth("sign-in refused: the account is banned or gone");
        return authError(400, "user_banned", "User is banned");
    }
    return sessionJson(r.text(0, 0), sessionId, refresh, method);
}

// Builds the reply for a session that is already stored, for new sign-ins and refreshes alike. The
// refresh token leaves in raw form, because the database has only its digest and could not supply
// it later.
AuthApi::Answer AuthApi::sessionJson(const std::string& userJsonText, const std::string& sessionId,
                                     const std::string& refreshToken, const std::string& method) {
    json user = json::parse(userJsonText);
    auto now = identity::nowSeconds();
    auto exp = now + settings_.accessTokenSeconds;
    // With now at 1000 and a life of 3600 seconds, exp is 4600. Two claims are read back by
    // caller: role must be "authenticated", and session_id must name a stored session. Changing
    // either one here needs the same change there.
    json claims = {{"aud", settings_.jwtAudience},
                   {"exp", exp},
                   {"iat", now},
                   {"iss", settings_.publicUrl + "/auth/v1"},
                   {"sub", user["id"]},
                   {"email", user["email"]},
                   {"phone", ""},
                   {"app_metadata", user["app_metadata"]},
                   {"user_metadata", user["user_metadata"]},
                   {"role", "authenticated"},
                   {"aal", "aal1"},
                   {"amr", json::array({{{"method", method}, {"timestamp", now}}})},
                   {"session_id", sessionId},
                   {"is_anonymous", false}};
    // verifyLink copies the access token, both expiry fields and the refresh token from this
    // object by name, so renaming one breaks sign-in by link.
    return json{{"access_token", identity::signJwt(claims, settings_.jwtSecret)},
                {"token_type", "bearer"},
                {"expires_in", settings_.accessTokenSeconds},
                {"expires_at", exp},
                {"refresh_token", refreshToken},
                {"user", user}};
}

// Exchanges a refresh token for a new one. The first statement succeeds for a live token. If it
// finds none, the second looks up why: an unknown token is refused, one replaced a moment ago gets
// a further token, and any other reuse ends the session.
AuthApi::Answer AuthApi::refreshGrant(const json& body, const http::Request&) {
    std::string given = stringField(body, "refresh_token");
    if (given.empty())
        return authError(400, "validation_failed", "refresh_token required");
    std::string hash = sha256Hex(given);
    // Made ahead of both attempts, and used by whichever of them stores it. Its digest goes to the
    // database and the raw text to the client.
    std::string next = randomToken();
    // Rotate atomically: only one caller can revoke a live token.
    auto rotated = run(
        {{"WITH old AS (UPDATE auth.refresh_tokens SET revoked = true, revoked_at = now() "
          "  WHERE token_hash = $1 AND NOT revoked RETURNING user_id, session_id), "
          "ins AS (INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id, parent_hash) "
          "  SELECT $2, user_id, session_id, $1 FROM old RETURNING session_id), "
          "ses AS (UPDATE auth.sessions SET refreshed_at = now() WHERE id = (SELECT session_id FROM ins)) "
          "SELECT auth.user_json(u)::text, ins.session_id::text FROM ins JOIN old ON true JOIN auth.users u "
          "ON u.id = old.user_id",
          {hash, sha256Hex(next)}}});
    if (auto* e = std::get_if<ApiError>(&rotated))
        return *e;
    // One row means this call revoked the token itself. When two calls race with one token,
    // PostgreSQL makes the second wait for the row and test it again; it then sees the token
    // revoked, gets no row and goes on to the grace check.
    auto& r = std::get<std::vector<db::Result>>(rotated)[0];
    if (r.rows() == 1)
        return sessionJson(r.text(0, 0), r.text(0, 1), next, "password");

    // The grace period covers only the newest rotation: once the token that
    // replaced this one was itself rotated, a reuse means a leaked token.
    auto state =
        run({{"SELECT revoked_at > now() - make_interval(secs => $2::int) AND NOT EXISTS ("
              "  SELECT 1 FROM auth.refresh_tokens c WHERE c.parent_hash = t.token_hash AND c.revoked), "
              "session_id::text FROM auth.refresh_tokens t WHERE token_hash = $1",
              {hash, std::to_string(settings_.refreshReuseSeconds)}}});
    if (auto* e = std::get_if<ApiError>(&state))
        return *e;
    auto& s = std::get<std::vector<db::Result>>(state)[0];
    // No such token was ever stored, or it is gone with its session, so there is no session to
    // end.
    if (s.rows() == 0)
        return authError(400, "refresh_token_not_found", "Invalid Refresh Token: Refresh Token Not Found");
    std::string sessionId = s.text(0, 1);
    // With a grace period of 10 seconds, token A replaced by B is accepted again after 4 seconds
    // but not after 11. Once B has itself been replaced, A is refused even at 4 seconds, because
    // its child is now revoked.
    if (s.text(0, 0) == "t") {
        // Two tabs refreshing at once: within the grace period the old token
        // still yields a fresh one in the same session.
        auto again = run(
            {{"WITH ins AS (INSERT INTO auth.refresh_tokens (token_hash, user_id, session_id, parent_hash) "
              "  SELECT $2, user_id, session_id, $1 FROM auth.refresh_tokens WHERE token_hash = $1 RETURNING "
              "user_id, session_id) "
              "SELECT auth.user_json(u)::text, ins.session_id::text FROM ins JOIN auth.users u ON u.id = "
              "ins.user_id",
              {hash, sha256Hex(next)}}});
        if (auto* e = std::get_if<ApiError>(&again))
            return *e;
        // There is no row if the old token was deleted after the check above, for example by a
        // sign-out. The code then goes on to the refusal below.
        auto& a = std::get<std::vector<db::Result>>(again)[0];
        if (a.rows() == 1)
            return sessionJson(a.text(0, 0), a.text(0, 1), next, "password");
    }
    // A revoked token used again: someone else may hold the family, end the session.
    run({{"DELETE FROM auth.sessions WHERE id = $1::uuid", {sessionId}}});
    log::auth("reused refresh token: session revoked");
    return authError(400, "refresh_token_already_used", "Invalid Refresh Token: Already Used");
}

// Identifies the signed-in user behind a request. A valid signature is not enough: the session
// named in the token must still be stored, which is what makes a sign-out take effect at once for
// access tokens that have not expired.
std::variant<AuthApi::Caller, ApiError> AuthApi::caller(const http::Request& request) {
    const auto* authz = request.header("authorization");
    // The prefix is compared exactly, including its case and the single space; its seven
    // characters are what substr(7) removes below.
    if (!authz || authz->rfind("Bearer ", 0) != 0)
        return authError(401, "no_authorization", "This endpoint requires a Bearer token");
    auto verified = identity::verifyJwt(authz->substr(7), settings_.jwtSecret, identity::nowSeconds());
    if (auto* e = std::get_if<identity::JwtError>(&verified)) {
        std::string why = e->kind == identity::JwtFailure::Expired ? "token is expired"
                                                                   : "unable to parse or verify signature";
        return authError(401, "bad_jwt", "invalid JWT: unable to parse or verify signature, " + why);
    }
    const auto& claims = std::get<json>(verified);
    // The role is the one sessionJson writes. A correctly signed token with another role, or
    // without a text sub, does not stand for a user and is refused.
    if (claims.value("role", "") != "authenticated" || !claims.contains("sub") || !claims["sub"].is_string())
        return authError(401, "bad_jwt", "invalid claim: missing sub claim");
    Caller c{claims["sub"].get<std::string>(), claims.value("session_id", std::string())};
    // An empty text cannot be cast to uuid and would end as a database error. A token without a
    // session_id is therefore looked up with a well-formed id. The query also ties the session to
    // the user, so a session of someone else does not count.
    auto exists =
        run({{"SELECT 1 FROM auth.sessions WHERE id = $1::uuid AND user_id = $2::uuid",
              {c.sessionId.empty() ? std::string("00000000-0000-0000-0000-000000000000") : c.sessionId,
               c.userId}}});
    if (auto* e = std::get_if<ApiError>(&exists))
        return *e;
    if (std::get<std::vector<db::Result>>(exists)[0].rows() == 0)
        return authError(403, "session_not_found", "Session from session_id claim in JWT does not exist");
    return c;
}

// Reads the row afresh and does not answer from the token's claims, which show the user as of the
// moment the token was signed.
http::Response AuthApi::getUser(const http::Request& request) {
    auto who = caller(request);
    if (auto* e = std::get_if<ApiError>(&who))
        return http::errorResponse(*e);
    auto found = run({{std::string("SELECT ") + kUserJson + " FROM auth.users u WHERE id = $1::uuid",
                       {std::get<Caller>(who).userId}}});
    if (auto* e = std::get_if<ApiError>(&found))
        return http::errorResponse(*e);
    auto& r = std::get<std::vector<db::Result>>(found)[0];
    // The session existed a moment ago in caller, so this is reached when the user was deleted
    // between the two queries.
    if (r.rows() == 0)
        return http::errorResponse(
            authError(403, "user_not_found", "User from sub claim in JWT does not exist"));
    return http::jsonResponse(200, json::parse(r.text(0, 0)));
}

// Collects the changes as statements and runs them in one call at the end. A refusal on the way,
// such as a short password or an implausible address, thus returns before anything has been
// written. The last statement reads the user back, so the answer shows the row after the changes.
http::Response AuthApi::updateUser(const http::Request& request) {
    auto who = caller(request);
    if (auto* e = std::get_if<ApiError>(&who))
        return http::errorResponse(*e);
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    const std::string& userId = std::get<Caller>(who).userId;
    std::vector<db::Statement> steps;
    std::optional<std::string> pendingAnswer; // an e-mail change answered as asked for, without a mail
    if (body.contains("password")) {
        auto hash = newPasswordHash(stringField(body, "password"), request);
        if (auto* e = std::get_if<ApiError>(&hash))
            return http::errorResponse(*e);
        steps.push_back(
            {"UPDATE auth.users SET encrypted_password = $2, updated_at = now() WHERE id = $1::uuid",
             {userId, std::get<std::string>(hash)}});
        // A new password ends every other session (and its refresh tokens):
        // whoever knew the old one is signed out; this session carries on.
        steps.push_back({"DELETE FROM auth.sessions WHERE user_id = $1::uuid AND id <> $2::uuid",
                         {userId, std::get<Caller>(who).sessionId}});
    }
    // The jsonb operator || merges at the top level only: {"a":1,"b":2} with {"b":3} becomes
    // {"a":1,"b":3}, while a nested object is replaced whole. Data that is not an object is
    // ignored.
    if (body.contains("data") && body["data"].is_object())
        steps.push_back({"UPDATE auth.users SET raw_user_meta_data = raw_user_meta_data || $2::jsonb, "
                         "updated_at = now() WHERE id = $1::uuid",
                         {userId, body["data"].dump()}});
    if (body.contains("email")) {
        std::string email = normaliseEmail(stringField(body, "email"));
        if (!plausibleEmail(email))
            return http::errorResponse(invalidEmail());
        // A change of address spends the mail budgets a link request does, and the account's own.
        if (auto refused = spend({clientBudget("mail-request", settings_.emailRequestsPerClient, request),
                                  {"email-change|user|" + userId, settings_.emailsPerAddress, false},
                                  mailBudget(email, request)}))
            return *refused;
        // The user's own row is left out, so asking for the address one already has is not treated
        // as a clash.
        auto taken =
            run({{"SELECT 1 FROM auth.users WHERE lower(email) = $1 AND id <> $2::uuid", {email, userId}}});
        if (auto* e = std::get_if<ApiError>(&taken))
            return http::errorResponse(*e);
        const bool addressTaken = std::get<std::vector<db::Result>>(taken)[0].rows() > 0;
        // Without confirmation the new address takes effect at once, so a clash cannot be hidden
        // behind a pending change and has to be reported.
        if (addressTaken && !settings_.emailConfirmRequired)
            return http::errorResponse(
                authError(422, "email_exists", "A user with this email address has already been registered"));
        // Only the e-mail part is skipped; password and profile changes collected above still run.
        if (settings_.emailConfirmRequired && !mayMail(email, request)) {
            // The address has had its mails: nothing changes, the answer is that of a change asked for.
            pendingAnswer = email;
        } else if (settings_.emailConfirmRequired) {
            // A taken address gets the same answer as a free one, so nobody learns whether it has an
            // account: the change is recorded as pending, but the mail only tells the address's owner,
            // and no link exists that could complete it.
            std::string tokenText = randomToken();
            std::string redirect = redirectTarget(request);
            // For a taken address the digest of a second random token is stored, and that token is
            // thrown away, so the pending change looks the same in the row. Each new request
            // overwrites the digest, so an earlier change link stops matching.
            steps.push_back({"UPDATE auth.users SET email_change = $2, email_change_token_hash = $3, "
                             "email_change_sent_at = now(), updated_at = now() WHERE id = $1::uuid",
                             {userId, email, sha256Hex(addressTaken ? randomToken() : tokenText)}});
            if (addressTaken)
                steps.push_back(outboxInsert(
                    email, "Your e-mail address was entered for another account",
                    "Someone asked to use this e-mail address for another Tourvane account. It already "
                    "belongs to your account, so nothing was changed. If it was you, sign in with this "
                    "address instead.",
                    settings_.siteUrl));
            else
                steps.push_back(outboxInsert(email, "Confirm email change",
                                             "Follow this link to confirm the change of your e-mail address:",
                                             emailLink(tokenText, "email_change", redirect)));
        } else {
            steps.push_back({"UPDATE auth.users SET email = $2, updated_at = now() WHERE id = $1::uuid",
                             {userId, email}});
        }
    }
    // Adds the two pending fields to the user's JSON in the answer without storing them. Either
    // form of the final SELECT has to stay last in the list, since the result is read with back().
    if (pendingAnswer)
        steps.push_back(
            {"SELECT (auth.user_json(u) || jsonb_build_object('new_email', $2::text, "
             "'email_change_sent_at', auth.iso(now())))::text FROM auth.users u WHERE id = $1::uuid",
             {userId, *pendingAnswer}});
    else
        steps.push_back(
            {std::string("SELECT ") + kUserJson + " FROM auth.users u WHERE id = $1::uuid", {userId}});
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    auto& last = std::get<std::vector<db::Result>>(done).back();
    // If the user is gone, the updates before this matched no row either, so nothing was changed.
    if (last.rows() == 0)
        return http::errorResponse(
            authError(403, "user_not_found", "User from sub claim in JWT does not exist"));
    return http::jsonResponse(200, json::parse(last.text(0, 0)));
}

// Signing out deletes session rows; caller then refuses their access tokens. For a user with
// sessions A, B and C who calls from A, local ends A, others ends B and C, and global ends all
// three.
http::Response AuthApi::logout(const http::Request& request) {
    auto who = caller(request);
    if (auto* e = std::get_if<ApiError>(&who))
        return http::errorResponse(*e);
    const auto& c = std::get<Caller>(who);
    std::string scope = queryValue(request, "scope");
    // A call without a scope signs out everywhere, so it also takes the calendar feed links with
    // it.
    if (scope.empty())
        scope = "global";
    db::Statement statement;
    if (scope == "local")
        statement = {"DELETE FROM auth.sessions WHERE id = $1::uuid", {c.sessionId}};
    else if (scope == "others")
        statement = {"DELETE FROM auth.sessions WHERE user_id = $2::uuid AND id <> $1::uuid",
                     {c.sessionId, c.userId}};
    else if (scope == "global")
        statement = {"DELETE FROM auth.sessions WHERE user_id = $1::uuid", {c.userId}};
    else
        return http::errorResponse(
            authError(400, "validation_failed", "Unsupported logout scope \"" + scope + "\""));
    // Both deletions go into one call of run, so that a global sign-out reports an error if either
    // of them fails.
    std::vector<db::Statement> steps = {statement};
    // Signing out everywhere also ends the calendar feed links.
    if (scope == "global")
        steps.push_back({"DELETE FROM public.calendar_feed_tokens WHERE user_id = $1", {c.userId}});
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    http::Response r;
    r.status = 204;
    return r;
}

// The two SQL pieces share numbered parameters with mailLink: $1 is the normalised address and $2
// the digest of the token. The pieces are pasted into the statement as text, so they must be
// constants and not hold anything from the request.
http::Response AuthApi::recover(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    return mailLink(request, std::get<json>(parsed),
                    {"recovery_token_hash = $2, recovery_sent_at = now()", "lower(email) = $1",
                     "Reset your password",
                     "Follow this link to reset the password of your account:", "recovery"});
}

// The shared path of recover and resend, which differ in the columns they set, the accounts they
// match and the words of the mail. Whether or not an account matches, the reply is 200 with an
// empty object, as long as the input is valid, the budgets hold and the database answers.
http::Response AuthApi::mailLink(const http::Request& request, const json& body, const MailedLink& link) {
    std::string email = normaliseEmail(stringField(body, "email"));
    if (!plausibleEmail(email))
        return http::errorResponse(invalidEmail());
    auto challenged = challengeOf(body);
    if (auto* e = std::get_if<ApiError>(&challenged))
        return http::errorResponse(*e);
    if (auto refused = spend({clientBudget("mail-request", settings_.emailRequestsPerClient, request),
                              mailBudget(email, request)}))
        return *refused;
    // The mail is queued only when an account matches and the address has mails left; the answer is the
    // same either way.
    const std::string which = link.which;
    auto matched = run({{"SELECT 1 FROM auth.users WHERE " + which, {email}}});
    if (auto* e = std::get_if<ApiError>(&matched))
        return http::errorResponse(*e);
    // mayMail is asked only when an account matches, so requests for unknown addresses do not fill
    // the recipient count.
    if (std::get<std::vector<db::Result>>(matched)[0].rows() > 0 && !mayMail(email, request))
        return http::jsonResponse(200, json::object());
    std::string tokenText = randomToken();
    // Also run when nothing matched: the UPDATE then hits no row and queues no mail. A flow state
    // may still be stored in that case, but no link for it exists, and flowStateInsert clears it
    // once it is old.
    auto done = run({mailAfterUpdate(std::string("UPDATE auth.users SET ") + link.set + " WHERE " + which,
                                     {email, sha256Hex(tokenText)}, link.subject, link.intro,
                                     emailLink(tokenText, link.type, redirectTarget(request))),
                     flowStateInsert(std::get<std::optional<CodeChallenge>>(challenged), sha256Hex(tokenText),
                                     link.type)});
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    return http::jsonResponse(200, json::object());
}

// A new confirmation link for an account that signed up and has not
// confirmed yet; the earlier link stops working. Other addresses get the
// same answer and no mail.
http::Response AuthApi::resend(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    // This handler renews the confirmation link of a sign-up and nothing else; a recovery link is
    // renewed by calling recover again.
    if (stringField(body, "type") != "signup")
        return http::errorResponse(
            authError(400, "validation_failed", "Resend supports only the type signup"));
    // The condition on email_confirmed_at keeps a confirmed account from getting a new
    // confirmation token. Its owner sees the same reply and gets no mail.
    return mailLink(request, body,
                    {"confirmation_token_hash = $2, confirmation_sent_at = now()",
                     "lower(email) = $1 AND email_confirmed_at IS NULL", "Confirm your signup",
                     "Follow this link to confirm your account:", "signup"});
}

// Finds the token, checks its age, clears it and returns the user id in one statement. A link
// therefore works once: of two simultaneous requests, one gets the row and the other none. The
// type comes from the request; it selects a branch but does not become part of the SQL.
std::variant<std::string, ApiError> AuthApi::redeemEmailToken(const std::string& tokenHash,
                                                              const std::string& type) {
    std::string sql;
    if (type == "signup" || type == "email" || type == "invite") {
        // The coalesce keeps the date of the first confirmation if the address was already
        // confirmed.
        sql = "UPDATE auth.users SET email_confirmed_at = coalesce(email_confirmed_at, now()), "
              "confirmation_token_hash = NULL, updated_at = now() "
              "WHERE confirmation_token_hash = $1 AND confirmation_sent_at > now() - interval '" +
              std::to_string(kSignupLinkHours) + " hours' RETURNING id::text";
    } else if (type == "recovery" || type == "magiclink") {
        // Recovering an account ends every session it had: the session this
        // link opens is the only one left.
        sql = "WITH u AS (UPDATE auth.users SET recovery_token_hash = NULL, email_confirmed_at = "
              "coalesce(email_confirmed_at, now()), updated_at = now() "
              "WHERE recovery_token_hash = $1 AND recovery_sent_at > now() - interval '" +
              std::to_string(kRecoveryLinkHours) +
              " hours' RETURNING id), "
              "ended AS (DELETE FROM auth.sessions s USING u WHERE s.user_id = u.id) "
              "SELECT id::text FROM u";
    } else if (type == "email_change") {
        // In an SQL UPDATE the right-hand sides see the row as it was, so email receives the
        // pending address although the same statement sets email_change to null.
        sql = "UPDATE auth.users SET email = email_change, email_change = NULL, email_change_token_hash = "
              "NULL, updated_at = now() "
              "WHERE email_change_token_hash = $1 AND email_change_sent_at > now() - interval '" +
              std::to_string(kSignupLinkHours) + " hours' RETURNING id::text";
    } else {
        return authError(400, "validation_failed", "Verify requires a verification type");
    }
    auto done = run({{sql, {tokenHash}}});
    if (auto* e = std::get_if<ApiError>(&done))
        return *e;
    auto& r = std::get<std::vector<db::Result>>(done)[0];
    // A token that is unknown, already used, too old or of another type gives no row, and the
    // reply does not tell these cases apart. A sign-up link, for instance, stops matching 24 hours
    // after it was sent.
    if (r.rows() != 1)
        return authError(403, "otp_expired", "Email link is invalid or has expired");
    log::auth("e-mail link used (" + type + ")");
    return r.text(0, 0);
}

// An e-mail sign-in link. An address without an account gets one when the
// request allows it, confirmed by the link; an account that has not confirmed
// gets a new confirmation link; every other account a link that signs it in.
http::Response AuthApi::otp(const http::Request& request) {
    // The body is checked in full before any budget is spent, then the account is looked up, and
    // its state picks one of three kinds of link. The reply is the same empty object for each.
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    std::string email = normaliseEmail(stringField(body, "email"));
    if (!plausibleEmail(email))
        return http::errorResponse(invalidEmail());
    auto challenged = challengeOf(body);
    if (auto* e = std::get_if<ApiError>(&challenged))
        return http::errorResponse(*e);
    const auto& challenge = std::get<std::optional<CodeChallenge>>(challenged);
    // Creating an account is the default. Only an explicit false forbids it; a missing field or a
    // value of another type, such as the text "false", counts as true.
    bool mayCreate =
        !body.contains("create_user") || !body["create_user"].is_boolean() || body["create_user"].get<bool>();
    json meta = body.contains("data") && body["data"].is_object() ? body["data"] : json::object();
    if (auto refused = spend({clientBudget("mail-request", settings_.emailRequestsPerClient, request),
                              mailBudget(email, request)}))
        return *refused;
    auto existing =
        run({{"SELECT id::text, email_confirmed_at IS NOT NULL FROM auth.users WHERE lower(email) = $1",
              {email}}});
    if (auto* e = std::get_if<ApiError>(&existing))
        return http::errorResponse(*e);
    auto& found = std::get<std::vector<db::Result>>(existing)[0];
    std::string tokenText = randomToken();
    std::string redirect = redirectTarget(request);
    std::vector<db::Statement> steps;
    // An address without an account that may not get one answers as one with an account, so nobody
    // learns which addresses have one; so does an address whose mails have run out.
    if (found.rows() == 0 && !mayCreate) {
        log::auth("sign-in link asked for an address without an account: nothing sent");
        return http::jsonResponse(200, json::object());
    }
    if (found.rows() > 0 ? !mayMail(email, request) : !mailAdmitted(request))
        return http::jsonResponse(200, json::object());
    if (found.rows() == 0) {
        // The account is made without a password, so until one is set its owner signs in by link.
        // The request's metadata is used in this branch alone; for an existing account it is
        // ignored.
        steps = {{"INSERT INTO auth.users (id, email, raw_user_meta_data, confirmation_token_hash, "
                  "confirmation_sent_at) VALUES ($1::uuid, $2, $3::jsonb, $4, now())",
                  {randomUuid(), email, meta.dump(), sha256Hex(tokenText)}},
                 outboxInsert(email, "Confirm your signup", "Follow this link to confirm your account:",
                              emailLink(tokenText, "signup", redirect)),
                 flowStateInsert(challenge, sha256Hex(tokenText), "signup")};
    } else if (found.text(0, 1) != "t") {
        // The link says "signup" because the digest goes into confirmation_token_hash, and
        // redeemEmailToken picks the column by the type. A link whose type does not fit its column
        // would not be found.
        steps = {{"UPDATE auth.users SET confirmation_token_hash = $2, confirmation_sent_at = now() "
                  "WHERE id = $1::uuid",
                  {found.text(0, 0), sha256Hex(tokenText)}},
                 outboxInsert(email, "Confirm your signup", "Follow this link to confirm your account:",
                              emailLink(tokenText, "signup", redirect)),
                 flowStateInsert(challenge, sha256Hex(tokenText), "signup")};
    } else {
        // Sign-in links use the recovery columns, which has three effects: they last one hour, a
        // new one replaces an unused recovery link and the other way round, and opening one ends
        // the account's earlier sessions.
        steps = {
            {"UPDATE auth.users SET recovery_token_hash = $2, recovery_sent_at = now() WHERE id = $1::uuid",
             {found.text(0, 0), sha256Hex(tokenText)}},
            outboxInsert(email, "Your sign-in link", "Follow this link to sign in to your account:",
                         emailLink(tokenText, "magiclink", redirect)),
            flowStateInsert(challenge, sha256Hex(tokenText), "magiclink")};
    }
    auto done = run(std::move(steps));
    if (auto* e = std::get_if<ApiError>(&done))
        return http::errorResponse(*e);
    log::auth("sign-in link queued");
    return http::jsonResponse(200, json::object());
}

// Redeems the token and opens the session in two separate steps, so the token is used up even if
// openSession then refuses a banned account. verifyLink does these steps itself because it has to
// try issueCode between them.
AuthApi::Answer AuthApi::consumeEmailToken(const std::string& tokenHash, const std::string& type,
                                           const http::Request& request) {
    auto redeemed = redeemEmailToken(tokenHash, type);
    if (auto* e = std::get_if<ApiError>(&redeemed))
        return *e;
    return openSession(std::get<std::string>(redeemed), request, amrMethod(type));
}

// Keeps three outcomes apart: an error for a challenge that cannot be accepted, a value for a
// usable one, and an empty optional when the client sent none. The last is not a failure; the link
// then opens a session directly.
std::variant<std::optional<CodeChallenge>, ApiError> AuthApi::challengeOf(const json& body) {
    auto read =
        readCodeChallenge(stringField(body, "code_challenge"), stringField(body, "code_challenge_method"));
    if (auto* e = std::get_if<ApiError>(&read))
        return *e;
    if (auto* c = std::get_if<CodeChallenge>(&read))
        return std::optional<CodeChallenge>(*c);
    return std::optional<CodeChallenge>();
}

// Remembers the client's code challenge under the digest of the e-mail token. That digest must be
// the one stored in the users row, because issueCode searches for it after the link has been
// redeemed.
db::Statement AuthApi::flowStateInsert(const std::optional<CodeChallenge>& challenge,
                                       const std::string& tokenHash,
                                       const std::string& authenticationMethod) const {
    // A harmless statement is returned so that callers can list this step unconditionally.
    // Otherwise the cleanup runs with each insert, as PostgreSQL executes a DELETE in a WITH
    // clause even if nothing refers to it. Its limit is 24 + 1 = 25 hours, longer than the
    // longest-lived link.
    if (!challenge)
        return {"SELECT 1", {}};
    // Flows whose link can no longer be opened go as new ones come.
    return {"WITH stale AS (DELETE FROM auth.flow_states WHERE created_at < now() - interval '" +
                std::to_string(kSignupLinkHours + 1) +
                " hours') "
                "INSERT INTO auth.flow_states (id, email_token_hash, code_challenge, code_challenge_method, "
                "authentication_method) VALUES ($1::uuid, $2, $3, $4, $5)",
            {randomUuid(), tokenHash, challenge->challenge, challenge->method, authenticationMethod}};
}

// Turns the flow state of a redeemed link into one that waits for a code. Clearing
// email_token_hash means the row can be found this way only once. An empty optional says the link
// was asked for without a challenge. The token must be redeemed first, since that is where the
// user id comes from.
std::variant<std::optional<std::string>, ApiError> AuthApi::issueCode(const std::string& tokenHash,
                                                                      const std::string& userId) {
    std::string code = randomToken();
    auto issued = run({{"UPDATE auth.flow_states SET email_token_hash = NULL, user_id = $2::uuid, "
                        "auth_code_hash = $3, code_issued_at = now() WHERE email_token_hash = $1 RETURNING 1",
                        {tokenHash, userId, sha256Hex(code)}}});
    if (auto* e = std::get_if<ApiError>(&issued))
        return *e;
    if (std::get<std::vector<db::Result>>(issued)[0].rows() == 0)
        return std::optional<std::string>();
    return std::optional<std::string>(code);
}

// The second half of the flow that verifyLink starts: the client returns the code from the
// redirect with the secret behind its challenge. DELETE with RETURNING reads and removes the row
// in one step, so a wrong verifier uses the code up too, and two simultaneous exchanges cannot
// both succeed.
AuthApi::Answer AuthApi::pkceGrant(const json& body, const http::Request& request) {
    std::string code = stringField(body, "auth_code");
    std::string verifier = stringField(body, "code_verifier");
    if (code.empty() || verifier.empty())
        return authError(400, "validation_failed",
                         "invalid request: both auth code and code verifier should be non-empty");
    // Taken out whatever follows: a code is tried once.
    auto taken =
        run({{"DELETE FROM auth.flow_states WHERE auth_code_hash = $1 RETURNING user_id::text, "
              "code_challenge, code_challenge_method, authentication_method, code_issued_at > now() - "
              "make_interval(secs => $2::int)",
              {sha256Hex(code), std::to_string(kCodeSeconds)}}});
    if (auto* e = std::get_if<ApiError>(&taken))
        return *e;
    auto& r = std::get<std::vector<db::Result>>(taken)[0];
    // A code that is unknown or already used gives no row. A row without a user id cannot open a
    // session and is refused in the same way.
    if (r.rows() != 1 || !r.optText(0, 0))
        return authError(404, "flow_state_not_found", "invalid flow state, no valid flow state found");
    // With 300 seconds, a code issued at second 1000 is accepted until just before second 1300. An
    // expired code was still deleted above.
    if (r.text(0, 4) != "t")
        return authError(400, "flow_state_expired", "invalid flow state, flow state has expired");
    // Ties the code to the client that asked for the link: reading the code from the redirect
    // address is not enough without the verifier.
    if (!verifierMatches({r.text(0, 1), r.text(0, 2)}, verifier)) {
        log::auth("code exchange refused: the verifier does not answer the challenge");
        return authError(400, "bad_code_verifier",
                         "code challenge does not match previously saved code verifier");
    }
    log::auth("sign-in code exchanged (" + r.text(0, 3) + ")");
    // The method comes from the stored flow state because this request no longer says what kind of
    // link was opened.
    return openSession(r.text(0, 0), request, amrMethod(r.text(0, 3)));
}

// Answers a link opened in a browser, so each outcome, errors included, is a redirect and not a
// JSON reply. A code goes into the query of the target; tokens and errors go into its fragment.
http::Response AuthApi::verifyLink(const http::Request& request) {
    std::string token = queryValue(request, "token");
    std::string type = queryValue(request, "type");
    std::string redirect = redirectTarget(request);
    // The target's own fragment is cut off because another is added below, and because a query
    // parameter has to stand before the #. "/a#b" becomes "/a", then for example "/a?code=...".
    auto hash = redirect.find('#');
    if (hash != std::string::npos)
        redirect.resize(hash);
    // Status 303 makes the browser fetch the target with GET.
    auto moveTo = [](const std::string& location) {
        http::Response r;
        r.status = 303;
        r.set("Location", location);
        return r;
    };
    // The answer for a link without a token; each path below that has one replaces this value or
    // returns.
    Answer result = authError(403, "otp_expired", "Email link is invalid or has expired");
    if (!token.empty()) {
        // The link carries the raw token, so it is hashed here to match the stored digest.
        // issueCode below needs the same digest to find the flow state.
        auto redeemed = redeemEmailToken(sha256Hex(token), type);
        if (auto* e = std::get_if<ApiError>(&redeemed)) {
            result = *e;
        } else {
            // Asked for with a code challenge: the client exchanges the code itself.
            auto issued = issueCode(sha256Hex(token), std::get<std::string>(redeemed));
            // A database error becomes the result, a code ends the request at once, and no code
            // means a session is opened. The code joins the target's query: "/a" becomes
            // "/a?code=..." and "/a?x=1" becomes "/a?x=1&code=...".
            if (auto* e = std::get_if<ApiError>(&issued))
                result = *e;
            else if (const auto& code = std::get<std::optional<std::string>>(issued))
                return moveTo(redirect + (redirect.find('?') == std::string::npos ? "?" : "&") +
                              "code=" + http::percentEncode(*code));
            else
                result = openSession(std::get<std::string>(redeemed), request, amrMethod(type));
        }
    }
    std::string fragment;
    // The defaults stand in when the error body lacks a field, so that building the redirect does
    // not fail on a missing key.
    if (auto* e = std::get_if<ApiError>(&result)) {
        std::string code = e->body.value("error_code", std::string("unexpected_failure"));
        fragment = "error=access_denied&error_code=" + http::percentEncode(code) +
                   "&error_description=" + http::percentEncode(e->body.value("msg", std::string()));
    } else {
        // Browsers do not send the fragment to the server, so the tokens reach the page's scripts
        // without being part of the request for the page. The type is percent-encoded because it
        // is taken from the request.
        const auto& s = std::get<json>(result);
        fragment = "access_token=" + s["access_token"].get<std::string>() +
                   "&expires_at=" + std::to_string(s["expires_at"].get<long long>()) +
                   "&expires_in=" + std::to_string(s["expires_in"].get<long long>()) +
                   "&refresh_token=" + s["refresh_token"].get<std::string>() +
                   "&token_type=bearer&type=" + http::percentEncode(type);
    }
    return moveTo(redirect + "#" + fragment);
}

// The counterpart of verifyLink for clients that call the API themselves: the session comes back
// as JSON. No code is issued on this path, even if the link was asked for with a challenge.
http::Response AuthApi::verifyOtp(const http::Request& request) {
    auto parsed = parseBody(request);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    const auto& body = std::get<json>(parsed);
    std::string tokenHash = stringField(body, "token_hash");
    std::string type = stringField(body, "type");
    // Only the token is checked here; an unsupported or missing type is refused by
    // redeemEmailToken.
    if (tokenHash.empty())
        return http::errorResponse(authError(400, "validation_failed", "Verify requires a token_hash"));
    // The token hash in a link is the raw token; we store its digest.
    return answer(consumeEmailToken(sha256Hex(tokenHash), type, request));
}

} // namespace tv::auth
