/*
 * Turns the file addresses a caller wants to mail into checked records of bucket, name, type and
 * size, and renders those records as JSON. A request's list is first read into choices, which are
 * then parsed as addresses of this server and looked up in one batch under the caller's own
 * rights. Only when each file is found and the sum fits does the caller get the records back;
 * otherwise one refusal stands for the whole list. The two JSON writers take the checked records,
 * so they run after the check and repeat none of it.
 */
#include "functions/builtin/MailAttachments.h"

#include "functions/builtin/OwnStorageLink.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// The buckets whose files the application sends by mail: private uploads and the mail attachments.
bool mailBucket(const std::string& bucket) {
    return bucket == "uploads" || bucket == "attachments";
}

// Megabytes with one decimal, rounded up, so a file just over the limit never reads as the limit.
std::string megabytes(std::int64_t bytes) {
    // Adding one less than a megabyte before the division rounds up. For 20971521 bytes, one over
    // 20 MB, this gives 210763785 / 1048576 = 201 tenths, so "20.1"; exactly 20 MB gives 200
    // tenths, so "20.0".
    const auto tenths = (bytes * 10 + 1024 * 1024 - 1) / (1024 * 1024);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

} // namespace

std::variant<std::vector<ChosenMailFile>, FunctionFailure>
chooseMailFiles(const FunctionCall& call, const config::Settings& settings, db::Pool& pool,
                const std::vector<MailFileChoice>& choices) {
    if (choices.size() > kMaxMailFiles)
        return FunctionFailure{400, "An e-mail carries at most " + std::to_string(kMaxMailFiles) + " files"};
    std::vector<ChosenMailFile> files;
    std::vector<db::Statement> lookups;
    for (const auto& choice : choices) {
        auto parsed = parseOwnObjectAddress(choice.url, settings.publicUrl);
        auto* object = std::get_if<OwnStorageLink>(&parsed);
        if (!object || !mailBucket(object->bucket))
            return FunctionFailure{400, "Only files stored in Tourvane can be attached"};
        // The default name is what follows the last slash: "t1/docs/Plan.pdf" gives "Plan.pdf",
        // and a name without a slash is used whole.
        const auto slash = object->name.rfind('/');
        const auto ownName = slash == std::string::npos ? object->name : object->name.substr(slash + 1);
        // Type and size stay blank here and are filled from the lookup below.
        files.push_back({choice.url, object->bucket, object->name,
                         choice.fileName.empty() ? ownName : choice.fileName, std::string(), 0});
        // One statement per file, in the order of files, because the results are matched to the
        // files by index.
        lookups.push_back(
            {"SELECT size, coalesce(content_type, 'application/octet-stream') FROM storage.objects "
             "WHERE bucket_id = $1 AND name = $2",
             {object->bucket, object->name}});
    }
    if (files.empty())
        return files;
    // As the caller: an object the caller may not read is as absent as one that does not exist.
    auto outcome = storage::runAsCaller(pool, call.caller, settings, lookups);
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    std::int64_t total = 0;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // A single unreadable file refuses the whole mail, so nothing goes out with an attachment
        // silently left out.
        if (results.at(i).rows() != 1)
            return FunctionFailure{403, "The file \"" + files[i].fileName +
                                            "\" is not stored in Tourvane or you may not read it"};
        files[i].size = std::stoll(results[i].text(0, 0));
        files[i].contentType = results[i].text(0, 1);
        // A file chosen twice counts twice, since each choice has its own entry.
        total += files[i].size;
    }
    if (total > kMaxMailFileBytes)
        return FunctionFailure{413, "The attached files (" + megabytes(total) +
                                        " MB) are more than an e-mail can carry: at most " +
                                        std::to_string(kMaxMailFileBytes / (1024 * 1024)) + " MB in all"};
    return files;
}

std::optional<std::vector<MailFileChoice>> mailFileChoices(const json& list) {
    std::vector<MailFileChoice> choices;
    // No list at all means no files, which differs from the empty optional given for a malformed
    // one.
    if (list.is_null())
        return choices;
    if (!list.is_array())
        return std::nullopt;
    for (const auto& item : list) {
        if (!item.is_object())
            return std::nullopt;
        choices.push_back({textField(item, "url"), textField(item, "filename")});
    }
    return choices;
}

json outboxFiles(const std::vector<ChosenMailFile>& files) {
    json out = json::array();
    for (const auto& f : files)
        out.push_back({{"bucket", f.bucket},
                       {"name", f.name},
                       {"filename", f.fileName},
                       {"content_type", f.contentType},
                       {"size", f.size},
                       {"url", f.url}});
    return out;
}

// Leaves out bucket and name, which the outbox form has; readers of a message get the address
// instead.
json messageFiles(const std::vector<ChosenMailFile>& files) {
    json out = json::array();
    for (const auto& f : files)
        out.push_back(
            {{"url", f.url}, {"filename", f.fileName}, {"content_type", f.contentType}, {"size", f.size}});
    return out;
}

} // namespace tv::functions
