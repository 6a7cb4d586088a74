// The application's managed states: one value per type, registered once during start-up and
// looked up by type afterwards.
//
//     states.register_state(ProcessEnvironment { arguments });   // false if already there
//     auto& environment = states.look_up_state<ProcessEnvironment>();
#pragma once

#include "common/ErrorOr.h"

#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace tourvane {

class ManagedStates {
public:
    // Stores the value unless one of its type is already there; reports whether it was stored.
    template <typename T> bool register_state(T value) {
        std::lock_guard guard(m_lock);
        auto [position, inserted] = m_states.try_emplace(std::type_index(typeid(T)), nullptr);
        if (!inserted)
            return false;
        position->second = std::make_shared<T>(std::move(value));
        return true;
    }

    // A lookup of a type never registered is a programming error and a fatal stop.
    template <typename T> T& look_up_state(std::source_location where = std::source_location::current()) {
        std::lock_guard guard(m_lock);
        auto found = m_states.find(std::type_index(typeid(T)));
        if (found == m_states.end())
            fatal_stop(std::string("state not managed for field: ") + typeid(T).name(), where);
        return *static_cast<T*>(found->second.get());
    }

private:
    std::mutex m_lock;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
};

} // namespace tourvane
