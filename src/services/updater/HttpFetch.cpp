/*
 * Performs one blocking HTTP GET through libcurl and hands the body either to the caller's
 * callbacks or back in the response. http_get sets up the handle and lends a stack-held Transfer
 * to receive, which libcurl calls for each piece of body while curl_easy_perform runs. receive
 * cannot return an Error through libcurl, so it leaves one in Transfer::stopped and aborts;
 * http_get looks there before it reads libcurl's own result code. The size limit is enforced both
 * by libcurl and by receive.
 */
#include "services/updater/HttpFetch.h"

#include <algorithm>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tourvane {

namespace {

// State shared between http_get and receive for one request. It borrows the options and the
// handle, so both must outlive the transfer.
struct Transfer {
    HttpOptions const& options;
    CURL* handle;
    HttpResponse response;
    bool started{false};
    std::uint64_t received{0};
    // Why the transfer was stopped from here, when it was.
    std::optional<Error> stopped;
};

bool is_success(long status) {
    return status >= 200 && status < 300;
}

std::string too_large(std::uint64_t limit) {
    return "the answer is larger than " + std::to_string(limit) + " bytes";
}

// Returning exactly `length` tells libcurl to go on; CURL_WRITEFUNC_ERROR makes curl_easy_perform
// fail.
size_t receive(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    auto length = size * count;
    auto const& options = transfer.options;
    if (!transfer.started) {
        transfer.started = true;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
        // Stays -1 when the server announces no length, so the check on the bytes really received
        // below is still needed.
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (announced > 0 && std::uint64_t(announced) > options.max_body_bytes) {
            transfer.stopped = Error::with_kind("Http", too_large(options.max_body_bytes));
            return CURL_WRITEFUNC_ERROR;
        }
        if (options.on_start && is_success(transfer.response.status))
            options.on_start(announced >= 0 ? std::optional<std::uint64_t>(std::uint64_t(announced))
                                            : std::nullopt);
    }
    transfer.received += length;
    // Checked before the chunk is handed on, so the bytes that cross the limit reach neither
    // on_data nor the body. With a limit of 1048576, a body of exactly that size passes and one
    // byte more fails.
    if (transfer.received > options.max_body_bytes) {
        transfer.stopped = Error::with_kind("Http", too_large(options.max_body_bytes));
        return CURL_WRITEFUNC_ERROR;
    }
    bool success = is_success(transfer.response.status);
    // The body of an error status is kept in the response even when on_data is set, so on_data
    // never sees an error page.
    if (options.on_data && success) {
        auto taken = options.on_data({reinterpret_cast<std::uint8_t const*>(data), length});
        if (taken.is_error()) {
            transfer.stopped = taken.release_error();
            return CURL_WRITEFUNC_ERROR;
        }
    } else {
        transfer.response.body.insert(transfer.response.body.end(), data, data + length);
    }
    if (options.on_chunk && success)
        options.on_chunk(length);
    return length;
}

struct CurlCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListCleanup {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

ErrorOr<HttpResponse> http_get(std::string const& address, HttpOptions const& options) {
    static std::once_flag s_global_init;
    // Threads making their first requests at the same time wait here until libcurl's global setup
    // has run once.
    std::call_once(s_global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
    if (!handle)
        return Error::with_kind("Http", "cannot start an HTTP request");
    std::unique_ptr<curl_slist, HeaderListCleanup> headers;
    // Appending returns the head of the list, so ownership is released to the call and taken back
    // from its result; a plain reset would free the list still in use.
    for (auto const& header : options.headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    Transfer transfer{options, handle.get(), {}, false, 0, std::nullopt};
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    // The first address may be http, but a redirect to http fails the request.
    curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    // Keeps libcurl from using signals for its timeouts, which would affect the other threads of
    // the process.
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that sends nothing (or next to nothing) for this long is given up.
    curl_easy_setopt(handle.get(), CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Zero would switch the stall check off, so 0 or a negative value becomes one second.
    curl_easy_setopt(handle.get(), CURLOPT_LOW_SPEED_TIME, std::max(options.stall_seconds, 1L));
    // libcurl takes a signed 64-bit size; for a limit that does not fit below its maximum, the
    // count in receive stands alone.
    if (options.max_body_bytes < std::uint64_t(INT64_MAX))
        curl_easy_setopt(handle.get(), CURLOPT_MAXFILESIZE_LARGE, curl_off_t(options.max_body_bytes));
    if (options.timeout_seconds > 0)
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, options.timeout_seconds);
    // The two switches are independent: accepting an unverified certificate chain still leaves the
    // host name checked, and the other way round.
    if (options.accept_invalid_certificates)
        curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    if (options.accept_invalid_hostnames)
        curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &transfer);
    auto result = curl_easy_perform(handle.get());
    // Comes before the result code, which would report just a generic write error in place of the
    // real reason.
    if (transfer.stopped)
        return *transfer.stopped;
    if (result == CURLE_FILESIZE_EXCEEDED)
        return Error::with_kind("Http", too_large(options.max_body_bytes));
    if (result != CURLE_OK)
        return Error::with_kind("Http", std::string("request failed: ") + curl_easy_strerror(result));
    // receive may never have run, as with an empty body, so the status is read here as well.
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &transfer.response.status);
    // Gives on_start its one call for a success without body data; `started` prevents a second
    // one.
    if (!transfer.started && options.on_start && transfer.response.status >= 200 &&
        transfer.response.status < 300) {
        curl_off_t announced = -1;
        curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        options.on_start(announced >= 0 ? std::optional<std::uint64_t>(std::uint64_t(announced))
                                        : std::nullopt);
    }
    // A member of a local is not moved implicitly, so without std::move the whole body would be
    // copied.
    return std::move(transfer.response);
}

} // namespace tourvane
