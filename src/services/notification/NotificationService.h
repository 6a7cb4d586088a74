// The `notification` service: desktop notifications through libnotify. Permission is implied
// on this desktop: is_permission_granted answers true, request_permission "granted". Notifications
// are shown one after the other on one thread; beyond a bounded queue notify answers "busy".
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"

namespace tourvane {

class NotificationService final : public NativeService, public CommandHandler {
public:
    explicit NotificationService(std::shared_ptr<ServiceEnvironment> environment)
        : m_environment(std::move(environment)) {}
    // Notifications waiting to be shown beyond which notify answers "busy".
    static constexpr std::size_t max_waiting_notifications = 64;

    std::string_view name() const override { return "notification"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;

    struct NotifyArguments {
        std::string title;
        std::string body;
        static ErrorOr<NotifyArguments> decode(ArgumentReader&);
    };
    void notify(InvokeCall const&, NotifyArguments);
    void is_permission_granted(InvokeCall const&, NoArguments);
    void request_permission(InvokeCall const&, NoArguments);

private:
    std::shared_ptr<ServiceEnvironment> m_environment;
};

} // namespace tourvane
