// Rendering of outbox mails and their hand-over to SMTP.
#include <gtest/gtest.h>
#include <sodium.h>

#include "../fakes/FakeSmtp.h"
#include "mail/MailMessage.h"
#include "mail/SmtpSender.h"

using namespace tv::mail;

TEST(MailMessage, KeepsStoredTextOutOfTheHeaders) {
    ASSERT_GE(sodium_init(), 0);
    Mail mail{"m1", "a@example.test", "Hi\r\nBcc: victim@example.test", "Text body",
              std::string("<p>HTML</p>")};
    auto text = renderMessage(mail, "Tourvane <no-reply@tourvane.test>", "abc@tourvane.test", 0);
    EXPECT_NE(text.find("Subject: Hi  Bcc: victim@example.test\r\n"), std::string::npos);
    EXPECT_EQ(text.find("\r\nBcc:"), std::string::npos);
    EXPECT_NE(text.find("multipart/alternative"), std::string::npos);
    EXPECT_NE(text.find(base64Lines("Text body")), std::string::npos);
    EXPECT_NE(text.find(base64Lines("<p>HTML</p>")), std::string::npos);
    EXPECT_EQ(headerText("Grüße"), "=?UTF-8?B?R3LDvMOfZQ==?=");

    struct Case {
        const char* address;
        bool plain;
    };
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

TEST(MailSmtp, HandsTheMessageToTheServer) {
    ASSERT_GE(sodium_init(), 0);
    tv::tests::FakeSmtp server;
    SmtpSender sender({server.url(), "", "", "Tourvane <no-reply@tourvane.test>", 5000});
    Mail mail{"m2", "someone@example.test", "Confirm your signup", "Follow this link", std::nullopt};
    EXPECT_EQ(sender.send(mail), std::nullopt);
    auto got = server.last();
    EXPECT_EQ(got.from, "MAIL FROM:<no-reply@tourvane.test>");
    EXPECT_EQ(got.to, "RCPT TO:<someone@example.test>");
    EXPECT_NE(got.data.find("Subject: Confirm your signup"), std::string::npos);

    // Refused before any connection: a recipient that would smuggle a second address.
    mail.recipient = "a@b.test>\r\nRCPT TO:<x@y.test";
    EXPECT_TRUE(sender.send(mail).has_value());
    EXPECT_EQ(server.count(), 1);

    SmtpSender unreachable({"smtp://127.0.0.1:1", "", "", "no-reply@tourvane.test", 2000});
    mail.recipient = "a@b.test";
    EXPECT_TRUE(unreachable.send(mail).has_value());
    EXPECT_FALSE(SmtpSender({}).configured());
}
