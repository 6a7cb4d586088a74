/*
 * Runs database statements under a chosen identity by putting a settings statement in front of
 * them. runAsCaller and runAsService obtain that statement from callerPreamble, and
 * runWithPreamble sends everything as one pipeline on a leased connection.
 */
#include "storage/CallerScope.h"

#include <algorithm>
#include <cctype>

namespace tv::storage {
namespace {

db::Outcome runWithPreamble(db::Pool& pool, std::vector<db::Statement> preamble,
                            const std::vector<db::Statement>& statements) {
    auto lease = pool.acquire();
    if (!lease)
        return db::PgError{"", "database unavailable", "", ""};
    const std::size_t skip = preamble.size();
    preamble.insert(preamble.end(), statements.begin(), statements.end());
    auto outcome = lease->pipeline(preamble);
    if (auto* results = std::get_if<std::vector<db::Result>>(&outcome)) {
        // Drops the preamble's results so that the caller's first statement is at index 0: one
        // preamble statement and two of the caller's give three results, of which the last two
        // remain.
        results->erase(results->begin(), results->begin() + static_cast<std::ptrdiff_t>(skip));
    }
    return outcome;
}

} // namespace

std::vector<db::Statement> callerPreamble(const identity::Identity& caller, const std::string& superAdmins) {
    // The true in set_config limits a setting to the current transaction, so the role does not
    // stay on the pooled connection. Values are bound by position: the list below must keep the
    // order of $1 to $4 and of the numbers passed to liveSessionCheck.
    static const std::string kPreamble =
        "SELECT set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
        "set_config('tourvane.super_admin_emails', $4, true), " +
        identity::liveSessionCheck(1, 5, 6);
    return {db::Statement{kPreamble,
                          {caller.role, caller.claimsJson(), caller.subject(), superAdmins,
                           caller.sessionUuid(), caller.subjectUuid()}}};
}

db::Outcome runAsCaller(db::Pool& pool, const identity::Identity& caller,
                        const std::vector<db::Statement>& statements) {
    return runWithPreamble(pool, callerPreamble(caller), statements);
}

db::Outcome runAsCaller(db::Pool& pool, const identity::Identity& caller, const config::Settings& settings,
                        const std::vector<db::Statement>& statements) {
    return runWithPreamble(pool, callerPreamble(caller, config::superAdminList(settings)), statements);
}

db::Outcome runAsService(db::Pool& pool, const std::vector<db::Statement>& statements) {
    // The service identity carries just a role claim and goes through the same preamble as a
    // caller.
    auto service = identity::Identity::of("service_role", nlohmann::json{{"role", "service_role"}}, "");
    return runWithPreamble(pool, callerPreamble(service), statements);
}

} // namespace tv::storage
