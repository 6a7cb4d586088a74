#pragma once
// Outside services this server calls but cannot assume: the assistant's
// model, push delivery, maps, places, routing, flight data and the mail
// provider. Each is configured by two settings (base address and key); a
// feature that needs an unset provider answers a clear error naming the
// setting instead of failing somewhere inside.
//
//   auto endpoint = providers.require(ProviderKind::Model);
//   if (auto* missing = std::get_if<ProviderMissing>(&endpoint)) return fail(503, missing->message);
//   auto reply = postJson(std::get<ProviderEndpoint>(endpoint), "/v1/answer", body);
#include <map>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace tv::functions {

enum class ProviderKind { Model, Push, Maps, Places, Routing, Flights, MailProvider };

struct ProviderEndpoint {
    std::string baseUrl; // no trailing slash
    std::string key;     // sent as a bearer token; never logged
};

struct ProviderMissing {
    std::string message;
};

struct ProviderInfo {
    ProviderKind kind;
    std::string title;  // as the error names it: "the assistant's model provider"
    std::string urlEnv; // TOURVANE_..._URL
    std::string keyEnv; // TOURVANE_..._KEY
};

const std::vector<ProviderInfo>& providerCatalogue();

class ProviderSettings {
public:
    // Reads the TOURVANE_*_PROVIDER_URL / _KEY variables of the catalogue.
    static ProviderSettings fromEnvironment(const std::map<std::string, std::string>& environment);
    void set(ProviderKind kind, ProviderEndpoint endpoint) { endpoints_[kind] = std::move(endpoint); }
    std::variant<ProviderEndpoint, ProviderMissing> require(ProviderKind kind) const;

private:
    std::map<ProviderKind, ProviderEndpoint> endpoints_;
};

struct ProviderReply {
    int status = 0;      // 0: no answer (connection failed or timed out)
    nlohmann::json body; // null when the reply was not JSON
    std::string error;   // transport failure text
};

// Answers longer than this end the transfer (status 0); provider answers are small.
constexpr std::size_t kProviderReplyMaxBytes = 16 * 1024 * 1024;

// POSTs JSON to baseUrl + path with the key as bearer token, within the time
// limit; an answer longer than maxReplyBytes is a transport failure.
ProviderReply postJson(const ProviderEndpoint& endpoint, const std::string& path, const nlohmann::json& body,
                       long timeoutMilliseconds = 30000, std::size_t maxReplyBytes = kProviderReplyMaxBytes);

} // namespace tv::functions
