// The native record of which page listens to which event: page label -> event name -> the set
// of (target, listener id). Listener ids come from one process-wide counter that starts at 0.
// Thread-safe; one lock guards everything but the counter.
//
//     auto id = registry.next_listener_id();
//     TRY(registry.add("main", "tourvane://drag-drop", EventTarget::any(), id));
//     registry.matching_ids("main", name, [&](EventTarget const& t) { return true; });   // {id}
//     registry.remove(name, id);
#pragma once

#include "common/ErrorOr.h"
#include "events/EventTarget.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tourvane {

class ListenerRegistry {
public:
    // The most listeners one web view holds at once; past it, add refuses.
    static constexpr std::size_t max_listeners_per_page = 1000;

    std::uint32_t next_listener_id() { return m_next_id.fetch_add(1, std::memory_order_relaxed); }

    // Adds the entry, first running `before` under the registry's lock (so that an emission from
    // another thread comes after it); refuses, running nothing, when the page holds
    // max_listeners_per_page listeners already.
    ErrorOr<void> add(std::string const& page_label, std::string const& event, EventTarget, std::uint32_t id,
                      std::function<void()> const& before = {});
    // Removes every entry with this id under this name, in every page's part.
    void remove(std::string const& event, std::uint32_t id);

    // The ids of a page's listeners of `event` that `accepts` takes, or nothing when the page
    // has no listener of that name at all (then nothing is evaluated in it).
    std::optional<std::vector<std::uint32_t>>
    matching_ids(std::string const& page_label, std::string const& event,
                 std::function<bool(EventTarget const&)> const& accepts);

    // Whether any page listens to `event` with target Window or WebviewWindow of this label
    // (what holds a window's close back; a listener with target Any does not).
    bool has_window_listener(std::string const& window_label, std::string const& event);

    // The registry's lock, for an emission that must hold it across several pages.
    std::unique_lock<std::mutex> lock() { return std::unique_lock(m_lock); }
    std::optional<std::vector<std::uint32_t>>
    matching_ids_locked(std::string const& page_label, std::string const& event,
                        std::function<bool(EventTarget const&)> const& accepts);

private:
    struct Entry {
        EventTarget target;
        std::uint32_t id;
    };
    using EventMap = std::unordered_map<std::string, std::vector<Entry>>;
    struct Page {
        EventMap events;
        std::size_t count{0};
    };

    std::mutex m_lock;
    std::unordered_map<std::string, Page> m_pages;
    std::atomic<std::uint32_t> m_next_id{0};
};

} // namespace tourvane
