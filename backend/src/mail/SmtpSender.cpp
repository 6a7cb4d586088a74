/*
 * Delivers one mail in a single blocking libcurl transfer. send checks the settings and every
 * address before any network work, renders the whole message into an Upload, and lets libcurl draw
 * it out through supply. Failures come back as text, and an empty optional means libcurl reported
 * success. Each call makes its own handle, recipient list and message id, and only reads the
 * settings.
 */
#include "mail/SmtpSender.h"

#include <curl/curl.h>
#include <sodium.h>

#include <cstring>
#include <memory>

namespace tv::mail {

// Follows the same bracket rule as fromHeader, so the envelope and the From line carry the same
// address. A value without a bracket pair comes back unchanged, and send then checks it.
std::string envelopeAddress(const std::string& from) {
    auto open = from.rfind('<');
    auto close = from.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return from.substr(open + 1, close - open - 1);
    return from;
}

namespace {

// libcurl holds a bare pointer to this during the transfer, so it must outlive curl_easy_perform.
struct Upload {
    std::string data;
    std::size_t offset = 0;
};

std::size_t supply(char* buffer, std::size_t size, std::size_t count, void* source) {
    auto* upload = static_cast<Upload*>(source);
    // offset never passes the size, so the subtraction cannot wrap. A 40000-byte message with a
    // 16384-byte buffer goes out as 16384, 16384 and 7232; the next call returns 0, which libcurl
    // takes as the end.
    std::size_t n = std::min(size * count, upload->data.size() - upload->offset);
    std::memcpy(buffer, upload->data.data() + upload->offset, n);
    upload->offset += n;
    return n;
}

std::string randomToken() {
    unsigned char raw[12];
    randombytes_buf(raw, sizeof raw);
    // 12 bytes make 24 hex digits, plus the NUL.
    char hex[25];
    sodium_bin2hex(hex, sizeof hex, raw, sizeof raw);
    return hex;
}

} // namespace

std::optional<std::string> SmtpSender::send(const Mail& mail) const {
    if (!configured())
        return "no SMTP server is configured";
    if (!plainAddress(mail.recipient))
        return "the recipient is not a plain e-mail address";
    for (const auto& copy : mail.ccRecipients) {
        if (!plainAddress(copy))
            return "a copy's recipient is not a plain e-mail address";
    }
    const auto sender = envelopeAddress(settings_.from);
    if (!plainAddress(sender))
        return "the sender address is not a plain e-mail address";
    // plainAddress has just proved that there is exactly one @ with text after it.
    auto domain = sender.substr(sender.find('@') + 1);
    // The token is drawn anew on each call, so sending the same mail again gives it another
    // Message-ID.
    Upload upload{renderMessage(mail, settings_.from, randomToken() + "@" + domain, std::time(nullptr))};

    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl)
        return "cannot start the mail client";
    // The envelope decides who receives the mail, so copies must be listed here as well as in the
    // Cc header.
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> recipients(
        curl_slist_append(nullptr, ("<" + mail.recipient + ">").c_str()), curl_slist_free_all);
    for (const auto& copy : mail.ccRecipients) {
        // Appending to a list that has a head answers that head, or null when out of memory.
        if (!recipients || !curl_slist_append(recipients.get(), ("<" + copy + ">").c_str()))
            return "cannot list the recipients";
    }
    const std::string fromEnvelope = "<" + sender + ">";
    curl_easy_setopt(curl.get(), CURLOPT_URL, settings_.url.c_str());
    // A URL with another scheme makes the transfer fail.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_FROM, fromEnvelope.c_str());
    // libcurl does not copy this list, so recipients must stay alive until the transfer ends.
    curl_easy_setopt(curl.get(), CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(curl.get(), CURLOPT_READFUNCTION, supply);
    curl_easy_setopt(curl.get(), CURLOPT_READDATA, &upload);
    curl_easy_setopt(curl.get(), CURLOPT_UPLOAD, 1L);
    // A password never crosses the network in clear: with credentials, TLS is required.
    curl_easy_setopt(curl.get(), CURLOPT_USE_SSL,
                     static_cast<long>(settings_.user.empty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT_MS, settings_.timeoutMilliseconds);
    // Keeps libcurl from using signals for timeouts, which is unsuitable in a process with several
    // threads.
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
    // With an empty user no login is set, and the password is ignored.
    if (!settings_.user.empty()) {
        curl_easy_setopt(curl.get(), CURLOPT_USERNAME, settings_.user.c_str());
        curl_easy_setopt(curl.get(), CURLOPT_PASSWORD, settings_.password.c_str());
    }
    auto code = curl_easy_perform(curl.get());
    if (code != CURLE_OK)
        return std::string("SMTP delivery failed: ") + curl_easy_strerror(code);
    return std::nullopt;
}

} // namespace tv::mail
