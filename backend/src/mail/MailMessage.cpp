#include "mail/MailMessage.h"

#include <sodium.h>

namespace tv::mail {

bool plainAddress(const std::string& address) {
    auto at = address.find('@');
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.size() > 254)
        return false;
    if (address.find('@', at + 1) != std::string::npos)
        return false;
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' ||
            c == ')' || c == '\\')
            return false;
    }
    return true;
}

namespace {
std::string base64(const std::string& bytes) {
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}
} // namespace

std::string base64Lines(const std::string& bytes) {
    auto encoded = base64(bytes);
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        out += encoded.substr(i, 76) + "\r\n";
    return out;
}

std::string headerText(const std::string& value) {
    std::string flat;
    bool ascii = true;
    for (unsigned char c : value) {
        if (c == '\r' || c == '\n' || c == '\t')
            flat.push_back(' ');
        else if (c < 0x20 || c == 0x7f)
            continue;
        else {
            if (c >= 0x80)
                ascii = false;
            flat.push_back(static_cast<char>(c));
        }
    }
    if (ascii)
        return flat;
    return "=?UTF-8?B?" + base64(flat) + "?=";
}

std::string fromHeader(const Mail& mail, const std::string& from) {
    if (!mail.senderName || mail.senderName->empty())
        return headerText(from);
    auto open = from.rfind('<');
    auto close = from.rfind('>');
    const auto address = open != std::string::npos && close != std::string::npos && close > open
                             ? from.substr(open + 1, close - open - 1)
                             : from;
    std::string name;
    for (char c : *mail.senderName) {
        if (c != '"' && c != '\\' && c != '<' && c != '>')
            name.push_back(c);
    }
    const auto shown = headerText(name);
    const bool encoded = shown.rfind("=?", 0) == 0;
    return (encoded ? shown : "\"" + shown + "\"") + " <" + headerText(address) + ">";
}

std::string renderMessage(const Mail& mail, const std::string& from, const std::string& messageId,
                          std::time_t now) {
    char date[64];
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S +0000", &utc);
    const std::string boundary = "tourvane-" + messageId.substr(0, messageId.find('@'));
    std::string out;
    out += "From: " + fromHeader(mail, from) + "\r\n";
    out += "To: " + headerText(mail.recipient) + "\r\n";
    if (!mail.ccRecipients.empty()) {
        std::string cc;
        for (const auto& address : mail.ccRecipients)
            cc += (cc.empty() ? "" : ", ") + headerText(address);
        out += "Cc: " + cc + "\r\n";
    }
    if (mail.replyTo && plainAddress(*mail.replyTo))
        out += "Reply-To: " + headerText(*mail.replyTo) + "\r\n";
    if (mail.inReplyTo && !mail.inReplyTo->empty()) {
        out += "In-Reply-To: <" + headerText(*mail.inReplyTo) + ">\r\n";
        out += "References: <" + headerText(*mail.inReplyTo) + ">\r\n";
    }
    out += "Subject: " + headerText(mail.subject) + "\r\n";
    out += std::string("Date: ") + date + "\r\n";
    out += "Message-ID: <" + messageId + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    if (!mail.htmlBody) {
        out += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
        out += base64Lines(mail.textBody);
        return out;
    }
    out += "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary +
           "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(mail.textBody);
    out += "--" + boundary +
           "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Lines(*mail.htmlBody);
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace tv::mail
