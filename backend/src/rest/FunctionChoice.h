#pragma once
// Which function a call to /rpc/<name> means when several share the name, as
// the REST dialect chooses: by the set of argument names given (the query's
// keys on GET, the JSON body's keys on POST). A function takes them when they
// are its parameters, those with a default allowed to be left out. When none
// does, a POST may still go to a function of one unnamed parameter that takes
// the body whole: json or jsonb for a JSON body, text for text/plain, text or
// xml for text/xml, bytea for application/octet-stream. Only functions every
// parameter of which is named (or that one unnamed parameter) are called.
#include <set>
#include <string>
#include <variant>

#include "db/SchemaCache.h"
#include "errors/Catalogue.h"

namespace tv::rest {

// The one function meant; PGRST202 (404) when none takes the arguments, with a
// close name or argument list as hint; PGRST203 (300) when several do.
std::variant<const db::Function*, errors::ApiError>
chooseFunction(const db::SchemaCache& cache, const std::string& schema, const std::string& name,
               const std::set<std::string>& argNames, errors::CallArguments given);

// The function a POST's JSON body goes to whole under `Prefer: params=single-object`: the one of
// that name taking a single json or jsonb parameter, named or not, whatever the body's keys.
std::variant<const db::Function*, errors::ApiError>
chooseSingleObjectFunction(const db::SchemaCache& cache, const std::string& schema, const std::string& name);

} // namespace tv::rest
