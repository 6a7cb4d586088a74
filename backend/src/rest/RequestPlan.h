#pragma once
// What each kind of REST request uses of the parts a request can carry. A
// part the method has no use for is refused before any SQL is built, never
// silently left out: the rows a request writes are the rows it names.
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <variant>

#include "db/SchemaCache.h"
#include "errors/Catalogue.h"
#include "http/Message.h"
#include "rest/MediaType.h"
#include "rest/Preferences.h"
#include "rest/QueryParams.h"

namespace tv::rest {

enum class Method { Read, Insert, Update, Delete, Call };

// How a request's transaction ends: rolled back when asked (tx=rollback), or
// when the one check of the rows it reached refuses them: not exactly one row
// answered when one object was asked for, more rows reached than max-affected
// with handling=strict (a call reaches every row it answered before its
// filters and paging). The check runs before the commit, whatever the answer
// carries.
struct Ending {
    bool rollback = false;
    bool singular = false;
    std::optional<long long> cap;
    bool decidesLater() const { return rollback || singular || cap; }
    std::optional<errors::ApiError> refuses(long long rows, long long reached) const;
};

struct RequestParts {
    Method method;
    const QueryParams& params;
    bool answersRows = false; // the answer carries rows (a read, return=representation, a call)
    bool bodyGiven = false;   // the request carries a body that is not blank
};

// The first part of the request its method does not use, refused.
std::optional<errors::ApiError> refuseUnused(const RequestParts& request);

// A request on a table read whole, before any SQL: the method, the query's
// parts (filters by table, select, order, paging with the Range header folded
// in, columns, on_conflict), the body, and the one check of the rows it
// reaches. Every part is used by the method or the request is refused.
struct TablePlan {
    Method method = Method::Read;
    QueryParams params;
    nlohmann::json body;      // insert: an object or an array; update: an object; otherwise null
    bool answersRows = false; // a read, or a write with return=representation
    // A count of the rows: exact, planned (the planner's estimate) or estimated; empty: none.
    std::string count;
    // An insert's: how a conflict resolves, whether every column's default is drawn for every
    // row (missing=default), whether it answers only where its first row is (headers-only).
    Resolution resolution = Resolution::None;
    bool missingDefault = false;
    bool locates = false;
    // One object asked of a write; max-affected with handling=strict on updates and deletes.
    Ending ending;
};

std::variant<TablePlan, errors::ApiError> planTableRequest(const http::Request& request,
                                                           const Preferences& prefs, Media media);

// A procedure call read whole, before any SQL: the function chosen by the
// arguments given (a GET's query keys naming its parameters, a POST body's
// keys, or the body whole), the query's other parts as the select, filters,
// order and paging of the rows it answers, and the one check of those rows.
// The arguments name what a procedure writes; filters and paging only choose
// what it answers, so the cap counts every row it answered before them.
struct CallPlan {
    const db::Function* function = nullptr;
    bool readOnly = false; // GET or HEAD: the call runs in a read-only transaction
    QueryParams params;    // select, filters, order and paging of its rows (the Range folded in)
    nlohmann::json args = nlohmann::json::object(); // named arguments
    // A function of one unnamed parameter takes the body whole: its text, and how it came.
    std::optional<std::string> body;
    errors::CallArguments given = errors::CallArguments::Json;
    bool answersRows = true; // not return=minimal
    bool wantCount = false;
    // One object asked of rows; max-affected with handling=strict on a POST call.
    Ending ending;
};

std::variant<CallPlan, errors::ApiError> planCallRequest(const http::Request& request,
                                                         const Preferences& prefs, Media media,
                                                         const db::SchemaCache& cache,
                                                         const std::string& schema, const std::string& name);

// A read takes a Range it can read and limit/offset before it; a write is
// bounded exactly as asked or refused: a Range it cannot read, or one given
// together with limit or offset, writes nothing.
std::optional<errors::ApiError> applyRangeHeader(const http::Request& request, QueryParams& params,
                                                 bool writes);

} // namespace tv::rest
