// The web engine's shared context for every window: persistent website data under the
// application's folders, the private URL schemes and, only when asked, remote automation.
//
//     auto context = TRY(WebContext::create({ .identifier = "com.tourvane.desktop" }));
//     context->register_scheme("tourvane", handler);   // before the first page loads
#pragma once

#include "common/ErrorOr.h"
#include "platform/SchemeRequest.h"

#include <functional>
#include <memory>
#include <string>

namespace tourvane {

class NativeWindow;

struct WebContextOptions {
    // Names the folders of website data ($XDG_DATA_HOME/<identifier>/...) and cache.
    std::string identifier;
};

struct AutomationOptions {
    std::string application_name;
    std::string application_version;
    // The window whose web view a new automation session drives; nothing to refuse.
    std::function<NativeWindow*()> window_for_session;
};

class WebContext {
public:
    static ErrorOr<std::unique_ptr<WebContext>> create(WebContextOptions);
    ~WebContext();

    // Registers a scheme as secure and CORS-enabled, so its pages are a secure context and may
    // fetch across the shell's schemes.
    void register_scheme(std::string const& scheme, SchemeHandler);

    // Lets WebDriver drive the application (tests only; off unless asked on the command line).
    void allow_automation(AutomationOptions);
    bool automation_allowed() const;

    void* native_context() const;

private:
    WebContext() = default;
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace tourvane
