/*
 * Takes a page's request through a fixed row of checks and hands it to the service's command
 * handler. The invoke key comes first, then the form of the command name, then the access the gate
 * resolved for this caller and origin. A wrong key abandons the responder, while later refusals
 * answer with a failure text. Once a handler takes the command, answering is up to the handler,
 * unless it throws.
 */
#include "ipc/CommandRouter.h"

#include "common/Log.h"
#include "ipc/IpcNames.h"

#include <glib.h>

namespace tourvane {

// An address that does not parse gives two empty strings. The parts belong to the GUri, so they
// are copied into the pair before it is freed on return.
static std::pair<std::string, std::string> scheme_and_host(std::string const& address) {
    g_autoptr(GUri) uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri)
        return {};
    auto const* scheme = g_uri_get_scheme(uri);
    auto const* host = g_uri_get_host(uri);
    return {scheme ? scheme : "", host ? host : ""};
}

OriginClass classify_origin(std::string const& origin) {
    auto [scheme, host] = scheme_and_host(origin);
    auto [own_scheme, own_host] = scheme_and_host(ipc_names::app_origin);
    // The test for an empty scheme keeps an unparsable origin from counting as local. Case is
    // ignored, as schemes and host names do not depend on it.
    if (!scheme.empty() && g_ascii_strcasecmp(scheme.c_str(), own_scheme.c_str()) == 0 &&
        g_ascii_strcasecmp(host.c_str(), own_host.c_str()) == 0)
        return OriginClass::local();
    return OriginClass::remote(origin);
}

// A handler's unexpected exception becomes the call's error answer: it must not reach the
// toolkit's callback that delivered the request.
static bool handle_guarded(CommandHandler& handler, InvokeCall const& call) {
    try {
        return handler.handle_command(call);
    } catch (std::exception const& error) {
        log_line("IPC", "command " + call.full_name + " stopped on an unexpected error: " + error.what());
        call.reject("command " + call.full_name + " failed: " + error.what());
    } catch (...) {
        log_line("IPC", "command " + call.full_name + " stopped on an unexpected error");
        call.reject("command " + call.full_name + " failed");
    }
    // Reached only after an exception. True means the command was known and has been rejected, so
    // route adds no "not found" answer.
    return true;
}

bool CommandRouter::accepts_key(std::string const& key, std::string const& command) const {
    // Constant-time comparison: the key is the only secret between the page and the shell.
    bool key_matches = key.size() == m_invoke_key_text.size();
    // Differing bits are gathered with OR rather than ending the loop at the first mismatch; one
    // unequal byte is enough to leave this nonzero.
    unsigned char difference = 0;
    for (std::size_t i = 0; key_matches && i < m_invoke_key_text.size(); ++i)
        difference |= static_cast<unsigned char>(key[i] ^ m_invoke_key_text[i]);
    if (key_matches && difference == 0)
        return true;
    log_line("IPC", "dropped a request for " + command + ": the invoke key did not match");
    return false;
}

void CommandRouter::route(InvokeRequest request, CallerLabels const& caller,
                          std::shared_ptr<Responder> responder,
                          std::function<void(std::string)> run_script) const {
    auto origin = classify_origin(request.origin);
    if (!accepts_key(request.invoke_key, request.command)) {
        responder->abandon();
        return;
    }

    auto access = m_gate.resolve_command_access(request.command, caller.window, caller.webview, origin);
    auto name = split_command_name(request.command);
    // Comes before the access check, so a malformed name is reported as not found and not as
    // forbidden.
    if (!name) {
        responder->answer(InvokeAnswer::failure("Command " + request.command + " not found"));
        return;
    }
    // Fetching a stored channel body goes through without a grant; its call then carries a default
    // CommandAccess.
    if (!access && request.command != channel_fetch_command) {
        responder->answer(InvokeAnswer::failure("Command " + request.command + " not allowed by ACL"));
        return;
    }

    InvokeCall call;
    call.full_name = request.command;
    // The handler gets the bare command name to match on, while full_name keeps the service part
    // for messages.
    call.command = name->command;
    call.body = std::move(request.body);
    call.headers = std::move(request.headers);
    call.window_label = caller.window;
    call.webview_label = caller.webview;
    call.access = access ? std::move(*access) : CommandAccess{};
    call.responder = responder;
    call.run_script = std::move(run_script);

    bool known = false;
    // The callback has to run before m_lookup returns, since it refers to locals and `known` is
    // read right after. A null handler leaves `known` false, so a service without commands ends in
    // "Command not found".
    bool found = m_lookup(
        name->service, [&](CommandHandler* handler) { known = handler && handle_guarded(*handler, call); });
    if (!found)
        responder->answer(InvokeAnswer::failure("plugin " + name->service + " not found"));
    else if (!known)
        responder->answer(InvokeAnswer::failure("Command " + name->command + " not found"));
}

} // namespace tourvane
