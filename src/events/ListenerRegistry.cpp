#include "events/ListenerRegistry.h"

#include <algorithm>

namespace tourvane {

void ListenerRegistry::add(std::string const& page_label, std::string const& event, EventTarget target,
                           std::uint32_t id) {
    std::lock_guard guard(m_lock);
    auto& entries = m_pages[page_label][event];
    // A set: the same (target, id) is held once.
    for (auto const& entry : entries)
        if (entry.id == id && entry.target == target)
            return;
    entries.push_back({std::move(target), id});
}

void ListenerRegistry::remove(std::string const& event, std::uint32_t id) {
    std::lock_guard guard(m_lock);
    for (auto& [label, events] : m_pages) {
        auto found = events.find(event);
        if (found == events.end())
            continue;
        std::erase_if(found->second, [id](Entry const& entry) { return entry.id == id; });
        if (found->second.empty())
            events.erase(found);
    }
}

std::optional<std::vector<std::uint32_t>>
ListenerRegistry::matching_ids(std::string const& page_label, std::string const& event,
                               std::function<bool(EventTarget const&)> const& accepts) {
    std::lock_guard guard(m_lock);
    return matching_ids_locked(page_label, event, accepts);
}

std::optional<std::vector<std::uint32_t>>
ListenerRegistry::matching_ids_locked(std::string const& page_label, std::string const& event,
                                      std::function<bool(EventTarget const&)> const& accepts) {
    auto page = m_pages.find(page_label);
    if (page == m_pages.end())
        return std::nullopt;
    auto entries = page->second.find(event);
    if (entries == page->second.end())
        return std::nullopt;
    std::vector<std::uint32_t> ids;
    for (auto const& entry : entries->second)
        if (accepts(entry.target))
            ids.push_back(entry.id);
    return ids;
}

bool ListenerRegistry::has_window_listener(std::string const& window_label, std::string const& event) {
    std::lock_guard guard(m_lock);
    for (auto const& [label, events] : m_pages) {
        auto found = events.find(event);
        if (found == events.end())
            continue;
        for (auto const& entry : found->second) {
            if ((entry.target.kind == EventTarget::Kind::Window ||
                 entry.target.kind == EventTarget::Kind::WebviewWindow) &&
                entry.target.label == window_label)
                return true;
        }
    }
    return false;
}

} // namespace tourvane
