/*
 * Answers page requests for private URL schemes and sets up the WebKitGTK context they arrive
 * through. create() builds the context over the application's own data folders, and
 * register_scheme() installs a callback that wraps a request in a SchemeRequest and hands it to
 * the stored handler. The handler answers through respond(), at once or later; a SchemeRequest
 * destroyed without an answer fails the request. WebKit's callbacks reach back through raw
 * pointers into WebContext::Impl, so that object must stay alive while the engine can still call.
 */
#include "platform/WebContext.h"
#include "common/GuardedCallbacks.h"

#include "common/GObjectPtr.h"
#include "common/Guarded.h"
#include "common/Log.h"
#include "platform/NativeWindow.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace tourvane {

// The reference held here lets a handler keep the request and answer it after WebKit's callback
// has returned.
struct SchemeRequest::Impl {
    GObjectPtr<WebKitURISchemeRequest> request;
    bool answered{false};
};

SchemeRequest::SchemeRequest(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {
}

// Moving leaves the source with a null m_impl, so the source's destructor does nothing and only
// the new holder can fail the request.
SchemeRequest::SchemeRequest(SchemeRequest&&) noexcept = default;
SchemeRequest& SchemeRequest::operator=(SchemeRequest&&) noexcept = default;

SchemeRequest::~SchemeRequest() {
    // Never leave the page's request hanging: an unanswered request fails.
    if (m_impl && !m_impl->answered) {
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "request not answered");
        webkit_uri_scheme_request_finish_error(m_impl->request.get(), error);
        // WebKit copies the error, so this side still has to free its own.
        g_error_free(error);
    }
}

std::string SchemeRequest::uri() const {
    return webkit_uri_scheme_request_get_uri(m_impl->request.get());
}

std::string SchemeRequest::method() const {
    auto const* method = webkit_uri_scheme_request_get_http_method(m_impl->request.get());
    return method ? method : "GET";
}

// A missing header, an empty one and a request without headers give the same empty string, so
// callers cannot tell them apart.
std::string SchemeRequest::header(std::string const& name) const {
    auto* headers = webkit_uri_scheme_request_get_http_headers(m_impl->request.get());
    if (!headers)
        return {};
    auto const* value = soup_message_headers_get_one(headers, name.c_str());
    return value ? value : "";
}

void* SchemeRequest::native_request() const {
    return m_impl->request.get();
}

void SchemeRequest::respond(SchemeResponse response) {
    if (m_impl->answered)
        return;
    // Set before the request is finished, so a second respond() returns early and the destructor
    // does not fail a request that has its answer.
    m_impl->answered = true;
    // The body stays where the answer built it until the web view lets go of it.
    struct Body {
        std::vector<std::uint8_t> bytes;
        std::string text;
        std::shared_ptr<void> held;
    };
    auto* body = new Body{std::move(response.body), std::move(response.text_body), std::move(response.held)};
    bool as_text = body->bytes.empty();
    // Taken from the heap Body after the moves: a short string keeps its characters inside the
    // object, so a pointer into the response would not survive. Non-empty bytes win over text;
    // with both empty the answer is a body of size 0.
    auto const* data = as_text ? static_cast<void const*>(body->text.data()) : body->bytes.data();
    auto size = static_cast<gint64>(as_text ? body->text.size() : body->bytes.size());
    // The GBytes owns the Body: the free function runs when the last reference goes, which may be
    // after respond() has returned.
    GBytesPtr bytes(g_bytes_new_with_free_func(
        data, gsize(size), [](gpointer data) { delete static_cast<Body*>(data); }, body));
    auto stream = adopt_gobject(g_memory_input_stream_new_from_bytes(bytes.get()));
    auto answer = adopt_gobject(webkit_uri_scheme_response_new(stream.get(), size));
    webkit_uri_scheme_response_set_status(answer.get(), static_cast<guint>(response.status), nullptr);
    webkit_uri_scheme_response_set_content_type(answer.get(), response.content_type.c_str());
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", response.content_type.c_str());
    // Appending keeps repeated names as separate entries, which a header such as Set-Cookie needs.
    for (auto const& [name, value] : response.headers)
        soup_message_headers_append(headers, name.c_str(), value.c_str());
    webkit_uri_scheme_response_set_http_headers(answer.get(), headers); // takes the headers
    webkit_uri_scheme_request_finish_with_response(m_impl->request.get(), answer.get());
}

struct WebContext::Impl {
    GObjectPtr<WebKitWebContext> context;
    // Each handler sits in its own allocation because WebKit holds its raw address; growing the
    // vector moves the pointers, not the handlers.
    std::vector<std::unique_ptr<SchemeHandler>> handlers;
    AutomationOptions automation;
    bool automation_allowed{false};
};

ErrorOr<std::unique_ptr<WebContext>> WebContext::create(WebContextOptions options) {
    // Website data (local storage, IndexedDB) persists beside the application's own data.
    GCharPtr data_directory(
        g_build_filename(g_get_user_data_dir(), options.identifier.c_str(), "webkit", nullptr));
    GCharPtr cache_directory(
        g_build_filename(g_get_user_cache_dir(), options.identifier.c_str(), "webkit", nullptr));
    auto manager = adopt_gobject(webkit_website_data_manager_new(
        "base-data-directory", data_directory.get(), "base-cache-directory", cache_directory.get(), nullptr));
    auto context = adopt_gobject(webkit_web_context_new_with_website_data_manager(manager.get()));
    if (!context)
        return Error::with_kind("WebContext", "cannot create the web engine's context");
    // The constructor is private, so make_unique cannot call it.
    auto web_context = std::unique_ptr<WebContext>(new WebContext);
    web_context->m_impl = std::make_unique<Impl>();
    web_context->m_impl->context = std::move(context);
    return web_context;
}

WebContext::~WebContext() = default;

void WebContext::register_scheme(std::string const& scheme, SchemeHandler handler) {
    auto& stored = m_impl->handlers.emplace_back(std::make_unique<SchemeHandler>(std::move(handler)));
    webkit_web_context_register_uri_scheme(
        m_impl->context.get(), scheme.c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) {
            auto impl = std::make_unique<SchemeRequest::Impl>();
            impl->request = retain_gobject(request);
            run_guarded("a scheme request",
                        [&] { (*static_cast<SchemeHandler*>(data))(SchemeRequest(std::move(impl))); });
        },
        stored.get(), nullptr);
    auto* security = webkit_web_context_get_security_manager(m_impl->context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

void WebContext::allow_automation(AutomationOptions options) {
    m_impl->automation = std::move(options);
    m_impl->automation_allowed = true;
    webkit_web_context_set_automation_allowed(m_impl->context.get(), TRUE);
    connect_guarded<void(WebKitWebContext*, WebKitAutomationSession*)>(
        m_impl->context.get(), "automation-started",
        [impl = m_impl.get()](WebKitWebContext*, WebKitAutomationSession* session) {
            auto* info = webkit_application_info_new();
            webkit_application_info_set_name(info, impl->automation.application_name.c_str());
            // Parts that do not parse stay 0: "1.4" gives 1, 4, 0, and "1.4.2-beta" gives 1, 4, 2.
            unsigned version[3] = {};
            std::sscanf(impl->automation.application_version.c_str(), "%u.%u.%u", &version[0], &version[1],
                        &version[2]);
            webkit_application_info_set_version(info, version[0], version[1], version[2]);
            webkit_automation_session_set_application_info(session, info);
            webkit_application_info_unref(info);
            // The window is looked up when the session asks for a view, so it can be one opened
            // after this call; without a window the session gets null.
            connect_guarded<WebKitWebView*(WebKitAutomationSession*)>(
                session, "create-web-view", [impl](WebKitAutomationSession*) -> WebKitWebView* {
                    auto* window =
                        impl->automation.window_for_session ? impl->automation.window_for_session() : nullptr;
                    return window ? WEBKIT_WEB_VIEW(window->native_web_view()) : nullptr;
                });
            log_line("Automation", "session started");
        });
}

bool WebContext::automation_allowed() const {
    return m_impl->automation_allowed;
}

// Borrowed: the caller gets no reference of its own.
void* WebContext::native_context() const {
    return m_impl->context.get();
}

} // namespace tourvane
