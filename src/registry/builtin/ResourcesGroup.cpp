/*
 * Connects pages and window events to the shared resource tables. A close command is decoded, then
 * searched for under the calling window's and web view's labels, so the caller's own labels decide
 * which handles it can reach. Run events bypass the commands and empty tables directly.
 */
#include "registry/builtin/ResourcesGroup.h"

namespace tourvane {

static CommandTable<ResourcesGroup> const s_resources_commands{
    command("close", &ResourcesGroup::close),
};

bool ResourcesGroup::handle_command(InvokeCall const& call) {
    return s_resources_commands.dispatch(*this, call);
}

ErrorOr<ResourcesGroup::CloseArguments> ResourcesGroup::CloseArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(reader.optional_u32("rid"));
    if (!rid)
        return reader.invalid("rid", "command " + reader.call().command + " missing required key rid");
    return CloseArguments{*rid};
}

void ResourcesGroup::close(InvokeCall const& call, CloseArguments arguments) {
    auto closed = m_tables->close(arguments.rid, {call.window_label, call.webview_label});
    if (closed.is_error())
        return call.reject(closed.error().message());
    // Success has no value to give, so the page receives null.
    call.resolve(nullptr);
}

// Other kinds of event are ignored. The application's table survives a destroyed window, since its
// resources belong to no single window.
void ResourcesGroup::handle_run_event(RunEvent const& event) {
    if (event.kind == RunEvent::Kind::Exit) {
        m_tables->clear_all();
    } else if (event.kind == RunEvent::Kind::WindowDestroyed) {
        // The window's web view carries the window's label in this program.
        m_tables->for_webview(event.window_label).clear();
        m_tables->for_window(event.window_label).clear();
    }
}

} // namespace tourvane
