#pragma once
// The /rest/v1 protocol: table reads and writes and remote procedure calls.
// A request is a pipeline: identify the caller, parse the query, build the
// SQL against the schema cache, run it in one transaction as the caller's
// role, shape the answer.
#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "config/Settings.h"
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
    RestApi(const config::Settings& settings, db::Pool& pool, const db::SchemaCache& schema)
        : settings_(settings), pool_(pool), schema_(schema) {}
    http::Response handle(const http::Request& request, const std::string& subPath);

private:
    struct Outcome;
    // How a request's transaction ends: rolled back when asked, or when the
    // check refuses what the statements did (too many rows, not one row).
    struct Ending {
        bool rollback = false;
        std::function<std::optional<errors::ApiError>(const Outcome&)> check;
    };
    http::Response call(const identity::Identity& who, const http::Request& request, const std::string& name,
                        const std::string& schema, Media media, const Preferences& prefs);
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
    const db::SchemaCache& schema_;
};

} // namespace tv::rest
