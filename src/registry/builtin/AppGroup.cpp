#include "registry/builtin/AppGroup.h"

#include <cstdlib>

namespace tourvane {

static CommandTable<AppGroup> const s_app_commands{
    command("version", &AppGroup::version),
    command("name", &AppGroup::product_name),
    command("shell_version", &AppGroup::shell_version),
    command("identifier", &AppGroup::identifier),
    command("bundle_type", &AppGroup::bundle_type),
};

bool AppGroup::handle_command(InvokeCall const& call) {
    return s_app_commands.dispatch(*this, call);
}

void AppGroup::version(InvokeCall const& call, NoArguments) {
    call.resolve(m_facts.version);
}

void AppGroup::product_name(InvokeCall const& call, NoArguments) {
    call.resolve(m_facts.name);
}

// The shell is built with the program, so it carries the program's version.
void AppGroup::shell_version(InvokeCall const& call, NoArguments) {
    call.resolve(m_facts.version);
}

void AppGroup::identifier(InvokeCall const& call, NoArguments) {
    call.resolve(m_facts.identifier);
}

// The package format the program runs from: an AppImage tells by its environment; otherwise
// (a system package or a build tree) there is no bundle to name.
void AppGroup::bundle_type(InvokeCall const& call, NoArguments) {
    if (std::getenv("APPIMAGE"))
        return call.resolve("appimage");
    call.resolve(nullptr);
}

} // namespace tourvane
