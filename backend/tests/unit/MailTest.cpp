// Rendering of outbox mails and their hand-over to SMTP.
#include <gtest/gtest.h>
#include <sodium.h>

#include "../fakes/FakeSmtp.h"
#include "mail/MailHtml.h"
#include "mail/MailMessage.h"
#include "mail/SmtpSender.h"

using namespace tv::mail;

// Stored subjects must not be able to start a header line of their own, and only bare addresses
// count as plain.
TEST(MailMessage, KeepsStoredTextOutOfTheHeaders) {
    // Each test here initialises libsodium itself, so that it also works when run alone; repeated
    // calls are harmless.
    ASSERT_GE(sodium_init(), 0);
    Mail mail{"m1", "a@example.test", "Hi\r\nBcc: victim@example.test", "Text body",
              std::string("<p>HTML</p>")};
    auto text = renderMessage(mail, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0);
    // CR and LF each turn into a space, hence the two spaces after "Hi". The words of the injected
    // header stay, but as part of the subject.
    EXPECT_NE(text.find("Subject: Hi  Bcc: victim@example.test\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("multipart/alternative"), std::string::npos);
    EXPECT_NE(text.find(base64Lines("Text body")), std::string::npos);
    EXPECT_NE(text.find(base64Lines("<p>HTML</p>")), std::string::npos);
    // Text beyond ASCII becomes one encoded word: the seven UTF-8 bytes give twelve base64
    // characters, padding included.
    EXPECT_EQ(headerText("Grüße"), "=?UTF-8?B?R3LDvMOfZQ==?=");

    struct Case {
        const char* address;
        bool plain;
    };
    // Plain means a bare address with one @ and something on both sides. Dots and plus signs pass;
    // display names, angle brackets, line breaks and commas do not, as they could change or add a
    // recipient.
    const Case cases[] = {{"a@b.test", true},
                          {"a.b+c@d.test", true},
                          {"a@b.test>\r\nRCPT TO:<x@y", false},
                          {"Name <a@b.test>", false},
                          {"a@@b", false},
                          {"@b.test", false},
                          {"a@", false},
                          {"a,b@c.test", false}};
    for (const auto& c : cases)
        EXPECT_EQ(plainAddress(c.address), c.plain) << c.address;
}

TEST(MailMessage, FoldsLongEncodedHeadersIntoShortWordsOfWholeCharacters) {
    ASSERT_GE(sodium_init(), 0);
    // 400 three-byte characters: one encoded word would be 1,612 characters long.
    std::string subject;
    for (int i = 0; i < 400; ++i)
        subject += "\xE3\x81\x82";
    // The ASCII tail is part of the check: readers drop the white space between neighbouring
    // encoded words, so the space before "ok" has to be inside a word to survive.
    subject += " ok";
    const auto folded = headerText(subject);
    std::string decoded;
    std::size_t at = 0;
    while (at < folded.size()) {
        // Words are separated by a line break and one space, three characters, which is why the
        // next word starts at end + 3. The last word has no separator and runs to the end.
        auto end = folded.find("\r\n ", at);
        const auto word = folded.substr(at, end == std::string::npos ? std::string::npos : end - at);
        // RFC 2047 allows an encoded word at most 75 characters, its markers included.
        ASSERT_LE(word.size(), 75u) << word;
        ASSERT_EQ(word.rfind("=?UTF-8?B?", 0), 0u) << word;
        ASSERT_EQ(word.substr(word.size() - 2), "?=");
        // The opening marker is 10 characters and the closing one 2, so 12 come off. A word of 75
        // leaves 63 for base64, of which 60 are usable in groups of four: 45 bytes, or 15 of these
        // three-byte characters.
        const auto text = word.substr(10, word.size() - 12);
        // Base64 decodes to fewer bytes than it has characters, so a buffer of the encoded size is
        // large enough.
        std::string bytes(text.size(), '\0');
        std::size_t length = 0;
        // With a null end pointer the call fails unless it consumes the whole text, so stray
        // characters in a word are caught too.
        ASSERT_EQ(sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                                    text.size(), nullptr, &length, nullptr, sodium_base64_VARIANT_ORIGINAL),
                  0);
        bytes.resize(length);
        // Every word decodes on its own to whole characters.
        ASSERT_NE(static_cast<unsigned char>(bytes.front()) & 0xC0, 0x80u);
        decoded += bytes;
        at = end == std::string::npos ? folded.size() : end + 3;
    }
    // Joining the decoded words without anything between them must give back the subject byte for
    // byte.
    EXPECT_EQ(decoded, subject);
}

TEST(MailMessage, CarriesCopiesReplyToSenderNameAndThread) {
    ASSERT_GE(sodium_init(), 0);
    Mail mail{"m2", "promoter@venue.test", "Advance", "Text", std::nullopt};
    mail.ccRecipients = {"c@z.test", "d@z.test"};
    mail.replyTo = "manager@band.test";
    // Quotes and angle brackets are dropped from the name before it is quoted, so it cannot close
    // its own quotes or pass for an address. The address itself still comes from the configured
    // sender.
    mail.senderName = "Sam \"The\" <Manager>";
    // Stored without angle brackets; rendering adds them and writes the same id to both
    // In-Reply-To and References.
    mail.inReplyTo = "first@tourvane.test";
    auto text = renderMessage(mail, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0);
    EXPECT_NE(text.find("From: \"Sam The Manager\" <no-reply@tourvane.test>\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Cc: c@z.test, d@z.test\r\n"), std::string::npos);
    EXPECT_NE(text.find("Reply-To: manager@band.test\r\n"), std::string::npos);
    EXPECT_NE(text.find("In-Reply-To: <first@tourvane.test>\r\n"), std::string::npos);
    EXPECT_NE(text.find("References: <first@tourvane.test>\r\n"), std::string::npos);

    Mail plain{"m3", "a@b.test", "Hi", "Text", std::nullopt};
    // A Reply-To that is not a plain address is left out altogether, not cleaned up, and the mail
    // is still rendered.
    plain.replyTo = "x@y.test>\r\nBcc: v@w.test";
    auto unnamed = renderMessage(plain, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0);
    // Without a sender name the configured sender is used as it stands.
    EXPECT_NE(unnamed.find("From: Tourvane <no-reply@tourvane.test>\r\n"), std::string::npos);
    EXPECT_EQ(unnamed.find("Reply-To:"), std::string::npos);
    EXPECT_EQ(unnamed.find("Cc:"), std::string::npos);
}

TEST(MailMessage, NamesEachFilePartSafely) {
    ASSERT_GE(sodium_init(), 0);
    struct Case {
        MailFile file;
        const char* headers;
    };
    // Each expected text is the complete header block, so an extra header or a different fold
    // fails as well. A name of nothing but spaces becomes "file", and a missing type becomes
    // application/octet-stream.
    const Case cases[] = {
        {{"plan.pdf", "application/pdf", ""},
         "Content-Type: application/pdf; name=\"plan.pdf\"\r\nContent-Disposition: attachment; "
         "filename=\"plan.pdf\"\r\n"},
        // Parameters and odd case go; a type that is no type becomes octet-stream.
        {{"a.txt", "Text/Plain; charset=utf-8", ""},
         "Content-Type: text/plain; name=\"a.txt\"\r\nContent-Disposition: attachment; "
         "filename=\"a.txt\"\r\n"},
        {{"x", "text/html\r\nBcc: v@w.test", ""},
         "Content-Type: application/octet-stream; name=\"x\"\r\nContent-Disposition: attachment; "
         "filename=\"x\"\r\n"},
        // Quotes are escaped, line breaks and path separators cannot leave the name.
        {{"say \"hi\"\r\nBcc: v@w.test/..\\x", "", ""},
         "Content-Type: application/octet-stream; name=\"say \\\"hi\\\"Bcc: "
         "v@w.test_.._x\"\r\nContent-Disposition: "
         "attachment; filename=\"say \\\"hi\\\"Bcc: v@w.test_.._x\"\r\n"},
        {{"  ", "image/png", ""},
         "Content-Type: image/png; name=\"file\"\r\nContent-Disposition: attachment; filename=\"file\"\r\n"},
        // Non-ASCII: RFC 2231 (percent-encoded UTF-8) beside an RFC 2047 name for older readers.
        {{"Köln €.pdf", "application/pdf", ""},
         "Content-Type: application/pdf;\r\n "
         "name=\"=?UTF-8?B?S8O2bG4g4oKsLnBkZg==?=\"\r\nContent-Disposition: "
         "attachment;\r\n filename*0*=UTF-8''K%C3%B6ln%20%E2%82%AC.pdf\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(filePartHeaders(c.file), c.headers) << c.file.fileName;

    // A long non-ASCII name is cut into numbered pieces, never inside an escape.
    std::string longName;
    // Each ü is escaped to six characters, so the value comes to 7 for the UTF-8'' prefix, 180 for
    // the letters and 4 for ".pdf". These 191 characters do not fit into three pieces of 60.
    for (int i = 0; i < 30; ++i)
        longName += "ü";
    const auto headers = filePartHeaders({longName + ".pdf", "application/pdf", ""});
    EXPECT_NE(headers.find(";\r\n filename*0*=UTF-8''%C3%BC"), std::string::npos) << headers;
    EXPECT_NE(headers.find(";\r\n filename*1*=%C3%BC"), std::string::npos) << headers;
    EXPECT_NE(headers.find(";\r\n filename*2*="), std::string::npos) << headers;
    // Only the extended pieces contain "*=". The value starts two characters after the match and
    // runs to the next semicolon or line end, so end - at - 2 is its length; in the first piece
    // that includes the UTF-8'' prefix.
    for (std::size_t at = headers.find("*="); at != std::string::npos; at = headers.find("*=", at + 1)) {
        const auto end = headers.find_first_of(";\r", at);
        EXPECT_LE(end - at - 2, 60u) << headers;
    }
}

TEST(MailMessage, PutsTheTextAndEachFileIntoOneMixedMessage) {
    ASSERT_GE(sodium_init(), 0);
    Mail mail{"m4", "promoter@venue.test", "Advance", "Text", std::string("<p>HTML</p>")};
    std::string bytes;
    // 300 bytes cover every byte value, NUL and line breaks among them, so the file must travel as
    // base64 to arrive whole.
    for (int i = 0; i < 300; ++i)
        bytes.push_back(static_cast<char>(i % 256));
    mail.files = {{"plan.pdf", "application/pdf", bytes}, {"empty.txt", "text/plain", ""}};
    auto text = renderMessage(mail, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0);
    // Both boundaries are built from the part of the message id before the @: "abc" gives
    // tourvane-abc inside and mixed-tourvane-abc outside.
    const auto mixed = text.find("Content-Type: multipart/mixed; boundary=\"mixed-tourvane-abc\"\r\n\r\n");
    ASSERT_NE(mixed, std::string::npos) << text;
    const auto alternative = text.find("--mixed-tourvane-abc\r\nContent-Type: multipart/alternative; "
                                       "boundary=\"tourvane-abc\"\r\n\r\n");
    // The next boundary follows the encoded bytes directly, so base64Lines has to end its last
    // line itself.
    const auto plan = text.find("--mixed-tourvane-abc\r\nContent-Type: application/pdf; name=\"plan.pdf\"\r\n"
                                "Content-Disposition: attachment; filename=\"plan.pdf\"\r\n"
                                "Content-Transfer-Encoding: base64\r\n\r\n" +
                                base64Lines(bytes) + "--mixed-tourvane-abc\r\n");
    // An empty file still gets its part: the blank line that ends the headers, one more line
    // break, then the closing boundary with its two trailing dashes.
    const auto empty = text.find("filename=\"empty.txt\"\r\nContent-Transfer-Encoding: base64\r\n\r\n\r\n"
                                 "--mixed-tourvane-abc--\r\n");
    EXPECT_LT(mixed, alternative);
    // The inner text part must be closed before the first file begins, or readers would take the
    // file for another version of the text.
    EXPECT_NE(text.find("--tourvane-abc--\r\n--mixed-tourvane-abc\r\n"), std::string::npos) << text;
    EXPECT_LT(alternative, plan);
    // Needed besides the comparison above: npos is the largest value, so a missing plan would pass
    // as coming later. A missing alternative part already fails that comparison.
    EXPECT_NE(plan, std::string::npos) << text;
    EXPECT_NE(empty, std::string::npos) << text;
    // Nothing may follow the closing boundary.
    EXPECT_EQ(text.size(),
              text.find("--mixed-tourvane-abc--\r\n") + std::string("--mixed-tourvane-abc--\r\n").size());

    // Without files the message stays as it was: no mixed part.
    mail.files.clear();
    EXPECT_EQ(renderMessage(mail, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0)
                  .find("multipart/mixed"),
              std::string::npos);
}

TEST(MailHtml, KeepsFormattingAndDropsEverythingElse) {
    struct Case {
        const char* html;
        const char* sanitised;
    };
    // Only listed elements survive, and a refused link loses its href while keeping its text. The
    // scheme is recognised despite a leading space or mixed case. Script, style and iframe go with
    // their content, and loose angle brackets are escaped.
    const Case cases[] = {
        {"<p>Hi <strong>there</strong></p>", "<p>Hi <strong>there</strong></p>"},
        {"<p onclick=\"x()\" style=\"color:red\">a</p>", "<p>a</p>"},
        {"a<script>alert(1)</script>b", "ab"},
        {"<STYLE>p{}</STYLE>c", "c"},
        {"<a href=\"https://x.test/?a=1&b=2\" target=_blank>x</a>",
         "<a href=\"https://x.test/?a=1&amp;b=2\">x</a>"},
        {"<a href=\"javascript:alert(1)\">x</a>", "<a>x</a>"},
        {"<a href=' JaVaScRiPt:alert(1)'>x</a>", "<a>x</a>"},
        {"<img src=x onerror=alert(1)>ok", "ok"},
        {"<ul><li>one</li></ul><br/>", "<ul><li>one</li></ul><br>"},
        {"1 < 2 > 0", "1 &lt; 2 &gt; 0"},
        {"<!-- hidden -->shown", "shown"},
        {"<iframe src=x></iframe>after", "after"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitiseMailHtml(c.html), c.sanitised) << c.html;
    EXPECT_EQ(escapeHtml("<b>\"Tom & Jo's\"</b>"), "&lt;b&gt;&quot;Tom &amp; Jo&#39;s&quot;&lt;/b&gt;");
    // The end of a paragraph and a <br> each give one line break, and entities are turned back
    // into characters.
    EXPECT_EQ(htmlToText("<p>Hi &amp; bye</p><p>Two<br>lines</p>"), "Hi & bye\nTwo\nlines\n");
}

TEST(MailHtml, ReadsMarkupAsABrowserWouldAndKeepsTheRichTextPagesRules) {
    struct Case {
        const char* html;
        const char* sanitised;
    };
    // The last two rows mark a difference: a textarea goes with everything in it, while a form or
    // button loses only its tags and keeps its text.
    const Case cases[] = {
        // A '>' inside a quoted attribute does not end the tag.
        {"<a href=\"https://a.test/\" title=\">\" onclick=\"alert(1)\">x</a>",
         "<a href=\"https://a.test/\">x</a>"},
        // Unclosed elements are closed: nothing leaks into what follows.
        {"<p><strong>bold", "<p><strong>bold</strong></p>"},
        {"<ul><li>one<li>two</ul>", "<ul><li>one</li><li>two</li></ul>"},
        // The pages' allow-list: spans stay without their classes, phone links keep their address.
        {"<span class=\"ql-size-large\" style=\"color:red\">big</span>", "<span>big</span>"},
        {"<a href=\"tel:+441234567\">call</a>", "<a href=\"tel:+441234567\">call</a>"},
        {"<a href=\"data:text/html,x\">d</a>", "<a>d</a>"},
        // Entities are read, then written escaped.
        {"Tom &amp; Jo &lt;3", "Tom &amp; Jo &lt;3"},
        {"<p title='&#x22;&gt;'>q</p>", "<p>q</p>"},
        // Containers of things that are not text go whole.
        {"<svg><script>alert(1)</script><text>t</text></svg>ok", "ok"},
        {"<textarea><p>x</p></textarea>after", "after"},
        {"<form><input value=x><button>Go</button></form>", "Go"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sanitiseMailHtml(c.html), c.sanitised) << c.html;
}

TEST(MailSmtp, HandsTheMessageToTheServer) {
    ASSERT_GE(sodium_init(), 0);
    tv::tests::FakeSmtp server;
    SmtpSender sender({server.url(), "", "", "Tourvane <no-reply@tourvane.test>", 5000});
    Mail mail{"m2", "someone@example.test", "Confirm your signup", "Follow this link", std::nullopt};
    // send answers nothing on success and a value on failure.
    EXPECT_EQ(sender.send(mail), std::nullopt);
    auto got = server.last();
    // The envelope takes only the address out of the configured sender; the display name stays in
    // the message.
    EXPECT_EQ(got.from, "MAIL FROM:<no-reply@tourvane.test>");
    EXPECT_EQ(got.to, "RCPT TO:<someone@example.test>");
    EXPECT_NE(got.data.find("Subject: Confirm your signup"), std::string::npos);

    // Refused before any connection: a recipient that would smuggle a second address.
    mail.recipient = "a@b.test>\r\nRCPT TO:<x@y.test";
    EXPECT_TRUE(sender.send(mail).has_value());
    // The count still covers only the first mail, so the refused one never reached the server.
    EXPECT_EQ(server.count(), 1);

    // Nothing is expected to listen on port 1, so this covers a failed connection, which must come
    // back as a value and not as an exception.
    SmtpSender unreachable({"smtp://127.0.0.1:1", "", "", "no-reply@tourvane.test", 2000});
    mail.recipient = "a@b.test";
    EXPECT_TRUE(unreachable.send(mail).has_value());
    EXPECT_FALSE(SmtpSender({}).configured());
}
