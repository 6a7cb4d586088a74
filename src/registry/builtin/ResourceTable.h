// Resource tables: handles that commands give to pages by a random unsigned 32-bit id, each with
// a close action. One table per web view, one per window and one for the application; `close`
// of the resources group looks in them in that order. Each table keeps at most max_count
// resources and max_bytes of what they hold in memory: past either, add refuses with an error
// naming the bound, so a page that never closes its handles cannot fill the memory.
//
//     auto rid = TRY(tables.for_webview("main").add(std::make_shared<Resource>([file] { file->close(); })));
//     TRY(tables.close(rid, { "main", "main" }));     // "The resource id 7 is invalid." the 2nd time
//     tables.clear_all();                              // at exit
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

namespace tourvane {

class Resource {
public:
    explicit Resource(std::function<void()> on_close = {}) : m_on_close(std::move(on_close)) {}
    virtual ~Resource() = default;
    // The memory the resource holds, counted against its table's byte budget.
    virtual std::size_t kept_bytes() const { return 0; }
    void close() {
        if (auto action = std::exchange(m_on_close, {}))
            action();
    }

private:
    std::function<void()> m_on_close;
};

class ResourceTable {
public:
    // The bounds of one table. Open files count too: a page's handles stay far below the
    // process's descriptors.
    static constexpr std::size_t max_count = 256;
    static constexpr std::size_t max_bytes = std::size_t(512) << 20;

    // Draws a random id not yet in the table (`draw` is the system's random source by default);
    // refused when the resource would take the table past max_count or max_bytes.
    ErrorOr<std::uint32_t> add(std::shared_ptr<Resource>);
    std::shared_ptr<Resource> get(std::uint32_t rid);
    // Removes the resource without closing it.
    std::shared_ptr<Resource> take(std::uint32_t rid);
    // Closes every resource and empties the table.
    void clear();
    std::size_t size();
    std::size_t kept_bytes();

    // Tests replace the random source to force collisions.
    std::function<std::uint32_t()> draw;

private:
    std::mutex m_lock;
    std::map<std::uint32_t, std::shared_ptr<Resource>> m_resources;
    std::size_t m_kept_bytes{0};
};

class ResourceTables {
public:
    struct Owner {
        std::string window;
        std::string webview;
    };

    ResourceTable& application() { return m_application; }
    ResourceTable& for_window(std::string const& label);
    ResourceTable& for_webview(std::string const& label);

    // Finds the id in the web view's table, then the window's, then the application's; removes
    // it from the first that holds it and closes it.
    ErrorOr<void> close(std::uint32_t rid, Owner const&);
    // A resource by id, looked up in the same order.
    std::shared_ptr<Resource> look_up(std::uint32_t rid, Owner const&);
    // Empties every table (the exit handling).
    void clear_all();

private:
    std::mutex m_lock;
    ResourceTable m_application;
    std::map<std::string, std::unique_ptr<ResourceTable>> m_windows;
    std::map<std::string, std::unique_ptr<ResourceTable>> m_webviews;
};

// Four bytes of the system's random source; a failure is a fatal stop ("failed to get random bytes").
std::uint32_t draw_resource_id();

} // namespace tourvane
