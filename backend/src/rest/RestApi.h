#pragma once
// The /rest/v1 protocol: table reads and writes and remote procedure calls.
// A request is a pipeline: identify the caller, parse the query, build the
// SQL against the schema cache, run it in one transaction as the caller's
// role, shape the answer.
#include <optional>
#include <string>
#include <variant>

#include "config/Settings.h"
#include "db/LiveSchema.h"
#include "db/Pool.h"
#include "db/SchemaCache.h"
#include "errors/Catalogue.h"
#include "http/Message.h"
#include "identity/ApiKeys.h"
#include "rest/MediaType.h"
#include "rest/Preferences.h"

namespace tv::rest {

struct BuiltQuery;

class RestApi {
public:
    // The schema cache is read again on `NOTIFY pgrst, 'reload schema'`.
    RestApi(const config::Settings& settings, db::Pool& pool, const db::SchemaCache& schema)
        : settings_(settings), pool_(pool), schemas_(settings.dbUri, settings.dbSchemas, schema) {}
    http::Response handle(const http::Request& request, const std::string& subPath);

private:
    struct Outcome;
    // How a request's transaction ends: rolled back when asked, or when the
    // one check of the rows it reached refuses them: not exactly one row
    // answered when one object was asked for, more rows reached than
    // max-affected with handling=strict (a call reaches every row it
    // answered before its filters and paging). The check runs before the
    // commit, whatever the answer carries.
    struct Ending {
        explicit Ending(bool rollback, bool singular = false) : rollback(rollback), singular(singular) {}
        bool rollback = false;
        bool singular = false;
        std::optional<long long> cap;
        bool decidesLater() const { return rollback || singular || cap; }
        std::optional<errors::ApiError> refuses(long long rows, long long reached) const;
    };
    http::Response call(const db::SchemaCache& cache, const identity::Identity& who,
                        const http::Request& request, const std::string& name, const std::string& schema,
                        Media media, const Preferences& prefs);
    // Runs the built statements as the caller in one transaction.
    std::variant<Outcome, errors::ApiError> execute(const identity::Identity& who,
                                                    const http::Request& request, const BuiltQuery& built,
                                                    bool readOnly, const Ending& ending);
    // Answers the query plan of the built statement instead of running it for its rows.
    http::Response explain(const identity::Identity& who, const http::Request& request, BuiltQuery built,
                           bool readOnly);
    // The schema a request addresses: its profile header, else the first exposed schema.
    std::variant<std::string, errors::ApiError> requestSchema(const http::Request& request) const;

    const config::Settings& settings_;
    db::Pool& pool_;
    db::LiveSchema schemas_;
};

} // namespace tv::rest
