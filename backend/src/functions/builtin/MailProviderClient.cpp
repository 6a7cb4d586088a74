/*
 * Gives access to a user's mailbox at the mail provider and keeps its tokens encrypted in the
 * database. The provider settings are gathered first, since renewing a token needs the endpoint,
 * the client id and the client secret. Access then comes from the stored token while it is fresh,
 * or from a refresh whose result is sealed and written back before it is returned. Sealing and
 * opening derive the same key from the server's secret on each call, so tokens sealed under one
 * secret do not open under another.
 */
#include "functions/builtin/MailProviderClient.h"

#include <sodium.h>

#include "log/Events.h"

namespace tv::functions {

const char* const kMailClientIdEnv = "TOURVANE_MAIL_OAUTH_CLIENT_ID";
const char* const kMailClientSecretEnv = "TOURVANE_MAIL_OAUTH_CLIENT_SECRET";

namespace {

// An unset variable and one set to nothing both come back as an empty string, so callers need only
// one test for a missing value.
std::string environmentValue(const char* name) {
    const auto environment = config::processEnvironment();
    auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
}

using SealKey = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// A keyed hash of a fixed label, with the server's secret as the hash key. The label ties the key
// to this one use, and changing either the label or the secret makes the stored tokens unreadable.
SealKey sealKey(const config::Settings& settings) {
    static const std::string label = "tourvane mailbox tokens";
    SealKey key{};
    // libsodium refuses hash keys above its maximum length, hence the min: a longer secret
    // contributes only its leading bytes.
    crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(label.data()),
                       label.size(), reinterpret_cast<const unsigned char*>(settings.jwtSecret.data()),
                       std::min<std::size_t>(settings.jwtSecret.size(), crypto_generichash_KEYBYTES_MAX));
    return key;
}

std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    // The encoded length from libsodium counts the closing NUL. Three bytes need a buffer of 5, of
    // which 4 are text, so the string is cut at the NUL.
    out.resize(std::strlen(out.c_str()));
    return out;
}

// Strict decoding: no characters are ignored, so a line break or other stray character makes it
// return nothing. The buffer can be as long as the text because decoded bytes are fewer.
std::optional<std::string> unbase64(const std::string& text) {
    std::string out(text.size(), '\0');
    std::size_t length = 0;
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
        return std::nullopt;
    out.resize(length);
    return out;
}

} // namespace

std::variant<MailProvider, FunctionFailure> requireMailProvider(const ProviderSettings& providers) {
    auto endpoint = providers.require(ProviderKind::MailProvider);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint))
        return FunctionFailure{503, missing->message};
    MailProvider provider{std::get<ProviderEndpoint>(endpoint), environmentValue(kMailClientIdEnv),
                          environmentValue(kMailClientSecretEnv)};
    if (provider.clientId.empty())
        return FunctionFailure{503, std::string("The mail sign-in client is not configured (set ") +
                                        kMailClientIdEnv + ")"};
    if (provider.clientSecret.empty())
        return FunctionFailure{503, std::string("The mail sign-in client is not configured (set ") +
                                        kMailClientSecretEnv + ")"};
    return provider;
}

// The sealed bytes are the nonce, then the authentication tag and the ciphertext, all in base64. A
// 100-byte token becomes 24 + 16 + 100 = 140 bytes, or 188 characters.
std::string sealToken(const config::Settings& settings, const std::string& token) {
    const auto key = sealKey(settings);
    std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + token.size(), '\0');
    auto* bytes = reinterpret_cast<unsigned char*>(sealed.data());
    // A nonce must not repeat under the same key, so each call draws a new one; sealing the same
    // token twice gives different texts.
    randombytes_buf(bytes, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(bytes + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(token.data()), token.size(), bytes,
                          key.data());
    return base64(sealed);
}

std::optional<std::string> openToken(const config::Settings& settings, const std::string& sealedText) {
    auto sealed = unbase64(sealedText);
    // Without this check the subtraction below would wrap around to a huge size for short input.
    if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    const auto key = sealKey(settings);
    const auto* bytes = reinterpret_cast<const unsigned char*>(sealed->data());
    std::string token(sealed->size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // The tag is verified as part of opening, so a changed byte or another key ends here and not
    // in a garbled token.
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(token.data()),
                                   bytes + crypto_secretbox_NONCEBYTES,
                                   sealed->size() - crypto_secretbox_NONCEBYTES, bytes, key.data()) != 0)
        return std::nullopt;
    return token;
}

// Tries the stored access token first, then the refresh token, and contacts the provider only for
// a refresh.
std::variant<MailboxAccess, MailboxRefusal> mailboxAccess(db::Pool& pool, const config::Settings& settings,
                                                          const MailProvider& provider,
                                                          const std::string& userId) {
    auto found = serviceQuery(
        pool, {{"SELECT coalesce(connected_email, ''), encode(access_token_sealed, 'base64'), "
                "encode(refresh_token_sealed, 'base64'), token_expires_at < now() + interval '1 minute' "
                "FROM tourvane_internal.mail_tokens WHERE user_id = $1 AND provider = 'gmail'",
                {userId}}});
    const auto& row = found.front();
    if (row.rows() != 1)
        return MailboxRefusal{"no_row", "No mailbox is connected"};
    const auto email = row.text(0, 0);
    // PostgreSQL's base64 encoding breaks its output into lines of 76 characters, and unbase64
    // accepts no line breaks, so they are removed first.
    auto clean = [](std::optional<std::string> text) {
        if (text)
            std::erase(*text, '\n');
        return text;
    };
    // A missing access token and one that does not open are treated alike: both lead to the
    // refresh.
    auto access = row.isNull(0, 1) ? std::nullopt : openToken(settings, *clean(row.optText(0, 1)));
    // A null expiry counts as expiring, so a token of unknown age is renewed.
    const bool expiring = row.optText(0, 3).value_or("t") == "t";
    if (access && !expiring)
        return MailboxAccess{*access, email};
    auto refresh = row.isNull(0, 2) ? std::nullopt : openToken(settings, *clean(row.optText(0, 2)));
    if (!refresh)
        return MailboxRefusal{"access_token_null_in_view", "The stored mailbox token cannot be read"};
    auto reply = postJson(provider.endpoint, "/oauth/token",
                          {{"grant_type", "refresh_token"},
                           {"refresh_token", *refresh},
                           {"client_id", provider.clientId},
                           {"client_secret", provider.clientSecret}});
    // A 200 without a usable access_token is a failure too, so that nothing empty gets sealed and
    // stored.
    if (reply.status != 200 || !reply.body.is_object() || textField(reply.body, "access_token").empty()) {
        const auto why = reply.status == 0 ? reply.error : "status " + std::to_string(reply.status);
        log::line("Functions", "mailbox token refresh failed for user " + userId + ": " + why);
        return MailboxRefusal{"refresh_failed",
                              "The mail provider refused to renew the sign-in (" + why + ")"};
    }
    const auto token = textField(reply.body, "access_token");
    // Without expires_in the token is taken to last an hour. Given the one-minute margin in the
    // query above, it is then used for about 59 minutes.
    const auto seconds = reply.body.value("expires_in", 3600);
    // Only the access token and the expiry change; the stored refresh token stays as it is. The
    // second statement keeps the expiry in public.email_connections in step.
    serviceQuery(pool,
                 {{"UPDATE tourvane_internal.mail_tokens SET access_token_sealed = decode($2, 'base64'), "
                   "token_expires_at = now() + make_interval(secs => $3::int), updated_at = now() "
                   "WHERE user_id = $1 AND provider = 'gmail'",
                   {userId, sealToken(settings, token), std::to_string(seconds)}},
                  {"UPDATE public.email_connections SET token_expires_at = now() + make_interval(secs => "
                   "$2::int) WHERE user_id = $1 AND provider = 'gmail'",
                   {userId, std::to_string(seconds)}}});
    return MailboxAccess{token, email};
}

} // namespace tv::functions
