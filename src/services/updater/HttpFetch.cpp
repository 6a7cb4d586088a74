#include "services/updater/HttpFetch.h"

#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace tourvane {

namespace {

struct Transfer {
    HttpOptions const& options;
    CURL* handle;
    HttpResponse response;
    bool started{false};
};

size_t receive(char* data, size_t size, size_t count, void* context) {
    auto& transfer = *static_cast<Transfer*>(context);
    auto length = size * count;
    if (!transfer.started) {
        transfer.started = true;
        curl_easy_getinfo(transfer.handle, CURLINFO_RESPONSE_CODE, &transfer.response.status);
        curl_off_t announced = -1;
        curl_easy_getinfo(transfer.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        if (transfer.options.on_start && transfer.response.status >= 200 && transfer.response.status < 300)
            transfer.options.on_start(announced >= 0 ? std::optional<std::uint64_t>(std::uint64_t(announced))
                                                     : std::nullopt);
    }
    transfer.response.body.insert(transfer.response.body.end(), data, data + length);
    if (transfer.options.on_chunk && transfer.response.status >= 200 && transfer.response.status < 300)
        transfer.options.on_chunk(length);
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
    std::call_once(s_global_init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, CurlCleanup> handle(curl_easy_init());
    if (!handle)
        return Error::with_kind("Http", "cannot start an HTTP request");
    std::unique_ptr<curl_slist, HeaderListCleanup> headers;
    for (auto const& header : options.headers)
        headers.reset(curl_slist_append(headers.release(), header.c_str()));
    Transfer transfer{options, handle.get(), {}, false};
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(handle.get(), CURLOPT_USERAGENT, options.user_agent.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(handle.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle.get(), CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle.get(), CURLOPT_CONNECTTIMEOUT, 30L);
    if (options.timeout_seconds > 0)
        curl_easy_setopt(handle.get(), CURLOPT_TIMEOUT, options.timeout_seconds);
    if (options.accept_invalid_certificates)
        curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYPEER, 0L);
    if (options.accept_invalid_hostnames)
        curl_easy_setopt(handle.get(), CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &transfer);
    auto result = curl_easy_perform(handle.get());
    if (result != CURLE_OK)
        return Error::with_kind("Http", std::string("request failed: ") + curl_easy_strerror(result));
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &transfer.response.status);
    if (!transfer.started && options.on_start && transfer.response.status >= 200 &&
        transfer.response.status < 300) {
        curl_off_t announced = -1;
        curl_easy_getinfo(handle.get(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &announced);
        options.on_start(announced >= 0 ? std::optional<std::uint64_t>(std::uint64_t(announced))
                                        : std::nullopt);
    }
    return std::move(transfer.response);
}

} // namespace tourvane
