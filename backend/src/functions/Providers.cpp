/*
 * Reads provider addresses and keys from an environment map and posts JSON to them through
 * libcurl. The catalogue drives both sides of the settings: fromEnvironment walks it to learn
 * which variables to read, and require walks it again to name the one that is unset. postJson
 * makes one blocking request; a failed transfer leaves status 0 with an error text, while an HTTP
 * error status counts as a normal reply.
 */
#include "functions/Providers.h"

#include <algorithm>

#include <curl/curl.h>

#include <memory>

#include "http/JsonReader.h"

namespace tv::functions {

const std::vector<ProviderInfo>& providerCatalogue() {
    // Built once on the first call, which C++ makes thread-safe, so the returned reference stays
    // valid afterwards.
    static const std::vector<ProviderInfo> list = {
        {ProviderKind::Model, "the assistant's model provider", "TOURVANE_MODEL_PROVIDER_URL",
         "TOURVANE_MODEL_PROVIDER_KEY"},
        {ProviderKind::Push, "the push delivery provider", "TOURVANE_PUSH_PROVIDER_URL",
         "TOURVANE_PUSH_PROVIDER_KEY"},
        {ProviderKind::Maps, "the maps provider", "TOURVANE_MAPS_PROVIDER_URL", "TOURVANE_MAPS_PROVIDER_KEY"},
        {ProviderKind::Places, "the places provider", "TOURVANE_PLACES_PROVIDER_URL",
         "TOURVANE_PLACES_PROVIDER_KEY"},
        {ProviderKind::Routing, "the routing provider", "TOURVANE_ROUTING_PROVIDER_URL",
         "TOURVANE_ROUTING_PROVIDER_KEY"},
        {ProviderKind::Flights, "the flight data provider", "TOURVANE_FLIGHT_PROVIDER_URL",
         "TOURVANE_FLIGHT_PROVIDER_KEY"},
        {ProviderKind::MailProvider, "the mail provider", "TOURVANE_MAIL_PROVIDER_URL",
         "TOURVANE_MAIL_PROVIDER_KEY"},
    };
    return list;
}

ProviderSettings ProviderSettings::fromEnvironment(const std::map<std::string, std::string>& environment) {
    ProviderSettings settings;
    for (const auto& info : providerCatalogue()) {
        auto url = environment.find(info.urlEnv);
        // An unset or empty address leaves the kind out of the map, and that absence is what
        // require reports.
        if (url == environment.end() || url->second.empty())
            continue;
        std::string base = url->second;
        // An address ending in "/api//" is cut to "/api", so appending "/v1/answer" gives a single
        // slash between them.
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        auto key = environment.find(info.keyEnv);
        // A missing key still configures the provider; postJson then sends no Authorization
        // header.
        settings.set(info.kind, {base, key == environment.end() ? "" : key->second});
    }
    return settings;
}

std::variant<ProviderEndpoint, ProviderMissing> ProviderSettings::require(ProviderKind kind) const {
    if (auto it = endpoints_.find(kind); it != endpoints_.end())
        return it->second;
    for (const auto& info : providerCatalogue()) {
        if (info.kind == kind) {
            // Works on a copy, as the catalogue is const: "the maps provider" becomes "The maps
            // provider is not configured (set TOURVANE_MAPS_PROVIDER_URL)".
            auto title = info.title;
            title[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(title[0])));
            return ProviderMissing{title + " is not configured (set " + info.urlEnv + ")"};
        }
    }
    return ProviderMissing{"The provider is not configured"};
}

namespace {

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

struct Received {
    std::string text;
    std::size_t maxBytes;
};

// libcurl may deliver one reply in several pieces. Returning less than the piece's size makes it
// abort the transfer: with a limit of 10 and 8 bytes held, a piece of 2 fits and a piece of 3 is
// refused whole.
std::size_t collect(char* data, std::size_t size, std::size_t count, void* target) {
    auto* out = static_cast<Received*>(target);
    // A misbehaving provider cannot fill memory: a longer answer ends the transfer.
    if (out->text.size() + size * count > out->maxBytes)
        return 0;
    out->text.append(data, size * count);
    return size * count;
}

} // namespace

ProviderReply postJson(const ProviderEndpoint& endpoint, const std::string& path, const nlohmann::json& body,
                       long timeoutMilliseconds, std::size_t maxReplyBytes) {
    ProviderReply reply;
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) {
        reply.error = "cannot start an HTTP client";
        return reply;
    }
    std::string url = endpoint.baseUrl + path;
    std::string payload = body.dump();
    Received received{{}, maxReplyBytes};
    curl_slist* raw = curl_slist_append(nullptr, "Content-Type: application/json");
    raw = curl_slist_append(raw, "Accept: application/json");
    if (!endpoint.key.empty())
        raw = curl_slist_append(raw, ("Authorization: Bearer " + endpoint.key).c_str());
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(raw);
    curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
    // libcurl does not copy this buffer, so payload must live until the transfer ends. Setting it
    // also makes the request a POST.
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, payload.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &received);
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, timeoutMilliseconds);
    // Keeps libcurl from using signals for timeouts, which would be unsafe in a threaded process.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    auto code = curl_easy_perform(curl.get());
    // An answer over the size limit also ends here, because collect stopped the transfer.
    if (code != CURLE_OK) {
        reply.error = curl_easy_strerror(code);
        return reply;
    }
    long status = 0;
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &status);
    reply.status = static_cast<int>(status);
    // The reader's byte limit is raised where maxReplyBytes exceeds its default, so a reply that
    // collect accepted is not then refused for its size. Text that does not parse gives a null
    // body beside the real status.
    reply.body = http::readJson(received.text, {std::max(maxReplyBytes, http::JsonLimits{}.maxBytes), 64})
                     .valueOr(nullptr);
    return reply;
}

} // namespace tv::functions
