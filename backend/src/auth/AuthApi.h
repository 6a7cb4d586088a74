#pragma once
// The /auth/v1 protocol: sign-up with e-mail confirmation, password, refresh
// and code-exchange grants, e-mail sign-in links, the current user, sign-out,
// password recovery and the administration of users under the service key.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

#include "auth/Budget.h"
#include "auth/CodeChallenge.h"
#include "auth/HashGate.h"
#include "auth/RateLimiter.h"
#include "config/Settings.h"
#include "db/Pool.h"
#include "errors/Catalogue.h"
#include "http/Message.h"
#include "limits/ServerLimits.h"

namespace tv::auth {

class AuthApi {
public:
    // `hashGate` bounds every password hash of the server (sign-in and share links alike); every mail is
    // admitted through `limits`' ledger.
    AuthApi(const config::Settings& settings, db::Pool& pool, HashGate& hashGate,
            limits::ServerLimits& limits)
        : settings_(settings), pool_(pool), limiter_(pool), hashGate_(hashGate), limits_(limits),
          recipientMails_(
              pool, {"auth-mail|recipient", settings.authMailRecipientHourlyLimit, std::chrono::hours(1)}) {}
    http::Response handle(const http::Request& request, const std::string& subPath);

private:
    using Answer = std::variant<nlohmann::json, errors::ApiError>;

    http::Response signup(const http::Request& request);
    http::Response token(const http::Request& request);
    http::Response verifyLink(const http::Request& request);
    http::Response verifyOtp(const http::Request& request);
    http::Response getUser(const http::Request& request);
    http::Response updateUser(const http::Request& request);
    http::Response logout(const http::Request& request);
    http::Response recover(const http::Request& request);
    http::Response resend(const http::Request& request);
    http::Response otp(const http::Request& request);

    // The administration of users (AdminUsers.cpp): only the service key.
    http::Response admin(const http::Request& request, const std::string& subPath);
    http::Response listUsers(const http::Request& request);
    http::Response getUserById(const std::string& userId);
    http::Response createUser(const http::Request& request);
    http::Response updateUserById(const http::Request& request, const std::string& userId);
    http::Response deleteUser(const std::string& userId);
    http::Response generateLink(const http::Request& request);
    // The resource ledger's figures, kind by kind.
    http::Response resources();

    Answer passwordGrant(const nlohmann::json& body, const http::Request& request);
    // The budgets that failed sign-ins of an account spend: from one client
    // address, and (looser) from anywhere.
    RateLimit failuresFromClient() const;
    RateLimit failuresOfAccount() const;
    static std::string failureKey(const std::string& email, const std::string& client);
    static std::string accountFailureKey(const std::string& email);
    // Whether the account holds a live session opened from this client address.
    bool ownersAddress(const std::string& email, const std::string& client);
    Answer refreshGrant(const nlohmann::json& body, const http::Request& request);
    // Exchanges a code that an e-mail link handed out, with the verifier of its challenge.
    Answer pkceGrant(const nlohmann::json& body, const http::Request& request);
    // Consumes a one-time e-mail token; answers the user's id.
    std::variant<std::string, errors::ApiError> redeemEmailToken(const std::string& tokenHash,
                                                                 const std::string& type);
    // Consumes a one-time e-mail token; answers a new session.
    Answer consumeEmailToken(const std::string& tokenHash, const std::string& type,
                             const http::Request& request);
    // The code challenge a request body names (nothing when none), or why it is refused.
    static std::variant<std::optional<CodeChallenge>, errors::ApiError>
    challengeOf(const nlohmann::json& body);
    // Remembers a challenge for the e-mail token with digest `tokenHash`: opening
    // that link then hands out a code instead of a session.
    db::Statement flowStateInsert(const std::optional<CodeChallenge>& challenge, const std::string& tokenHash,
                                  const std::string& authenticationMethod) const;
    // After the link with digest `tokenHash` was redeemed for the user: a fresh
    // code when the link was asked for with a challenge, else nothing.
    std::variant<std::optional<std::string>, errors::ApiError> issueCode(const std::string& tokenHash,
                                                                         const std::string& userId);
    // Opens a session for the user and answers the session JSON.
    Answer openSession(const std::string& userId, const http::Request& request, const std::string& method);
    Answer sessionJson(const std::string& userJsonText, const std::string& sessionId,
                       const std::string& refreshToken, const std::string& method);

    // The signed-in caller of /user and /logout: user id and session id.
    struct Caller {
        std::string userId;
        std::string sessionId;
    };
    std::variant<Caller, errors::ApiError> caller(const http::Request& request);

    // One request of a budget: its key (kind, then the e-mail or client
    // address), its size per window and which 429 answers beyond it.
    struct Budget {
        std::string key;
        int count;
        bool mail; // over_email_send_rate_limit rather than over_request_rate_limit
    };
    // Spends one request of each budget; the first exhausted one answers 429.
    std::optional<http::Response> spend(const std::vector<Budget>& budgets);
    Budget clientBudget(const std::string& kind, int count, const http::Request& request) const;
    Budget mailBudget(const std::string& email, const http::Request& request) const;
    // Whether a mail may go to the address now, whoever asks; spends one of the address's mails when it
    // may. Beyond the bound the request answers as one that was sent and changes nothing, so the links
    // already mailed keep working and the owner is never locked out. The mail is admitted through the
    // server's ledger too (mailAdmitted).
    bool mayMail(const std::string& email, const http::Request& request);
    // Whether the server's ledger admits one more mail now, of all and of the request's client address
    // (spends it when it does); beyond, the request answers as one that was sent and sends nothing.
    bool mailAdmitted(const http::Request& request);
    RateLimit window(int count) const;
    // A turn to hash a password for the request's client address; nothing when too many already wait or
    // the address holds its share of the checks.
    std::optional<HashGate::Turn> hashTurn(const http::Request& request);
    // The stored form of a new password: refused when too short or when too
    // many hashes wait already.
    std::variant<std::string, errors::ApiError> newPasswordHash(const std::string& password,
                                                                const http::Request& request);

    // The link to the site, a configured origin or a local host that the
    // request names in redirect_to, else the site address.
    std::string redirectTarget(const http::Request& request) const;
    // Runs `update` (an UPDATE of auth.users without RETURNING, with `params`)
    // and queues the mail to each updated account: no mail when nothing matched.
    db::Statement mailAfterUpdate(const std::string& update, std::vector<std::string> params,
                                  const std::string& subject, const std::string& intro,
                                  const std::string& link) const;
    // A mailed link of `type` to the address the body names (checked, with its
    // code challenge): the request budgets spent, a new token's hash stored in
    // the matching account and the mail queued; the answer is the same whether
    // an account matched or not, and whether the address's mails ran out.
    struct MailedLink {
        const char* set;   // the columns the UPDATE sets ($2 the new token's hash)
        const char* which; // the accounts it updates ($1 the address)
        const char* subject;
        const char* intro;
        const char* type;
    };
    http::Response mailLink(const http::Request& request, const nlohmann::json& body, const MailedLink& link);

    // Runs statements as the auth role in one transaction.
    std::variant<std::vector<db::Result>, errors::ApiError> run(std::vector<db::Statement> statements);
    std::string emailLink(const std::string& token, const std::string& type,
                          const std::string& redirect) const;
    db::Statement outboxInsert(const std::string& recipient, const std::string& subject,
                               const std::string& intro, const std::string& link) const;

    const config::Settings& settings_;
    db::Pool& pool_;
    RateLimiter limiter_;
    HashGate& hashGate_;
    limits::ServerLimits& limits_;
    // Auth mails one address receives, whoever asks.
    tv::auth::Budget recipientMails_;
};

} // namespace tv::auth
