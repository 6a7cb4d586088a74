#include "services/process/ProcessService.h"

#include "app/Application.h"
#include "common/Log.h"

#include <limits>

namespace tourvane {

static CommandTable<ProcessService> const s_commands{
    command("restart", &ProcessService::restart),
    command("exit", &ProcessService::exit),
};

ErrorOr<void> ProcessService::initialise(Application& application, nlohmann::json const&) {
    m_application = &application;
    return {};
}

bool ProcessService::handle_command(InvokeCall const& call) {
    return s_commands.dispatch(*this, call);
}

ErrorOr<ProcessService::ExitArguments> ProcessService::ExitArguments::decode(ArgumentReader& reader) {
    auto code = TRY(reader.optional_integer("code")).value_or(0);
    if (code < std::numeric_limits<std::int32_t>::min() || code > std::numeric_limits<std::int32_t>::max())
        return reader.invalid("code", "expected a 32-bit integer");
    return ExitArguments{std::int32_t(code)};
}

void ProcessService::restart(InvokeCall const& call, NoArguments) {
    if (!m_application)
        return call.reject("the process service is not initialised");
    m_application->state().relaunch_requested = true;
    auto requested = m_application->request_exit(std::numeric_limits<std::int32_t>::max());
    if (requested.is_error())
        log_line("Process", "restart: the event loop takes no more requests: " + requested.error().message());
    call.resolve(nullptr);
}

void ProcessService::exit(InvokeCall const& call, ExitArguments arguments) {
    if (!m_application)
        return call.reject("the process service is not initialised");
    auto requested = m_application->request_exit(arguments.code);
    requested.is_error() ? call.reject(requested.error().message()) : call.resolve(nullptr);
}

} // namespace tourvane
