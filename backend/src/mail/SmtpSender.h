#pragma once
// Hands one message to an SMTP server through libcurl (smtp:// with STARTTLS
// when offered, or smtps://). The password is given to libcurl only, never
// logged.
//
//   SmtpSender smtp({"smtp://mail.example.com:587", "user", "secret", "Tourvane <no-reply@example.com>"});
//   if (auto failure = smtp.send(mail)) log(*failure);
#include <optional>
#include <string>

#include "mail/MailMessage.h"

namespace tv::mail {

struct SmtpSettings {
    std::string url; // empty: mail stays in the outbox
    std::string user;
    std::string password;
    std::string from = "Tourvane <no-reply@tourvane.local>";
    long timeoutMilliseconds = 30000;
};

class SmtpSender {
public:
    explicit SmtpSender(SmtpSettings settings) : settings_(std::move(settings)) {}
    bool configured() const { return !settings_.url.empty(); }
    // Nothing on success, else why the server refused or could not be reached.
    std::optional<std::string> send(const Mail& mail) const;

private:
    SmtpSettings settings_;
};

// The bare address of a From value: "Name <a@b>" -> "a@b".
std::string envelopeAddress(const std::string& from);

} // namespace tv::mail
