// Reads a command's arguments from its JSON body, refusing bad input with the "invalid args"
// message that names the argument, the command and the reason, before any handler runs.
//
//     struct LoadArguments {
//         std::string db;
//         static ErrorOr<LoadArguments> decode(ArgumentReader& reader) { return LoadArguments {
//         TRY(reader.string("db")) }; }
//     };
#pragma once

#include "common/ErrorOr.h"
#include "ipc/Invoke.h"

#include <optional>

namespace tourvane {

class ArgumentReader {
public:
    explicit ArgumentReader(InvokeCall const& call) : m_call(call) {}

    InvokeCall const& call() const { return m_call; }

    ErrorOr<std::string> string(char const* key) const;
    ErrorOr<std::optional<std::string>> optional_string(char const* key) const;
    ErrorOr<std::optional<bool>> optional_bool(char const* key) const;
    ErrorOr<std::optional<std::int64_t>> optional_integer(char const* key) const;
    ErrorOr<std::optional<std::uint32_t>> optional_u32(char const* key) const;
    ErrorOr<nlohmann::json> array(char const* key) const;
    // An object argument (or an empty object when absent and `required` is false).
    ErrorOr<nlohmann::json> object(char const* key, bool required = false) const;
    // Any JSON value; null when absent.
    nlohmann::json value(char const* key) const;

    Error invalid(char const* key, std::string const& reason) const;

private:
    nlohmann::json const* find(char const* key) const;
    InvokeCall const& m_call;
};

} // namespace tourvane
