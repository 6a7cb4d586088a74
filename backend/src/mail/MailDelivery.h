#pragma once
// Delivers the outbox. Every e-mail the backend sends is first a row of
// public.mail_outbox (written in the same transaction as the change that
// caused it); when an SMTP server is configured, this worker claims unsent
// rows (FOR UPDATE SKIP LOCKED, so several server instances never send one
// mail twice), hands them to SMTP and records the outcome. Without a server
// the mail simply stays in the outbox for `print-mail` and the tests.
// A mail's files are stored objects named in its `attachments` (bucket and
// name, checked when the mail was queued); their bytes are read from the
// blob store at sending, and a mail whose file is gone is not sent.
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "db/Pool.h"
#include "mail/SmtpSender.h"
#include "storage/BlobStore.h"

namespace tv::mail {

struct DeliverySettings {
    SmtpSettings smtp;
    int pollSeconds = 5;
    int maxAttempts = 8;
};

// Reads TOURVANE_SMTP_URL, TOURVANE_SMTP_USER, TOURVANE_SMTP_PASSWORD and TOURVANE_MAIL_FROM.
DeliverySettings deliverySettingsFromEnvironment(const std::map<std::string, std::string>& environment);

// The statement that puts one mail into the outbox; run it in the transaction
// of the change that causes the mail (as a role allowed to insert there).
db::Statement outboxInsert(const Mail& mail);

class MailDelivery {
public:
    MailDelivery(DeliverySettings settings, db::Pool& pool, storage::BlobStore blobs)
        : settings_(std::move(settings)), smtp_(settings_.smtp), pool_(pool), blobs_(std::move(blobs)) {}
    ~MailDelivery() { stop(); }
    // Starts the worker when a server is configured; logs where mail goes either way.
    void start();
    void stop();
    // Sends what is due now; answers how many mails were sent. Used by the worker and the tests.
    int deliverDue();

private:
    void run();
    // The files an outbox row names, or why they cannot be sent.
    std::variant<std::vector<MailFile>, std::string> storedFiles(const std::string& attachments);
    DeliverySettings settings_;
    SmtpSender smtp_;
    db::Pool& pool_;
    storage::BlobStore blobs_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread worker_;
};

} // namespace tv::mail
