/*
 * Holds the steps that advance mail shares: asking the database whether the caller may edit a
 * tour, tidying names and addresses that come from outside, and filing an outgoing mail in its
 * request's thread. The text helpers touch no database and drop or replace what they cannot use,
 * while the database helpers throw on errors.
 */
#include "functions/builtin/AdvanceMail.h"

#include "mail/MailMessage.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

// Changes just a first letter from a to z: "hotel" becomes "Hotel", while a digit or an accented
// letter stays as it is.
std::string capitalised(std::string text) {
    if (!text.empty() && text[0] >= 'a' && text[0] <= 'z')
        text[0] = static_cast<char>(text[0] - 'a' + 'A');
    return text;
}

bool editsTour(const FunctionCall& call, const config::Settings& settings, const std::string& tourId,
               db::Pool& pool) {
    // Runs as the caller, so can_edit_tour judges that user's rights. NULL counts as no, and "t"
    // is PostgreSQL's text for true.
    auto outcome = storage::runAsCaller(pool, call.caller, settings,
                                        {{"SELECT coalesce(tourvane.can_edit_tour($1), false)", {tourId}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    return results.front().rows() == 1 && results.front().text(0, 0) == "t";
}

std::string cleanFileName(const std::string& name) {
    std::string out;
    for (char c : name) {
        // Works byte by byte, so a two-byte letter such as "é" becomes two underscores.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '-' || c == '_';
        out.push_back(plain ? c : '_');
    }
    // Keeps the last 100 characters rather than the first, so the file extension survives.
    if (out.size() > 100)
        out = out.substr(out.size() - 100);
    return out.empty() ? "file" : out;
}

std::vector<std::string> plainAddresses(const json& list, std::size_t limit) {
    std::vector<std::string> out;
    if (!list.is_array())
        return out;
    for (const auto& item : list) {
        if (!item.is_string() || !mail::plainAddress(item.get<std::string>()))
            continue;
        auto address = item.get<std::string>();
        for (auto& c : address)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Compared after lower-casing, so two spellings of one address count once. The first ones
        // found are kept, up to the limit.
        if (std::find(out.begin(), out.end(), address) == out.end() && out.size() < limit)
            out.push_back(address);
    }
    return out;
}

std::string recordOutbound(db::Pool& pool, const OutboundRecord& r) {
    json copies = r.copies;
    // The first statement opens a thread if the request has none for this tour; the second needs
    // that thread and takes the oldest.
    auto results = serviceQuery(
        pool,
        {{"INSERT INTO public.advance_email_threads (id, tour_id, venue_id, advance_request_id, category, "
          "subject, recipient_email, created_by) SELECT gen_random_uuid()::text, $1, $2, $3, $4, $5, $6, $7 "
          "WHERE NOT EXISTS (SELECT 1 FROM public.advance_email_threads WHERE advance_request_id = $3 AND "
          "tour_id = $1)",
          {r.tourId, r.venueId, r.requestId, r.category, r.subject, r.recipient, r.userId}},
         {"INSERT INTO public.advance_email_messages (id, tour_id, thread_id, advance_request_id, direction, "
          "sender_email, from_email, to_email, to_emails, cc_emails, subject, body, sent_at, attachments, "
          "provider_message_id, created_by) SELECT gen_random_uuid()::text, $1, t.id, $2, 'outbound', $3, "
          "$3, $4, jsonb_build_array($4::text), $5::jsonb, $6, $7, now(), $8::jsonb, $9, $10 "
          "FROM public.advance_email_threads t WHERE t.advance_request_id = $2 AND t.tour_id = $1 "
          "ORDER BY t.created_at LIMIT 1 "
          "RETURNING thread_id",
          {r.tourId, r.requestId, r.senderEmail, r.recipient,
           r.copies.empty() ? db::Param{} : db::Param{copies.dump()}, r.subject, r.html, r.attachments.dump(),
           r.messageId, r.userId}}});
    return results.at(1).rows() == 1 ? results.at(1).text(0, 0) : std::string();
}

} // namespace tv::functions
