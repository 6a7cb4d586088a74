// The native half of the IPC bridge: the "ipc" scheme handler and the posted-message handler
// of every web view, both handing requests to the command router and answering through their
// own transport (an HTTP-like response, or a script that calls runCallback in the page).
//
//     auto bridge = std::make_shared<IpcBridge>(router);
//     bridge->register_scheme(web_context);                   // before the first page loads
//     bridge->attach_web_view(web_view, { "main", "main" });   // as each web view is created
#pragma once

#include "ipc/CommandRouter.h"
#include "platform/SchemeRequest.h"

#include <map>
#include <memory>
#include <mutex>

typedef struct _WebKitWebView WebKitWebView;
typedef struct _JSCValue JSCValue;

namespace tourvane {

class IpcTiming;
class WebContext;

class IpcBridge : public std::enable_shared_from_this<IpcBridge> {
public:
    // The largest request body read; a longer one is refused before it is read whole.
    static constexpr std::size_t max_request_body_bytes = std::size_t(256) << 20;
    // The longest posted message read: its text, at most three bytes a character, stays within the
    // request body bound.
    static constexpr std::size_t max_posted_characters = max_request_body_bytes / 3;
    // How many first characters of a posted message are read to find its key (and its ids) before
    // anything else of it.
    static constexpr unsigned posted_head_characters = 256;

    explicit IpcBridge(std::unique_ptr<CommandRouter> router) : m_router(std::move(router)) {}

    void register_scheme(WebContext&);
    // Registers the script-message handler "ipc" and remembers the labels of the web view.
    void attach_web_view(WebKitWebView*, CallerLabels);

    void handle_scheme_request(SchemeRequest);
    // A value the page posted: its key is compared and its length bounded before it is read whole.
    void handle_posted_value(WebKitWebView*, JSCValue*);
    void handle_posted_message(WebKitWebView*, std::string const& text);

private:
    std::optional<CallerLabels> labels_of(WebKitWebView*);
    // Keeps a request open and unanswered (its invoke key was wrong); a bounded number of them.
    void park(std::shared_ptr<SchemeRequest>);
    void route_scheme_request(std::shared_ptr<SchemeRequest>, InvokeRequest, CallerLabels const&,
                              WebKitWebView*, std::shared_ptr<IpcTiming>);

    std::unique_ptr<CommandRouter> m_router;
    std::mutex m_lock;
    std::map<WebKitWebView*, CallerLabels> m_web_views;
    // Requests refused for a wrong invoke key stay open (a bounded number of them).
    std::vector<std::shared_ptr<SchemeRequest>> m_parked_requests;
};

// Evaluates a script in the web view's main frame from any thread; nothing once it is gone.
std::function<void(std::string)> script_runner_for(WebKitWebView*);

// The script that hands an answer to the page's runCallback (posted-message answers).
std::string answer_script(InvokeAnswer const&, std::uint32_t callback_id, std::uint32_t error_id);

} // namespace tourvane
