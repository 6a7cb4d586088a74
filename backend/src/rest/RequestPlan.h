#pragma once
// What each kind of REST request uses of the parts a request can carry. A
// part the method has no use for is refused before any SQL is built, never
// silently left out: the rows a request writes are the rows it names.
#include <optional>

#include "errors/Catalogue.h"
#include "rest/QueryParams.h"

namespace tv::rest {

enum class Method { Read, Insert, Update, Delete, Call };

struct RequestParts {
    Method method;
    const QueryParams& params;
    bool answersRows = false; // the answer carries rows (a read, return=representation, a call)
    bool bodyGiven = false;   // the request carries a body that is not blank
};

// The first part of the request its method does not use, refused.
std::optional<errors::ApiError> refuseUnused(const RequestParts& request);

} // namespace tv::rest
