// The built-in `menu` group. The program builds its one menu bar natively and no page creates
// menus, so the group carries out none of its commands (each is answered "Command <name> not
// found"); it keeps the menu channel table through which a chosen item's id would reach the
// page that created the item.
//
//     group.channels().insert_or_assign("item-1", channel);
//     group.forward_menu_event("item-1");     // sends "item-1" to that channel; unknown ids: nothing
#pragma once

#include "ipc/Channels.h"
#include "registry/NativeService.h"

#include <map>
#include <mutex>

namespace tourvane {

class MenuGroup final : public NativeService, public CommandHandler {
public:
    std::string_view name() const override { return "menu"; }
    ErrorOr<void> initialise(Application&, nlohmann::json const&) override;
    bool handle_command(InvokeCall const&) override { return false; }

    // Sends the item's id to its channel, if one is registered; answers whether one was.
    bool forward_menu_event(std::string const& item_id);
    void register_channel(std::string item_id, Channel);

private:
    std::mutex m_lock;
    std::map<std::string, Channel> m_channels;
};

} // namespace tourvane
