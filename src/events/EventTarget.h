// Whom an emission is for, or whom a listener listens to, and the rules that match the two.
// Its JSON form is {"kind": "Window", "label": "main"} (no label for Any and App).
//
//     auto target = TRY(EventTarget::from_json(arguments.value("target")));
//     target.to_json_text();   // {"kind":"Window","label":"main"}
#pragma once

#include "common/ErrorOr.h"

#include <nlohmann/json.hpp>
#include <string>

namespace tourvane {

struct EventTarget {
    enum class Kind {
        Any,
        AnyLabel,
        App,
        Window,
        Webview,
        WebviewWindow,
    };
    Kind kind{Kind::Any};
    std::string label;

    static EventTarget any() { return {Kind::Any, {}}; }
    static EventTarget labelled(Kind kind, std::string label) { return {kind, std::move(label)}; }

    // The error's message is the reader's own reason (an unknown kind, a missing label).
    static ErrorOr<EventTarget> from_json(nlohmann::json const&);
    // Compact JSON, "kind" first, then "label" for the labelled kinds.
    std::string to_json_text() const;
    bool has_label() const;

    bool operator==(EventTarget const&) const = default;
};

// Whether a listener with target `listener` hears an emission to `emission` (not to all).
bool emission_reaches(EventTarget const& emission, EventTarget const& listener);
// Rule W: an emission to a window reaches Any, and Window or WebviewWindow with its label.
bool window_emission_reaches(std::string const& window_label, EventTarget const& listener);
// An emission to a web view reaches Any, and Webview or WebviewWindow with its label.
bool webview_emission_reaches(std::string const& webview_label, EventTarget const& listener);

// Event names: letters and digits in the Unicode sense and "-", "/", ":", "_"; empty allowed.
bool is_valid_event_name(std::string_view);
inline constexpr char invalid_event_name_reason[] =
    "Event name must include only alphanumeric characters, `-`, `/`, `:` and `_`.";

} // namespace tourvane
