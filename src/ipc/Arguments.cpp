#include "ipc/Arguments.h"

namespace tourvane {

Error ArgumentReader::invalid(char const* key, std::string const& reason) const {
    return Error::with_kind("InvalidArgs", "invalid args `" + std::string(key) + "` for command `" +
                                               m_call.command + "`: " + reason);
}

nlohmann::json const* ArgumentReader::find(char const* key) const {
    auto const* body = std::get_if<nlohmann::json>(&m_call.body);
    if (!body || !body->is_object())
        return nullptr;
    auto found = body->find(key);
    if (found == body->end() || found->is_null())
        return nullptr;
    return &*found;
}

static std::string kind_of(nlohmann::json const& value) {
    return value.type_name();
}

ErrorOr<std::string> ArgumentReader::string(char const* key) const {
    if (!std::holds_alternative<nlohmann::json>(m_call.body) ||
        !std::get<nlohmann::json>(m_call.body).is_object())
        return invalid(key, "command " + m_call.command + " expects a JSON object of arguments");
    auto const* found = find(key);
    if (!found)
        return invalid(key, "command " + m_call.command + " missing required key " + key);
    if (!found->is_string())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a string");
    return found->get<std::string>();
}

ErrorOr<std::optional<std::string>> ArgumentReader::optional_string(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return std::optional<std::string>{};
    if (!found->is_string())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a string");
    return std::optional<std::string>(found->get<std::string>());
}

ErrorOr<std::optional<bool>> ArgumentReader::optional_bool(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return std::optional<bool>{};
    if (!found->is_boolean())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a boolean");
    return std::optional<bool>(found->get<bool>());
}

ErrorOr<std::optional<std::int64_t>> ArgumentReader::optional_integer(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return std::optional<std::int64_t>{};
    if (!found->is_number_integer())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected an integer");
    return std::optional<std::int64_t>(found->get<std::int64_t>());
}

ErrorOr<std::optional<std::uint32_t>> ArgumentReader::optional_u32(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return std::optional<std::uint32_t>{};
    if (!found->is_number_integer() || found->get<std::int64_t>() < 0 ||
        found->get<std::int64_t>() > 0xFFFFFFFFll)
        return invalid(key, "expected an unsigned 32-bit integer");
    return std::optional<std::uint32_t>(found->get<std::uint32_t>());
}

ErrorOr<nlohmann::json> ArgumentReader::array(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return nlohmann::json::array();
    if (!found->is_array())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a sequence");
    return *found;
}

ErrorOr<nlohmann::json> ArgumentReader::object(char const* key, bool required) const {
    auto const* found = find(key);
    if (!found) {
        if (required)
            return invalid(key, "command " + m_call.command + " missing required key " + key);
        return nlohmann::json::object();
    }
    if (!found->is_object())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a map");
    return *found;
}

nlohmann::json ArgumentReader::value(char const* key) const {
    auto const* found = find(key);
    return found ? *found : nlohmann::json();
}

} // namespace tourvane
