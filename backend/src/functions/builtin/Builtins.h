#pragma once
// The functions this server provides, registered in one place.
#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Providers.h"
#include "functions/Registry.h"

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

void registerAccessFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool);
// Functions that depend on an outside provider and are not built yet: they
// answer which provider is missing, or that the function is not available.
void registerProviderFunctions(Registry& registry, const ProviderSettings& providers);

inline void registerBuiltinFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                     const ProviderSettings& providers) {
    registerAccessFunctions(registry, settings, pool);
    registerProviderFunctions(registry, providers);
}

} // namespace tv::functions
