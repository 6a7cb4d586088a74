#pragma once
// What the client accepts (the Accept header) and the CSV form of an answer.
// JSON arrays, single objects and CSV are served; any other media type
// (GeoJSON, query plans, ...) is refused with PGRST107, never answered as JSON.
#include <string>
#include <variant>

#include "errors/Catalogue.h"

namespace tv::rest {

enum class Media { Json, SingleObject, Csv, Plan };

// accept: the Accept header's value, or nullptr when absent.
std::variant<Media, errors::ApiError> negotiateMedia(const std::string* accept);

// What a plan request asks for (`application/vnd.pgrst.plan+json;
// for="application/json"; options=analyze|verbose`): the plan's format,
// the media type it is the plan of, and EXPLAIN's options.
struct PlanRequest {
    bool json = false;
    std::string forMedia = "application/json";
    bool analyze = false, verbose = false, settings = false, buffers = false, wal = false;
    // A plan of a media type this server does not answer (GeoJSON, say) or an option EXPLAIN
    // does not take: refused, never answered as the plan of something else.
    bool answerable = true;
};
PlanRequest planRequest(const std::string& accept);

// A JSON array of objects as CSV: a header line of the first object's keys,
// then one line per object; null is empty, nested values are their JSON text.
std::string csvFromJsonArray(const std::string& jsonArray);

} // namespace tv::rest
