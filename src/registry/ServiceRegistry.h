// The ordered, locked list of native services and built-in command groups.
//
// Registration order is initialisation order, page-script order and exit-hook order. The lock
// is held for the whole of initialise_all() and of each run event's series of hook calls, so a
// start-up step or hook must not register or initialise another entry.
//
//     registry.register_service(std::make_unique<ShellService>());     // before the app exists
//     TRY(registry.add_and_initialise(app, std::make_unique<PathGroup>(), sections));
//     TRY(registry.initialise_all(app, configuration));
#pragma once

#include "common/ErrorOr.h"
#include "registry/NativeService.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tourvane {

struct Configuration;

class ServiceRegistry {
public:
    // Names no entry may take: the core command namespace and the shell's own name.
    static bool is_reserved_name(std::string_view);

    // Adds an entry before the application exists; one with the same name is removed first.
    ErrorOr<void> register_service(std::unique_ptr<NativeService>);

    // Runs the entry's start-up step with its section, then registers it; on failure the entry
    // is discarded and the error returned.
    ErrorOr<void> add_and_initialise(Application&, std::unique_ptr<NativeService>, Configuration const&);

    // Runs the start-up step of every entry not yet initialised, in registry order; stops at the
    // first failure, reported as the initialisation failure of that entry.
    ErrorOr<void> initialise_all(Application&, Configuration const&);

    // Delivers a run event to every entry in registry order.
    void deliver_run_event(Application&, RunEvent&);

    void for_each_entry(std::function<void(NativeService&)> const&);
    std::size_t size();

private:
    struct Entry {
        std::unique_ptr<NativeService> service;
        bool initialised{false};
    };

    std::mutex m_lock;
    std::vector<Entry> m_entries;
};

} // namespace tourvane
