/*
 * Turns a REST request into SQL run as the caller and shapes the result into an HTTP response. The
 * entry point identifies the caller, settles schema, media type and preferences, then sends rpc/
 * paths to the procedure branch and other paths to the table branch. Both branches plan the
 * request, build a query, and hand it to one runner that opens the transaction, reads the counts
 * and decides commit or rollback. A request for a query plan leaves through a side path that
 * rewrites the statement and uses the same runner. Failures travel as ApiError values in variants
 * and become error responses at the edge.
 */
#include "rest/RestApi.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <set>

#include "http/JsonReader.h"
#include "http/Url.h"
#include "identity/ApiKeys.h"
#include "log/Events.h"
#include "rest/FunctionChoice.h"
#include "rest/QueryBuilder.h"
#include "rest/QueryParams.h"
#include "rest/RequestPlan.h"
#include "rest/Text.h"

namespace tv::rest {

using errors::ApiError;
using nlohmann::json;

namespace {

constexpr const char* kSingularType = "application/vnd.pgrst.object+json";

// The singular flag changes only the Content-Type here; a caller that wants one object must pass a
// body already stripped of its array brackets.
http::Response withJson(int status, std::string body, bool singular) {
    http::Response r;
    r.status = status;
    r.body = std::move(body);
    r.set("Content-Type", std::string(singular ? kSingularType : "application/json") + "; charset=utf-8");
    return r;
}

// A single-element JSON array without its brackets.
std::string unwrapSingle(const std::string& array) {
    // The outermost brackets are found by text search, so nested arrays survive: [{"a":[1]}]
    // becomes {"a":[1]}. Text without a bracket pair comes back unchanged, and [] becomes an empty
    // string, so callers must deal with zero rows before relying on this.
    auto first = array.find('[');
    auto last = array.rfind(']');
    if (first == std::string::npos || last == std::string::npos || last <= first)
        return array;
    return trimSpaces(array.substr(first + 1, last - first - 1));
}

// A JSON array body in the negotiated media type; a single object must be exactly one row.
std::variant<http::Response, ApiError> arrayResponse(int status, const std::string& array, long long rows,
                                                     Media media) {
    if (media == Media::SingleObject) {
        // The row count comes from the statement, not from parsing the array, so it must describe
        // the same rows as the body.
        if (rows != 1)
            return errors::singularResult(rows);
        return withJson(status, unwrapSingle(array), true);
    }
    if (media == Media::Csv) {
        http::Response r;
        r.status = status;
        r.body = csvFromJsonArray(array);
        r.set("Content-Type", "text/csv; charset=utf-8");
        return r;
    }
    return withJson(status, array, false);
}

// Folds the error branch into a response, so callers that go on to set success headers have to
// look at the status first.
http::Response answer(std::variant<http::Response, ApiError> shaped) {
    if (auto* e = std::get_if<ApiError>(&shaped))
        return http::errorResponse(*e);
    return std::get<http::Response>(std::move(shaped));
}

// The planner's estimate of a statement's rows, from its JSON plan.
std::optional<long long> plannedRows(const db::Result& plan) {
    if (plan.rows() < 1 || plan.columns() < 1)
        return std::nullopt;
    // Parsing without exceptions gives a discarded value on bad text, which ends as no estimate
    // rather than a failed request. A plan such as [{"Plan":{"Plan Rows":42}}] yields 42.
    auto parsed = json::parse(plan.text(0, 0), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_array() || parsed.empty())
        return std::nullopt;
    const auto& rows = parsed[0].value("Plan", json::object()).value("Plan Rows", json());
    if (!rows.is_number())
        return std::nullopt;
    return rows.get<long long>();
}

// With a known total, a page holding fewer rows than the total is partial content.
int rangeStatus(long long rows, std::optional<long long> total) {
    // With 10 rows out of a total of 25 the status is 206, and that holds for the last page too.
    // An unknown total gives 200, since nothing shows that rows are missing.
    return total && rows < *total ? 206 : 200;
}

std::string contentRange(long long offset, long long rows, std::optional<long long> total) {
    std::string range = rows > 0 ? std::to_string(offset) + "-" + std::to_string(offset + rows - 1) : "*";
    return range + "/" + (total ? std::to_string(*total) : "*");
}

// Where the first row of an insert's answer (its primary key's columns) can be read again:
// `/table?key=eq.value`.
std::optional<std::string> rowLocation(const db::Table& table, const std::string& rows) {
    // A parse failure yields a discarded value, which is not an array, so it falls into the same
    // no-location exit as an empty answer.
    auto parsed = json::parse(rows, nullptr, false);
    if (!parsed.is_array() || parsed.empty() || !parsed.front().is_object())
        return std::nullopt;
    std::string location = "/" + table.name;
    char separator = '?';
    for (const auto& column : table.primaryKey) {
        const auto& value = parsed.front().value(column, json());
        // Strings are taken raw because dump would wrap them in JSON quotes, which would then
        // become part of the filter value. Numbers and other types use their JSON text.
        std::string text = value.is_string() ? value.get<std::string>() : value.dump();
        // The first key column follows ? and later ones follow &, so a table orders keyed by id
        // and line gives /orders?id=eq.7&line=eq.2.
        location += separator + http::percentEncode(column) + "=eq." + http::percentEncode(text);
        separator = '&';
    }
    return location;
}

} // namespace

// What the runner hands back after a statement has succeeded. The optional counts stay empty when
// the query did not report them, which callers treat differently from zero.
struct RestApi::Outcome {
    std::optional<std::string> body; // nullopt: the statement answered no rows (no RETURNING)
    // Taken from the count column of the one-row result, or from the affected row count when the
    // statement has no such row. For a query plan it is the number of text lines.
    long long rows = 0;
    // All the rows matching before paging, from the main row, a separate count statement or the
    // planner. Empty means unknown and is shown as * in Content-Range.
    std::optional<long long> total;
    std::optional<long long> inserted; // a merging insert: the rows inserted rather than merged
    std::optional<long long> reached;  // a call: the rows it answered before filters and paging
};

std::variant<std::string, ApiError> RestApi::requestSchema(const http::Request& request) const {
    bool reads = request.method == "GET" || request.method == "HEAD";
    // Reads choose their schema with Accept-Profile and other methods with Content-Profile, so the
    // profile header of the other kind is ignored.
    const auto* profile = request.header(reads ? "accept-profile" : "content-profile");
    if (!profile)
        return settings_.dbSchemas.front();
    // The name must equal an exposed schema exactly after trimming. Without the header the first
    // exposed schema is used, which requires the configured list to hold at least one entry.
    std::string wanted = trimSpaces(*profile);
    for (const auto& exposed : settings_.dbSchemas)
        if (exposed == wanted)
            return wanted;
    return errors::unacceptableSchema(wanted, settings_.dbSchemas);
}

// Sends the scope statement, the main statement and any counts as one pipeline, so the role and
// claims are in force before the caller's SQL runs. Results are matched to statements by position,
// so a change to the push order must be carried through to the index arithmetic below.
std::variant<RestApi::Outcome, ApiError> RestApi::execute(const identity::Identity& who,
                                                          const http::Request& request,
                                                          const BuiltQuery& built, bool readOnly,
                                                          const Ending& ending) {
    const std::string admins = config::superAdminList(settings_);
    // Role and claims for the policies, local to this transaction; a read also
    // makes the transaction read-only. One statement instead of two: each
    // statement costs the database a round of protocol work.
    static const std::string kClaims =
        "set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
        "set_config('request.method', $4, true), set_config('request.path', $5, true), "
        "set_config('tourvane.super_admin_emails', $6, true), " +
        identity::liveSessionCheck(1, 7, 8);
    static const std::string kReadOnlyScope =
        "SELECT set_config('transaction_read_only', 'on', true), " + kClaims;
    static const std::string kScope = "SELECT " + kClaims;
    std::vector<db::Statement> statements;
    statements.reserve(3);
    // The values must stay in the order of $1 to $8 in the text above: role, claims, subject,
    // method, path, admin list, session and subject identifiers. The role is bound once and used
    // for two settings, and the session check refers to positions 1, 7 and 8.
    statements.push_back({readOnly ? kReadOnlyScope : kScope,
                          {who.role, who.claimsJson(), who.subject(), request.method, request.path, admins,
                           who.sessionUuid(), who.subjectUuid()}});
    // This is 1, as the scope statement's result sits at 0. The count then lands at 2 and its plan
    // at 3.
    std::size_t mainIndex = statements.size();
    statements.push_back(built.main);
    if (built.count)
        statements.push_back(*built.count);
    // The plan is added only along with a count, which keeps its result at a fixed position two
    // after the main one.
    if (built.count && built.countPlan)
        statements.push_back(*built.countPlan);

    // A lost connection is tried once more on a newly acquired lease; other database errors return
    // at once. The statements are built outside the loop so both attempts send the same ones.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto lease = pool_.acquire();
        if (!lease)
            return errors::databaseUnavailable();
        // When true, the pipeline leaves the transaction open for the row check, and finish below
        // must close it.
        bool decideLater = ending.decidesLater();
        auto result = lease->pipeline(statements, decideLater);
        if (auto* e = std::get_if<db::PgError>(&result)) {
            if (e->connectionLost()) {
                log::database("connection lost: " + e->message);
                continue; // the pool reconnects on the next acquire
            }
            // The last argument tells the error mapping whether the caller has a role other than
            // anon.
            return errors::fromDatabase(e->sqlstate, e->message, e->detail, e->hint, who.role != "anon");
        }
        auto& results = std::get<std::vector<db::Result>>(result);
        Outcome out;
        const auto& main = results[mainIndex];
        // A query plan is kept out of the column reading below, since its text rows do not follow
        // the body and counts layout.
        if (built.plan) {
        } else if (main.columns() >= 2 && main.rows() == 1) {
            if (!main.isNull(0, 0))
                out.body = main.text(0, 0);
            // The wrapped result is one row: body, row count, total, and a fourth column that
            // holds either the inserted or the reached count, depending on the flag the builder
            // set. A statement without that shape gives only its affected count.
            out.rows = std::stoll(main.text(0, 1));
            if (main.columns() >= 3 && !main.isNull(0, 2))
                out.total = std::stoll(main.text(0, 2));
            if (built.reportsInserted && main.columns() >= 4)
                out.inserted = std::stoll(main.text(0, 3));
            if (built.reportsReached && main.columns() >= 4)
                out.reached = std::stoll(main.text(0, 3));
        } else {
            out.rows = main.affected();
        }
        if (built.plan) {
            // EXPLAIN answers its plan as rows of text (one JSON document in JSON form).
            std::string text;
            for (int row = 0; row < main.rows(); ++row)
                text += (row ? "\n" : "") + main.text(row, 0);
            out.body = std::move(text);
            out.rows = main.rows();
        }
        // A separate count replaces any total from the main row. It is either the number in the
        // first cell or, for a planned count, an estimate read from a JSON plan, which may leave
        // the total empty.
        if (built.count && results.size() > mainIndex + 1)
            out.total = built.countIsPlan ? plannedRows(results[mainIndex + 1])
                                          : std::stoll(results[mainIndex + 1].text(0, 0));
        // The planner is consulted only above the threshold, or whenever there is none. With a
        // threshold of 1000, a count of 40 stays 40, while a count of 1001 with an estimate of
        // 5000 becomes 5000.
        if (built.countPlan && out.total && results.size() > mainIndex + 2 &&
            (!built.estimateAbove || *out.total > *built.estimateAbove))
            if (auto planned = plannedRows(results[mainIndex + 2]))
                out.total = std::max(*out.total, *planned);
        if (decideLater) {
            // Calls are measured by the rows they answered before filters and paging; other
            // statements report no such count, so their own row count stands in.
            std::optional<ApiError> refused = ending.refuses(out.rows, out.reached.value_or(out.rows));
            // True commits and false rolls back. A failure while ending the transaction is
            // reported ahead of a refusal, and a requested rollback without a refusal still
            // returns its outcome as if it had been kept.
            if (auto e = lease->finish(!refused && !ending.rollback))
                return errors::fromDatabase(e->sqlstate, e->message, e->detail, e->hint, who.role != "anon");
            if (refused)
                return *refused;
        }
        return out;
    }
    return errors::databaseUnavailable();
}

// Takes the query by value because it rewrites the SQL. The Accept header is dereferenced, so this
// must only be reached once the plan media type has been negotiated from it.
http::Response RestApi::explain(const identity::Identity& who, const http::Request& request, BuiltQuery built,
                                bool readOnly) {
    auto plan = planRequest(*request.header("accept"));
    std::string options = plan.json ? "FORMAT JSON" : "FORMAT TEXT";
    // Analyze and buffers on a JSON plan give FORMAT JSON, ANALYZE, BUFFERS. WAL is added only
    // with ANALYZE because PostgreSQL rejects it alone.
    for (auto [on, name] : {std::pair{plan.analyze, "ANALYZE"}, std::pair{plan.verbose, "VERBOSE"},
                            std::pair{plan.settings, "SETTINGS"}, std::pair{plan.buffers, "BUFFERS"},
                            std::pair{plan.wal && plan.analyze, "WAL"}})
        if (on)
            options += std::string(", ") + name;
    // Prefixing leaves the $n placeholders and their bound values untouched, so the statement
    // explained is the one that would have run.
    built.main.sql = "EXPLAIN (" + options + ") " + built.main.sql;
    // Dropping the count also drops its plan, as the runner sends that one only when a count is
    // present.
    built.count.reset();
    built.reportsInserted = false;
    // Makes the runner join the result rows into one text instead of reading them as body and
    // counts.
    built.plan = true;
    // A plan never changes anything: what ANALYZE ran is rolled back.
    auto outcome = execute(who, request, built, readOnly, Ending{true, false, std::nullopt});
    if (auto* e = std::get_if<ApiError>(&outcome))
        return http::errorResponse(*e);
    http::Response response;
    response.status = 200;
    response.body = std::get<Outcome>(outcome).body.value_or("");
    response.set("Content-Type", std::string("application/vnd.pgrst.plan+") + (plan.json ? "json" : "text") +
                                     "; for=\"" + plan.forMedia + "\"; charset=utf-8");
    return response;
}

// Checks run from cheap to costly, and each failure returns before any later step, so no SQL is
// built for a request with a bad identity, schema, media type or preference.
http::Response RestApi::handle(const http::Request& request, const std::string& subPath) {
    auto identified = identity::identify(request, settings_);
    if (auto* e = std::get_if<ApiError>(&identified))
        return http::errorResponse(*e);
    const auto& who = std::get<identity::Identity>(identified);

    std::string path = subPath;
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    // The bare root answers an empty object, but only after the caller has been identified.
    if (path.empty())
        return http::jsonResponse(200, json::object());
    auto schemaName = requestSchema(request);
    if (auto* e = std::get_if<ApiError>(&schemaName))
        return http::errorResponse(*e);
    const auto& schema = std::get<std::string>(schemaName);
    auto negotiated = negotiateMedia(request.header("accept"));
    if (auto* e = std::get_if<ApiError>(&negotiated))
        return http::errorResponse(*e);
    Media media = std::get<Media>(negotiated);
    // A plan is answered only when the setting allows it and the requested form can be produced;
    // otherwise the Accept value is refused like an unsupported media type.
    if (media == Media::Plan &&
        (!settings_.dbPlanEnabled || !planRequest(*request.header("accept")).answerable))
        return http::errorResponse(errors::unacceptableMediaType(trimSpaces(*request.header("accept"))));
    // The cache this request reads from start to end, whatever a reload does meanwhile.
    const auto snapshot = schemas_.current();
    const db::SchemaCache& cache = *snapshot;
    auto prefs = parsePreferences(request.header("prefer"));
    if (prefs.repeated)
        return http::errorResponse(errors::givenTwice("The preference " + *prefs.repeated));
    bool calls = path.rfind("rpc/", 0) == 0;
    // Preferences that cannot be fulfilled stop the request only under strict handling; otherwise
    // it goes on without them.
    if (auto unfulfilled = prefs.unfulfilled(calls && request.method == "POST" ? Preferences::Target::Call
                                                                               : Preferences::Target::Read);
        prefs.strict && !unfulfilled.empty())
        return http::errorResponse(errors::invalidPreferences(unfulfilled));
    // This must come before the slash check below, which would turn rpc/add into not found.
    // Cutting four characters leaves add as the function name.
    if (calls)
        return call(cache, who, request, path.substr(4), schema, media, prefs);
    if (path.find('/') != std::string::npos)
        return http::errorResponse(errors::notFound());

    // The pointer leads into the snapshot held above, so it must not outlive this call.
    const db::Table* table = cache.table(schema, path);
    if (!table)
        return http::errorResponse(errors::unknownTable(schema, path));
    auto planned = planTableRequest(request, prefs, media);
    if (auto* e = std::get_if<ApiError>(&planned))
        return http::errorResponse(*e);
    const auto& plan = std::get<TablePlan>(planned);
    const auto& params = plan.params;

    if (plan.method == Method::Read) {
        // An estimated count is exact up to the server's cap on the rows a read answers; beyond
        // it, or with no cap, it is the larger of the exact count and the planner's estimate.
        ReadRequest read{table,
                         params,
                         !plan.count.empty(),
                         settings_.maxRows > 0 ? std::optional<long long>(settings_.maxRows) : std::nullopt,
                         settings_.dbAggregatesEnabled,
                         plan.count == "planned",
                         plan.count == "estimated"};
        auto built = buildRead(cache, read);
        if (auto* e = std::get_if<ApiError>(&built))
            return http::errorResponse(*e);
        if (media == Media::Plan)
            return explain(who, request, std::get<BuiltQuery>(built), true);
        auto outcome = execute(who, request, std::get<BuiltQuery>(built), true, plan.ending);
        if (auto* e = std::get_if<ApiError>(&outcome))
            return http::errorResponse(*e);
        auto& out = std::get<Outcome>(outcome);
        long long offset = params.offset.value_or(0);
        // An offset past the end is an error only when there are rows to page through: offset 50
        // of 25 is refused, while offset 50 of an empty table answers an empty page with status
        // 200. An unknown total is never refused.
        if (out.total && offset > 0 && offset >= *out.total && *out.total > 0 && out.rows == 0)
            return http::errorResponse(errors::invalidRange());
        auto response = answer(arrayResponse(rangeStatus(out.rows, out.total), *out.body, out.rows, media));
        // Shaping can still turn the answer into an error, which must not carry range or
        // preference headers.
        if (response.status < 300) {
            response.set("Content-Range", contentRange(offset, out.rows, out.total));
            if (auto applied = prefs.applied(Preferences::Target::Read); !applied.empty())
                response.set("Preference-Applied", applied);
        }
        return response;
    }

    MutateRequest mutate{table,
                         plan.method == Method::Insert   ? MutationKind::Insert
                         : plan.method == Method::Update ? MutationKind::Update
                                                         : MutationKind::Delete,
                         params,
                         plan.body,
                         plan.answersRows,
                         plan.resolution,
                         settings_.dbAggregatesEnabled,
                         plan.missingDefault};
    prefs.returnGiven = true; // a write always says how it answered
    // An empty array inserts nothing but still answers 201, with [] when rows were asked for and
    // no body otherwise. It returns before a statement is built or a connection taken.
    if (mutate.body.is_array() && mutate.body.empty()) {
        // Nothing to insert: nothing to run.
        if (!mutate.returnRows) {
            http::Response r;
            r.status = 201;
            return r;
        }
        return withJson(201, "[]", false);
    }
    auto built = buildMutation(cache, mutate);
    if (auto* e = std::get_if<ApiError>(&built))
        return http::errorResponse(*e);
    // An insert answering headers only says where its row is: the rows' keys are read back
    // (the request as given was checked above).
    bool locates = plan.locates && !table->primaryKey.empty();
    // Without a primary key there is nothing to address the row by, so the insert runs as first
    // built and no Location is set.
    if (locates) {
        // Works on a copy so that the original still says whether the client asked for rows. The
        // copy selects just the key columns and drops embedded tables, and its statement replaces
        // the first one, so the insert runs once.
        MutateRequest located = mutate;
        located.returnRows = true;
        located.params.embedded.clear();
        located.params.select.clear();
        for (const auto& column : table->primaryKey) {
            SelectItem item;
            item.name = column;
            located.params.select.push_back(item);
        }
        built = buildMutation(cache, located);
        if (auto* e = std::get_if<ApiError>(&built))
            return http::errorResponse(*e);
    }
    if (media == Media::Plan)
        return explain(who, request, std::get<BuiltQuery>(built), false);
    auto outcome = execute(who, request, std::get<BuiltQuery>(built), false, plan.ending);
    if (auto* e = std::get_if<ApiError>(&outcome))
        return http::errorResponse(*e);
    auto& out = std::get<Outcome>(outcome);
    // An insert that only merged into existing rows created nothing.
    bool created = mutate.kind == MutationKind::Insert && !(out.inserted && *out.inserted == 0);
    int okStatus = created ? 201 : 200;
    http::Response response;
    // The keys read back serve only the Location header; the body stays empty because the client
    // did not ask for rows.
    if (locates) {
        response.status = okStatus;
        if (auto location = rowLocation(*table, out.body.value_or("[]")))
            response.set("Location", *location);
    } else if (mutate.returnRows && out.body) {
        response = answer(arrayResponse(okStatus, *out.body, out.rows, media));
    } else {
        // Without rows to show, an insert gives 201 or 200, and updates and deletes give 204.
        response.status = created ? 201 : mutate.kind == MutationKind::Insert ? 200 : 204;
    }
    response.set("Content-Range", "*/" + (prefs.countExact ? std::to_string(out.rows) : std::string("*")));
    response.set("Preference-Applied",
                 prefs.applied(mutate.kind == MutationKind::Insert ? Preferences::Target::Insert
                                                                   : Preferences::Target::Change));
    return response;
}

// The procedure branch of the entry point, which has already checked identity, schema, media type
// and preferences. The chosen function points into the cache, so the caller must keep its snapshot
// alive until this returns.
http::Response RestApi::call(const db::SchemaCache& cache, const identity::Identity& who,
                             const http::Request& request, const std::string& name, const std::string& schema,
                             Media media, const Preferences& prefs) {
    auto planned = planCallRequest(request, prefs, media, cache, schema, name);
    if (auto* e = std::get_if<ApiError>(&planned))
        return http::errorResponse(*e);
    const auto& plan = std::get<CallPlan>(planned);
    const db::Function* function = plan.function;
    const auto& params = plan.params;
    bool isGet = plan.readOnly;
    bool minimal = !plan.answersRows;
    // The last field tells the builder that the body is passed whole as the single argument rather
    // than as named JSON arguments.
    auto built = buildCall(cache, CallRequest{function, plan.args, params, plan.wantCount,
                                              settings_.dbAggregatesEnabled, plan.body,
                                              plan.given != errors::CallArguments::Json});
    if (auto* e = std::get_if<ApiError>(&built))
        return http::errorResponse(*e);
    if (media == Media::Plan)
        return explain(who, request, std::get<BuiltQuery>(built), isGet);
    auto outcome = execute(who, request, std::get<BuiltQuery>(built), isGet, plan.ending);
    if (auto* e = std::get_if<ApiError>(&outcome))
        return http::errorResponse(*e);
    auto& out = std::get<Outcome>(outcome);
    http::Response response;
    // No body is sent for a void function or a minimal return, yet a set still reports its range
    // so the client can learn the row count.
    if (function->returnsVoid || minimal) {
        response.status = 204;
        if (function->returnsSet)
            response.set("Content-Range", contentRange(params.offset.value_or(0), out.rows, out.total));
    } else if (function->returnsSet) {
        response =
            answer(arrayResponse(rangeStatus(out.rows, out.total), out.body.value_or("[]"), out.rows, media));
        if (response.status < 300)
            response.set("Content-Range", contentRange(params.offset.value_or(0), out.rows, out.total));
    } else {
        // One value or one row: rows shaped through a select come back as an array of at most one.
        std::string body = out.body.value_or("null");
        // A row with known columns passes through the select and arrives as an array, while a
        // scalar arrives as its bare value and must not be unwrapped.
        bool shapedRow = !function->returnsScalar && !function->resultColumns.empty();
        if (shapedRow)
            body = out.rows == 0 ? "null" : unwrapSingle(body);
        if (media == Media::Csv)
            response = answer(arrayResponse(200, "[" + body + "]", 1, media));
        else
            response = withJson(200, body, media == Media::SingleObject);
        // One value or one row, counted when asked.
        if (prefs.countExact && response.status == 200)
            response.set("Content-Range", contentRange(0, out.rows, out.rows));
    }
    // Calls made by GET or HEAD report applied preferences for a reading call, others for a call
    // that may write; the header is left off when none applied.
    if (auto applied = prefs.applied(isGet ? Preferences::Target::ReadCall : Preferences::Target::Call);
        !applied.empty())
        response.set("Preference-Applied", applied);
    return response;
}

} // namespace tv::rest
