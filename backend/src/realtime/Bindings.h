#pragma once
// postgres_changes bindings of a channel join: which table, which events and
// an optional filter "column=op.value". Parsed and checked at join time; the
// server answers the bindings back in the order given, each with its id.
//
//   auto b = parseBinding({{"event","*"},{"schema","public"},{"table","artist_members"},
//                          {"filter","user_id=eq.42"}}, 7);
//   if (matches(std::get<Binding>(b), "artist_members", "INSERT", row)) ...
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tv::realtime {

enum class FilterOp { Eq, Neq, In };

struct Filter {
    std::string column;
    FilterOp op = FilterOp::Eq;
    std::vector<std::string> values; // one for eq/neq, the list for in
};

struct Binding {
    std::int64_t id = 0;
    std::string event;  // "*", "INSERT", "UPDATE" or "DELETE"
    std::string schema; // always "public"
    std::string table;  // "" or "*" for every table of the schema
    std::optional<Filter> filter;
    nlohmann::json echo; // what the client sent, answered back with the id
};

struct BindingProblem {
    std::string message;
};

std::variant<Binding, BindingProblem> parseBinding(const nlohmann::json& spec, std::int64_t id);
std::variant<Filter, BindingProblem> parseFilter(const std::string& text);

// Whether a change of `table` of kind `type` whose row (the new row, or the
// old one for a delete) is `row` reaches this binding. Values compare in
// their text form, as the filter was written.
bool matches(const Binding& binding, const std::string& table, const std::string& type,
             const nlohmann::json& row);

// The text form of a JSON value as a filter compares it ("5", "true", "abc").
std::optional<std::string> filterText(const nlohmann::json& value);

bool validIdentifier(const std::string& name);

} // namespace tv::realtime
