/*
 * Looks up a command's arguments by key in its JSON body and turns each into a typed value or an
 * "InvalidArgs" error. The typed readers share one lookup, which treats a missing key and a JSON
 * null alike, and then check the kind and range of what it found. Nested and element readers are
 * the same class pointed at an inner object, with a prefix that grows so errors show the full
 * path. A reader owns no JSON: the call, and the object it points into, must outlive it.
 */
#include "ipc/Arguments.h"

#include <cstdint>

namespace tourvane {

// Has static storage because a nested reader keeps only a pointer to it.
static nlohmann::json const s_empty_object = nlohmann::json::object();

// Gives null both when the body holds something other than JSON and when the JSON is not an
// object, such as a list.
static nlohmann::json const* object_body(InvokeCall const& call) {
    auto const* body = std::get_if<nlohmann::json>(&call.body);
    return body && body->is_object() ? body : nullptr;
}

ArgumentReader::ArgumentReader(InvokeCall const& call) : m_call(call), m_object(object_body(call)) {
}

// In a reader with the prefix "options.", the key "recursive" is reported as `options.recursive`.
Error ArgumentReader::invalid(char const* key, std::string const& reason) const {
    return Error::with_kind("InvalidArgs", "invalid args `" + name_of(key) + "` for command `" +
                                               m_call.command + "`: " + reason);
}

// The result points into the body and is not a copy. Null stands for a non-object body, a missing
// key or an explicit JSON null, so optional readers treat the three as absent.
nlohmann::json const* ArgumentReader::find(char const* key) const {
    if (!m_object)
        return nullptr;
    auto found = m_object->find(key);
    if (found == m_object->end() || found->is_null())
        return nullptr;
    return &*found;
}

static std::string kind_of(nlohmann::json const& value) {
    return value.type_name();
}

ErrorOr<std::string> ArgumentReader::string(char const* key) const {
    // Tested before the lookup, since find returns null for a bad body too and the error would
    // then blame a missing key.
    if (!m_object)
        return invalid(key, "command " + m_call.command + " expects a JSON object of arguments");
    auto const* found = find(key);
    if (!found)
        return invalid(key, "command " + m_call.command + " missing required key " + name_of(key));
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

static std::string too_long(std::size_t max_bytes) {
    return "the text is longer than " + std::to_string(max_bytes) + " bytes";
}

ErrorOr<std::string> ArgumentReader::string(char const* key, std::size_t max_bytes) const {
    auto text = TRY(string(key));
    // The limit counts bytes, not characters, and is inclusive: with 4096, a text of 4096 bytes
    // passes and one of 4097 is refused.
    if (text.size() > max_bytes)
        return invalid(key, too_long(max_bytes));
    return text;
}

ErrorOr<std::optional<std::string>> ArgumentReader::optional_string(char const* key,
                                                                    std::size_t max_bytes) const {
    auto text = TRY(optional_string(key));
    if (text && text->size() > max_bytes)
        return invalid(key, too_long(max_bytes));
    return text;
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
    // is_number_integer holds for signed and unsigned values but not for 3.0, which is refused. An
    // unsigned value above INT64_MAX, such as 9223372036854775808, would turn negative in the
    // conversion below, so it is refused too.
    if (!found->is_number_integer() ||
        (found->is_number_unsigned() && found->get<std::uint64_t>() > std::uint64_t(INT64_MAX)))
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a 64-bit integer");
    return std::optional<std::int64_t>(found->get<std::int64_t>());
}

ErrorOr<std::optional<std::uint32_t>> ArgumentReader::optional_u32(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return std::optional<std::uint32_t>{};
    // JSON integers are stored as signed or unsigned, and each form needs its own range test.
    // 4294967295 passes, 4294967296 fails, and -1 fails in the signed branch.
    if (!found->is_number_integer() ||
        (found->is_number_unsigned() && found->get<std::uint64_t>() > 0xFFFFFFFFull) ||
        (!found->is_number_unsigned() &&
         (found->get<std::int64_t>() < 0 || found->get<std::int64_t>() > 0xFFFFFFFFll)))
        return invalid(key, "expected an unsigned 32-bit integer");
    // After the checks the value lies in 0 to 4294967295, so the narrowing loses nothing.
    return std::optional<std::uint32_t>(std::uint32_t(found->get<std::uint64_t>()));
}

// An absent list reads as an empty one, so callers can loop without a separate case. The result is
// a copy, independent of the call's body.
ErrorOr<nlohmann::json> ArgumentReader::array(char const* key) const {
    auto const* found = find(key);
    if (!found)
        return nlohmann::json::array();
    if (!found->is_array())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a sequence");
    return *found;
}

ErrorOr<std::vector<std::string>> ArgumentReader::string_list(char const* key, std::size_t max_bytes) const {
    auto list = TRY(array(key));
    std::vector<std::string> texts;
    // The first bad entry refuses the whole list; the error names the list's key and not the
    // entry's position.
    for (auto const& entry : list) {
        if (!entry.is_string())
            return invalid(key, "invalid type: " + kind_of(entry) + " in the list, expected a string");
        // get_ref reads the length in place, so an overlong text is refused before it is copied.
        if (entry.get_ref<std::string const&>().size() > max_bytes)
            return invalid(key, too_long(max_bytes));
        texts.push_back(entry.get<std::string>());
    }
    return texts;
}

ErrorOr<nlohmann::json> ArgumentReader::object(char const* key, bool required) const {
    auto const* found = find(key);
    if (!found) {
        if (required)
            return invalid(key, "command " + m_call.command + " missing required key " + name_of(key));
        return nlohmann::json::object();
    }
    if (!found->is_object())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a map");
    return *found;
}

ErrorOr<ArgumentReader> ArgumentReader::nested(char const* key, bool required) const {
    auto const* found = find(key);
    if (!found) {
        if (required)
            return invalid(key, "command " + m_call.command + " missing required key " + name_of(key));
        // Points to an empty object rather than to null, so a required string read from it is
        // reported as a missing key and not as a bad body.
        return ArgumentReader(m_call, &s_empty_object, name_of(key) + ".");
    }
    if (!found->is_object())
        return invalid(key, "invalid type: " + kind_of(*found) + ", expected a map");
    return ArgumentReader(m_call, found, name_of(key) + ".");
}

// The new reader keeps a pointer to `value`. When the element comes from the copy that array()
// returns, the caller must keep that list alive while the reader is in use.
ErrorOr<ArgumentReader> ArgumentReader::element(char const* key, std::size_t index,
                                                nlohmann::json const& value) const {
    // Index 2 of "files" is named "files[2]", and its field "path" is then reported as
    // "files[2].path".
    auto name = name_of(key) + "[" + std::to_string(index) + "]";
    if (!value.is_object())
        return Error::with_kind("InvalidArgs", "invalid args `" + name + "` for command `" + m_call.command +
                                                   "`: invalid type: " + kind_of(value) + ", expected a map");
    return ArgumentReader(m_call, &value, name + ".");
}

// Does no kind check, and the caller cannot tell an absent key from an explicit null.
nlohmann::json ArgumentReader::value(char const* key) const {
    auto const* found = find(key);
    return found ? *found : nlohmann::json();
}

} // namespace tourvane
