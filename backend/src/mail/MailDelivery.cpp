/*
 * Turns rows of the mail outbox into SMTP sends on one background thread. The worker drains due
 * rows in batches, then sleeps until the poll interval passes or stop() wakes it. Each batch is
 * claimed in one statement, which also schedules the retry; then, mail by mail, the attached files
 * are loaded, the mail is handed to SMTP and the outcome is written back to its row. The database
 * row is the only retry state, so a failed mail simply becomes due again later.
 */
#include "mail/MailDelivery.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::mail {

DeliverySettings deliverySettingsFromEnvironment(const std::map<std::string, std::string>& environment) {
    DeliverySettings settings;
    // An empty variable counts as unset, so the default in the settings stays.
    auto value = [&](const char* name, std::string& target) {
        if (auto it = environment.find(name); it != environment.end() && !it->second.empty())
            target = it->second;
    };
    value("TOURVANE_SMTP_URL", settings.smtp.url);
    value("TOURVANE_SMTP_USER", settings.smtp.user);
    value("TOURVANE_SMTP_PASSWORD", settings.smtp.password);
    value("TOURVANE_MAIL_FROM", settings.smtp.from);
    return settings;
}

db::Statement outboxInsert(const Mail& mail) {
    std::string id = mail.id;
    if (id.empty()) {
        // 16 random bytes become 32 hex digits plus the terminating NUL, hence 33. A caller that
        // set an id keeps it.
        unsigned char raw[16];
        randombytes_buf(raw, sizeof raw);
        char hex[33];
        sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
        id = hex;
    }
    return {"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body) VALUES ($1, $2, "
            "$3, $4, $5)",
            {id, mail.recipient, mail.subject, mail.textBody, mail.htmlBody}};
}

void MailDelivery::start() {
    // Returning before a thread exists is fine for stop(), which joins only a joinable worker.
    if (!smtp_.configured()) {
        log::line(
            "Mail",
            "no SMTP server configured: e-mails stay in the outbox (backend/tools/print-mail.sh shows them)");
        return;
    }
    log::line("Mail", "delivering the outbox through SMTP");
    stopping_ = false;
    worker_ = std::thread([this] { run(); });
}

void MailDelivery::stop() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the worker's
        // check of the flag and its sleep.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (worker_.joinable())
        worker_.join();
}

void MailDelivery::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // The lock is dropped while delivering, so stop() can set the flag during a slow send; its
        // join still waits for the current drain to end.
        lock.unlock();
        try {
            // A batch in which nothing was sent ends the drain, whether it was empty or all
            // failed; failed rows have their next attempt in the future, so this cannot spin on
            // them.
            while (deliverDue() > 0) {
            }
        } catch (const std::exception& e) {
            log::line("Mail", std::string("delivery round failed: ") + e.what());
        }
        lock.lock();
        // The predicate is tested before sleeping, so a stop requested during the drain ends the
        // loop without waiting out the interval.
        wake_.wait_for(lock, std::chrono::seconds(settings_.pollSeconds), [&] { return stopping_; });
    }
}

std::variant<std::vector<MailFile>, std::string> MailDelivery::storedFiles(const std::string& attachments) {
    std::vector<MailFile> files;
    // With exceptions off, malformed JSON yields a discarded value, which is not an array, so the
    // mail goes out without files.
    const auto list = nlohmann::json::parse(attachments, nullptr, false);
    if (!list.is_array())
        return files;
    for (const auto& entry : list) {
        // Entries without a stored object are links of mails queued before files travelled inside.
        if (!entry.is_object() || !entry.contains("bucket") || !entry.contains("name"))
            continue;
        const auto bucket = entry.value("bucket", std::string());
        const auto name = entry.value("name", std::string());
        const auto fileName = entry.value("filename", std::string());
        auto found = storage::runAsService(
            pool_, {{"SELECT blob_key, content_type FROM storage.objects WHERE bucket_id = $1 AND name = $2",
                     {bucket, name}}});
        if (auto* e = std::get_if<db::PgError>(&found))
            return "cannot read the attached file " + fileName + ": " + e->message;
        const auto& row = std::get<std::vector<db::Result>>(found).front();
        if (row.rows() != 1)
            return "the attached file " + fileName + " is no longer stored";
        auto bytes = blobs_.read(row.text(0, 0));
        if (auto* e = std::get_if<storage::BlobError>(&bytes))
            return "cannot read the attached file " + fileName + ": " + e->message;
        files.push_back({fileName, row.text(0, 1), std::get<std::string>(std::move(bytes))});
    }
    return files;
}

// The right-hand side sees the old count: the first claim (attempts 0) sets the next try 30 s
// ahead, the second 60 s, the eighth 30 * 128 = 3840 s. Rows at the attempt limit are no longer
// selected.
int MailDelivery::deliverDue() {
    // Claiming pushes the next attempt out first, so a crash mid-send retries later instead of never.
    auto claimed = storage::runAsService(
        pool_,
        {{"UPDATE public.mail_outbox SET attempts = attempts + 1, "
          "next_attempt_at = now() + make_interval(secs => 30 * power(2, attempts)) "
          "WHERE id IN (SELECT id FROM public.mail_outbox WHERE sent_at IS NULL AND attempts < $1 AND "
          "next_attempt_at <= now() "
          "ORDER BY created_at LIMIT 20 FOR UPDATE SKIP LOCKED) "
          "RETURNING id, recipient, subject, text_body, html_body, "
          "(SELECT string_agg(c, ',') FROM jsonb_array_elements_text(coalesce(cc_recipients, '[]')) c), "
          "reply_to, sender_name, in_reply_to, coalesce(attachments, '[]'::jsonb)::text",
          {std::to_string(settings_.maxAttempts)}}});
    if (auto* e = std::get_if<db::PgError>(&claimed)) {
        // A lost connection is passed over silently, as the next poll tries again and would
        // otherwise log the same outage every few seconds.
        if (!e->connectionLost())
            log::line("Mail", "cannot read the outbox: " + e->message);
        return 0;
    }
    const auto& rows = std::get<std::vector<db::Result>>(claimed).front();
    int sent = 0;
    for (int i = 0; i < rows.rows(); ++i) {
        Mail mail{rows.text(i, 0), rows.text(i, 1), rows.text(i, 2), rows.text(i, 3), rows.optText(i, 4)};
        if (auto copies = rows.optText(i, 5)) {
            // Splits at commas and skips empty pieces: "a,b" gives a and b, while "a," gives just
            // a, since the last round finds comma equal to start.
            for (std::size_t start = 0; start <= copies->size();) {
                auto comma = copies->find(',', start);
                if (comma == std::string::npos)
                    comma = copies->size();
                if (comma > start)
                    mail.ccRecipients.push_back(copies->substr(start, comma - start));
                start = comma + 1;
            }
        }
        mail.replyTo = rows.optText(i, 6);
        mail.senderName = rows.optText(i, 7);
        mail.inReplyTo = rows.optText(i, 8);
        std::optional<std::string> failure;
        auto files = storedFiles(rows.text(i, 9));
        // A missing file fails the whole mail before SMTP is contacted, so no mail leaves with
        // fewer files than its row names.
        if (auto* missing = std::get_if<std::string>(&files))
            failure = *missing;
        else {
            mail.files = std::get<std::vector<MailFile>>(std::move(files));
            failure = smtp_.send(mail);
        }
        if (failure)
            log::line("Mail", "mail " + mail.id + " not delivered: " + *failure);
        else
            ++sent;
        // On failure sent_at stays null, so the row can be claimed again; success clears the error
        // of an earlier attempt.
        db::Statement record =
            failure
                ? db::Statement{"UPDATE public.mail_outbox SET error = $2 WHERE id = $1", {mail.id, *failure}}
                : db::Statement{"UPDATE public.mail_outbox SET sent_at = now(), error = NULL WHERE id = $1",
                                {mail.id}};
        auto outcome = storage::runAsService(pool_, {record});
        if (auto* e = std::get_if<db::PgError>(&outcome))
            log::line("Mail", "cannot record the delivery of mail " + mail.id + ": " + e->message);
    }
    return sent;
}

} // namespace tv::mail
