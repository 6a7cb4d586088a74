/*
 * Keeps a mutex-guarded map from item id to channel: registering an id again replaces its channel,
 * initialising drops them all, and an event is sent while the lock is still held.
 */
#include "registry/builtin/MenuGroup.h"

namespace tourvane {

ErrorOr<void> MenuGroup::initialise(Application&, nlohmann::json const&) {
    std::lock_guard guard(m_lock);
    m_channels.clear();
    return {};
}

void MenuGroup::register_channel(std::string item_id, Channel channel) {
    std::lock_guard guard(m_lock);
    m_channels.insert_or_assign(std::move(item_id), std::move(channel));
}

bool MenuGroup::forward_menu_event(std::string const& item_id) {
    std::lock_guard guard(m_lock);
    auto found = m_channels.find(item_id);
    if (found == m_channels.end())
        return false;
    found->second.send(nlohmann::json(item_id));
    return true;
}

} // namespace tourvane
