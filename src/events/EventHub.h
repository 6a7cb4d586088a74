// Event delivery: the listener registry and the pages that can receive events, and the
// emissions that evaluate one delivery script in each page listening to the name.
//
//     hub.add_page({ "main", "main", true, script_runner_for(web_view) });
//     hub.emit_to_window("main", shell_event_name("resize"), resize_payload(800, 600));
//     hub.emit_to(EventTarget::labelled(EventTarget::Kind::Window, "main"), "saved", "null");
//
// Payloads are JSON texts, serialised once per emission; nothing is queued: an emission
// reaches the listeners registered at that moment only.
#pragma once

#include "events/ListenerRegistry.h"

#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace tourvane {

struct EventPage {
    std::string webview_label;
    std::string window_label;
    // The web view is its window's whole content (rule D emits to the window's label).
    bool is_window_content{true};
    // Evaluates a script in the page's main frame, from any thread.
    std::function<void(std::string)> run_script;
};

class EventHub {
public:
    ListenerRegistry& listeners() { return m_listeners; }

    void add_page(EventPage);
    void remove_page(std::string const& webview_label);
    // The page of a web view label, if it is known.
    std::optional<EventPage> page(std::string const& webview_label);

    // Every listener of the name in every page.
    void emit_to_all(std::string const& event, std::string const& payload_json);
    // `Any` is emit to all; other targets filter by the matching rules.
    void emit_to(EventTarget const&, std::string const& event, std::string const& payload_json);
    // Rule W.
    void emit_to_window(std::string const& window_label, std::string const& event,
                        std::string const& payload_json);
    void emit_to_webview(std::string const& webview_label, std::string const& event,
                         std::string const& payload_json);
    // Rule D: a drag step over a web view.
    void emit_drag(std::string const& webview_label, std::string const& event,
                   std::string const& payload_json);

private:
    void emit(std::string const& event, std::string const& payload_json,
              std::function<bool(EventTarget const&)> const& accepts);

    std::mutex m_pages_lock;
    std::map<std::string, EventPage> m_pages;
    ListenerRegistry m_listeners;
};

} // namespace tourvane
