#include "rest/RequestPlan.h"

#include <limits>
#include <string>

#include "http/JsonReader.h"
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
    plan.singular = !reads && media == Media::SingleObject;
    if (prefs.strict && (plan.method == Method::Update || plan.method == Method::Delete))
        plan.cap = prefs.maxAffected;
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
    if (r.bodyGiven && (r.method == Method::Read || r.method == Method::Delete))
        return errors::notUsed("A request body", method, "Send the request without a body.");
    return std::nullopt;
}

} // namespace tv::rest
