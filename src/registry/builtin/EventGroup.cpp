/*
 * Turns calls from pages into work on the shared event hub. The command table picks a handler, the
 * matching decode reads and checks its arguments, and the handler then resolves or rejects the
 * call. A decode that fails leaves through TRY or reader.invalid, so a handler runs only with
 * complete arguments.
 */
#include "registry/builtin/EventGroup.h"

#include "events/EventScripts.h"
#include "scripts/PageScripts.h"

namespace tourvane {

static CommandTable<EventGroup> const s_event_commands{
    command("listen", &EventGroup::listen),
    command("unlisten", &EventGroup::unlisten),
    command("emit", &EventGroup::emit),
    command("emit_to", &EventGroup::emit_to),
};

bool EventGroup::handle_command(InvokeCall const& call) {
    return s_event_commands.dispatch(*this, call);
}

std::optional<std::string> EventGroup::page_script() const {
    return wrapped_service_script(event_group_script());
}

namespace {

ErrorOr<std::string> event_name(ArgumentReader& reader) {
    auto name = TRY(reader.string("event", max_title_bytes));
    if (!is_valid_event_name(name))
        return reader.invalid("event", invalid_event_name_reason);
    return name;
}

// An absent target and an explicit null both read as null and get the same answer. The label is
// measured in bytes, against the same limit as event names.
ErrorOr<EventTarget> event_target(ArgumentReader& reader) {
    auto value = reader.value("target");
    if (value.is_null())
        return reader.invalid("target", "command " + reader.call().command + " missing required key target");
    auto target = EventTarget::from_json(value);
    if (target.is_error())
        return reader.invalid("target", target.error().message());
    if (target.value().label.size() > max_title_bytes)
        return reader.invalid("target",
                              "the label is longer than " + std::to_string(max_title_bytes) + " bytes");
    return target.release_value();
}

// optional_u32 fails by itself on a value out of range, so the text here is for an absent key
// only. The test is for presence, not for zero: eventId 0, the first listener of a run, is
// accepted.
ErrorOr<std::uint32_t> required_u32(ArgumentReader& reader, char const* key) {
    auto value = TRY(reader.optional_u32(key));
    if (!value)
        return reader.invalid(key, "command " + reader.call().command + " missing required key " + key);
    return *value;
}

} // namespace

ErrorOr<EventGroup::ListenArguments> EventGroup::ListenArguments::decode(ArgumentReader& reader) {
    auto event = TRY(event_name(reader));
    auto target = TRY(event_target(reader));
    return ListenArguments{std::move(event), std::move(target), TRY(required_u32(reader, "handler"))};
}

ErrorOr<EventGroup::UnlistenArguments> EventGroup::UnlistenArguments::decode(ArgumentReader& reader) {
    auto event = TRY(event_name(reader));
    return UnlistenArguments{std::move(event), TRY(required_u32(reader, "eventId"))};
}

ErrorOr<EventGroup::EmitArguments> EventGroup::EmitArguments::decode(ArgumentReader& reader) {
    auto event = TRY(event_name(reader));
    // An absent payload reads as null, so listeners receive the JSON text null.
    return EmitArguments{std::move(event), reader.value("payload").dump()};
}

ErrorOr<EventGroup::EmitToArguments> EventGroup::EmitToArguments::decode(ArgumentReader& reader) {
    // The target is read before the event here, so a call with both wrong is refused for its
    // target.
    auto target = TRY(event_target(reader));
    auto event = TRY(event_name(reader));
    return EmitToArguments{std::move(target), std::move(event), reader.value("payload").dump()};
}

void EventGroup::listen(InvokeCall const& call, ListenArguments arguments) {
    if (!call.run_script)
        return call.reject("the calling page can no longer take scripts");
    auto id = m_hub->listeners().next_listener_id();
    // Built before add, which is given the target by move. The lambda below borrows this string
    // and the call from the stack, so it may only run while listen is still running.
    auto script = registration_script(arguments.event, arguments.target, id, arguments.handler);
    // The page's record first: an emission from another thread is queued behind it.
    auto added = m_hub->listeners().add(call.webview_label, arguments.event, std::move(arguments.target), id,
                                        [&] { call.run_script(script); });
    if (added.is_error())
        return call.reject(added.error().message());
    call.resolve(id);
}

void EventGroup::unlisten(InvokeCall const& call, UnlistenArguments arguments) {
    // Removing a listener that is already gone is no error: the page gets null either way.
    m_hub->listeners().remove(arguments.event, arguments.event_id);
    call.resolve(nullptr);
}

void EventGroup::emit(InvokeCall const& call, EmitArguments arguments) {
    m_hub->emit_to_all(arguments.event, arguments.payload_json);
    call.resolve(nullptr);
}

void EventGroup::emit_to(InvokeCall const& call, EmitToArguments arguments) {
    m_hub->emit_to(arguments.target, arguments.event, arguments.payload_json);
    call.resolve(nullptr);
}

} // namespace tourvane
