/*
 * Picks which overload of a database function a call means. chooseFunction keeps the callable
 * overloads and sorts them into those whose parameters fit the given names and those that take the
 * whole body as one argument; the first group wins if it has any member. One candidate is returned
 * as a pointer obtained from the cache, several give an ambiguity error, none an unknown-function
 * error with a hint. chooseSingleObjectFunction skips the names and looks at the parameter's type
 * alone.
 */
#include "rest/FunctionChoice.h"

#include <algorithm>
#include <vector>

#include "rest/NearestName.h"

namespace tv::rest {

using errors::CallArguments;

namespace {

bool rawBody(CallArguments given) {
    return given == CallArguments::Text || given == CallArguments::Xml || given == CallArguments::Bytes;
}

// Whether the names given are the function's parameters: all of those without
// a default, and any of those with one.
bool takesNames(const db::Function& f, const std::set<std::string>& given, CallArguments how) {
    if (rawBody(how)) // raw text or bytes name no arguments: only a function taking the body whole takes them
        return false;
    // Without parameters, a single given name is enough to rule the function out.
    if (f.args.empty())
        return given.empty();
    std::set<std::string> required, optional;
    // Relies on parameters with defaults coming after those without, as Postgres demands.
    for (std::size_t i = 0; i < f.args.size(); ++i)
        (i < f.requiredCount() ? required : optional).insert(f.args[i].name);
    std::set<std::string> rest;
    // Removes the optional names from the given ones; what remains must be exactly the required
    // set. For f(a, b, c with a default), {a, b} and {a, b, c} fit, {a} lacks b, and {a, b, d}
    // fails because the unknown d remains. Both ranges must be sorted, which std::set ensures.
    std::set_difference(given.begin(), given.end(), optional.begin(), optional.end(),
                        std::inserter(rest, rest.end()));
    return rest == required;
}

// Whether a POST body, whatever its keys, is the function's one unnamed argument.
bool takesBody(const db::Function& f, CallArguments how) {
    if (!f.takesWholeBody())
        return false;
    const auto& type = f.args.front().type;
    switch (how) {
    case CallArguments::Json:
        return type == "json" || type == "jsonb";
    case CallArguments::Text:
        return type == "text";
    case CallArguments::Xml:
        // An XML body fits text as well as xml, so two overloads that differ in just this are
        // ambiguous for it.
        return type == "text" || type == "xml";
    case CallArguments::Bytes:
        return type == "bytea";
    case CallArguments::Query:
        return false;
    }
    return false;
}

std::string signature(const db::Function& f) {
    std::string out = f.schema + "." + f.name + "(";
    // Reads like a call with types for values, such as api.add(a => integer, b => integer).
    for (std::size_t i = 0; i < f.args.size(); ++i)
        out += (i ? ", " : "") + f.args[i].name + " => " + f.args[i].type;
    return out + ")";
}

errors::ApiError ambiguous(std::vector<const db::Function*> candidates) {
    // Listed by their parameters (names, then types), whatever order they were created in.
    auto parameters = [](const db::Function* f) {
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& a : f->args)
            out.emplace_back(a.name, a.type);
        return out;
    };
    std::sort(candidates.begin(), candidates.end(),
              [&](const db::Function* a, const db::Function* b) { return parameters(a) < parameters(b); });
    std::vector<std::string> signatures;
    for (const auto* f : candidates)
        signatures.push_back(signature(*f));
    return errors::ambiguousFunction(signatures);
}

// "(a, b)": argument names sorted, as the hint compares argument lists.
std::string nameList(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names)
        out += (out.empty() ? "" : ", ") + n;
    return "(" + out + ")";
}

// A function of a close name, or, when the name exists, the closest argument list of its functions.
nlohmann::json hintFor(const db::SchemaCache& cache, const std::string& schema, const std::string& name,
                       const std::vector<const db::Function*>& overloads,
                       const std::set<std::string>& given) {
    std::optional<std::string> near;
    // No overloads means the name itself may be mistyped, so names are compared. Otherwise the
    // arguments are at fault: given a and c where add takes a and b, "(a, c)" is compared with
    // "(a, b)" and the hint may propose api.add(a, b).
    if (overloads.empty()) {
        near = nearestName(cache.callableFunctionNames(schema), name);
    } else {
        std::vector<std::string> lists;
        for (const auto* f : overloads) {
            std::set<std::string> names;
            for (const auto& a : f->args)
                names.insert(a.name);
            lists.push_back(nameList(names));
        }
        if (auto list = nearestName(lists, nameList(given)))
            near = name + *list;
    }
    if (!near)
        return nullptr;
    return "Perhaps you meant to call the function " + schema + "." + *near;
}

} // namespace

std::variant<const db::Function*, errors::ApiError>
chooseFunction(const db::SchemaCache& cache, const std::string& schema, const std::string& name,
               const std::set<std::string>& argNames, CallArguments given) {
    std::vector<const db::Function*> overloads;
    for (const auto* f : cache.functions(schema, name))
        if (f->callable)
            overloads.push_back(f);
    std::vector<const db::Function*> byNames, byBody;
    for (const auto* f : overloads) {
        if (takesNames(*f, argNames, given))
            byNames.push_back(f);
        else if (takesBody(*f, given))
            byBody.push_back(f);
    }
    // With f(a integer) and an f of one unnamed json parameter, the body {"a": 1} goes to the
    // first and {"x": 1} to the second. Several matches by name are an error even if exactly one
    // function takes the body.
    const auto& chosen = byNames.empty() ? byBody : byNames;
    if (chosen.size() == 1)
        return chosen.front();
    if (chosen.size() > 1)
        return ambiguous(chosen);
    return errors::unknownFunction(schema, name, std::vector<std::string>(argNames.begin(), argNames.end()),
                                   given, hintFor(cache, schema, name, overloads, argNames));
}

std::variant<const db::Function*, errors::ApiError>
chooseSingleObjectFunction(const db::SchemaCache& cache, const std::string& schema, const std::string& name) {
    std::vector<const db::Function*> chosen;
    // The parameter may have any name, since the whole object is its value.
    for (const auto* f : cache.functions(schema, name))
        if (f->callable && f->args.size() == 1 &&
            (f->args.front().type == "json" || f->args.front().type == "jsonb"))
            chosen.push_back(f);
    if (chosen.size() == 1)
        return chosen.front();
    if (chosen.size() > 1)
        return ambiguous(chosen);
    return errors::unknownFunction(
        schema, name, {}, CallArguments::Json,
        "A call with Prefer: params=single-object goes to a function of one json or "
        "jsonb parameter.");
}

} // namespace tv::rest
