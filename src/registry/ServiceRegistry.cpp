/*
 * Keeps the services in one ordered list behind a lock and walks it in that order for start-up,
 * run events and visits. A service joins either uninitialised, to be started by the later pass
 * over the list, or already started; a flag on each entry stops that pass from starting it twice.
 * The mutex is not recursive, so code called during a walk must not call back into a method that
 * locks, not even to ask for the size.
 */
#include "registry/ServiceRegistry.h"

#include "context/Configuration.h"

#include <algorithm>

namespace tourvane {

namespace {

// Keeps only the message of the cause; its kind is replaced by the common one.
Error initialisation_failure(std::string_view name, Error const& error) {
    return Error::with_details("PluginInitialization", {std::string(name), error.message()});
}

} // namespace

bool ServiceRegistry::is_reserved_name(std::string_view name) {
    return name == "core" || name == "tourvane";
}

ErrorOr<void> ServiceRegistry::register_service(std::unique_ptr<NativeService> service) {
    if (is_reserved_name(service->name()))
        return Error::with_kind("ReservedName", std::string(service->name()));
    std::lock_guard guard(m_lock);
    // Removing and then appending moves a replaced name to the end: shell, sql, shell leaves sql,
    // shell.
    std::erase_if(m_entries, [&](Entry const& entry) { return entry.service->name() == service->name(); });
    m_entries.push_back({std::move(service), false});
    return {};
}

ErrorOr<void> ServiceRegistry::add_and_initialise(Application& application,
                                                  std::unique_ptr<NativeService> service,
                                                  Configuration const& configuration) {
    if (is_reserved_name(service->name()))
        return Error::with_kind("ReservedName", std::string(service->name()));
    // Runs before the lock is taken and before the list changes, so a failure leaves an older
    // entry of the same name in place.
    if (auto result =
            service->initialise(application, configuration.section_for(std::string(service->name())));
        result.is_error())
        return initialisation_failure(service->name(), result.error());
    std::lock_guard guard(m_lock);
    std::erase_if(m_entries, [&](Entry const& entry) { return entry.service->name() == service->name(); });
    m_entries.push_back({std::move(service), true});
    return {};
}

ErrorOr<void> ServiceRegistry::initialise_all(Application& application, Configuration const& configuration) {
    std::lock_guard guard(m_lock);
    for (auto& entry : m_entries) {
        if (entry.initialised)
            continue;
        auto name = std::string(entry.service->name());
        if (auto result = entry.service->initialise(application, configuration.section_for(name));
            result.is_error())
            return initialisation_failure(name, result.error());
        // Set only after success, so a repeated call skips the started entries and resumes at the
        // one that failed.
        entry.initialised = true;
    }
    return {};
}

void ServiceRegistry::deliver_run_event(Application& application, RunEvent& event) {
    std::lock_guard guard(m_lock);
    for (auto& entry : m_entries)
        entry.service->on_run_event(application, event);
}

void ServiceRegistry::for_each_entry(std::function<void(NativeService&)> const& visit) {
    std::lock_guard guard(m_lock);
    for (auto& entry : m_entries)
        visit(*entry.service);
}

std::size_t ServiceRegistry::size() {
    std::lock_guard guard(m_lock);
    return m_entries.size();
}

} // namespace tourvane
