#pragma once
// The functions this server provides, registered in one place.
#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Providers.h"
#include "functions/Registry.h"

namespace tv::storage {
class StorageApi;
}

namespace tv::functions {

// Who the signed-in caller is, as the administrator checks need it.
struct CallerAccount {
    std::string userId;
    std::string email;       // lower-cased
    std::string profileRole; // "user", "admin" or "developer"
    bool superAdmin = false; // by the setting or by a user_roles row
    bool isAdmin() const { return superAdmin || profileRole == "admin"; }
};

// Reads the caller's account; nothing when the caller is not signed in or
// the account no longer exists. Throws on a database failure (the registry
// turns that into an error answer).
std::optional<CallerAccount> readCallerAccount(const FunctionCall& call, const config::Settings& settings,
                                               db::Pool& pool);

// Any account by its id, as readCallerAccount reads the caller's.
std::optional<CallerAccount> readAccount(const std::string& userId, const config::Settings& settings,
                                         db::Pool& pool);

// Runs statements as the service role in one transaction, after the handler
// has checked the caller; throws on a database failure.
std::vector<db::Result> serviceQuery(db::Pool& pool, std::vector<db::Statement> statements);

// The product site (setting product_site_url, TOURVANE_PRODUCT_SITE_URL named
// by kProductSiteEnv) without a trailing slash; empty when unset.
extern const char* const kProductSiteEnv;
std::string productSiteUrl(const config::Settings& settings);

// A string member of a JSON body; empty when missing or not a string.
std::string textField(const nlohmann::json& body, const char* key);

void registerAccessFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);
// analyze-tour-document: the venues of a routing document in this server's
// storage, read through the model provider (the bytes come from `storageDir`).
void registerDocumentFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                               const ProviderSettings& providers, const std::string& storageDir);
// invoke-ai and extract-file-data: the assistant's answers to prompts and the
// data of stored documents, through the model provider.
void registerAssistantFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                const ProviderSettings& providers, const std::string& storageDir);
// send-email: a signed-in user's mail into the outbox, within the hourly budget.
void registerMailFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);
// venue-lookup, save-venue-to-cache, venue-fetch-nearby and
// send-venue-submission-verification: the venue directory's functions.
void registerVenueFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                            const ProviderSettings& providers);
// delete-account: the caller's own account and rows.
void registerAccountFunctions(Registry& registry, db::Pool& pool);
// send-push: a message to the caller's or a tour's devices through the push provider.
void registerPushFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                           const ProviderSettings& providers);
// A push message to users' devices through the push provider, recorded in
// push_messages (sender empty for the server's own messages); answers
// {total} or the provider's failure. The recipients are checked by the caller.
struct PushContent {
    std::string title;
    std::string body;
    nlohmann::json data = nullptr;
};
FunctionOutcome deliverPush(db::Pool& pool, const ProviderSettings& providers, const std::string& sender,
                            const std::string& tourId, const nlohmann::json& userIds,
                            const PushContent& content);
// send-advance-email, copy-response-to-tourvane, submit-advance-message,
// notify-advance-response and upload-advance-attachment: advance requests,
// their answers copied into the day sheet, the public form's messages and
// files, and the tour team's notice of a response.
void registerAdvanceFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                              const ProviderSettings& providers, const std::string& storageDir);
// start-oauth-flow, deposit-oauth-code, connect-email-provider, get-email-connection-status,
// disconnect-email-provider and get-oauth-diagnostics: connecting a user's mailbox.
void registerMailAccountFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                  const ProviderSettings& providers);
// send-threaded-reply, send-advance-message-as-user and sync-inbound-emails: the conversation of a request
// (files sent and received live in the blob store under storageDir).
void registerMailThreadFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                 const ProviderSettings& providers, const std::string& storageDir);
// backupBudgetData and repairLegacyBudgetItems: administrators' backup and repair of a tour's budget.
void registerBudgetRecoveryFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);
// flight-lookup, google-directions, here-route and maps-config: a leg's flight schedule, the travel time
// between two addresses, a vehicle's truck route and the map tiles.
void registerTravelFunctions(Registry& registry, const ProviderSettings& providers);
// create-signed-url and upload-file: signed links of files the caller may read, and the caller's private
// uploads, through the server's own storage.
void registerFileFunctions(Registry& registry, const config::Settings& settings,
                           storage::StorageApi& storage);
// generate-image: a picture from the model provider, stored as the caller's private upload.
void registerImageFunctions(Registry& registry, const config::Settings& settings,
                            const ProviderSettings& providers, storage::StorageApi& storage);
// calculateTourIncome: a scenario's income totals for the tour's budget viewers.
void registerBudgetFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);

inline void registerBuiltinFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                     const ProviderSettings& providers) {
    registerAccessFunctions(registry, settings, pool);
    registerMailFunctions(registry, settings, pool);
    registerMailAccountFunctions(registry, settings, pool, providers);
    registerAccountFunctions(registry, pool);
    registerPushFunctions(registry, settings, pool, providers);
    registerTravelFunctions(registry, providers);
    registerVenueFunctions(registry, settings, pool, providers);
    registerBudgetRecoveryFunctions(registry, settings, pool);
    registerBudgetFunctions(registry, settings, pool);
}

} // namespace tv::functions
