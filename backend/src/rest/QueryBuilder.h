#pragma once
// Plans and SQL for the three kinds of REST request: read, mutate, call.
// Every identifier is looked up in the schema cache and quoted; every value
// is a bound parameter. The SQL answers one row: the JSON body as text and
// the number of rows in it.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "db/Pool.h"
#include "db/SchemaCache.h"
#include "errors/Catalogue.h"
#include "rest/Preferences.h"
#include "rest/QueryParams.h"

namespace tv::rest {

struct BuiltQuery {
    db::Statement main;                 // answers (body text, row count)
    std::optional<db::Statement> count; // answers (total) when an exact count was asked for
    bool countIsPlan = false; // count answers the planner's JSON plan; its top "Plan Rows" is the total
    // An estimated count: the exact count, and this plan of the same rows; past `estimateAbove` rows
    // (always, with no cap) the total is the larger of the two.
    std::optional<db::Statement> countPlan;
    std::optional<long long> estimateAbove;
    bool reportsInserted = false; // main answers a fourth column: how many rows were inserted
    // main answers a fourth column: the rows a procedure answered before its filters and paging
    // (what it reached, whatever the answer keeps of them).
    bool reportsReached = false;
    bool plan = false; // main is an EXPLAIN: its rows are the plan's text
};

using BuildOutcome = std::variant<BuiltQuery, errors::ApiError>;

struct ReadRequest {
    const db::Table* table;
    QueryParams params;
    bool wantCount = false;
    std::optional<long long> maxRows; // server cap, when set
    bool aggregates = false;          // whether count(), sum() … may be selected
    bool plannedCount = false;        // the planner's estimate of the total instead of counting
    bool estimatedCount = false;      // exact up to maxRows, beyond (or without a cap) at least the estimate
};

enum class MutationKind { Insert, Update, Delete };

struct MutateRequest {
    const db::Table* table;
    MutationKind kind;
    QueryParams params;
    nlohmann::json body;     // insert: object or array; update: object
    bool returnRows = false; // Prefer: return=representation
    Resolution resolution = Resolution::None;
    bool aggregates = false;     // whether the returned rows may be aggregated
    bool missingDefault = false; // missing=default: every inserted column's default drawn for every row
};

// Rows a function answers are selected, filtered, ordered and paged like a
// table's; a function answering a scalar or nothing takes no such options.
struct CallRequest {
    const db::Function* function;
    nlohmann::json args; // object of named arguments
    QueryParams params;
    bool wantCount = false; // the total goes in a third column of the main statement
    bool aggregates = false;
    // A function of one unnamed parameter takes the request body whole: its text, and
    // whether it came raw (text/plain, text/xml, application/octet-stream) rather than as JSON.
    std::optional<std::string> body = std::nullopt;
    bool rawBody = false;
};

BuildOutcome buildRead(const db::SchemaCache& schema, const ReadRequest& request);
BuildOutcome buildMutation(const db::SchemaCache& schema, const MutateRequest& request);
BuildOutcome buildCall(const db::SchemaCache& schema, const CallRequest& request);

// A PostgreSQL array literal of the given items, every item quoted.
std::string arrayLiteral(const std::vector<std::string>& items);

} // namespace tv::rest
