#pragma once
// An e-mail as the outbox keeps it, and its rendering as an RFC 5322 message
// (multipart/alternative with a text and an HTML part; with files, that part
// followed by one base64 part per file inside multipart/mixed). Header values
// are cleaned so that no stored text can add headers or recipients.
//
//   auto text = renderMessage(mail, "Tourvane <no-reply@example.com>", messageId, now);
#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace tv::mail {

// A file that travels inside the mail.
struct MailFile {
    std::string fileName;
    std::string contentType;
    std::string bytes;
};

struct Mail {
    std::string id;
    std::string recipient;
    std::string subject;
    std::string textBody;
    std::optional<std::string> htmlBody;
    // Copies, each a plain address; mails whose copies are not all plain are not sent.
    std::vector<std::string> ccRecipients = {};
    // Where replies go (a plain address), and the name shown beside the sender's address.
    std::optional<std::string> replyTo = std::nullopt;
    std::optional<std::string> senderName = std::nullopt;
    // The Message-ID of the mail this one answers (without angle brackets).
    std::optional<std::string> inReplyTo = std::nullopt;
    std::vector<MailFile> files = {};
};

// A plain address local@domain: no spaces, angle brackets, commas or line breaks.
bool plainAddress(const std::string& address);

// One header line's value: line breaks become spaces; non-ASCII text becomes
// an RFC 2047 encoded word.
std::string headerText(const std::string& value);

// The From header: the sender's address under the mail's sender name, when it has one.
std::string fromHeader(const Mail& mail, const std::string& from);

std::string renderMessage(const Mail& mail, const std::string& from, const std::string& messageId,
                          std::time_t now);

// The headers of one file's part: its type with the name, and the disposition
// with the file name (RFC 2231 for non-ASCII names, RFC 2047 beside it for
// older readers). An unusable type becomes application/octet-stream.
std::string filePartHeaders(const MailFile& file);

// Base64 in lines of 76 characters, as MIME bodies carry it.
std::string base64Lines(const std::string& bytes);

} // namespace tv::mail
