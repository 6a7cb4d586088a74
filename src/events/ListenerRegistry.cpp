/*
 * Stores listeners by page label and event name, and finds the ids whose targets a predicate
 * accepts. Each page also carries a count over all its names, which add and remove keep equal to
 * the entries held. Methods take m_lock themselves, except matching_ids_locked, whose caller must
 * already hold it, as the hub does to query many pages under one lock.
 */
#include "events/ListenerRegistry.h"

#include <algorithm>

namespace tourvane {

ErrorOr<void> ListenerRegistry::add(std::string const& page_label, std::string const& event,
                                    EventTarget target, std::uint32_t id,
                                    std::function<void()> const& before) {
    std::lock_guard guard(m_lock);
    auto& page = m_pages[page_label];
    // Checked before the name's entry is created, so a refused add leaves no empty list that would
    // make the page count as listening.
    if (page.count >= max_listeners_per_page)
        return Error::with_kind("Events", "too many event listeners in this page: at most " +
                                              std::to_string(max_listeners_per_page) +
                                              " at once; unlisten some before adding more");
    // Runs under the lock and before the entry exists, so a lookup that takes the lock cannot find
    // the listener until this has returned. It also runs when the entry turns out to be a
    // duplicate.
    if (before)
        before();
    auto& entries = page.events[event];
    // A set: the same (target, id) is held once.
    for (auto const& entry : entries)
        if (entry.id == id && entry.target == target)
            return {};
    entries.push_back({std::move(target), id});
    ++page.count;
    return {};
}

void ListenerRegistry::remove(std::string const& event, std::uint32_t id) {
    std::lock_guard guard(m_lock);
    for (auto& [label, page] : m_pages) {
        auto found = page.events.find(event);
        if (found == page.events.end())
            continue;
        // Removes the id whatever its target; erase_if returns how many entries went, which keeps
        // the count exact.
        page.count -= std::erase_if(found->second, [id](Entry const& entry) { return entry.id == id; });
        // Dropping the emptied name makes later lookups return no value instead of an empty list.
        if (found->second.empty())
            page.events.erase(found);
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
    auto entries = page->second.events.find(event);
    if (entries == page->second.events.end())
        return std::nullopt;
    // Ids come out in the order they were added, and stay empty when the name has listeners but
    // none is accepted.
    std::vector<std::uint32_t> ids;
    for (auto const& entry : entries->second)
        if (accepts(entry.target))
            ids.push_back(entry.id);
    return ids;
}

bool ListenerRegistry::has_window_listener(std::string const& window_label, std::string const& event) {
    std::lock_guard guard(m_lock);
    // Searches all pages, since a listener for this window may be registered from another page.
    for (auto const& [label, page] : m_pages) {
        auto found = page.events.find(event);
        if (found == page.events.end())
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
