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
#include "rest/RequestPlan.h"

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
