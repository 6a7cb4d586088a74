/*
 * Asks the database, in the caller's own role, whether the caller administers a tour; a failed
 * query throws instead of counting as a no.
 */
#include "functions/builtin/TourAdministration.h"

#include <stdexcept>

#include "storage/CallerScope.h"

namespace tv::functions {

bool callerAdministersTour(const FunctionCall& call, const std::string& tourId,
                           const config::Settings& settings, db::Pool& pool) {
    // An empty id is answered without a query.
    if (tourId.empty())
        return false;
    auto outcome =
        storage::runAsCaller(pool, call.caller, settings, {{"SELECT tourvane.can_admin_tour($1)", {tourId}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    // PostgreSQL writes a true boolean as "t" in text form.
    return results.front().rows() == 1 && results.front().text(0, 0) == "t";
}

} // namespace tv::functions
