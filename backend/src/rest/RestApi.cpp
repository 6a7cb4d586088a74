#include "rest/RestApi.h"

#include <algorithm>
#include <cctype>

#include "identity/ApiKeys.h"
#include "log/Events.h"
#include "rest/QueryBuilder.h"
#include "rest/QueryParams.h"

namespace tv::rest {

using errors::ApiError;
using nlohmann::json;

namespace {

constexpr const char* kSingularType = "application/vnd.pgrst.object+json";

struct Preferences {
    std::string returnKind = "minimal"; // minimal | representation | headers-only
    bool countExact = false;
    Resolution resolution = Resolution::None;
};

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t");
    auto e = s.find_last_not_of(" \t");
    return b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
}

Preferences preferences(const http::Request& request) {
    Preferences p;
    const auto* header = request.header("prefer");
    if (!header)
        return p;
    std::size_t start = 0;
    while (start <= header->size()) {
        auto end = header->find(',', start);
        if (end == std::string::npos)
            end = header->size();
        std::string item = trim(header->substr(start, end - start));
        if (item == "return=representation")
            p.returnKind = "representation";
        else if (item == "return=minimal")
            p.returnKind = "minimal";
        else if (item == "return=headers-only")
            p.returnKind = "headers-only";
        else if (item == "count=exact" || item == "count=planned" || item == "count=estimated")
            p.countExact = true;
        else if (item == "resolution=merge-duplicates")
            p.resolution = Resolution::MergeDuplicates;
        else if (item == "resolution=ignore-duplicates")
            p.resolution = Resolution::IgnoreDuplicates;
        start = end + 1;
    }
    return p;
}

bool wantsSingular(const http::Request& request) {
    const auto* accept = request.header("accept");
    return accept && accept->find(kSingularType) != std::string::npos;
}

// "Range: 0-9" (items) as offset and limit.
void applyRangeHeader(const http::Request& request, QueryParams& params) {
    const auto* range = request.header("range");
    if (!range || params.limit || params.offset)
        return;
    std::string r = trim(*range);
    if (r.rfind("items=", 0) == 0)
        r = r.substr(6);
    auto dash = r.find('-');
    if (dash == std::string::npos)
        return;
    try {
        long long from = std::stoll(r.substr(0, dash));
        params.offset = from;
        std::string to = r.substr(dash + 1);
        if (!to.empty())
            params.limit = std::max(0LL, std::stoll(to) - from + 1);
    } catch (const std::exception&) {
    }
}

http::Response withJson(int status, std::string body, bool singular) {
    http::Response r;
    r.status = status;
    r.body = std::move(body);
    r.set("Content-Type", std::string(singular ? kSingularType : "application/json") + "; charset=utf-8");
    return r;
}

// A single-element JSON array without its brackets.
std::string unwrapSingle(const std::string& array) {
    auto first = array.find('[');
    auto last = array.rfind(']');
    if (first == std::string::npos || last == std::string::npos || last <= first)
        return array;
    return trim(array.substr(first + 1, last - first - 1));
}

} // namespace

struct RestApi::Outcome {
    std::optional<std::string> body; // nullopt: the statement answered no rows (no RETURNING)
    long long rows = 0;
    std::optional<long long> total;
};

std::variant<RestApi::Outcome, ApiError> RestApi::execute(const identity::Identity& who,
                                                          const http::Request& request,
                                                          const BuiltQuery& built, bool readOnly,
                                                          bool singularCheck) {
    std::string admins;
    for (const auto& email : settings_.superAdminEmails) {
        std::string lower = email;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        admins += (admins.empty() ? "" : ",") + lower;
    }
    // Role and claims for the policies, local to this transaction; a read also
    // makes the transaction read-only. One statement instead of two: each
    // statement costs the database a round of protocol work.
    static const std::string kClaims =
        "set_config('role', $1, true), set_config('request.jwt.claims', $2, true), "
        "set_config('request.jwt.claim.sub', $3, true), set_config('request.jwt.claim.role', $1, true), "
        "set_config('request.method', $4, true), set_config('request.path', $5, true), "
        "set_config('tourvane.super_admin_emails', $6, true), auth.require_live_session($2)";
    static const std::string kReadOnlyScope =
        "SELECT set_config('transaction_read_only', 'on', true), " + kClaims;
    static const std::string kScope = "SELECT " + kClaims;
    std::vector<db::Statement> statements;
    statements.reserve(3);
    statements.push_back(
        {readOnly ? kReadOnlyScope : kScope,
         {who.role, who.claims.dump(), who.subject(), request.method, request.path, admins}});
    std::size_t mainIndex = statements.size();
    statements.push_back(built.main);
    if (built.count)
        statements.push_back(*built.count);

    for (int attempt = 0; attempt < 2; ++attempt) {
        auto lease = pool_.acquire();
        if (!lease)
            return errors::databaseUnavailable();
        auto result = lease->pipeline(statements, singularCheck);
        if (auto* e = std::get_if<db::PgError>(&result)) {
            if (e->connectionLost()) {
                log::database("connection lost: " + e->message);
                continue; // the pool reconnects on the next acquire
            }
            return errors::fromDatabase(e->sqlstate, e->message, e->detail, e->hint, who.role != "anon");
        }
        auto& results = std::get<std::vector<db::Result>>(result);
        Outcome out;
        const auto& main = results[mainIndex];
        if (main.columns() >= 2 && main.rows() == 1) {
            out.body = main.text(0, 0);
            out.rows = std::stoll(main.text(0, 1));
        } else {
            out.rows = main.affected();
        }
        if (built.count && results.size() > mainIndex + 1)
            out.total = std::stoll(results[mainIndex + 1].text(0, 0));
        if (singularCheck) {
            bool ok = out.rows == 1;
            if (auto e = lease->finish(ok))
                return errors::fromDatabase(e->sqlstate, e->message, e->detail, e->hint, who.role != "anon");
            if (!ok)
                return errors::singularResult(out.rows);
        }
        return out;
    }
    return errors::databaseUnavailable();
}

http::Response RestApi::handle(const http::Request& request, const std::string& subPath) {
    auto identified = identity::identify(request, settings_);
    if (auto* e = std::get_if<ApiError>(&identified))
        return http::errorResponse(*e);
    const auto& who = std::get<identity::Identity>(identified);

    std::string path = subPath;
    if (!path.empty() && path.front() == '/')
        path.erase(0, 1);
    if (path.empty())
        return http::jsonResponse(200, json::object());
    if (path.rfind("rpc/", 0) == 0)
        return call(who, request, path.substr(4));
    if (path.find('/') != std::string::npos)
        return http::errorResponse(errors::notFound());

    const db::Table* table = schema_.table(path);
    if (!table)
        return http::errorResponse(errors::unknownTable("public", path));
    auto parsed = parseQueryParams(request.query, false);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    auto params = std::get<QueryParams>(std::move(parsed));
    auto prefs = preferences(request);
    bool singular = wantsSingular(request);
    const auto& m = request.method;

    if (m == "GET" || m == "HEAD") {
        applyRangeHeader(request, params);
        ReadRequest read{table, params, prefs.countExact,
                         settings_.maxRows > 0 ? std::optional<long long>(settings_.maxRows) : std::nullopt};
        auto built = buildRead(schema_, read);
        if (auto* e = std::get_if<ApiError>(&built))
            return http::errorResponse(*e);
        auto outcome = execute(who, request, std::get<BuiltQuery>(built), true, false);
        if (auto* e = std::get_if<ApiError>(&outcome))
            return http::errorResponse(*e);
        auto& out = std::get<Outcome>(outcome);
        if (singular && out.rows != 1)
            return http::errorResponse(errors::singularResult(out.rows));
        long long offset = params.offset.value_or(0);
        if (out.total && offset > 0 && offset >= *out.total && *out.total > 0 && out.rows == 0)
            return http::errorResponse(errors::invalidRange());
        auto response = withJson(200, singular ? unwrapSingle(*out.body) : *out.body, singular);
        std::string range =
            out.rows > 0 ? std::to_string(offset) + "-" + std::to_string(offset + out.rows - 1) : "*";
        response.set("Content-Range", range + "/" + (out.total ? std::to_string(*out.total) : "*"));
        return response;
    }

    MutateRequest mutate{
        table, MutationKind::Insert, params, json(), prefs.returnKind == "representation", prefs.resolution};
    if (m == "POST")
        mutate.kind = MutationKind::Insert;
    else if (m == "PATCH")
        mutate.kind = MutationKind::Update;
    else if (m == "DELETE")
        mutate.kind = MutationKind::Delete;
    else
        return http::errorResponse(errors::methodNotAllowed("Unsupported HTTP method: " + m));
    if (mutate.kind != MutationKind::Delete) {
        mutate.body = json::parse(request.body, nullptr, false);
        if (mutate.body.is_discarded() || !(mutate.body.is_object() || mutate.body.is_array()) ||
            !http::withinDepth(mutate.body, http::kMaxJsonDepth))
            return http::errorResponse(errors::invalidBody("Empty or invalid json"));
        if (mutate.kind == MutationKind::Update && !mutate.body.is_object())
            return http::errorResponse(errors::invalidBody("Empty or invalid json"));
        if (mutate.body.is_array() && mutate.body.empty()) {
            // Nothing to insert: nothing to run.
            if (!mutate.returnRows) {
                http::Response r;
                r.status = 201;
                return r;
            }
            return withJson(201, "[]", false);
        }
    }
    auto built = buildMutation(schema_, mutate);
    if (auto* e = std::get_if<ApiError>(&built))
        return http::errorResponse(*e);
    auto outcome = execute(who, request, std::get<BuiltQuery>(built), false, singular && mutate.returnRows);
    if (auto* e = std::get_if<ApiError>(&outcome))
        return http::errorResponse(*e);
    auto& out = std::get<Outcome>(outcome);
    int okStatus = mutate.kind == MutationKind::Insert ? 201 : 200;
    http::Response response;
    if (mutate.returnRows && out.body) {
        response = withJson(okStatus, singular ? unwrapSingle(*out.body) : *out.body, singular);
    } else {
        response.status = mutate.kind == MutationKind::Insert ? 201 : 204;
    }
    response.set("Content-Range", "*/" + (prefs.countExact ? std::to_string(out.rows) : std::string("*")));
    std::string applied = "return=" + prefs.returnKind;
    if (prefs.resolution == Resolution::MergeDuplicates)
        applied += ", resolution=merge-duplicates";
    if (prefs.resolution == Resolution::IgnoreDuplicates)
        applied += ", resolution=ignore-duplicates";
    response.set("Preference-Applied", applied);
    return response;
}

http::Response RestApi::call(const identity::Identity& who, const http::Request& request,
                             const std::string& name) {
    const db::Function* function = schema_.function(name);
    bool isGet = request.method == "GET" || request.method == "HEAD";
    auto parsed = parseQueryParams(request.query, true);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return http::errorResponse(*e);
    auto params = std::get<QueryParams>(std::move(parsed));
    json args = json::object();
    if (isGet) {
        for (const auto& [k, v] : params.plain)
            args[k] = v;
    } else if (request.method == "POST") {
        if (!request.body.empty()) {
            args = json::parse(request.body, nullptr, false);
            if (!args.is_object() || !http::withinDepth(args, http::kMaxJsonDepth))
                return http::errorResponse(errors::invalidBody("Empty or invalid json"));
        }
    } else {
        return http::errorResponse(errors::methodNotAllowed("Unsupported HTTP method: " + request.method));
    }
    if (!function) {
        std::string names;
        for (const auto& [key, _] : args.items())
            names += (names.empty() ? "" : ", ") + key;
        return http::errorResponse(errors::unknownFunction(name, names));
    }
    auto built = buildCall(schema_, CallRequest{function, args, params});
    if (auto* e = std::get_if<ApiError>(&built))
        return http::errorResponse(*e);
    bool singular = wantsSingular(request);
    auto outcome = execute(who, request, std::get<BuiltQuery>(built), isGet, false);
    if (auto* e = std::get_if<ApiError>(&outcome))
        return http::errorResponse(*e);
    auto& out = std::get<Outcome>(outcome);
    if (function->returnsVoid) {
        http::Response r;
        r.status = 204;
        return r;
    }
    std::string body = out.body.value_or("null");
    if (singular && function->returnsSet) {
        if (out.rows != 1)
            return http::errorResponse(errors::singularResult(out.rows));
        body = unwrapSingle(body);
    }
    return withJson(200, body, singular);
}

} // namespace tv::rest
