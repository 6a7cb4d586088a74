// Reads a command's arguments from its JSON body, refusing bad input with the "invalid args"
// message that names the argument, the command and the reason, before any handler runs.
//
//     struct LoadArguments {
//         std::string db;
//         static ErrorOr<LoadArguments> decode(ArgumentReader& reader) { return LoadArguments {
//         TRY(reader.string("db")) }; }
//     };
//
// An object argument is read field by field with a nested reader, whose refusals name the field
// by its path ("options.recursive"):
//
//     auto options = TRY(reader.nested("options"));
//     bool recursive = TRY(options.optional_bool("recursive")).value_or(false);
#pragma once

#include "common/ErrorOr.h"
#include "ipc/Invoke.h"

#include <cstdint>
#include <optional>

namespace tourvane {

// Bounds of the texts a page sends that reach the toolkit, the X server or the desktop's services,
// which fail hard on sizes far beyond what a person reads (X ends the program on a request longer
// than it takes).
inline constexpr std::size_t max_title_bytes = 4096;        // titles, labels, names, paths shown
inline constexpr std::size_t max_message_bytes = 64 * 1024; // dialog and notification texts

class ArgumentReader {
public:
    explicit ArgumentReader(InvokeCall const& call);

    InvokeCall const& call() const { return m_call; }

    ErrorOr<std::string> string(char const* key) const;
    ErrorOr<std::optional<std::string>> optional_string(char const* key) const;
    // The same, refusing a text longer than `max_bytes`.
    ErrorOr<std::string> string(char const* key, std::size_t max_bytes) const;
    ErrorOr<std::optional<std::string>> optional_string(char const* key, std::size_t max_bytes) const;
    ErrorOr<std::optional<bool>> optional_bool(char const* key) const;
    ErrorOr<std::optional<std::int64_t>> optional_integer(char const* key) const;
    ErrorOr<std::optional<std::uint32_t>> optional_u32(char const* key) const;
    ErrorOr<nlohmann::json> array(char const* key) const;
    // An optional list of texts (empty when absent), each at most `max_bytes` long.
    ErrorOr<std::vector<std::string>> string_list(char const* key, std::size_t max_bytes = SIZE_MAX) const;
    // An object argument (or an empty object when absent and `required` is false).
    ErrorOr<nlohmann::json> object(char const* key, bool required = false) const;
    // A reader over an object argument (an empty one when absent and `required` is false).
    ErrorOr<ArgumentReader> nested(char const* key, bool required = false) const;
    // A reader over one element of a list argument, named "key[index]"; the element must be an object.
    ErrorOr<ArgumentReader> element(char const* key, std::size_t index, nlohmann::json const& value) const;
    // Any JSON value; null when absent.
    nlohmann::json value(char const* key) const;

    Error invalid(char const* key, std::string const& reason) const;

private:
    ArgumentReader(InvokeCall const& call, nlohmann::json const* object, std::string prefix)
        : m_call(call), m_object(object), m_prefix(std::move(prefix)) {}
    nlohmann::json const* find(char const* key) const;
    std::string name_of(char const* key) const { return m_prefix + key; }
    InvokeCall const& m_call;
    // The object the keys are looked up in; null when the body is not a JSON object.
    nlohmann::json const* m_object;
    std::string m_prefix;
};

} // namespace tourvane
