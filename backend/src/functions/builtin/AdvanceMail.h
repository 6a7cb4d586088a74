#pragma once
// Pieces the advance e-mail functions share: who may send for a tour, which
// files may go along, and the record of an e-mail sent in a request's thread.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "functions/builtin/Builtins.h"

namespace tv::functions {

// "general" → "General".
std::string capitalised(std::string text);

// Whether the caller may edit the tour (the tour's own rule, as the caller).
bool editsTour(const FunctionCall& call, const config::Settings& settings, const std::string& tourId,
               db::Pool& pool);

// A stored object of this server (public, signed or authenticated address).
bool ownStoredObject(const std::string& url, const config::Settings& settings);

// The last part of an address's path.
std::string fileNameOf(const std::string& url);

// The attachment objects a client hands in, kept only when each names one of
// this server's stored objects: {filename, url[, size]}. Nothing when any is
// from elsewhere.
std::optional<nlohmann::json> ownAttachments(const nlohmann::json& list, const config::Settings& settings);

// The valid plain addresses of a JSON list, lower-cased, at most `limit`.
std::vector<std::string> plainAddresses(const nlohmann::json& list, std::size_t limit = 20);

// An e-mail sent in the thread of a request: the thread is made when the
// request has none, the message is recorded as outbound with the provider's
// (or our own) message id, so inbound replies can find it.
struct OutboundRecord {
    std::string tourId;
    std::string venueId;
    std::string requestId;
    std::string category;
    std::string subject;
    std::string recipient;
    std::vector<std::string> copies;
    std::string senderEmail;
    std::string html;
    nlohmann::json attachments = nlohmann::json::array();
    std::string messageId;
    std::string userId;
};
// Answers the thread's id.
std::string recordOutbound(db::Pool& pool, const OutboundRecord& record);

} // namespace tv::functions
