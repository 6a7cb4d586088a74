#pragma once
// Whether the caller of a function administers a tour (tour level "admin"),
// judged by the database's own rule in the caller's role and claims.
//
//   if (!callerAdministersTour(call, tourId, settings, pool))
//       return FunctionFailure{403, "..."};
#include <string>

#include "config/Settings.h"
#include "db/Pool.h"
#include "functions/Registry.h"

namespace tv::functions {

// Throws on a database failure (the registry turns that into an error answer).
bool callerAdministersTour(const FunctionCall& call, const std::string& tourId,
                           const config::Settings& settings, db::Pool& pool);

} // namespace tv::functions
