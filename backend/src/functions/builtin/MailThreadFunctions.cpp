// The conversation of an advance request. send-threaded-reply sends through
// the product sender under the caller's name with Reply-To the caller;
// send-advance-message-as-user sends through the caller's connected mailbox.
// Both answer only for a stored request of a tour the caller edits, to that
// request's recipient, with sanitised HTML and only this server's stored
// files, and record the message (and the thread when new).
//
// sync-inbound-emails reads, from the caller's mailbox, the replies to the
// messages of the threads the caller may read and stores each provider
// message once (by its id), with its thread's tour; the files the provider
// holds for a reply are kept in the tour's private folder, so the tour's
// readers open them through short signed links; a file larger than the storage
// keeps is named in the message as not kept, with its size.
#include <memory>

#include "auth/Passwords.h"
#include "functions/builtin/AdvanceMail.h"
#include "functions/builtin/MailAttachments.h"
#include "functions/builtin/MailProviderClient.h"
#include "functions/builtin/OutgoingMail.h"
#include "functions/builtin/StoredDocuments.h"
#include "http/Url.h"
#include "log/Events.h"
#include "mail/MailHtml.h"
#include "mail/MailMessage.h"
#include "storage/ContentType.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// Compared with std::string::size, so it counts bytes, and it applies to the HTML as received,
// before sanitising.
constexpr std::size_t kMaxBodyChars = 200000;
// Also bounds the listing requests of one sync, since each thread read causes at most one.
constexpr std::size_t kMaxSyncThreads = 200;
// The largest received file kept: the storage's largest object. Its base64 answer is read whole.
constexpr std::size_t kMaxInboundFileBytes = 50 * 1024 * 1024;
// Four characters of base64 for each three bytes, plus 64 KiB of room for the JSON around them:
// 17476266 * 4 + 65536 = 69970600 bytes.
constexpr std::size_t kMaxInboundFileReplyBytes = kMaxInboundFileBytes / 3 * 4 + 64 * 1024;

// A reply as the caller asks for it, checked against the stored request.
struct Reply {
    // Tour, venue and category come from the stored request and not from the call, so a caller
    // cannot file a message under another tour.
    std::string tourId;
    std::string venueId;
    std::string requestId;
    // Becomes "general" when the request has none.
    std::string category;
    std::string threadId; // empty: the first message of the request
    std::string subject;
    std::string recipient;
    // Empty when no message of the thread has a provider id.
    std::string inReplyTo; // the thread's latest message id
    // Does not contain the recipient.
    std::vector<std::string> copies;
    // Already sanitised; both senders derive their plain text from it.
    std::string html;
    std::vector<ChosenMailFile> files;
    CallerAccount account;
};

// Runs the checks shared by both ways of sending, and changes nothing itself. The request is found
// first because the tour it belongs to decides whether the caller may write; the attachments are
// looked at only after that.
std::variant<Reply, FunctionFailure> readReply(const FunctionCall& call, const config::Settings& settings,
                                               db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto requestId = textField(call.body, "advance_request_id");
    const auto recipient = textField(call.body, "recipient_email");
    if (requestId.empty() || recipient.empty())
        return FunctionFailure{400, "advance_request_id and recipient_email are required"};
    const auto body = textField(call.body, "message_body");
    if (body.size() > kMaxBodyChars)
        return FunctionFailure{400, "The message is too long"};
    // The lateral join picks the oldest thread of the request, and being a left join it still
    // returns the request when there is no thread. The recipient must match the stored one,
    // ignoring case, so a caller cannot direct the mail elsewhere. The inner select finds the
    // latest message with a provider id, for the reply header.
    auto stored = serviceQuery(
        pool,
        {{"SELECT r.tour_id, coalesce(r.venue_id, ''), coalesce(r.category, ''), coalesce(r.venue_name, ''), "
          "lower(r.recipient_email), coalesce(t.id, ''), coalesce(t.subject, ''), "
          "coalesce((SELECT m.provider_message_id FROM public.advance_email_messages m WHERE m.thread_id = "
          "t.id AND m.provider_message_id IS NOT NULL ORDER BY m.sent_at DESC LIMIT 1), '') "
          "FROM public.advance_requests r LEFT JOIN LATERAL (SELECT id, subject FROM "
          "public.advance_email_threads WHERE advance_request_id = r.id AND tour_id = r.tour_id ORDER BY "
          "created_at LIMIT 1) t ON "
          "true "
          "WHERE r.id = $1 AND lower(r.recipient_email) = lower($2)",
          {requestId, recipient}}});
    const auto& row = stored.front();
    if (row.rows() != 1)
        return FunctionFailure{404, "No advance request matches advance_request_id and recipient_email"};
    const auto tourId = row.text(0, 0);
    if (!editsTour(call, settings, tourId, pool))
        return FunctionFailure{403, "Only the tour's editors can write in its conversations"};
    // thread_id is optional, but if given it must be the thread found above. For a request that
    // has no thread yet, any non-empty id is refused.
    const auto threadId = textField(call.body, "thread_id");
    if (!threadId.empty() && threadId != row.text(0, 5))
        return FunctionFailure{400, "thread_id is not the thread of this request"};
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};
    // A missing attachments field reads as null, which mailFileChoices turns into an empty list.
    auto choices = mailFileChoices(call.body.value("attachments", json()));
    if (!choices)
        return FunctionFailure{400, "attachments must be a list of files"};
    // The request was looked up with the service query, but the files are looked up as the caller,
    // so editing a tour does not by itself let someone attach a file they cannot read.
    auto chosen = chooseMailFiles(call, settings, pool, *choices);
    if (auto* refused = std::get_if<FunctionFailure>(&chosen))
        return *refused;
    // An existing thread keeps its subject; the fallback serves a first message or a thread
    // without one.
    auto subject = row.text(0, 6);
    if (subject.empty())
        subject = "Re: Advance Form - " + row.text(0, 3);
    auto category = row.text(0, 2);
    if (category.empty())
        category = "general";
    auto copies = plainAddresses(call.body.value("cc_emails", json::array()));
    const auto to = row.text(0, 4);
    // The stored recipient was lowercased by the query. Removing it from the copies keeps that
    // address from being listed twice.
    std::erase(copies, to);
    // The values are positional and must follow the order of Reply's members. Most are strings, so
    // two swapped ones would still compile.
    return Reply{tourId,
                 row.text(0, 1),
                 requestId,
                 category,
                 row.text(0, 5),
                 subject,
                 to,
                 row.text(0, 7),
                 copies,
                 mail::sanitiseMailHtml(body),
                 std::get<std::vector<ChosenMailFile>>(std::move(chosen)),
                 *account};
}

// The files of a reply as the mail provider takes them: name, type and the bytes in base64.
json providerFiles(db::Pool& pool, const storage::BlobStore& blobs,
                   const std::vector<ChosenMailFile>& files) {
    json out = json::array();
    for (const auto& file : files) {
        // The chosen file carries no blob key, so it is fetched here. The caller's right to the
        // file was settled in chooseMailFiles, which must have run first.
        auto found =
            serviceQuery(pool, {{"SELECT blob_key FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                                 {file.bucket, file.name}}});
        // The file can be deleted between the check and this point. Throwing stops the send, where
        // skipping it would deliver a mail without its attachment.
        if (found.front().rows() != 1)
            throw std::runtime_error("the attached file " + file.fileName + " is no longer stored");
        // Each file is read whole into memory; the total limit checked in chooseMailFiles is what
        // bounds this.
        auto bytes = blobs.read(found.front().text(0, 0));
        if (auto* e = std::get_if<storage::BlobError>(&bytes))
            throw std::runtime_error("storage: " + e->message);
        out.push_back({{"filename", file.fileName},
                       {"content_type", file.contentType},
                       {"data", base64(std::get<std::string>(bytes))}});
    }
    return out;
}

// Copies count as recipients for the mail budgets, so one message to a recipient and two copies is
// charged for three addresses.
std::vector<std::string> replyRecipients(const Reply& reply) {
    std::vector<std::string> recipients = {reply.recipient};
    recipients.insert(recipients.end(), reply.copies.begin(), reply.copies.end());
    return recipients;
}

// Queues the mail in the outbox and then records it in the conversation. Delivery happens later,
// so success here means queued and not sent.
FunctionOutcome sendThreadedReply(const FunctionCall& call, const config::Settings& settings,
                                  db::Pool& pool) {
    auto read = readReply(call, settings, pool);
    if (auto* failure = std::get_if<FunctionFailure>(&read))
        return *failure;
    const auto& reply = std::get<Reply>(read);
    // Comes after all checks, so a refused request costs the caller no budget.
    if (auto refused = spendMailBudgets(call, settings, pool, replyRecipients(reply)))
        return *refused;
    const auto senderName = senderDisplayName(pool, reply.account);
    const auto& html = reply.html;
    // The same id goes into the outbox row and the conversation record, which links the mail on
    // the wire to its entry there.
    const auto messageId = auth::randomUuid() + "@tourvane.advance";
    json copies = reply.copies;
    // Reply-To is the caller's own address, so answers reach the caller and not the server's
    // sender. An empty in_reply_to is stored as null, as for the first message of a request. The
    // attachments are stored as references to bucket and name, without their bytes.
    serviceQuery(
        pool,
        {{"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body, sender_user_id, "
          "cc_recipients, reply_to, sender_name, message_id, in_reply_to, attachments) VALUES "
          "(gen_random_uuid()::text, $1, $2, $3, $4, $5, $6::jsonb, $7, $8, $9, nullif($10, ''), "
          "$11::jsonb)",
          {reply.recipient, reply.subject, mail::htmlToText(html), html, reply.account.userId, copies.dump(),
           reply.account.email, senderName, messageId, reply.inReplyTo, outboxFiles(reply.files).dump()}}});
    // Runs only once the outbox insert has succeeded, so the conversation shows no message that
    // failed to queue.
    const auto threadId =
        recordOutbound(pool, {reply.tourId, reply.venueId, reply.requestId, reply.category, reply.subject,
                              reply.recipient, reply.copies, reply.account.email, reply.html,
                              messageFiles(reply.files), messageId, reply.account.userId});
    log::line("Functions", "send-threaded-reply queued a reply for request " + reply.requestId);
    return json{{"success", true}, {"thread_id", threadId}};
}

// Sends at once through the caller's own mailbox, without the outbox. The steps run from
// configuration to request, mailbox, budget, sending and recording, and each may end the call
// before the next has any effect.
FunctionOutcome sendAsUser(const FunctionCall& call, const config::Settings& settings,
                           const ProviderSettings& providers, db::Pool& pool,
                           const storage::BlobStore& blobs) {
    auto found = requireMailProvider(providers);
    if (auto* failure = std::get_if<FunctionFailure>(&found))
        return *failure;
    auto read = readReply(call, settings, pool);
    if (auto* failure = std::get_if<FunctionFailure>(&read))
        return *failure;
    const auto& reply = std::get<Reply>(read);
    const auto& provider = std::get<MailProvider>(found);
    // Checked before the budget is spent, so a user without a connected mailbox is not charged.
    // This step may renew the stored token.
    auto access = mailboxAccess(pool, settings, provider, reply.account.userId);
    if (auto* refusal = std::get_if<MailboxRefusal>(&access))
        return FunctionFailure{409, "Your mailbox is not connected: " + refusal->message};
    const auto& mailbox = std::get<MailboxAccess>(access);
    if (auto refused = spendMailBudgets(call, settings, pool, replyRecipients(reply)))
        return *refused;
    const auto& html = reply.html;
    // The attachments are loaded while the request is being built, so a file that has gone missing
    // throws before anything reaches the provider.
    auto sent = postJson(provider.endpoint, "/messages/send",
                         {{"access_token", mailbox.token},
                          {"from", mailbox.connectedEmail},
                          {"to", json::array({reply.recipient})},
                          {"cc", reply.copies},
                          {"subject", reply.subject},
                          {"html", html},
                          {"text", mail::htmlToText(html)},
                          {"in_reply_to", reply.inReplyTo},
                          {"attachments", providerFiles(pool, blobs, reply.files)}});
    const auto providerId = sent.body.is_object() ? textField(sent.body, "id") : std::string();
    // A 200 without an id counts as failed: the id is what the conversation record needs, and sync
    // finds replies by such ids.
    if (sent.status != 200 || providerId.empty()) {
        const auto why = sent.status == 0 ? sent.error : "status " + std::to_string(sent.status);
        log::line("Functions", "send-advance-message-as-user: the mail provider failed: " + why);
        return FunctionFailure{502, "The mail provider did not send the message (" + why + ")"};
    }
    // Recorded after the provider has accepted the message, with the mailbox address as sender,
    // which may differ from the caller's account address.
    const auto threadId =
        recordOutbound(pool, {reply.tourId, reply.venueId, reply.requestId, reply.category, reply.subject,
                              reply.recipient, reply.copies, mailbox.connectedEmail, reply.html,
                              messageFiles(reply.files), providerId, reply.account.userId});
    log::line("Functions", "send-advance-message-as-user sent a message for request " + reply.requestId);
    return json{{"success", true}, {"thread_id", threadId}};
}

// One inbound message as the provider lists it, stored once in its thread.
json addressList(const json& value) {
    // Entries that are not plain addresses are dropped silently, and anything other than a list
    // gives an empty list, so a badly formed header does not block the message.
    json out = json::array();
    if (value.is_array()) {
        for (const auto& item : value) {
            if (item.is_string() && mail::plainAddress(item.get<std::string>()))
                out.push_back(item);
        }
    }
    return out;
}

// Where a received message's files are fetched and kept.
struct InboundFiles {
    // The first four members are references, so an instance must not outlive the sync call that
    // builds it for each message.
    db::Pool& pool;
    const config::Settings& settings;
    const storage::BlobStore& blobs;
    const MailProvider& provider;
    std::string accessToken;
    // Becomes the first folder of the stored object's name.
    std::string tourId;
};

// A received file that is not kept: the message still names it, with its size when known, so the
// tour's people know the promoter sent it and can ask again.
json notKept(const std::string& fileName, const json& item, const std::string& why) {
    // Such an entry has no url; not_kept holds the reason in its place.
    json file = {{"filename", fileName}, {"not_kept", why}};
    // The size is the provider's own statement, so it is copied only when it is a non-negative
    // whole number.
    if (item.contains("size") && item["size"].is_number_unsigned())
        file["size"] = item["size"];
    // A type longer than 127 bytes is left out, not cut short.
    if (!textField(item, "content_type").empty() && textField(item, "content_type").size() <= 127)
        file["content_type"] = textField(item, "content_type");
    return file;
}

// One file the provider holds for a message, kept in the tour's folder of the
// private uploads bucket: the tour's readers reach it, through short signed
// links. One larger than the storage keeps, or that the provider does not
// hand over, is named as not kept.
json keepInboundFile(const InboundFiles& at, const std::string& messageId, const json& item) {
    const auto fileName =
        textField(item, "filename").empty() ? std::string("attachment") : textField(item, "filename");
    const auto tooLarge = "larger than " + std::to_string(kMaxInboundFileBytes / (1024 * 1024)) + " MB";
    // The announced size spares the download of a file that would be refused anyway. It may be
    // missing or wrong, so the decoded bytes are measured again below.
    if (item.contains("size") && item["size"].is_number_unsigned() &&
        item["size"].get<std::uint64_t>() > kMaxInboundFileBytes) {
        log::line("Functions", "sync-inbound-emails: a file of message " + messageId + " is " + tooLarge);
        return notKept(fileName, item, tooLarge);
    }
    auto fetched = postJson(at.provider.endpoint, "/messages/attachment",
                            {{"access_token", at.accessToken},
                             {"message_id", messageId},
                             {"attachment_id", textField(item, "id")}},
                            30000, kMaxInboundFileReplyBytes);
    const auto data = fetched.body.is_object() ? textField(fetched.body, "data") : std::string();
    auto bytes = decodeBase64(data);
    // Empty data counts as not handed over even with status 200, so a file of zero bytes is also
    // listed as not kept.
    if (fetched.status != 200 || data.empty() || !bytes) {
        log::line("Functions",
                  "sync-inbound-emails: the mail provider did not hand over a file of message " + messageId);
        return notKept(fileName, item, "not handed over by the mail provider");
    }
    if (bytes->size() > kMaxInboundFileBytes) {
        log::line("Functions", "sync-inbound-emails: a file of message " + messageId + " is " + tooLarge);
        // Replaces the announced size with the measured one, so that the message names the real
        // size.
        json sized = item;
        sized["size"] = bytes->size();
        return notKept(fileName, sized, tooLarge);
    }
    // The bytes are written before the database row, so the row does not point to content that is
    // still to be written.
    auto written = at.blobs.write("uploads", *bytes);
    if (auto* e = std::get_if<storage::BlobError>(&written))
        throw std::runtime_error("storage: " + e->message);
    const auto key = std::get<std::string>(written);
    // The random folder keeps files with the same name apart. The object name uses the cleaned
    // file name, while the message keeps showing the provider's one.
    const auto name = at.tourId + "/advance-mail/" + auth::randomUuid() + "/" + cleanFileName(fileName);
    const auto contentType = storage::storedContentType(textField(item, "content_type"));
    try {
        serviceQuery(
            at.pool,
            {{"INSERT INTO storage.objects (id, bucket_id, name, owner, size, content_type, blob_key) "
              "VALUES (gen_random_uuid(), 'uploads', $1, NULL, $2::bigint, $3, $4)",
              {name, std::to_string(bytes->size()), contentType, key}}});
    } catch (...) {
        // Without its row nothing would lead to the blob any more, so it is removed before the
        // error goes on.
        at.blobs.remove(key);
        throw;
    }
    std::string encoded;
    // Encodes each path segment by itself so that the slashes stay separators: "t1/Stage plan.pdf"
    // becomes "t1/Stage%20plan.pdf". At the last segment slash is set to the length of the name,
    // so start moves past it and the loop ends.
    for (std::size_t start = 0; start <= name.size();) {
        auto slash = name.find('/', start);
        if (slash == std::string::npos)
            slash = name.size();
        encoded += (encoded.empty() ? "" : "/") + http::percentEncode(name.substr(start, slash - start));
        start = slash + 1;
    }
    return json{{"url", at.settings.publicUrl + "/storage/v1/object/authenticated/uploads/" + encoded},
                {"filename", fileName},
                {"content_type", contentType},
                {"size", bytes->size()}};
}

// The files of a received message: those the provider holds are kept here; plain http(s) links stay links.
json inboundAttachments(const InboundFiles& at, const std::string& messageId, const json& value) {
    json out = json::array();
    if (!value.is_array())
        return out;
    for (const auto& item : value) {
        if (!item.is_object())
            continue;
        // An id takes precedence over a url: a file that the provider holds is copied even if it
        // also has a link.
        if (!textField(item, "id").empty()) {
            out.push_back(keepInboundFile(at, messageId, item));
            continue;
        }
        const auto url = textField(item, "url");
        // A prefix test that keeps only web links, so an address such as "javascript:..." does not
        // reach the readers of the message. Such an entry is dropped without a note.
        if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0)
            continue;
        json file = {{"url", url}, {"filename", textField(item, "filename")}};
        if (!textField(item, "content_type").empty())
            file["content_type"] = textField(item, "content_type");
        if (item.contains("size") && item["size"].is_number())
            file["size"] = item["size"];
        out.push_back(file);
    }
    return out;
}

// Asks the provider, thread by thread, for answers to the message ids already known, and stores
// the ones not yet seen. It can be repeated at will, since a message is recognised by its provider
// id.
FunctionOutcome syncInbound(const FunctionCall& call, const config::Settings& settings,
                            const ProviderSettings& providers, db::Pool& pool,
                            const storage::BlobStore& blobs) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto ids = call.body.value("thread_ids", json::array());
    if (!ids.is_array() || ids.size() > kMaxSyncThreads)
        return FunctionFailure{400,
                               "thread_ids must be a list of at most " + std::to_string(kMaxSyncThreads)};
    // Ids that are not strings are ignored. An id given twice still yields one thread, because the
    // query tests membership and groups by thread.
    json wanted = json::array();
    for (const auto& id : ids) {
        if (id.is_string())
            wanted.push_back(id);
    }
    auto found = requireMailProvider(providers);
    if (auto* failure = std::get_if<FunctionFailure>(&found))
        return *failure;
    const auto& provider = std::get<MailProvider>(found);
    const auto user = call.caller.subject();
    auto access = mailboxAccess(pool, settings, provider, user);
    // Unlike sending, which answers 409, a missing mailbox is a normal result here: nothing
    // synced, with the reason.
    if (auto* refusal = std::get_if<MailboxRefusal>(&access)) {
        // "no_row" is renamed for the client; other reasons pass through unchanged.
        const auto reason = refusal->reason == "no_row" ? std::string("no_connection") : refusal->reason;
        return json{{"synced", 0}, {"reason", reason}, {"error", refusal->message}};
    }
    const auto& mailbox = std::get<MailboxAccess>(access);
    // Only threads the caller may read, as the caller.
    auto outcome = storage::runAsCaller(
        pool, call.caller, settings,
        {{"SELECT t.id, t.tour_id, coalesce(t.advance_request_id, ''), "
          "coalesce(jsonb_agg(m.provider_message_id) "
          "FILTER (WHERE m.provider_message_id IS NOT NULL), '[]'::jsonb)::text FROM "
          "public.advance_email_threads t "
          "LEFT JOIN public.advance_email_messages m ON m.thread_id = t.id WHERE t.id IN (SELECT "
          "jsonb_array_elements_text($1::jsonb)) GROUP BY t.id, t.tour_id, t.advance_request_id",
          {wanted.dump()}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& threads = std::get<std::vector<db::Result>>(outcome).front();
    int synced = 0;
    for (int i = 0; i < threads.rows(); ++i) {
        // A thread with no known message id has nothing that a reply could refer to, so the
        // provider is not asked about it.
        const auto known = json::parse(threads.text(i, 3));
        if (known.empty())
            continue;
        auto listed = postJson(provider.endpoint, "/messages/list",
                               {{"access_token", mailbox.token}, {"in_reply_to", known}});
        // is_object must come first, as indexing a body of another type would throw. A missing
        // messages field reads as null and fails the array test.
        if (listed.status != 200 || !listed.body.is_object() || !listed.body["messages"].is_array()) {
            const auto why = listed.status == 0 ? listed.error : "status " + std::to_string(listed.status);
            log::line("Functions", "sync-inbound-emails: the mail provider failed: " + why);
            // Ends the whole sync, so last_sync stays as it was. Messages stored before this point
            // are not undone here, and the next run skips them.
            return FunctionFailure{502, "The mail provider did not list the mailbox (" + why + ")"};
        }
        for (const auto& message : listed.body["messages"]) {
            const auto providerId = message.is_object() ? textField(message, "id") : std::string();
            const auto from = message.is_object() ? textField(message, "from") : std::string();
            // Without an id the message could not be recognised next time, and without a plain
            // sender address it could not be attributed.
            if (providerId.empty() || !mail::plainAddress(from))
                continue;
            // A message already stored keeps its files; they are fetched only for a new one.
            if (serviceQuery(pool,
                             {{"SELECT 1 FROM public.advance_email_messages WHERE provider_message_id = $1",
                               {providerId}}})
                    .front()
                    .rows() > 0)
                continue;
            const InboundFiles at{pool, settings, blobs, provider, mailbox.token, threads.text(i, 1)};
            const auto to = addressList(message.value("to", json()));
            const auto cc = addressList(message.value("cc", json()));
            // When the provider gives no time, the insert uses the current time.
            auto sentAt = textField(message, "sent_at");
            // The check above and this insert are separate steps, so another sync may store the
            // message in between. The conflict clause then inserts nothing and returns no row. The
            // first address of the list also fills to_email, which is null when the list is empty,
            // and an empty list of copies is stored as null.
            auto stored = serviceQuery(
                pool,
                {{"INSERT INTO public.advance_email_messages (id, tour_id, thread_id, advance_request_id, "
                  "direction, sender_email, from_email, to_email, to_emails, cc_emails, subject, body, "
                  "sent_at, "
                  "attachments, provider_message_id) VALUES (gen_random_uuid()::text, $1, $2, nullif($3, "
                  "''), "
                  "'inbound', lower($4), lower($4), $5, $6::jsonb, nullif($7, '[]')::jsonb, $8, $9, "
                  "coalesce(nullif($10, '')::timestamptz, now()), $11::jsonb, $12) "
                  "ON CONFLICT (provider_message_id) WHERE provider_message_id IS NOT NULL DO NOTHING "
                  "RETURNING id",
                  {threads.text(i, 1), threads.text(i, 0), threads.text(i, 2), from,
                   to.empty() ? db::Param{} : db::Param{to[0].get<std::string>()}, to.dump(), cc.dump(),
                   textField(message, "subject"), textField(message, "text"), sentAt,
                   inboundAttachments(at, providerId, message.value("attachments", json())).dump(),
                   providerId}}});
            // Adds 1 for a stored message and 0 when the conflict clause skipped it.
            synced += stored.front().rows();
        }
    }
    // Reached only when each thread with known ids could be listed, so last_sync marks a complete
    // run.
    serviceQuery(pool,
                 {{"UPDATE public.email_connections SET last_sync = now() WHERE user_id = $1 AND provider = "
                   "'gmail'",
                   {user}}});
    log::line("Functions",
              "sync-inbound-emails stored " + std::to_string(synced) + " new messages for user " + user);
    return json{{"synced", synced}};
}

} // namespace

// The handlers hold settings, pool and providers by reference, so these must outlive the registry.
void registerMailThreadFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                 const ProviderSettings& providers, const std::string& storageDir) {
    // One store shared by two handlers, whose copies of the pointer keep it alive after this
    // function returns.
    auto blobs = std::make_shared<const storage::BlobStore>(storageDir);
    // Gets no blob store, because the outbox refers to files by bucket and name and their bytes
    // are not read here.
    registry.add("send-threaded-reply", [&settings, &pool](const FunctionCall& call) {
        return sendThreadedReply(call, settings, pool);
    });
    registry.add("send-advance-message-as-user",
                 [&settings, &providers, &pool, blobs](const FunctionCall& call) {
                     return sendAsUser(call, settings, providers, pool, *blobs);
                 });
    registry.add("sync-inbound-emails", [&settings, &providers, &pool, blobs](const FunctionCall& call) {
        return syncInbound(call, settings, providers, pool, *blobs);
    });
}

} // namespace tv::functions
