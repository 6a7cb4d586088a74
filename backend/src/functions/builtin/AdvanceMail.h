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

// A stored name's last part: letters, digits, '.', '-' and '_' only, at most 100 characters.
std::string cleanFileName(const std::string& name);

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
