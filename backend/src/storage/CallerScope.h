#pragma once
// Runs statements as the caller of a request, so that row-level security
// decides what the caller may see or change. The first statements of the
// transaction switch to the caller's role and publish the verified claims the
// way the policies read them (auth.uid(), auth.jwt()), with the super
// administrators named by the settings.
//
//   auto results = runAsCaller(pool, identity, settings, {{"SELECT ...", {id}}});
//
// Storage, edge functions and realtime share this; REST has its own pipeline.
#include <string>
#include <variant>
#include <vector>

#include "config/Settings.h"
#include "db/Pool.h"
#include "identity/ApiKeys.h"

namespace tv::storage {

// The statements that put a transaction into the caller's role and claims.
std::vector<db::Statement> callerPreamble(const identity::Identity& caller,
                                          const std::string& superAdmins = {});

// Runs the statements after the preamble in one transaction; answers only the
// results of the caller's statements, or the database failure. A missing
// database answers a PgError with an empty sqlstate.
db::Outcome runAsCaller(db::Pool& pool, const identity::Identity& caller,
                        const std::vector<db::Statement>& statements);
// The same, with the super administrators the settings name recognised.
db::Outcome runAsCaller(db::Pool& pool, const identity::Identity& caller, const config::Settings& settings,
                        const std::vector<db::Statement>& statements);

// Runs statements as the service role (row-level security bypassed); for
// work the server does on its own behalf after it has checked the caller.
db::Outcome runAsService(db::Pool& pool, const std::vector<db::Statement>& statements);

} // namespace tv::storage
