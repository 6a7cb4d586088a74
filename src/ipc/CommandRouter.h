// The command router: every request from a page, whichever transport brought it, passes here.
// It checks the invoke key, asks the command gate, finds the service and lets it answer.
//
//     CommandRouter router(key_text, gate, [&](std::string const& name, auto const& use) { ... });
//     router.route(std::move(request), { "main", "main" }, responder);
//
// Refusals answer a JSON string: "Command plugin:fs|lstat not allowed by ACL",
// "plugin tray not found", "Command nope not found". A request with another invoke key is
// never answered; one line on standard error reports it.
#pragma once

#include "ipc/CommandTable.h"
#include "ipc/Invoke.h"

#include <functional>
#include <optional>

namespace tourvane {

struct InvokeRequest {
    std::string command;
    std::uint32_t callback_id{0};
    std::uint32_t error_id{0};
    // The page's origin (or the posting frame's address) as an absolute URL.
    std::string origin;
    InvokeBody body;
    std::map<std::string, std::string> headers;
    std::string invoke_key;
};

struct CallerLabels {
    std::string window;
    std::string webview;
};

// The channel group's fetch command, which passes without a grant.
inline constexpr char channel_fetch_command[] = "plugin:channel|fetch";

class CommandRouter {
public:
    // Calls `use` with the entry's command handler (under the registry's lock) and answers
    // whether an entry of that name exists.
    using ServiceLookup =
        std::function<bool(std::string const& name, std::function<void(CommandHandler*)> const& use)>;

    CommandRouter(std::string invoke_key_text, CommandGate const& gate, ServiceLookup lookup)
        : m_invoke_key_text(std::move(invoke_key_text)), m_gate(gate), m_lookup(std::move(lookup)) {}

    // `run_script` evaluates a script in the calling page's main frame (for channels).
    void route(InvokeRequest, CallerLabels const&, std::shared_ptr<Responder>,
               std::function<void(std::string)> run_script = {}) const;
    // Whether a request carries this start's invoke key; a transport asks before it reads a body.
    // Otherwise the request is dropped unanswered: one line on standard error says so.
    bool accepts_key(std::string const& key, std::string const& command) const;

private:
    std::string m_invoke_key_text;
    CommandGate const& m_gate;
    ServiceLookup m_lookup;
};

// Local when the origin is the application's own address (scheme and host); remote otherwise.
OriginClass classify_origin(std::string const& origin);

} // namespace tourvane
