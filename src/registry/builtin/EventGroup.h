// The built-in `event` group: pages register and remove listeners and emit events.
//
//     listen   {event, target, handler}  -> the new listener id (0 for the first of the run)
//     unlisten {event, eventId}          -> null
//     emit     {event, payload?}         -> null   (to every listener of the name)
//     emit_to  {target, event, payload?} -> null
//
// Its page script defines the event internals object (`unregisterListener`). The shell's own
// window events reach pages through the same hub (attach_window_events in WindowEvents.h).
#pragma once

#include "events/EventHub.h"
#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

#include <memory>

namespace tourvane {

class EventGroup final : public NativeService, public CommandHandler {
public:
    explicit EventGroup(std::shared_ptr<EventHub> hub) : m_hub(std::move(hub)) {}

    std::string_view name() const override { return "event"; }
    std::optional<std::string> page_script() const override;
    bool handle_command(InvokeCall const&) override;
    void on_web_view_created(Application& application, NativeWindow& window) override {
        if (on_window_created)
            on_window_created(application, window);
    }

    // Connects a new window's toolkit events to the hub (set by the start-up).
    std::function<void(Application&, NativeWindow&)> on_window_created;

    struct ListenArguments {
        std::string event;
        EventTarget target;
        std::uint32_t handler;
        static ErrorOr<ListenArguments> decode(ArgumentReader&);
    };
    struct UnlistenArguments {
        std::string event;
        std::uint32_t event_id;
        static ErrorOr<UnlistenArguments> decode(ArgumentReader&);
    };
    struct EmitArguments {
        std::string event;
        std::string payload_json;
        static ErrorOr<EmitArguments> decode(ArgumentReader&);
    };
    struct EmitToArguments {
        EventTarget target;
        std::string event;
        std::string payload_json;
        static ErrorOr<EmitToArguments> decode(ArgumentReader&);
    };

    void listen(InvokeCall const&, ListenArguments);
    void unlisten(InvokeCall const&, UnlistenArguments);
    void emit(InvokeCall const&, EmitArguments);
    void emit_to(InvokeCall const&, EmitToArguments);

private:
    std::shared_ptr<EventHub> m_hub;
};

} // namespace tourvane
