// Advancing: the e-mail that carries a promoter's form link, and the public
// form's calls (its message, its files, the notice to the tour team).
//
// send-advance-email takes text from the client but decides nothing on its
// word: the request id, token and recipient must match a stored request of a
// tour the caller edits; the copies come from that request; the product
// sender sends under the caller's profile name with Reply-To the caller, within
// the caller's and the recipients' mail budgets; the HTML is
// sanitised; only files stored on this server that the caller may read go
// along, inside the mail.
//
// The public form's functions are keyed by the request's token and refuse an
// unknown, expired or answered request (tourvane.advance_token_refusal).
#include "auth/Passwords.h"
#include "functions/builtin/AdvanceMail.h"
#include "functions/builtin/MailAttachments.h"
#include "functions/builtin/OutgoingMail.h"
#include "log/Events.h"
#include "mail/MailHtml.h"
#include "mail/MailMessage.h"
#include "storage/BlobStore.h"
#include "storage/CallerScope.h"
#include "storage/ContentType.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// 25 * 1024 * 1024 is 26,214,400 bytes. The check uses >, so a file of exactly that size still
// passes.
constexpr std::size_t kMaxAttachmentBytes = 25 * 1024 * 1024;
// Compared with std::string::size(), so it counts bytes: 10,001 two-byte letters make 20,002 and
// are refused.
constexpr std::size_t kMaxMessageChars = 20000;
constexpr std::size_t kMaxMessageAttachments = 20;

// ---------------------------------------------------------------- send-advance-email
FunctionOutcome sendAdvanceEmail(const FunctionCall& call, const config::Settings& settings, db::Pool& pool,
                                 const std::string& productSite) {
    // The refusals run from cheap to costly: sign-in, required fields and configuration come
    // first, then the stored request, the caller's right to the tour, the files and last the mail
    // budgets. Nothing is queued until all of them have passed.
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto requestId = textField(call.body, "advance_request_id");
    const auto token = textField(call.body, "token");
    const auto recipient = textField(call.body, "recipient_email");
    if (requestId.empty() || token.empty() || recipient.empty())
        return FunctionFailure{400, "advance_request_id, token and recipient_email are required"};
    if (productSite.empty())
        return FunctionFailure{503, std::string("The product site is not configured (set ") +
                                        kProductSiteEnv + ")"};
    // Id, token and recipient are matched in one query, so a mismatch in one of them gives the
    // same 404 whichever it was. The coalesce calls turn NULL columns into empty strings, which
    // the code below tests with empty().
    auto stored = serviceQuery(
        pool,
        {{"SELECT tour_id, coalesce(venue_id, ''), coalesce(category, ''), coalesce(cc_emails, ''), "
          "coalesce(venue_name, ''), coalesce(show_date, ''), lower(recipient_email) "
          "FROM public.advance_requests WHERE id = $1 AND token = $2 AND lower(recipient_email) = lower($3)",
          {requestId, token, recipient}}});
    const auto& row = stored.front();
    if (row.rows() != 1)
        return FunctionFailure{404,
                               "No advance request matches advance_request_id, token and recipient_email"};
    const auto tourId = row.text(0, 0);
    // The tour id comes from the stored row, which is why the right to edit can only be checked
    // after the lookup. A tour id in the body would be ignored.
    if (!editsTour(call, settings, tourId, pool))
        return FunctionFailure{403, "Only the tour's editors can send its advance e-mails"};
    const auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};

    const auto category = row.text(0, 2);
    const auto venueName = row.text(0, 4);
    const auto showDate = row.text(0, 5);
    // The stored address in lower case, not the client's spelling, becomes the To address.
    const auto to = row.text(0, 6);
    json copies = json::array();
    // With exceptions turned off, an empty or malformed cc_emails parses to a discarded value.
    // That is not an array, so the mail simply goes out without copies.
    if (auto parsed = json::parse(row.text(0, 3), nullptr, false); parsed.is_array()) {
        for (const auto& address : parsed) {
            // An entry that is not a plain address is dropped and the others are kept; one bad
            // copy does not stop the mail.
            if (address.is_string() && mail::plainAddress(address.get<std::string>()))
                copies.push_back(address.get<std::string>());
        }
    }

    // The template's and the card's files, then the rider: each travels inside the mail.
    std::vector<MailFileChoice> choices;
    // Null counts as "no file" and succeeds, so a client may send the field without a value. A
    // value of another type fails and becomes a 400. Whether a string names a usable file is
    // decided later, by chooseMailFiles.
    auto addFile = [&](const json& value) -> bool {
        if (value.is_null())
            return true;
        if (!value.is_string())
            return false;
        choices.push_back({value.get<std::string>(), {}});
        return true;
    };
    // With their names ({url, filename}) when the client gives them, else the bare addresses.
    if (call.body.contains("attachment_files") && call.body["attachment_files"].is_array()) {
        auto named = mailFileChoices(call.body["attachment_files"]);
        if (!named)
            return FunctionFailure{400, "attachment_files must be a list of files"};
        // This replaces the whole list, so the rider has to be added after it; adding it earlier
        // would lose it.
        choices = *named;
    } else if (call.body.contains("attachment_urls") && call.body["attachment_urls"].is_array()) {
        for (const auto& url : call.body["attachment_urls"]) {
            if (!addFile(url))
                return FunctionFailure{400, "Only files stored in Tourvane can be attached"};
        }
    }
    if (call.body.contains("rider_attachment_url") && !addFile(call.body["rider_attachment_url"]))
        return FunctionFailure{400, "Only files stored in Tourvane can be attached"};
    // Files are settled before the budgets are spent, so a refused file uses up none of the
    // caller's allowance.
    auto chosen = chooseMailFiles(call, settings, pool, choices);
    if (auto* refused = std::get_if<FunctionFailure>(&chosen))
        return *refused;
    const auto& files = std::get<std::vector<ChosenMailFile>>(chosen);

    auto subject = textField(call.body, "email_subject");
    // Without a subject from the client, a category of "hotel" gives "Hotel Advance Form".
    if (subject.empty())
        subject = capitalised(category) + " Advance Form";
    const auto senderName = senderDisplayName(pool, *account);
    const auto link = productSite + "/advance-form?token=" + token;

    // The promoter learns whose show it is and who asks, whatever the template says: the artist and the tour
    // (from the stored tour, never from the request), the show, and the sender with their address.
    auto named = serviceQuery(
        pool, {{"SELECT coalesce(t.name, ''), coalesce(a.name, t.artist_name, '') FROM public.tours t "
                "LEFT JOIN public.artists a ON a.id = t.artist_id WHERE t.id = $1",
                {tourId}}});
    // The left join keeps a tour without an artist row, whose name then comes from t.artist_name.
    // If the tour itself is not found, both names are empty and the heading below is left out.
    const auto tourName = named.front().rows() == 1 ? named.front().text(0, 0) : std::string();
    const auto artistName = named.front().rows() == 1 ? named.front().text(0, 1) : std::string();
    // Client HTML (body and sign-off) goes through the sanitiser, while the paragraphs built here
    // escape each value they insert. A new value added to this mail needs one or the other.
    std::string html = mail::sanitiseMailHtml(textField(call.body, "email_body"));
    // Artist "Nova" with tour "Spring" reads "Nova · Spring". With just one of them known, that
    // one stands alone in bold.
    if (!artistName.empty() || !tourName.empty())
        html += "<p><strong>" + mail::escapeHtml(artistName.empty() ? tourName : artistName) + "</strong>" +
                (artistName.empty() || tourName.empty() ? "" : " · " + mail::escapeHtml(tourName)) + "</p>";
    html += "<p><strong>" + mail::escapeHtml(venueName) + "</strong>" +
            (showDate.empty() ? "" : " · " + mail::escapeHtml(showDate)) + "</p>";
    html += "<p>Please fill in the " + mail::escapeHtml(capitalised(category)) +
            " advance form:</p><p><a href=\"" + mail::escapeHtml(link) + "\">" + mail::escapeHtml(link) +
            "</a></p>";
    html += mail::sanitiseMailHtml(textField(call.body, "email_signoff"));
    // With a profile name, the address follows it in brackets; without one, the address takes the
    // place of the name. Replies reach it because the outbox row carries the same address as
    // reply_to.
    html += "<p>Sent by " + mail::escapeHtml(senderName.empty() ? account->email : senderName) +
            (senderName.empty() ? "" : " (" + mail::escapeHtml(account->email) + ")") +
            (artistName.empty() ? "" : " for " + mail::escapeHtml(artistName)) +
            ". Reply to this e-mail to reach them.</p>";
    // Made from the finished HTML, so the plain text part also has the form link and the sender
    // line. It has to stay after the last addition to html.
    const auto text = mail::htmlToText(html);
    // The same id is stored in the outbox row and in the thread message, so the two can be matched
    // later.
    const auto messageId = auth::randomUuid() + "@tourvane.advance";

    // The copies count towards the budgets just as the main recipient does.
    std::vector<std::string> recipients = {to};
    for (const auto& address : copies)
        recipients.push_back(address.get<std::string>());
    // The last step that can refuse. Placed earlier, it would charge the caller for mails that a
    // later check turns down.
    if (auto refused = spendMailBudgets(call, settings, pool, recipients))
        return *refused;
    // The mail is handed over as a mail_outbox row; this function does not send it itself. The row
    // is complete, with both bodies, the copies and the files, so it does not depend on the
    // request staying unchanged.
    auto results = serviceQuery(
        pool,
        {{"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body, sender_user_id, "
          "cc_recipients, reply_to, sender_name, message_id, attachments) "
          "VALUES (gen_random_uuid()::text, $1, $2, $3, $4, $5, $6::jsonb, $7, $8, $9, $10::jsonb) RETURNING "
          "id",
          {to, subject, text, html, account->userId, copies.dump(), account->email, senderName, messageId,
           outboxFiles(files).dump()}}});
    std::vector<std::string> copyList;
    for (const auto& address : copies)
        copyList.push_back(address.get<std::string>());
    // Files the same mail in the request's thread, in a database call of its own after the
    // queueing. The thread id it returns is not needed here.
    recordOutbound(pool,
                   OutboundRecord{tourId, row.text(0, 1), requestId, category, subject, to, copyList,
                                  account->email, html, messageFiles(files), messageId, account->userId});
    log::line("Functions",
              "send-advance-email queued mail " + results.front().text(0, 0) + " for request " + requestId);
    return json{{"success", true}};
}

// ---------------------------------------------------------------- the public form
struct TokenRequest {
    // usableRequest fills these fields by position from columns 1 to 5 of its row. They are all
    // strings, so a changed order here or in the query would still compile and mix up the ids.
    std::string id;
    std::string tourId;
    std::string venueId;
    std::string category;
    std::string venueName;
};

// The request of a usable token, or the refusal.
std::variant<TokenRequest, FunctionFailure> usableRequest(db::Pool& pool, const std::string& token) {
    if (token.empty())
        return FunctionFailure{400, "token is required"};
    // The inner select looks the request up once; the outer one asks for its refusal and takes it
    // apart. Column 0 is the refusal, NULL when the link may be used.
    auto results = serviceQuery(
        pool, {{"SELECT tourvane.advance_token_refusal(s.r), (s.r).id, (s.r).tour_id, "
                "coalesce((s.r).venue_id, ''), coalesce((s.r).category, ''), coalesce((s.r).venue_name, '') "
                "FROM (SELECT tourvane.advance_request_by_token($1) AS r) s",
                {token}}});
    const auto& row = results.front();
    // No row and a row with a NULL id are treated alike: the token matched nothing.
    if (row.rows() != 1 || row.isNull(0, 1))
        return FunctionFailure{404, "Invalid or expired link"};
    // Expired and answered links get their own status, so the form can explain itself. Any other
    // reason falls through to the same 404 as an unknown token.
    if (auto refusal = row.optText(0, 0)) {
        if (*refusal == "link_expired")
            return FunctionFailure{403, "This form link has expired. Please contact tour management."};
        if (*refusal == "already_submitted")
            return FunctionFailure{409, "This form was already submitted"};
        return FunctionFailure{404, "Invalid or expired link"};
    }
    return TokenRequest{row.text(0, 1), row.text(0, 2), row.text(0, 3), row.text(0, 4), row.text(0, 5)};
}

// Attachment objects as the form hands them in: http(s) addresses with a name.
std::variant<json, FunctionFailure> readAttachments(const json& body) {
    // Each entry is rebuilt from known fields, so other keys the form sends are not stored. A
    // missing or null list gives an empty one, but a single bad entry refuses the whole list.
    json kept = json::array();
    if (!body.contains("attachments") || body["attachments"].is_null())
        return kept;
    if (!body["attachments"].is_array())
        return FunctionFailure{400, "attachments must be a list"};
    if (body["attachments"].size() > kMaxMessageAttachments)
        return FunctionFailure{400, "At most " + std::to_string(kMaxMessageAttachments) + " attachments"};
    for (const auto& item : body["attachments"]) {
        const auto url = item.is_object() ? textField(item, "url") : std::string();
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
            return FunctionFailure{400, "Every attachment needs an http(s) url"};
        json kept1 = {{"url", url}, {"filename", textField(item, "filename")}};
        // The size is the sender's own figure and is kept as given; nothing here compares it with
        // the file.
        if (item.contains("size") && item["size"].is_number())
            kept1["size"] = item["size"];
        // "link" is the one source value that is kept; with any other, the entry is stored without
        // a source.
        if (textField(item, "source") == "link")
            kept1["source"] = "link";
        kept.push_back(kept1);
    }
    return kept;
}

// The token is checked before the rest of the body is read, and the tour and request ids of the
// new row come from what it matched. The body supplies just the text, the attachments and the
// sender's address.
FunctionOutcome submitAdvanceMessage(const FunctionCall& call, db::Pool& pool) {
    auto found = usableRequest(pool, textField(call.body, "token"));
    if (auto* failure = std::get_if<FunctionFailure>(&found))
        return *failure;
    const auto& request = std::get<TokenRequest>(found);
    const auto message = textField(call.body, "message");
    if (message.size() > kMaxMessageChars)
        return FunctionFailure{400, "The message is too long"};
    auto attachments = readAttachments(call.body);
    if (auto* failure = std::get_if<FunctionFailure>(&attachments))
        return *failure;
    auto sender = textField(call.body, "sender_email");
    // A missing or malformed sender address does not refuse the message; it is stored with an
    // empty parameter in that place.
    db::Param senderParam = mail::plainAddress(sender) ? db::Param{sender} : db::Param{};
    auto results = serviceQuery(
        pool,
        {{"INSERT INTO public.advance_messages (id, tour_id, advance_request_id, sender_type, sender_email, "
          "message, attachments) VALUES (gen_random_uuid()::text, $1, $2, 'venue', $3, $4, $5::jsonb) "
          "RETURNING id",
          {request.tourId, request.id, senderParam, message, std::get<json>(attachments).dump()}}});
    log::line("Functions", "submit-advance-message stored a message for request " + request.id);
    return json{{"success", true}, {"id", results.front().text(0, 0)}};
}

// This does not go through usableRequest, which refuses answered requests, while here an answer is
// the condition. No sign-in is needed: the token and a stored response let the call through.
FunctionOutcome notifyAdvanceResponse(const FunctionCall& call, db::Pool& pool,
                                      const ProviderSettings& providers) {
    const auto token = textField(call.body, "token");
    if (token.empty())
        return FunctionFailure{400, "token is required"};
    // Once per answered request: the mark is set in the statement that claims it.
    auto claimed = serviceQuery(
        pool, {{"UPDATE public.advance_requests r SET response_notified_at = now() "
                "WHERE r.token = $1 AND r.response_notified_at IS NULL "
                "AND EXISTS (SELECT 1 FROM public.advance_responses s WHERE s.advance_request_id = r.id) "
                "RETURNING r.id, r.tour_id, coalesce(r.venue_id, ''), coalesce(r.category, ''), "
                "coalesce(r.venue_name, '')",
                {token}}});
    // Of two calls at the same moment, one gets the row and the other finds response_notified_at
    // set, updates nothing and ends in the 409. Editors are therefore not told twice.
    const auto& row = claimed.front();
    if (row.rows() != 1)
        return FunctionFailure{409, "Nothing to announce: the request is unknown, unanswered or announced"};
    const auto tourId = row.text(0, 1);
    const auto venueId = row.text(0, 2);
    const auto category = row.text(0, 3);
    const auto title = "Advance form submitted";
    // Venue "Main Hall" and category "hotel" give "Main Hall · Hotel advance"; without a venue
    // name it starts with "A show".
    const auto body = (row.text(0, 4).empty() ? std::string("A show") : row.text(0, 4)) + " · " +
                      capitalised(category) + " advance";
    const auto link = "/advance?id=" + tourId + "&venueId=" + venueId + "&category=" + category;
    // One statement finds the editors, stores a notification for each and returns their ids.
    // jsonb_agg over no rows is NULL, so the coalesce is what keeps the parse below working for a
    // tour without editors.
    auto editors =
        serviceQuery(pool, {{"WITH e AS (SELECT id FROM tourvane.tour_editor_ids($1) id), "
                             "n AS (INSERT INTO public.notifications (id, user_id, title, message, link) "
                             "SELECT gen_random_uuid()::text, e.id, $2, $3, $4 FROM e RETURNING user_id) "
                             "SELECT coalesce(jsonb_agg(user_id), '[]'::jsonb)::text FROM n",
                             {tourId, std::string(title), body, link}}});
    const auto ids = json::parse(editors.front().text(0, 0));
    log::line("Functions",
              "notify-advance-response told " + std::to_string(ids.size()) + " editors of tour " + tourId);
    json pushed = json{{"total", 0}};
    if (!ids.empty()) {
        auto outcome = deliverPush(pool, providers, "", tourId, ids,
                                   PushContent{title,
                                               body,
                                               {{"type", "advance_response"},
                                                {"tour_id", tourId},
                                                {"venue_id", venueId},
                                                {"category", category}}});
        // A failed push is logged and the call still succeeds: the notifications are stored and
        // the request is already marked, so a retry would just get the 409.
        if (auto* failure = std::get_if<FunctionFailure>(&outcome))
            log::line("Functions", "notify-advance-response: push not delivered: " + failure->message);
        else
            pushed = std::get<json>(outcome);
    }
    // "notified" counts the stored notifications. "pushed" is the total reported by deliverPush,
    // and 0 when the push was skipped or failed.
    return json{{"success", true}, {"notified", ids.size()}, {"pushed", pushed.value("total", 0)}};
}

// ---------------------------------------------------------------- copy-response-to-tourvane
FunctionOutcome copyResponse(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    // There is no editsTour call here: the statement runs with the caller's own rights, and the
    // database's refusal is translated into an answer further down.
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto responseId = textField(call.body, "response_id");
    if (responseId.empty())
        return FunctionFailure{400, "response_id is required"};
    // A missing flag means false, so overwriting has to be asked for explicitly.
    const bool confirm = call.body.value("confirm_overwrite", false) == true;
    const auto manualDay = textField(call.body, "manual_day_id");
    // Which schedule item takes each copied time where several could: {field: item id}.
    const auto scheduleItems = call.body.find("schedule_items");
    const bool picked = scheduleItems != call.body.end() && scheduleItems->is_object();
    auto outcome =
        storage::runAsCaller(pool, call.caller, settings,
                             {{"SELECT public.copy_advance_response($1, $2::boolean, $3, $4::jsonb)::text",
                               {responseId, std::string(confirm ? "true" : "false"),
                                manualDay.empty() ? db::Param{} : db::Param{manualDay},
                                picked ? db::Param{scheduleItems->dump()} : db::Param{}}}});
    // 42501 is PostgreSQL's code for insufficient privilege and 22023 the one for an invalid
    // parameter value. Those two become answers to the client; other database errors are thrown as
    // server faults.
    if (auto* e = std::get_if<db::PgError>(&outcome)) {
        if (e->sqlstate == "42501")
            return FunctionFailure{403, "Only the tour's editors can copy its responses"};
        if (e->sqlstate == "22023")
            return FunctionFailure{400, "manual_day_id must be a show date of the response's tour"};
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    }
    return json::parse(std::get<std::vector<db::Result>>(outcome).front().text(0, 0));
}

// The bytes are written first and the storage.objects row second, because the row needs the blob's
// key. From the write on, each way out that leaves no row has to remove the blob, or it would stay
// on disk with nothing pointing to it.
FunctionOutcome uploadAdvanceAttachment(const FunctionCall& call, const config::Settings& settings,
                                        db::Pool& pool, const std::string& storageDir) {
    auto found = usableRequest(pool, textField(call.body, "token"));
    if (auto* failure = std::get_if<FunctionFailure>(&found))
        return *failure;
    const auto& request = std::get<TokenRequest>(found);
    if (!call.file)
        return FunctionFailure{400, "Send the file as multipart form data in the field \"file\""};
    if (call.file->bytes.size() > kMaxAttachmentBytes)
        return FunctionFailure{413, "The file is larger than 25 MB"};
    storage::BlobStore store(storageDir);
    auto written = store.write("attachments", call.file->bytes);
    if (auto* e = std::get_if<storage::BlobError>(&written))
        throw std::runtime_error("storage: " + e->message);
    const auto key = std::get<std::string>(written);
    const auto fileName = call.file->fileName.empty() ? std::string("file") : call.file->fileName;
    // The request id forms the folder that the budget below counts, and the UUID keeps two files
    // of the same name apart. "Stage plan.pdf" ends in "Stage_plan.pdf".
    const auto name = "advance-form/" + request.id + "/" + auth::randomUuid() + "-" + cleanFileName(fileName);
    // The type comes from the sender: only listed types are kept, anything else is plain bytes.
    const auto contentType = storage::storedContentType(call.file->contentType);
    // Each link stores at most advance_upload_max_files files and advance_upload_max_bytes bytes
    // (0: no limit); uploads for one request take turns, so parallel ones cannot overshoot.
    const auto folder = "advance-form/" + request.id + "/";
    std::vector<db::Result> stored;
    try {
        // The lock lasts until its transaction ends, so it has to stay in the same call as the
        // insert and come before it. With a limit of 3 files and 2 stored, 2 < 3 lets the third
        // in; the next finds 3 < 3 false and inserts nothing. Bytes may fill the limit exactly.
        stored = serviceQuery(
            pool,
            {{"SELECT pg_advisory_xact_lock(hashtext('advance-form upload ' || $1))", {request.id}},
             {"WITH used AS (SELECT count(*) AS files, coalesce(sum(size), 0) AS bytes FROM storage.objects "
              "WHERE bucket_id = 'attachments' AND left(name, length($5)) = $5) "
              "INSERT INTO storage.objects (id, bucket_id, name, owner, size, content_type, blob_key) "
              "SELECT gen_random_uuid(), 'attachments', $1, NULL, $2::bigint, $3, $4 FROM used "
              "WHERE ($6::int = 0 OR used.files < $6::int) AND ($7::bigint = 0 OR used.bytes + $2::bigint <= "
              "$7::bigint) RETURNING id",
              {name, std::to_string(call.file->bytes.size()), contentType, key, folder,
               std::to_string(settings.advanceUploadMaxFiles),
               std::to_string(settings.advanceUploadMaxBytes)}}});
    } catch (...) {
        // The insert failed, so no row refers to the blob; it is removed before the original error
        // goes on.
        store.remove(key);
        throw;
    }
    // The insert ran without error but its WHERE held it back, which means that the budget is used
    // up.
    if (stored.back().rows() != 1) {
        store.remove(key);
        log::line("Functions",
                  "upload-advance-attachment refused a file over the budget of request " + request.id);
        const auto bytes = settings.advanceUploadMaxBytes;
        // The division rounds down: 52,428,800 bytes read "50 MB", 1,572,864 read "1 MB". Limits
        // under 1 MiB are given in bytes.
        return FunctionFailure{413, "This form link has reached its upload limit (" +
                                        std::to_string(settings.advanceUploadMaxFiles) + " files, " +
                                        (bytes >= 1024 * 1024 ? std::to_string(bytes / (1024 * 1024)) + " MB"
                                                              : std::to_string(bytes) + " bytes") +
                                        " in all)"};
    }
    const auto url = settings.publicUrl + "/storage/v1/object/public/attachments/" + name;
    log::line("Functions", "upload-advance-attachment stored a file for request " + request.id);
    // The filename is the one the sender gave, while the url holds the cleaned one, and
    // content_type is the stored type, which can differ from the type sent. url, filename and size
    // are named as readAttachments expects them, so the form can pass them on with its message.
    return json{{"url", url},
                {"filename", fileName},
                {"size", call.file->bytes.size()},
                {"content_type", contentType}};
}

} // namespace

// The handlers keep references to settings, pool and providers, which must outlive the registry.
// productSite and storageDir are captured as copies, since productSite is local to this function.
// An empty product site does not prevent registration; send-advance-email then answers 503.
void registerAdvanceFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                              const ProviderSettings& providers, const std::string& storageDir) {
    const auto productSite = productSiteUrl(settings);
    registry.add("send-advance-email", [&settings, &pool, productSite](const FunctionCall& call) {
        return sendAdvanceEmail(call, settings, pool, productSite);
    });
    registry.add("submit-advance-message",
                 [&pool](const FunctionCall& call) { return submitAdvanceMessage(call, pool); });
    registry.add("notify-advance-response", [&pool, &providers](const FunctionCall& call) {
        return notifyAdvanceResponse(call, pool, providers);
    });
    registry.add("copy-response-to-tourvane",
                 [&settings, &pool](const FunctionCall& call) { return copyResponse(call, settings, pool); });
    registry.add("upload-advance-attachment", [&settings, &pool, storageDir](const FunctionCall& call) {
        return uploadAdvanceAttachment(call, settings, pool, storageDir);
    });
}

} // namespace tv::functions
