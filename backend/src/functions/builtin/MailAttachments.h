#pragma once
// The files an e-mail carries inside it, as a caller chooses them: each must
// be an object of this server (its public, authenticated or signed address)
// in a bucket whose files may go out by mail, readable by the caller under the
// caller's own rules; together they stay under the size an e-mail can carry.
// The outbox keeps bucket and name, and the delivery reads the bytes.
//
//   auto chosen = chooseMailFiles(call, settings, pool, {{url, "Plan.pdf"}});
//   if (auto* refused = std::get_if<FunctionFailure>(&chosen)) return *refused;
//   insert(..., outboxFiles(std::get<std::vector<ChosenMailFile>>(chosen)).dump());
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "functions/builtin/Builtins.h"

namespace tv::functions {

// At most this many bytes of files per e-mail (base64 makes them a third larger on the wire).
constexpr std::int64_t kMaxMailFileBytes = 20 * 1024 * 1024;
constexpr std::size_t kMaxMailFiles = 20;

struct MailFileChoice {
    std::string url;
    std::string fileName; // empty: the object name's last part

    struct Chosen {
        std::string url;
        std::string bucket;
        std::string name;
        std::string fileName;
        std::string contentType;
        std::int64_t size = 0;
    };
};
using ChosenMailFile = MailFileChoice::Chosen;

// The chosen files, checked, or the refusal: 400 for an address that is not
// one of our objects, 403 for an object the caller may not read (or that does
// not exist), 413 when they add up to more than kMaxMailFileBytes.
std::variant<std::vector<ChosenMailFile>, FunctionFailure>
chooseMailFiles(const FunctionCall& call, const config::Settings& settings, db::Pool& pool,
                const std::vector<MailFileChoice>& choices);

// The choices of a request body's attachment objects ({url, filename}); null when the list is malformed.
std::optional<std::vector<MailFileChoice>> mailFileChoices(const nlohmann::json& list);

// As the outbox keeps them: {bucket, name, filename, content_type, size, url}.
nlohmann::json outboxFiles(const std::vector<ChosenMailFile>& files);
// As a thread message lists them: {url, filename, content_type, size}.
nlohmann::json messageFiles(const std::vector<ChosenMailFile>& files);

} // namespace tv::functions
