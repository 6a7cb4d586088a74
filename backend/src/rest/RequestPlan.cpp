#include "rest/RequestPlan.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string>

#include "http/JsonReader.h"
#include "rest/FunctionChoice.h"
#include "rest/Text.h"

namespace tv::rest {

using errors::ApiError;

namespace {

// "Range: [items=]first-[last]" as an offset and a limit; nullopt when the
// header cannot be read that way.
std::optional<std::pair<long long, std::optional<long long>>> parseRange(const std::string& header) {
    std::string r = trimSpaces(header);
    if (r.rfind("items=", 0) == 0)
        r = r.substr(6);
    auto dash = r.find('-');
    if (dash == std::string::npos)
        return std::nullopt;
    auto first = nonNegativeInteger(r.substr(0, dash));
    std::string to = r.substr(dash + 1);
    auto last = nonNegativeInteger(to);
    if (!first || (!to.empty() && (!last || *last < *first)))
        return std::nullopt;
    std::optional<long long> limit;
    if (last) // first-last holds last-first+1 rows (at most the largest count)
        limit = *last - *first + (*last - *first < std::numeric_limits<long long>::max() ? 1 : 0);
    return std::make_pair(*first, limit);
}

// How a POST body gives a call's arguments, by its media type: raw text, XML or bytes for a
// function of one unnamed parameter, else a JSON document.
errors::CallArguments callBodyKind(const std::string* contentType) {
    if (!contentType)
        return errors::CallArguments::Json;
    std::string type = trimSpaces(contentType->substr(0, contentType->find(';')));
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return std::tolower(c); });
    if (type == "text/plain")
        return errors::CallArguments::Text;
    if (type == "text/xml")
        return errors::CallArguments::Xml;
    if (type == "application/octet-stream")
        return errors::CallArguments::Bytes;
    return errors::CallArguments::Json;
}

// Whether a GET call's query key and value are an argument: a key naming a parameter of a function
// of that name is one, whatever its value reads like; otherwise a value that reads as a filter
// (`eq.x`, `not.in.(1,2)`) filters the rows, and an embedded resource's order, paging or logic
// tree is never an argument.
bool isArgumentPair(const std::string& key, const std::string& value,
                    const std::set<std::string>& parameters) {
    if (parameters.count(key))
        return true;
    auto dot = key.rfind('.');
    if (dot != std::string::npos) {
        std::string last = key.substr(dot + 1);
        if (last == "order" || last == "limit" || last == "offset" || last == "or" || last == "and")
            return false;
    }
    return std::holds_alternative<ApiError>(parseFilter(key, value));
}

} // namespace

std::optional<ApiError> applyRangeHeader(const http::Request& request, QueryParams& params, bool writes) {
    const auto* header = request.header("range");
    if (!header)
        return std::nullopt;
    auto range = parseRange(*header);
    if (writes && !range)
        return errors::badQueryParam("\"failed to parse Range header (" + *header + ")\"",
                                     "expecting items=first-last or first-last, first not after last");
    if (writes && (params.limit || params.offset))
        return errors::badQueryParam("\"a Range header together with limit or offset\"",
                                     "Bound the rows with either the Range header or limit and offset.");
    if (!range || params.limit || params.offset)
        return std::nullopt;
    params.offset = range->first;
    if (range->second)
        params.limit = range->second;
    return std::nullopt;
}

std::variant<TablePlan, ApiError> planTableRequest(const http::Request& request, const Preferences& prefs,
                                                   Media media) {
    TablePlan plan;
    const auto& m = request.method;
    if (m == "GET" || m == "HEAD")
        plan.method = Method::Read;
    else if (m == "POST")
        plan.method = Method::Insert;
    else if (m == "PATCH")
        plan.method = Method::Update;
    else if (m == "DELETE")
        plan.method = Method::Delete;
    else
        return errors::methodNotAllowed("Unsupported HTTP method: " + m);
    auto parsed = parseQueryParams(request.query, false);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return *e;
    plan.params = std::get<QueryParams>(std::move(parsed));
    bool reads = plan.method == Method::Read;
    plan.answersRows = reads || prefs.returnKind == "representation";
    bool blankBody = trimSpaces(request.body).empty() && !request.bodyFile;
    // A Range bounds a read, an update or a delete like limit and offset; on an insert it is refused.
    if (auto e = applyRangeHeader(request, plan.params, !reads))
        return *e;
    if (auto e = refuseUnused({plan.method, plan.params, plan.answersRows, !blankBody}))
        return *e;
    if (plan.method == Method::Insert || plan.method == Method::Update) {
        plan.body = http::readJson(request.body).valueOr();
        bool fits = plan.method == Method::Insert ? plan.body.is_object() || plan.body.is_array()
                                                  : plan.body.is_object();
        if (plan.body.is_discarded() || !fits)
            return errors::invalidBody("Empty or invalid json");
    }
    plan.count = prefs.countExact ? prefs.countKind : "";
    if (plan.method == Method::Insert) {
        plan.resolution = prefs.resolution;
        plan.missingDefault = prefs.missingDefault;
        plan.locates = prefs.returnKind == "headers-only";
    }
    plan.ending.rollback = prefs.rollback;
    plan.ending.singular = !reads && media == Media::SingleObject;
    if (prefs.strict && (plan.method == Method::Update || plan.method == Method::Delete))
        plan.ending.cap = prefs.maxAffected;
    return plan;
}

std::optional<ApiError> Ending::refuses(long long rows, long long reached) const {
    if (cap && reached > *cap)
        return errors::maxAffectedExceeded(reached);
    if (singular && rows != 1)
        return errors::singularResult(rows);
    return std::nullopt;
}

std::variant<CallPlan, ApiError> planCallRequest(const http::Request& request, const Preferences& prefs,
                                                 Media media, const db::SchemaCache& cache,
                                                 const std::string& schema, const std::string& name) {
    CallPlan plan;
    plan.readOnly = request.method == "GET" || request.method == "HEAD";
    if (!plan.readOnly && request.method != "POST")
        return errors::methodNotAllowed("Unsupported HTTP method: " + request.method);
    // A call answers its rows or, with return=minimal, nothing; headers-only has no meaning here.
    if (prefs.strict && prefs.returnGiven && prefs.returnKind == "headers-only")
        return errors::invalidPreferences({"return=headers-only"});
    plan.answersRows = !(prefs.returnGiven && prefs.returnKind == "minimal");
    auto parsed = parseQueryParams(request.query, true);
    if (auto* e = std::get_if<ApiError>(&parsed))
        return *e;
    plan.params = std::get<QueryParams>(std::move(parsed));
    bool blankBody = trimSpaces(request.body).empty() && !request.bodyFile;
    if (auto e = applyRangeHeader(request, plan.params, !plan.readOnly))
        return *e;
    if (auto e = refuseUnused({Method::Call, plan.params, plan.answersRows, plan.readOnly && !blankBody}))
        return *e;
    // The arguments: a GET's query keys naming parameters or whose values do not read as filters,
    // or a POST body's keys (a body may also be the whole argument of a function of one unnamed
    // parameter, or, under params=single-object, of one json parameter).
    plan.given = plan.readOnly ? errors::CallArguments::Query : callBodyKind(request.header("content-type"));
    std::set<std::string> names;
    std::set<std::string> parameters;
    for (const auto* f : cache.functions(schema, name))
        for (const auto& a : f->args)
            if (!a.name.empty())
                parameters.insert(a.name);
    auto plain = std::move(plan.params.plain);
    plan.params.plain.clear();
    for (const auto& [key, value] : plain) {
        if (plan.readOnly && isArgumentPair(key, value, parameters)) {
            if (!names.insert(key).second)
                return errors::givenTwice("The argument " + key);
            plan.args[key] = value;
        } else if (auto e = addFilterParam(plan.params, key, value)) {
            return *e;
        }
    }
    bool objectBody = true;
    nlohmann::json document;
    if (!plan.readOnly) {
        plan.body = request.body;
        if (plan.given == errors::CallArguments::Json) {
            if (blankBody)
                plan.body = "{}";
            document = http::readJson(*plan.body).valueOr();
            if (document.is_discarded())
                return errors::invalidBody("Empty or invalid json");
            objectBody = document.is_object();
            if (objectBody && !prefs.singleObjectParams)
                for (const auto& [key, _] : document.items())
                    names.insert(key);
        }
    }
    bool singleObject =
        prefs.singleObjectParams && plan.given == errors::CallArguments::Json && !plan.readOnly;
    auto chosen = singleObject ? chooseSingleObjectFunction(cache, schema, name)
                               : chooseFunction(cache, schema, name, names, plan.given);
    if (auto* e = std::get_if<ApiError>(&chosen))
        return *e;
    plan.function = std::get<const db::Function*>(chosen);
    if (singleObject && !plan.function->takesWholeBody()) {
        plan.args = nlohmann::json::object({{plan.function->args.front().name, std::move(document)}});
        plan.body.reset();
    } else if (!plan.function->takesWholeBody()) {
        if (!objectBody)
            return errors::invalidBody("Empty or invalid json");
        if (!plan.readOnly)
            plan.args = std::move(document);
        plan.body.reset();
    }
    const auto& f = *plan.function;
    plan.wantCount = prefs.countExact;
    // One object asked of rows: exactly one row answered, checked before the call's writes are
    // committed, whatever return= says. A procedure's writes are capped by the rows it answered.
    plan.ending.rollback = prefs.rollback;
    plan.ending.singular = media == Media::SingleObject && !f.returnsVoid &&
                           (f.returnsSet || (!f.returnsScalar && !f.resultColumns.empty()));
    if (prefs.strict && !plan.readOnly)
        plan.ending.cap = prefs.maxAffected;
    return plan;
}

std::optional<errors::ApiError> refuseUnused(const RequestParts& r) {
    static const char* kNames[] = {"a read", "an insert", "an update", "a delete", "a procedure call"};
    const std::string method = kNames[static_cast<int>(r.method)];
    const auto& p = r.params;
    bool writes = r.method == Method::Insert || r.method == Method::Update || r.method == Method::Delete;
    if (r.method == Method::Insert && !p.where.empty())
        return errors::notUsed("A filter", method,
                               "An insert writes the rows of its body: leave the filters out, or update the "
                               "rows they name with PATCH.");
    if (p.columns && r.method != Method::Insert && r.method != Method::Update)
        return errors::notUsed("columns", method,
                               "columns names the body's keys an insert or update writes.");
    if (!p.onConflict.empty() && r.method != Method::Insert)
        return errors::notUsed("on_conflict", method,
                               "on_conflict names the key an upserting insert merges on.");
    // The order of a write bounds the rows written (with limit, offset or Range) or orders the
    // rows it answers; with neither it would do nothing.
    if (writes && !p.order.empty() && !r.answersRows && !p.limit && !p.offset)
        return errors::notUsed("order", method + " that answers no rows and is not bounded",
                               "Ask for the rows with Prefer: return=representation, bound the rows "
                               "written with limit, or leave order out.");
    // A call's order only sorts the rows it answers (its paging never bounds what it writes).
    if (r.method == Method::Call && !r.answersRows && !p.order.empty())
        return errors::notUsed("order", method + " that answers no rows",
                               "Ask for the rows without Prefer: return=minimal, or leave order out.");
    // (A call's body counts only on GET and HEAD: a POST call's body is its arguments.)
    if (r.bodyGiven && (r.method == Method::Read || r.method == Method::Delete || r.method == Method::Call))
        return errors::notUsed("A request body", method, "Send the request without a body.");
    return std::nullopt;
}

} // namespace tv::rest
