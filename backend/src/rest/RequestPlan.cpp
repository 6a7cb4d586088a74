#include "rest/RequestPlan.h"

#include <string>

namespace tv::rest {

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
