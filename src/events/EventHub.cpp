/*
 * Turns an emission into script runs in the pages whose listeners hold the event name. The public
 * emit functions differ just in the predicate they pass over listener targets; the private emit
 * checks the name, then locks the pages and after them the registry, and walks the pages in label
 * order. Both locks stay held while run_script is called, so that callback must not re-enter the
 * hub on the same thread.
 */
#include "events/EventHub.h"

#include "events/EventScripts.h"

namespace tourvane {

void EventHub::add_page(EventPage page) {
    std::lock_guard guard(m_pages_lock);
    // Copied before the page is moved from, so the map key does not depend on the moved page.
    // Adding a known label replaces its page.
    auto label = page.webview_label;
    m_pages.insert_or_assign(std::move(label), std::move(page));
}

void EventHub::remove_page(std::string const& webview_label) {
    std::lock_guard guard(m_pages_lock);
    m_pages.erase(webview_label);
}

std::optional<EventPage> EventHub::page(std::string const& webview_label) {
    std::lock_guard guard(m_pages_lock);
    auto found = m_pages.find(webview_label);
    if (found == m_pages.end())
        return std::nullopt;
    // Returns a copy, which stays usable after the lock is released and the page is removed.
    return found->second;
}

void EventHub::emit(std::string const& event, std::string const& payload_json,
                    std::function<bool(EventTarget const&)> const& accepts) {
    // The delivery script names the event between single quotes: a name outside the rule could
    // break out of it, so it is never emitted.
    if (!is_valid_event_name(event))
        return;
    std::lock_guard pages_guard(m_pages_lock);
    auto registry_guard = m_listeners.lock();
    for (auto const& [label, page] : m_pages) {
        // No value means the page has no entry for this name and is skipped; an empty list still
        // runs the script.
        auto ids = m_listeners.matching_ids_locked(label, event, accepts);
        if (ids && page.run_script)
            page.run_script(delivery_script(event, payload_json, *ids));
    }
}

void EventHub::emit_to_all(std::string const& event, std::string const& payload_json) {
    emit(event, payload_json, [](EventTarget const&) { return true; });
}

void EventHub::emit_to(EventTarget const& target, std::string const& event, std::string const& payload_json) {
    if (target.kind == EventTarget::Kind::Any)
        return emit_to_all(event, payload_json);
    emit(event, payload_json,
         [&target](EventTarget const& listener) { return emission_reaches(target, listener); });
}

void EventHub::emit_to_window(std::string const& window_label, std::string const& event,
                              std::string const& payload_json) {
    // Unlike emit_to with a Window target, this also reaches WebviewWindow listeners of the label
    // and passes over AnyLabel ones.
    emit(event, payload_json, [&window_label](EventTarget const& listener) {
        return window_emission_reaches(window_label, listener);
    });
}

void EventHub::emit_to_webview(std::string const& webview_label, std::string const& event,
                               std::string const& payload_json) {
    emit(event, payload_json, [&webview_label](EventTarget const& listener) {
        return webview_emission_reaches(webview_label, listener);
    });
}

void EventHub::emit_drag(std::string const& webview_label, std::string const& event,
                         std::string const& payload_json) {
    // page() has released the pages lock by the time emit takes it again.
    auto known = page(webview_label);
    if (known && known->is_window_content)
        return emit_to(EventTarget::labelled(EventTarget::Kind::AnyLabel, known->window_label), event,
                       payload_json);
    emit_to_webview(webview_label, event, payload_json);
}

} // namespace tourvane
