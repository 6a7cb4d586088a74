// The IPC surface of a service, declared once: command name -> argument decoder -> handler.
// A call whose arguments do not decode is answered with the decoder's error; the handler never
// sees it.
//
//     static CommandTable<SqlService> const s_commands {
//         command("load", &SqlService::load),       // void load(InvokeCall const&, LoadArguments)
//         command("select", &SqlService::select),
//     };
//     bool SqlService::handle_command(InvokeCall const& call) { return s_commands.dispatch(*this, call); }
#pragma once

#include "ipc/Arguments.h"

#include <functional>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tourvane {

// Handlers that take the call alone (no arguments, or a raw body they read themselves).
struct NoArguments {
    static ErrorOr<NoArguments> decode(ArgumentReader&) { return NoArguments{}; }
};

template <typename Service> struct CommandEntry {
    std::string_view name;
    std::function<void(Service&, InvokeCall const&)> run;
};

template <typename Service, typename Arguments>
CommandEntry<Service> command(std::string_view name, void (Service::*handler)(InvokeCall const&, Arguments)) {
    return {name, [handler](Service& service, InvokeCall const& call) {
                ArgumentReader reader(call);
                auto arguments = Arguments::decode(reader);
                if (arguments.is_error()) {
                    call.reject(arguments.error().message());
                    return;
                }
                (service.*handler)(call, arguments.release_value());
            }};
}

template <typename Service> class CommandTable {
public:
    CommandTable(std::initializer_list<CommandEntry<Service>> entries) : m_entries(entries) {}

    // Whether the service knows the command; when it does, the call is answered (now or later).
    bool dispatch(Service& service, InvokeCall const& call) const {
        for (auto const& entry : m_entries) {
            if (entry.name == call.command) {
                entry.run(service, call);
                return true;
            }
        }
        return false;
    }

    std::vector<std::string_view> names() const {
        std::vector<std::string_view> result;
        for (auto const& entry : m_entries)
            result.push_back(entry.name);
        return result;
    }

private:
    std::vector<CommandEntry<Service>> m_entries;
};

// What the command router calls on a registry entry that serves commands.
class CommandHandler {
public:
    virtual ~CommandHandler() = default;
    virtual bool handle_command(InvokeCall const&) = 0;
};

} // namespace tourvane
