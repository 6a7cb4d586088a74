#pragma once
// The /rest/v1 protocol: table reads and writes and remote procedure calls.
// A request is a pipeline: identify the caller, parse the query, build the
// SQL against the schema cache, run it in one transaction as the caller's
// role, shape the answer.
#include <optional>
#include <string>
#include <variant>

#include "config/Settings.h"
#include "db/Pool.h"
#include "db/SchemaCache.h"
#include "errors/Catalogue.h"
#include "http/Message.h"
#include "identity/ApiKeys.h"

namespace tv::rest {

struct BuiltQuery;

class RestApi {
public:
    RestApi(const config::Settings& settings, db::Pool& pool, const db::SchemaCache& schema)
        : settings_(settings), pool_(pool), schema_(schema) {}
    http::Response handle(const http::Request& request, const std::string& subPath);

private:
    struct Outcome;
    http::Response call(const identity::Identity& who, const http::Request& request, const std::string& name);
    // Runs the built statements as the caller; with singularCheck the
    // transaction commits only when exactly one row was affected.
    std::variant<Outcome, errors::ApiError> execute(const identity::Identity& who,
                                                    const http::Request& request, const BuiltQuery& built,
                                                    bool readOnly, bool singularCheck);

    const config::Settings& settings_;
    db::Pool& pool_;
    const db::SchemaCache& schema_;
};

} // namespace tv::rest
