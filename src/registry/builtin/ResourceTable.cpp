/*
 * Hands out shared resources under random ids and closes them on request or in bulk. Each table
 * guards its map and byte total with its own lock, while ResourceTables has a separate lock for
 * the label maps. Resources leave a table under the lock but their close actions run after it is
 * released, so an action can call back into the tables. Tables are created on first use of a label
 * and are emptied but not erased, which keeps references to them valid.
 */
#include "registry/builtin/ResourceTable.h"

#include "platform/RandomBytes.h"

#include <array>
#include <cstring>
#include <source_location>
#include <vector>

namespace tourvane {

std::uint32_t draw_resource_id() {
    std::array<std::uint8_t, 4> bytes{};
    if (fill_with_system_random(bytes).is_error())
        fatal_stop("failed to get random bytes", std::source_location::current());
    std::uint32_t id = 0;
    std::memcpy(&id, bytes.data(), sizeof id);
    return id;
}

ErrorOr<std::uint32_t> ResourceTable::add(std::shared_ptr<Resource> resource) {
    // The resource must not be null, as it is asked for its size before anything else.
    auto bytes = resource->kept_bytes();
    std::lock_guard guard(m_lock);
    if (m_resources.size() >= max_count)
        return Error::with_kind("Resources", "too many resources are open: at most " +
                                                 std::to_string(max_count) +
                                                 " at once; close some before making more");
    // Comparing with the room left avoids the overflow that adding the two sizes could cause. The
    // total stays within max_bytes, so the subtraction doesn't wrap: with 400 MiB held, 112 MiB
    // still fits and one byte more is refused.
    if (bytes > max_bytes - m_kept_bytes)
        return Error::with_kind("Resources", "the open resources would hold more than " +
                                                 std::to_string(max_bytes) +
                                                 " bytes; close some before making more");
    std::uint32_t id = draw ? draw() : draw_resource_id();
    // Id 0 is as valid as any other. The draw runs under the table's lock, so a replaced draw must
    // not call this table, and it must eventually give an unused id or the loop never ends.
    while (m_resources.contains(id))
        id = draw ? draw() : draw_resource_id();
    m_kept_bytes += bytes;
    m_resources.emplace(id, std::move(resource));
    return id;
}

std::shared_ptr<Resource> ResourceTable::get(std::uint32_t rid) {
    std::lock_guard guard(m_lock);
    auto found = m_resources.find(rid);
    return found == m_resources.end() ? nullptr : found->second;
}

std::shared_ptr<Resource> ResourceTable::take(std::uint32_t rid) {
    std::lock_guard guard(m_lock);
    auto found = m_resources.find(rid);
    if (found == m_resources.end())
        return nullptr;
    auto resource = std::move(found->second);
    m_resources.erase(found);
    // The size is asked again, not remembered from add, so a resource must report the same
    // kept_bytes for as long as it is in the table or the total drifts.
    m_kept_bytes -= resource->kept_bytes();
    return resource;
}

void ResourceTable::clear() {
    std::map<std::uint32_t, std::shared_ptr<Resource>> resources;
    {
        std::lock_guard guard(m_lock);
        resources.swap(m_resources);
        m_kept_bytes = 0;
    }
    // Close actions run without the lock: one may add or close another resource.
    for (auto& [id, resource] : resources)
        resource->close();
}

std::size_t ResourceTable::size() {
    std::lock_guard guard(m_lock);
    return m_resources.size();
}

std::size_t ResourceTable::kept_bytes() {
    std::lock_guard guard(m_lock);
    return m_kept_bytes;
}

ResourceTable& ResourceTables::for_window(std::string const& label) {
    std::lock_guard guard(m_lock);
    auto& table = m_windows[label];
    if (!table)
        table = std::make_unique<ResourceTable>();
    // The reference outlives the lock because the map holds the table through a unique_ptr and no
    // code here erases entries.
    return *table;
}

ResourceTable& ResourceTables::for_webview(std::string const& label) {
    std::lock_guard guard(m_lock);
    auto& table = m_webviews[label];
    if (!table)
        table = std::make_unique<ResourceTable>();
    return *table;
}

ErrorOr<void> ResourceTables::close(std::uint32_t rid, Owner const& owner) {
    // Tables draw their ids independently, so the same id can be in two of them; the nearest one
    // wins. take removes the resource in one locked step, so of two simultaneous closes just one
    // gets it.
    for (auto* table : {&for_webview(owner.webview), &for_window(owner.window), &m_application}) {
        if (auto resource = table->take(rid)) {
            resource->close();
            return {};
        }
    }
    return Error::from_message("The resource id " + std::to_string(rid) + " is invalid.");
}

std::shared_ptr<Resource> ResourceTables::look_up(std::uint32_t rid, Owner const& owner) {
    for (auto* table : {&for_webview(owner.webview), &for_window(owner.window), &m_application}) {
        if (auto resource = table->get(rid))
            return resource;
    }
    return nullptr;
}

void ResourceTables::clear_all() {
    // The application's table first, then each window's, then each web view's.
    std::vector<ResourceTable*> tables{&m_application};
    {
        // Only the pointers are gathered under the lock. Clearing afterwards lets a close action
        // ask for a window's table without deadlocking on m_lock.
        std::lock_guard guard(m_lock);
        for (auto& [label, table] : m_windows)
            tables.push_back(table.get());
        for (auto& [label, table] : m_webviews)
            tables.push_back(table.get());
    }
    for (auto* table : tables)
        table->clear();
}

} // namespace tourvane
