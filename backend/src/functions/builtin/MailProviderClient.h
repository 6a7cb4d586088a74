#pragma once
// The user's mailbox at the mail provider: the provider's address and key
// (TOURVANE_MAIL_PROVIDER_URL/_KEY) and the OAuth client's id and secret
// (TOURVANE_MAIL_OAUTH_CLIENT_ID/_SECRET); the code exchange, the refresh
// and the mailbox tokens, which are kept sealed with the server's key in
// tourvane_internal.mail_tokens, where no client role reaches.
//
//   auto mailbox = requireMailProvider(providers);              // or the unset setting, named
//   auto access = mailboxAccess(pool, settings, mp, userId);    // refreshed when close to expiry
//   auto reply = postJson(mp.endpoint, "/messages/send", {{"access_token", access.token}, ...});
#include <optional>
#include <string>
#include <variant>

#include "functions/builtin/Builtins.h"

namespace tv::functions {

extern const char* const kMailClientIdEnv;
extern const char* const kMailClientSecretEnv;

struct MailProvider {
    ProviderEndpoint endpoint;
    std::string clientId;
    std::string clientSecret;
};

// The provider and the OAuth client, or a 503 naming the first unset setting.
std::variant<MailProvider, FunctionFailure> requireMailProvider(const ProviderSettings& providers);

// Sealed with a key derived from the server's secret; opened again by openToken
// (nothing when the text was not sealed with this key).
std::string sealToken(const config::Settings& settings, const std::string& token);
std::optional<std::string> openToken(const config::Settings& settings, const std::string& sealed);

struct MailboxAccess {
    std::string token;
    std::string connectedEmail;
};
// Why no access: "no_row" (never connected), "access_token_null_in_view"
// (the sealed token does not open), or the provider's refusal of a refresh.
struct MailboxRefusal {
    std::string reason;
    std::string message;
};
std::variant<MailboxAccess, MailboxRefusal> mailboxAccess(db::Pool& pool, const config::Settings& settings,
                                                          const MailProvider& provider,
                                                          const std::string& userId);

} // namespace tv::functions
