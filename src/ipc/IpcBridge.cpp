/*
 * Carries requests from web pages to the command router over two transports, a custom URI scheme
 * that pages fetch from and script messages that they post, and takes the answers back. Either way
 * the invoke key is checked first, then the rest of the request is read and decoded, and the
 * router gets it with the labels of the calling web view and a Responder. Scheme answers go out as
 * responses, posted ones as scripts that run a callback in the page. The labels come from a map
 * under m_lock that attach_web_view fills, so a view must be attached before its requests are
 * accepted. Services may answer on any thread; both ways back hop to the main thread. Callbacks
 * hold the bridge weakly and cope with its end.
 */
#include "ipc/IpcBridge.h"
#include "common/GuardedCallbacks.h"

#include "common/GObjectPtr.h"
#include "common/Guarded.h"
#include "common/Log.h"
#include "ipc/Channels.h"
#include "ipc/IpcNames.h"
#include "ipc/IpcTiming.h"
#include "platform/WebContext.h"
#include "scripts/PageScripts.h"
#include "services/common/Tasks.h"

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

namespace tourvane {

using json = nlohmann::json;

// Changes ASCII letters only, whatever the locale, so header names and media types compare the
// same everywhere.
static std::string lower_case(std::string text) {
    for (auto& c : text)
        c = char(g_ascii_tolower(c));
    return text;
}

// Allows tab and the range 0x20 to 0x7E. The loop variable is unsigned so that bytes above 0x7F
// compare as large values and are refused. An empty value passes, so callers test for that
// themselves.
static bool is_header_text(std::string const& value) {
    for (unsigned char c : value)
        if (c != '\t' && (c < 0x20 || c > 0x7E))
            return false;
    return true;
}

// "application/json; charset=utf-8" -> "application/json"; nothing for a malformed type.
static std::optional<std::string> media_type(std::string const& value) {
    auto essence = value.substr(0, value.find(';'));
    while (!essence.empty() && (essence.back() == ' ' || essence.back() == '\t'))
        essence.pop_back();
    while (!essence.empty() && (essence.front() == ' ' || essence.front() == '\t'))
        essence.erase(0, 1);
    auto slash = essence.find('/');
    // There must be text on both sides of the slash: "/json" and "json/" give nothing.
    if (slash == std::string::npos || slash == 0 || slash + 1 == essence.size())
        return std::nullopt;
    static constexpr std::string_view token_characters = "!#$%&'*+-.^_`|~";
    for (std::size_t i = 0; i < essence.size(); ++i) {
        unsigned char c = essence[i];
        // Only the first slash is exempt from the token check. A second one, as in "a/b/c", is no
        // token character and makes the type malformed.
        if (i != slash && !g_ascii_isalnum(c) && token_characters.find(char(c)) == std::string_view::npos)
            return std::nullopt;
    }
    return lower_case(essence);
}

// The page's origin differs from that of the scheme, so its script can read a response only with
// the allow header, and can see the response kind header only because it is exposed.
static SchemeResponse with_access_headers(SchemeResponse response) {
    response.headers.emplace_back("access-control-allow-origin", "*");
    response.headers.emplace_back("access-control-expose-headers", ipc_names::response_kind_header);
    return response;
}

// Used for failures before a request reaches the router. Such a response has no response kind
// header, which sets it apart from a command's own error.
static SchemeResponse text_response(int status, std::string const& message) {
    return with_access_headers({status, "text/plain", {}, Bytes(message.begin(), message.end())});
}

// The status is 200 for a command's error too; the page tells the two apart by the response kind
// header.
static SchemeResponse scheme_answer(InvokeAnswer answer) {
    SchemeResponse response;
    response.status = 200;
    switch (answer.kind) {
    case InvokeAnswer::Kind::JsonText:
        response.content_type = "application/json";
        response.text_body = std::move(answer.json_text);
        // The budget reservation travels with the response, so it is not given back while the text
        // is still waiting to be sent.
        response.held = std::move(answer.held);
        break;
    case InvokeAnswer::Kind::Bytes:
        response.content_type = "application/octet-stream";
        response.body = std::move(answer.bytes);
        break;
    case InvokeAnswer::Kind::Error: {
        auto text = json_text(answer.error);
        response.content_type = "application/json";
        response.body.assign(text.begin(), text.end());
        break;
    }
    }
    // Reading the kind here is fine although the answer's contents were moved out above: the moves
    // touched only the text, the bytes and the reservation.
    response.headers.emplace_back(ipc_names::response_kind_header,
                                  answer.kind == InvokeAnswer::Kind::Error ? "error" : "ok");
    return with_access_headers(std::move(response));
}

static Error body_too_large() {
    return Error::with_kind("Ipc", "the request body is larger than " +
                                       std::to_string(IpcBridge::max_request_body_bytes) + " bytes");
}

// Reads what the body stream holds without waiting: WebKit hands over a body it has received whole,
// so for a fetch from the page this is usually all of it, with no trip through the main loop.
// Answers whether the stream ended; refuses a body past the bound.
static ErrorOr<bool> read_body_now(GInputStream* stream, Bytes& body) {
    // A stream that cannot be polled counts as not ended, with the body still empty, which sends
    // the caller to the chunked reading.
    if (!G_IS_POLLABLE_INPUT_STREAM(stream) ||
        !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream)))
        return false;
    auto* pollable = G_POLLABLE_INPUT_STREAM(stream);
    for (;;) {
        auto filled = body.size();
        // The buffer may grow to one byte past the bound. That extra byte is how a body that is
        // too large shows itself, while one of exactly the bound still gets its final read of 0
        // bytes.
        if (filled > IpcBridge::max_request_body_bytes)
            return body_too_large();
        // Adds 64 KiB or the size so far, whichever is more, so the buffer doubles: 0 grows to
        // 65536, then a full buffer to 131072. The cap leaves room for a single byte once the
        // bound is reached.
        body.resize(filled + std::min(std::max<std::size_t>(64 * 1024, filled),
                                      IpcBridge::max_request_body_bytes + 1 - filled));
        GError* error = nullptr;
        auto count = g_pollable_input_stream_read_nonblocking(pollable, body.data() + filled,
                                                              body.size() - filled, nullptr, &error);
        if (count < 0) {
            // The buffer was enlarged before the read; cutting it back leaves only received bytes,
            // to which the chunked reading later appends.
            body.resize(filled);
            bool waits = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
            std::string message = error ? error->message : "cannot read the request body";
            g_clear_error(&error);
            // Would-block is no failure: the bytes read so far stay in `body`, and the caller goes
            // on from there.
            if (waits)
                return false;
            return Error::with_kind("Ipc", message);
        }
        // A read may fill only part of the room offered, so the unused tail goes before the next
        // pass measures the size.
        body.resize(filled + std::size_t(count));
        if (count == 0)
            return true;
    }
}

// The rest of a body that was not all there at once, read chunk by chunk on the main loop.
struct BodyReading {
    // The reading owns one reference to the stream, which finish() gives back.
    GInputStream* stream;
    Bytes body;
    std::function<void(ErrorOr<Bytes>)> then;

    // Ends the reading exactly once and deletes the object, so a caller must return straight after
    // it and touch no member. The result is taken by value, which lets a caller pass the object's
    // own body by move.
    void finish(ErrorOr<Bytes> result) {
        g_input_stream_close(stream, nullptr, nullptr);
        g_object_unref(stream);
        then(std::move(result));
        delete this;
    }
    // Starts one read; its callback either finishes or calls this again, so at most one read is
    // pending, and the object lives until finish().
    void read_next() {
        auto [callback, data] =
            guarded_async("reading a request body", [reading = this](GObject* source, GAsyncResult* result) {
                GError* error = nullptr;
                GBytes* chunk = g_input_stream_read_bytes_finish(G_INPUT_STREAM(source), result, &error);
                if (!chunk) {
                    std::string message = error ? error->message : "cannot read the request body";
                    g_clear_error(&error);
                    return reading->finish(Error::with_kind("Ipc", message));
                }
                gsize size = 0;
                auto const* bytes = static_cast<std::uint8_t const*>(g_bytes_get_data(chunk, &size));
                // A chunk of no bytes is the end of the stream, not an error.
                if (size == 0) {
                    g_bytes_unref(chunk);
                    return reading->finish(std::move(reading->body));
                }
                // Compares the chunk with the room left instead of adding sizes, so nothing can
                // overflow, and the min keeps the difference from going below zero. With 10 bytes
                // of room, a chunk of 10 is taken and one of 11 is refused.
                if (size > IpcBridge::max_request_body_bytes -
                               std::min(reading->body.size(), IpcBridge::max_request_body_bytes)) {
                    g_bytes_unref(chunk);
                    return reading->finish(body_too_large());
                }
                // `bytes` points into the chunk, so the copy must come before the unref.
                reading->body.insert(reading->body.end(), bytes, bytes + size);
                g_bytes_unref(chunk);
                reading->read_next();
            });
        g_input_stream_read_bytes_async(stream, 256 * 1024, G_PRIORITY_DEFAULT, nullptr, callback, data);
    }
};

// Reads the request body up to max_request_body_bytes, calling `then` on the main thread: at once
// when the stream holds all of it, otherwise without blocking the main thread (WebKit may still be
// receiving it).
static void read_body(WebKitURISchemeRequest* request, std::function<void(ErrorOr<Bytes>)> then) {
    // The call hands over a reference to the stream, which every path below must release or pass
    // on. Without a stream the body is simply empty.
    auto* stream = webkit_uri_scheme_request_get_http_body(request);
    if (!stream)
        return then(Bytes{});
    // Logs the stream type once per process, and only while timing is enabled.
    if (static bool told = false; IpcTiming::enabled() && !told) {
        told = true;
        log_line("IPC", std::string("request bodies come as ") + G_OBJECT_TYPE_NAME(stream));
    }
    Bytes start;
    auto ended = read_body_now(stream, start);
    // Finished or failed, the stream is released here. Otherwise the new BodyReading takes over
    // both the reference and the bytes read so far.
    if (ended.is_error() || ended.value()) {
        g_object_unref(stream);
        if (ended.is_error())
            return then(ended.release_error());
        return then(std::move(start));
    }
    (new BodyReading{stream, std::move(start), std::move(then)})->read_next();
}

// Reads a callback id. An absent header, unprintable text and a value that is no 32-bit number
// each have their own message.
static ErrorOr<std::uint32_t> id_header(SchemeRequest const& request, char const* name) {
    auto value = request.header(name);
    if (value.empty())
        return Error::with_kind("Ipc", std::string("missing ") + name + " header");
    if (!is_header_text(value))
        return Error::with_kind("Ipc", std::string(name) + " header value must be a string");
    auto id = parse_u32(value);
    if (!id)
        return Error::with_kind("Ipc", std::string(name) + " header value must be a numeric string");
    return *id;
}

// A request before its body is read. `content_type` is the lower-case type without parameters that
// decode_body compares; the other field keeps the header as it was sent.
struct SchemeRequestHead {
    InvokeRequest invoke;
    std::string content_type;
    std::string content_type_header;
};

static ErrorOr<SchemeRequestHead> read_scheme_request(SchemeRequest const& request) {
    InvokeRequest invoke;
    auto uri = request.uri();
    auto after_scheme = uri.find("://");
    auto path_start = uri.find('/', after_scheme == std::string::npos ? 0 : after_scheme + 3);
    auto path = path_start == std::string::npos ? std::string() : uri.substr(path_start + 1);
    // The query is cut off before unescaping, so an escaped "?" or "#" stays part of the command
    // name. The example becomes "plugin:sql|load".
    path = path.substr(0, path.find_first_of("?#"));
    g_autofree char* decoded = g_uri_unescape_string(path.c_str(), nullptr);
    if (decoded) {
        // Unescaping can produce bytes that are not UTF-8; they are replaced here. A path with a
        // broken escape gives no decoded text at all and is used as it stands.
        g_autofree char* valid = g_utf8_make_valid(decoded, -1);
        invoke.command = valid;
    } else {
        invoke.command = path;
    }

    auto content_type_header = request.header("Content-Type");
    // An absent or unprintable content type counts as raw bytes; only a readable but malformed one
    // is refused.
    std::string content_type = "application/octet-stream";
    if (!content_type_header.empty() && is_header_text(content_type_header)) {
        auto parsed = media_type(content_type_header);
        if (!parsed)
            return Error::with_kind("Ipc", "unknown content type");
        content_type = *parsed;
    }
    auto key = request.header(ipc_names::invoke_key_header);
    if (key.empty())
        return Error::with_kind("Ipc", std::string("missing ") + ipc_names::invoke_key_header + " header");
    if (!is_header_text(key))
        return Error::with_kind("Ipc",
                                std::string(ipc_names::invoke_key_header) + " header value must be a string");
    invoke.invoke_key = key;
    auto origin = request.header("Origin");
    if (origin.empty())
        return Error::with_kind("Ipc", "missing Origin header");
    if (!is_header_text(origin))
        return Error::with_kind("Ipc", "Origin header value must be a string");
    // Needs an absolute URL, so the "null" that browsers send for an opaque origin is refused
    // here.
    if (!g_uri_is_valid(origin.c_str(), G_URI_FLAGS_NONE, nullptr))
        return Error::with_kind("Ipc", "Origin header is not a valid URL");
    invoke.origin = origin;
    invoke.callback_id = TRY(id_header(request, ipc_names::callback_header));
    invoke.error_id = TRY(id_header(request, ipc_names::error_header));

    if (content_type != "application/octet-stream" && content_type != "application/json")
        return Error::with_kind("Ipc", "content type " + content_type_header + " is not implemented");

    auto* headers = webkit_uri_scheme_request_get_http_headers(
        static_cast<WebKitURISchemeRequest*>(request.native_request()));
    if (headers) {
        // Names are stored in lower case because InvokeCall::header looks them up that way. When a
        // name occurs twice, the later value replaces the earlier one.
        soup_message_headers_foreach(
            headers,
            [](char const* name, char const* value, gpointer data) {
                (*static_cast<std::map<std::string, std::string>*>(data))[lower_case(name)] = value;
            },
            &invoke.headers);
    }
    return SchemeRequestHead{std::move(invoke), content_type, content_type_header};
}

// Raw bytes go through unparsed. An empty JSON body becomes an empty object, so a command without
// arguments need not send "{}".
static ErrorOr<InvokeBody> decode_body(std::string const& content_type, Bytes body) {
    InvokeBody decoded;
    if (content_type == "application/octet-stream") {
        decoded = std::move(body);
    } else if (body.empty()) {
        decoded = json::object();
    } else {
        decoded = TRY(read_bounded_json(body));
    }
    return decoded;
}

// The handler holds the bridge weakly, so registering the scheme does not keep it alive; requests
// that come after its end get a 500. The bridge must be owned by a shared_ptr for weak_from_this
// to yield anything.
void IpcBridge::register_scheme(WebContext& web_context) {
    std::weak_ptr<IpcBridge> weak = weak_from_this();
    web_context.register_scheme(ipc_names::ipc_scheme, [weak](SchemeRequest request) {
        if (auto bridge = weak.lock())
            bridge->handle_scheme_request(std::move(request));
        else
            request.respond(text_response(500, "failed to acquire webview reference"));
    });
}

void IpcBridge::park(std::shared_ptr<SchemeRequest> request) {
    std::lock_guard guard(m_lock);
    // Parked requests stay open without an answer, so their number is bounded: the 257th pushes
    // out the oldest.
    if (m_parked_requests.size() >= 256)
        m_parked_requests.erase(m_parked_requests.begin());
    m_parked_requests.push_back(std::move(request));
}

// Returns a copy, so no caller holds the lock while it routes. A view that was never attached, or
// has gone, gives nothing.
std::optional<CallerLabels> IpcBridge::labels_of(WebKitWebView* web_view) {
    std::lock_guard guard(m_lock);
    auto found = m_web_views.find(web_view);
    if (found == m_web_views.end())
        return std::nullopt;
    return found->second;
}

void IpcBridge::handle_scheme_request(SchemeRequest request) {
    auto method = request.method();
    // A browser sends this preflight by itself, without the invoke key, so it is answered before
    // any other check. Without the allowed headers the page's real request would not follow.
    if (method == "OPTIONS") {
        auto response = with_access_headers({200, "text/plain", {}, {}});
        response.headers.emplace_back("access-control-allow-headers", "*");
        return request.respond(std::move(response));
    }
    if (method != "POST")
        return request.respond(text_response(405, "only POST and OPTIONS are allowed"));
    auto* web_view = webkit_uri_scheme_request_get_web_view(
        static_cast<WebKitURISchemeRequest*>(request.native_request()));
    // The labels come from the web view that made the request, not from anything the request says
    // about itself.
    auto labels = web_view ? labels_of(web_view) : std::nullopt;
    if (!labels)
        return request.respond(text_response(500, "failed to acquire webview reference"));
    auto head = read_scheme_request(request);
    if (head.is_error())
        return request.respond(text_response(500, head.error().message()));
    // The key before the body: a request without it is never read any further.
    if (!m_router->accepts_key(head.value().invoke.invoke_key, head.value().invoke.command))
        return park(std::make_shared<SchemeRequest>(std::move(request)));

    auto timing = std::make_shared<IpcTiming>(head.value().invoke.command);

    // The body callback and later the responder both need the request, and a std::function can
    // hold only what can be copied, hence the shared pointer.
    auto shared_request = std::make_shared<SchemeRequest>(std::move(request));
    std::weak_ptr<IpcBridge> weak = weak_from_this();
    auto* native = static_cast<WebKitURISchemeRequest*>(shared_request->native_request());
    read_body(native, [weak, shared_request, head = head.release_value(), labels = *labels, web_view,
                       timing](ErrorOr<Bytes> body) mutable {
        timing->mark("body");
        // The body may arrive over several turns of the main loop, and the bridge can go away in
        // between, so it is locked again here.
        auto bridge = weak.lock();
        if (!bridge)
            return shared_request->respond(text_response(500, "failed to acquire webview reference"));
        if (body.is_error())
            return shared_request->respond(text_response(500, body.error().message()));
        auto decoded = decode_body(head.content_type, body.release_value());
        if (decoded.is_error())
            return shared_request->respond(text_response(500, decoded.error().message()));
        head.invoke.body = decoded.release_value();
        timing->mark("decode");
        bridge->route_scheme_request(shared_request, std::move(head.invoke), labels, web_view, timing);
    });
}

void IpcBridge::route_scheme_request(std::shared_ptr<SchemeRequest> shared_request, InvokeRequest invoke,
                                     CallerLabels const& labels, WebKitWebView* web_view,
                                     std::shared_ptr<IpcTiming> timing) {
    // The responder holds the request, which thus stays open until an answer, an abandon or the
    // responder's own fault error.
    auto responder = std::make_shared<Responder>([shared_request, timing](InvokeAnswer answer) {
        timing->mark("service");
        // Services may answer from any thread; WebKit takes the answer on the main thread (at once
        // when the answer comes on it).
        run_on_main_thread([shared_request, timing, answer = std::move(answer)]() mutable {
            timing->mark("to the main thread");
            shared_request->respond(scheme_answer(std::move(answer)));
            timing->mark("answer");
            timing->finish();
        });
    });
    std::weak_ptr<IpcBridge> weak = weak_from_this();
    // Set before routing, because the router may abandon the request during route().
    responder->on_abandon = [weak, shared_request] {
        if (auto bridge = weak.lock())
            bridge->park(shared_request);
    };
    // The answer itself goes back as the response; the script runner is passed for channels, which
    // send to the page by script.
    m_router->route(std::move(invoke), labels, responder, script_runner_for(web_view));
}

std::function<void(std::string)> script_runner_for(WebKitWebView* web_view) {
    // A weak reference: a script for a page that has gone is dropped without effect.
    auto weak = std::shared_ptr<GWeakRef>(new GWeakRef, [](GWeakRef* reference) {
        // A GWeakRef is registered with its object by address, so it lives on the heap in one
        // place, shared by all copies of the runner, and is cleared before its memory is freed.
        g_weak_ref_clear(reference);
        delete reference;
    });
    g_weak_ref_init(weak.get(), web_view);
    return [weak](std::string script) {
        run_on_main_thread([weak, script = std::move(script)] {
            // The get returns a strong reference, which keeps the view alive during the call and
            // is released after it.
            auto* view = static_cast<WebKitWebView*>(g_weak_ref_get(weak.get()));
            if (!view)
                return;
            webkit_web_view_evaluate_javascript(view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                                nullptr);
            g_object_unref(view);
        });
    };
}

static std::string value_expression(std::string const& json_text) {
    // Only objects and arrays of more than 10240 bytes go through script_value; strings and
    // numbers stay literals at any length. Testing the size first also keeps an empty text from
    // being indexed.
    if (json_text.size() > 10240 && (json_text[0] == '{' || json_text[0] == '['))
        return script_value(json_text);
    return json_text;
}

// Builds the call that settles the page's promise. Success goes to callback_id and an error to
// error_id: bytes 1 and 2 for callback 7 end in "runCallback(7, [1,2])".
std::string answer_script(InvokeAnswer const& answer, std::uint32_t callback_id, std::uint32_t error_id) {
    std::string call = std::string("window.") + ipc_names::internals_object + ".runCallback(";
    switch (answer.kind) {
    case InvokeAnswer::Kind::JsonText:
        return call + std::to_string(callback_id) + ", " + value_expression(answer.json_text) + ")";
    case InvokeAnswer::Kind::Bytes: {
        std::string array;
        for (auto byte : answer.bytes)
            array += (array.empty() ? "" : ",") + std::to_string(byte);
        return call + std::to_string(callback_id) + ", [" + array + "])";
    }
    case InvokeAnswer::Kind::Error:
        return call + std::to_string(error_id) + ", " + value_expression(json_text(answer.error)) + ")";
    }
    return {};
}

// The value of a key of the outermost object of a JSON text when it is an unsigned 32-bit number,
// found without parsing the text (which may be nested too deeply to parse).
static std::optional<std::uint32_t> top_level_u32(std::string_view text, std::string_view key) {
    std::size_t depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '"') {
            // Strings are stepped over whole, so brackets and key names inside them do not count.
            // A backslash skips the next character, which keeps an escaped quote from ending the
            // string.
            auto start = ++i;
            for (; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            // Only strings directly in the outermost object can match. The comparison is on the
            // raw text, so a key written with escapes is not found.
            if (depth != 1 || i >= text.size() || text.substr(start, i - start) != key)
                continue;
            auto after = text.find_first_not_of(" \t\r\n", i + 1);
            // A string without a colon after it is a value, not a key: in
            // {"a":"callback","callback":5} the first "callback" is passed over and the result is
            // 5.
            if (after == std::string_view::npos || text[after] != ':')
                continue;
            auto digits = text.find_first_not_of(" \t\r\n", after + 1);
            auto end =
                digits == std::string_view::npos ? digits : text.find_first_not_of("0123456789", digits);
            // A number that runs to the end of the text may have been cut off, so it is refused:
            // with no end found, the length computed is huge. At most ten digits remain, which
            // stoull can hold; 4294967296 gets that far and fails the range check below.
            if (digits == std::string_view::npos || end == digits || end - digits > 10)
                return std::nullopt;
            auto value = std::stoull(std::string(text.substr(digits, end - digits)));
            return value > 0xFFFFFFFFull ? std::nullopt : std::optional<std::uint32_t>(std::uint32_t(value));
        }
        if (c == '[' || c == '{')
            ++depth;
        else if ((c == ']' || c == '}') && depth > 0)
            --depth;
    }
    return std::nullopt;
}

// The invoke key a posted message carries as its first field (where the IPC script puts it), read
// from the message's first characters only: `{"<key field>":"<key>"`. Nothing when it is not there.
static std::optional<std::string> leading_invoke_key(std::string_view head) {
    // Answers the end of the text when only spaces remain, so each step below checks the bound
    // before it reads a character.
    auto skip_space = [&](std::size_t at) {
        auto found = head.find_first_not_of(" \t\r\n", at);
        return found == std::string_view::npos ? head.size() : found;
    };
    auto at = skip_space(0);
    if (at >= head.size() || head[at] != '{')
        return std::nullopt;
    at = skip_space(at + 1);
    auto field = std::string("\"") + ipc_names::invoke_key_field + "\"";
    if (head.substr(at, field.size()) != field)
        return std::nullopt;
    at = skip_space(at + field.size());
    if (at >= head.size() || head[at] != ':')
        return std::nullopt;
    at = skip_space(at + 1);
    if (at >= head.size() || head[at] != '"')
        return std::nullopt;
    // The key must end at a plain quote. One that contains a backslash, or is cut off by the end
    // of the excerpt, gives nothing.
    auto end = head.find_first_of("\"\\", at + 1);
    if (end == std::string_view::npos || head[end] != '"')
        return std::nullopt;
    return std::string(head.substr(at + 1, end - at - 1));
}

// What the page posted, read in bounded steps: its length and first characters before any of the
// rest is copied out of the web view's script context.
struct PostedText {
    // Counted as JavaScript counts it, in UTF-16 units, not in the bytes of the copied text.
    std::size_t length;
    std::string head;
};

static std::optional<PostedText> posted_text_outline(JSCValue* value) {
    if (!jsc_value_is_string(value))
        return std::nullopt;
    auto* context = jsc_value_get_context(value);
    // The measuring runs inside the script context, so only a number and a short slice cross over,
    // however long the message is.
    g_autoptr(JSCValue) outline =
        jsc_context_evaluate(context, "(text, most) => [text.length, text.slice(0, most)]", -1);
    if (!outline || !jsc_value_is_function(outline))
        return std::nullopt;
    g_autoptr(JSCValue) answer = jsc_value_function_call(outline, JSC_TYPE_VALUE, value, G_TYPE_UINT,
                                                         IpcBridge::posted_head_characters, G_TYPE_NONE);
    if (!answer || !jsc_value_is_array(answer))
        return std::nullopt;
    g_autoptr(JSCValue) length = jsc_value_object_get_property_at_index(answer, 0);
    g_autoptr(JSCValue) head = jsc_value_object_get_property_at_index(answer, 1);
    if (!jsc_value_is_number(length) || !jsc_value_is_string(head))
        return std::nullopt;
    g_autofree char* head_text = jsc_value_to_string(head);
    return PostedText{std::size_t(jsc_value_to_double(length)), head_text};
}

void IpcBridge::handle_posted_value(WebKitWebView* web_view, JSCValue* value) {
    auto outline = posted_text_outline(value);
    if (!outline)
        return;
    // The key before the rest: a message without the page's key is never read any further.
    auto key = leading_invoke_key(outline->head);
    // A missing key is passed on as an empty one and refused the same way. The command has not
    // been read at this point, so a fixed text stands for it in the report.
    if (!m_router->accepts_key(key.value_or(""), "a posted message"))
        return;
    // Past its bound a message is answered (the IPC script puts both ids right after the key) and
    // never copied.
    if (outline->length > max_posted_characters) {
        auto callback = top_level_u32(outline->head, "callback");
        auto error = top_level_u32(outline->head, "error");
        auto refusal =
            "the posted message is longer than " + std::to_string(max_posted_characters) + " characters";
        // Both ids must lie within the excerpt, and the view must be attached; otherwise the
        // message is dropped without an answer.
        if (callback && error && labels_of(web_view))
            script_runner_for(web_view)(answer_script(InvokeAnswer::failure(refusal), *callback, *error));
        return;
    }
    g_autofree char* text = jsc_value_to_string(value);
    handle_posted_message(web_view, text);
}

// Takes a message whose key was already accepted. Problems found after the first check reach the
// page, as an error for its promise when both ids can be read, otherwise as a line in its console.
void IpcBridge::handle_posted_message(WebKitWebView* web_view, std::string const& text) {
    auto labels = labels_of(web_view);
    auto const* address = webkit_web_view_get_uri(web_view);
    // A posted message carries no Origin header, so the page's current address serves as the
    // origin. A page without a valid address cannot be classified, and its message is dropped.
    if (!labels || !address || !g_uri_is_valid(address, G_URI_FLAGS_NONE, nullptr))
        return;
    auto run_script = script_runner_for(web_view);
    auto complain = [&](std::string const& reason) {
        // Dumping the reason as JSON quotes and escapes it, so it is a single string literal in
        // the script.
        run_script("console.error(" + json(reason).dump() + ")");
    };
    auto read = read_bounded_json(text);
    if (read.is_error()) {
        // Answered as the scheme answers such a body, when the message names where its answer goes.
        auto callback = top_level_u32(text, "callback");
        auto error = top_level_u32(text, "error");
        if (!callback || !error)
            return complain("invalid IPC message: " + read.error().message());
        return run_script(answer_script(InvokeAnswer::failure(read.error().message()), *callback, *error));
    }
    auto message = read.release_value();
    if (!message.is_object())
        return complain("invalid IPC message: not a JSON object");
    // Accepts only whole, non-negative numbers up to 4294967295; -1, 5.0 and "5" all count as
    // absent.
    auto field_u32 = [&](char const* name) -> std::optional<std::uint32_t> {
        auto found = message.find(name);
        if (found == message.end() || !found->is_number_unsigned() ||
            found->get<std::uint64_t>() > 0xFFFFFFFFull)
            return std::nullopt;
        return found->get<std::uint32_t>();
    };
    auto callback = field_u32("callback");
    auto error = field_u32("error");
    auto cmd = message.find("cmd");
    auto key = message.find(ipc_names::invoke_key_field);
    // The payload must be present but may have any type, null included.
    if (cmd == message.end() || !cmd->is_string() || !callback || !error || !message.contains("payload") ||
        key == message.end() || !key->is_string())
        return complain("invalid IPC message: missing or mistyped field");
    InvokeRequest request;
    request.command = cmd->get<std::string>();
    request.callback_id = *callback;
    request.error_id = *error;
    request.origin = address;
    request.body = message["payload"];
    request.invoke_key = key->get<std::string>();
    // Options and headers are optional. A header whose value is not a string is skipped without
    // failing the message, and names are lowered as on the scheme's path.
    if (auto options = message.find("options"); options != message.end() && options->is_object()) {
        if (auto headers = options->find("headers"); headers != options->end() && headers->is_object())
            for (auto const& [name, value] : headers->items())
                if (value.is_string())
                    request.headers[lower_case(name)] = value.get<std::string>();
    }
    // Holds the script runner but not the view, so an answer to a page that has gone has no
    // effect. There is no on_abandon here: a posted message leaves no request open.
    auto responder =
        std::make_shared<Responder>([run_script, callback = *callback, error = *error](InvokeAnswer answer) {
            run_script(answer_script(answer, callback, error));
        });
    m_router->route(std::move(request), *labels, responder, run_script);
}

void IpcBridge::attach_web_view(WebKitWebView* web_view, CallerLabels labels) {
    {
        // The lock covers only the map; attaching the same view again replaces its labels.
        std::lock_guard guard(m_lock);
        m_web_views[web_view] = std::move(labels);
    }
    // The map is keyed by address, so the entry must go with the view, or a later view at the same
    // address would inherit its labels. The dying object's pointer is used only as a key.
    weak_ref_guarded(G_OBJECT(web_view), "forgetting a web view", [weak = weak_from_this()](GObject* gone) {
        if (auto bridge = weak.lock()) {
            std::lock_guard guard(bridge->m_lock);
            bridge->m_web_views.erase(reinterpret_cast<WebKitWebView*>(gone));
        }
    });
    auto* manager = webkit_web_view_get_user_content_manager(web_view);
    // The name must match the detail of the signal below; pages post through
    // window.webkit.messageHandlers.ipc.
    webkit_user_content_manager_register_script_message_handler(manager, "ipc");
    connect_guarded<void(WebKitUserContentManager*, WebKitJavascriptResult*)>(
        manager, "script-message-received::ipc",
        [weak = weak_from_this(), web_view](WebKitUserContentManager*, WebKitJavascriptResult* result) {
            auto bridge = weak.lock();
            if (bridge)
                bridge->handle_posted_value(web_view, webkit_javascript_result_get_js_value(result));
        });
}

} // namespace tourvane
