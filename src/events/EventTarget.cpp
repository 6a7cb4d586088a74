/*
 * Reads and writes event targets as JSON, decides which listener targets an emission reaches, and
 * checks event names. One table of kind names serves both reading and writing, so the two
 * directions cannot disagree. The three matching functions are separate rules with different
 * answers for the same pair of targets.
 */
#include "events/EventTarget.h"

#include <array>
#include <glib.h>

namespace tourvane {

namespace {

struct KindName {
    EventTarget::Kind kind;
    char const* name;
};

// A new kind needs a row here: without one it is rejected on reading and written as "Any". The
// error text listing the variants is kept by hand in from_json.
constexpr std::array<KindName, 6> s_kind_names{{
    {EventTarget::Kind::Any, "Any"},
    {EventTarget::Kind::AnyLabel, "AnyLabel"},
    {EventTarget::Kind::App, "App"},
    {EventTarget::Kind::Window, "Window"},
    {EventTarget::Kind::Webview, "Webview"},
    {EventTarget::Kind::WebviewWindow, "WebviewWindow"},
}};

char const* name_of(EventTarget::Kind kind) {
    for (auto const& entry : s_kind_names)
        if (entry.kind == kind)
            return entry.name;
    return "Any";
}

} // namespace

bool EventTarget::has_label() const {
    return kind != Kind::Any && kind != Kind::App;
}

ErrorOr<EventTarget> EventTarget::from_json(nlohmann::json const& value) {
    if (!value.is_object())
        return Error::from_message("invalid type: " + std::string(value.type_name()) +
                                   ", expected internally tagged enum EventTarget");
    auto kind_entry = value.find("kind");
    if (kind_entry == value.end())
        return Error::from_message("missing field `kind`");
    if (!kind_entry->is_string())
        return Error::from_message("invalid type: " + std::string(kind_entry->type_name()) +
                                   ", expected a string");
    auto kind_name = kind_entry->get<std::string>();
    for (auto const& entry : s_kind_names) {
        if (kind_name != entry.name)
            continue;
        // The kind settles whether a label is read, so {"kind":"App","label":"x"} parses to App
        // with an empty label, while Window without one is an error.
        EventTarget target{entry.kind, {}};
        if (!target.has_label())
            return target;
        auto label = value.find("label");
        if (label == value.end())
            return Error::from_message("missing field `label`");
        if (!label->is_string())
            return Error::from_message("invalid type: " + std::string(label->type_name()) +
                                       ", expected a string");
        target.label = label->get<std::string>();
        return target;
    }
    return Error::from_message(
        "unknown variant `" + kind_name +
        "`, expected one of `Any`, `AnyLabel`, `App`, `Window`, `Webview`, `WebviewWindow`");
}

std::string EventTarget::to_json_text() const {
    std::string text = std::string("{\"kind\":\"") + name_of(kind) + "\"";
    // dump() adds the quotes and escapes the label, so a label a"b is written as "a\"b".
    if (has_label())
        text += ",\"label\":" + nlohmann::json(label).dump();
    return text + "}";
}

bool emission_reaches(EventTarget const& emission, EventTarget const& listener) {
    using Kind = EventTarget::Kind;
    if (listener.kind == Kind::Any || emission.kind == Kind::Any)
        return true;
    // App has no label to compare, so it is settled before the label check.
    if (emission.kind == Kind::App)
        return listener.kind == Kind::App;
    if (listener.kind == Kind::Any || listener.kind == Kind::App || listener.label != emission.label)
        return false;
    // AnyLabel on either side matches any labelled kind, since the labels are already known to be
    // equal.
    if (emission.kind == Kind::AnyLabel || listener.kind == Kind::AnyLabel)
        return true;
    // Kinds must be identical here: Window "main" does not reach WebviewWindow "main", though
    // window_emission_reaches accepts that pair.
    return listener.kind == emission.kind;
}

bool window_emission_reaches(std::string const& window_label, EventTarget const& listener) {
    using Kind = EventTarget::Kind;
    return listener.kind == Kind::Any ||
           ((listener.kind == Kind::Window || listener.kind == Kind::WebviewWindow) &&
            listener.label == window_label);
}

// Mirrors the window rule with Webview in place of Window; an AnyLabel listener is not reached by
// either.
bool webview_emission_reaches(std::string const& webview_label, EventTarget const& listener) {
    using Kind = EventTarget::Kind;
    return listener.kind == Kind::Any ||
           ((listener.kind == Kind::Webview || listener.kind == Kind::WebviewWindow) &&
            listener.label == webview_label);
}

bool is_valid_event_name(std::string_view name) {
    // Must come first, because the GLib calls below assume valid UTF-8 and could step past the end
    // on a cut-off sequence.
    if (!g_utf8_validate(name.data(), static_cast<gssize>(name.size()), nullptr))
        return false;
    char const* end = name.data() + name.size();
    // Advances by whole characters, not bytes, so a multi-byte letter is classified once. An empty
    // name skips the loop and passes.
    for (char const* at = name.data(); at < end; at = g_utf8_next_char(at)) {
        gunichar character = g_utf8_get_char(at);
        if (character == '-' || character == '/' || character == ':' || character == '_')
            continue;
        if (!g_unichar_isalnum(character))
            return false;
    }
    return true;
}

} // namespace tourvane
