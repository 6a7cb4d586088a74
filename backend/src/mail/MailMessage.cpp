/*
 * Turns a Mail into the complete text handed to the server: header lines, a blank line, then the
 * body. renderMessage drives the rest: stored header values pass through headerText or the file
 * name and type cleaners, while bodies and file bytes pass through base64Body. The message id is
 * written as given, so the caller must supply one that is fit for a header. The functions share no
 * state, and each result depends on the arguments alone.
 */
#include "mail/MailMessage.h"

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tv::mail {

bool plainAddress(const std::string& address) {
    auto at = address.find('@');
    // Both sides of the @ must hold something: "@b" and "a@" fail here, as does the empty string.
    if (at == std::string::npos || at == 0 || at + 1 >= address.size() || address.size() > 254)
        return false;
    if (address.find('@', at + 1) != std::string::npos)
        return false;
    // Read as unsigned, so bytes from 0x80 up compare as large and are refused instead of passing
    // as negative numbers. Refusing everything up to 0x20 also covers CR and LF.
    for (unsigned char c : address) {
        if (c <= 0x20 || c >= 0x7f || c == '<' || c == '>' || c == ',' || c == ';' || c == '"' || c == '(' ||
            c == ')' || c == '\\')
            return false;
    }
    return true;
}

namespace {
std::string base64(const std::string& bytes) {
    // The length sodium reports counts the final NUL: 3 bytes need 5 here, of which 4 remain after
    // pop_back.
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}
} // namespace

// Empty input gives an empty string, not an empty line; base64Body makes up for that.
std::string base64Lines(const std::string& bytes) {
    auto encoded = base64(bytes);
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); i += 76)
        out += encoded.substr(i, 76) + "\r\n";
    return out;
}

// Flattens first, then encodes only if a byte of 0x80 or more was seen. A pure ASCII value is
// never folded, whatever its length.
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
    // Encoded words of at most 75 characters (45 bytes of whole UTF-8 characters each), folded onto lines of
    // their own: one long word would break readers and, past 998 characters, the mail's line limit.
    std::string out;
    std::size_t start = 0;
    while (start < flat.size()) {
        // 45 bytes become 60 base64 characters, 72 with the 12 around them. If the cut would split
        // a character, end moves back: with 44 ASCII bytes and then a two-byte letter, byte 45 is
        // a continuation byte, so the word takes 44. The start + 1 bound keeps the loop moving on
        // malformed text.
        std::size_t end = std::min(start + 45, flat.size());
        while (end < flat.size() && end > start + 1 && (static_cast<unsigned char>(flat[end]) & 0xC0) == 0x80)
            --end;
        out += (out.empty() ? "" : "\r\n ") + std::string("=?UTF-8?B?") +
               base64(flat.substr(start, end - start)) + "?=";
        start = end;
    }
    return out;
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
    // Quotes and backslashes would end or alter the quoted string below, and angle brackets could
    // pass for a second address.
    for (char c : *mail.senderName) {
        if (c != '"' && c != '\\' && c != '<' && c != '>')
            name.push_back(c);
    }
    const auto shown = headerText(name);
    // An encoded word is not recognised inside quotes, so a name that headerText encoded is
    // written bare.
    const bool encoded = shown.rfind("=?", 0) == 0;
    return (encoded ? shown : "\"" + shown + "\"") + " <" + headerText(address) + ">";
}

namespace {

// A part's body in base64; an empty body still ends its line, so the next boundary starts on its own.
std::string base64Body(const std::string& bytes) {
    auto lines = base64Lines(bytes);
    return lines.empty() ? "\r\n" : lines;
}

// The text of the mail: one text part, or the text and HTML alternatives.
std::string textContent(const Mail& mail, const std::string& boundary) {
    // With a single part, the boundary goes unused.
    if (!mail.htmlBody)
        return "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               base64Body(mail.textBody);
    std::string out = "Content-Type: multipart/alternative; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "--" + boundary +
           "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    // The plain text goes first because readers show the last alternative they understand, here
    // the HTML.
    out += base64Body(mail.textBody);
    out += "--" + boundary +
           "\r\nContent-Type: text/html; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    out += base64Body(*mail.htmlBody);
    out += "--" + boundary + "--\r\n";
    return out;
}

// Capitals are missing because cleanContentType lowers the text before asking.
bool tokenChar(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           std::string_view("!#$&^_.+-").find(static_cast<char>(c)) != std::string_view::npos;
}

// "type/subtype" in lower case, without parameters; anything else is octet-stream.
std::string cleanContentType(const std::string& value) {
    std::string type;
    // Without a semicolon, find gives npos and the whole value is taken. "Text/HTML; charset=x"
    // becomes "text/html".
    for (char c : value.substr(0, value.find(';'))) {
        if (c != ' ' && c != '\t')
            type.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    const auto slash = type.find('/');
    bool usable = slash != std::string::npos && slash > 0 && slash + 1 < type.size() && type.size() <= 127;
    // Only the first slash is exempt from the token check, so "a/b/c" fails at its second one and
    // falls back.
    for (std::size_t i = 0; usable && i < type.size(); ++i)
        usable = i == slash || tokenChar(static_cast<unsigned char>(type[i]));
    return usable ? type : "application/octet-stream";
}

// The name without control characters or path separators, at most 200 bytes (whole UTF-8 characters).
std::string cleanFileName(const std::string& value) {
    std::string name;
    for (unsigned char c : value) {
        if (c < 0x20 || c == 0x7f)
            continue;
        // Separators are replaced, not dropped: "../a.txt" becomes ".._a.txt".
        name.push_back(c == '/' || c == '\\' ? '_' : static_cast<char>(c));
    }
    const auto first = name.find_first_not_of(' ');
    name = first == std::string::npos ? std::string()
                                      : name.substr(first, name.find_last_not_of(' ') - first + 1);
    if (name.size() > 200) {
        // name[200] exists because the size is over 200. The cut steps back until it stands on the
        // first byte of a character: a two-byte letter at 199 and 200 moves it to 199, dropping
        // that letter whole.
        std::size_t cut = 200;
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    // A name of nothing but spaces or control characters ends up here.
    return name.empty() ? "file" : name;
}

bool asciiOnly(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Backslash escapes keep a quote in the name from ending the parameter: a"b is written "a\"b".
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    return out + "\"";
}

// RFC 2231: the UTF-8 bytes percent-encoded except attribute characters, in
// continuation pieces of at most 60 characters (never splitting a character,
// so readers that decode piece by piece see whole characters).
std::string extendedParameter(const std::string& attribute, const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    // Each unit is one whole character in its encoded form, such as %C3%A9 for é, and the piece
    // loop below never divides a unit.
    std::vector<std::string> units;
    for (unsigned char c : value) {
        const bool plain =
            c > 0x20 && c < 0x7f &&
            std::string_view("*'%()<>@,;:\\\"/[]?=").find(static_cast<char>(c)) == std::string_view::npos;
        const auto unit =
            plain ? std::string(1, static_cast<char>(c)) : std::string{'%', hex[c >> 4], hex[c & 0x0f]};
        // A continuation byte belongs to the character its lead byte began.
        if ((c & 0xC0) == 0x80 && !units.empty())
            units.back() += unit;
        else
            units.push_back(unit);
    }
    // The charset prefix appears once, in piece 0, and takes 7 of its 60 characters.
    std::vector<std::string> pieces{"UTF-8''"};
    for (const auto& unit : units) {
        if (pieces.back().size() + unit.size() > 60)
            pieces.emplace_back();
        pieces.back() += unit;
    }
    std::string out;
    // Readers join the pieces by number, so counting starts at 0 without gaps: "é.pdf" gives
    // filename*0*=UTF-8''%C3%A9.pdf.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        out += ";\r\n " + attribute + "*" + std::to_string(i) + "*=" + pieces[i];
    return out;
}

} // namespace

std::string filePartHeaders(const MailFile& file) {
    const auto name = cleanFileName(file.fileName);
    const auto type = cleanContentType(file.contentType);
    // ASCII names need no headerText, since cleanFileName has already removed control characters.
    // In the other case headerText yields encoded words, which contain no quote that could end the
    // name parameter.
    if (asciiOnly(name))
        return "Content-Type: " + type + "; name=" + quoted(name) +
               "\r\nContent-Disposition: attachment; filename=" + quoted(name) + "\r\n";
    return "Content-Type: " + type + ";\r\n name=\"" + headerText(name) +
           "\"\r\nContent-Disposition: attachment" + extendedParameter("filename", name) + "\r\n";
}

std::string renderMessage(const Mail& mail, const std::string& from, const std::string& messageId,
                          std::time_t now) {
    char date[64];
    std::tm utc{};
    // UTC matches the fixed +0000 in the format; a time of 0 gives "Thu, 01 Jan 1970 00:00:00
    // +0000".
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
    // A reply address that is not plain is left out silently; the mail is still rendered.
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
    // No blank line has been written yet: textContent begins with Content-Type, which here joins
    // the message's own headers. With files, the same text follows a boundary line and those
    // headers belong to the first part.
    if (mail.files.empty())
        return out + textContent(mail, boundary);
    // Base64 never holds '-', so no boundary appears inside a part; neither boundary begins the other.
    const std::string mixed = "mixed-" + boundary;
    out += "Content-Type: multipart/mixed; boundary=\"" + mixed + "\"\r\n\r\n";
    out += "--" + mixed + "\r\n" + textContent(mail, boundary);
    for (const auto& file : mail.files) {
        out += "--" + mixed + "\r\n" + filePartHeaders(file) + "Content-Transfer-Encoding: base64\r\n\r\n";
        out += base64Body(file.bytes);
    }
    // The trailing dashes close the outer multipart, after the inner one has closed itself in
    // textContent.
    out += "--" + mixed + "--\r\n";
    return out;
}

} // namespace tv::mail
