/*
 * Checks the refusals of the opener and shell services without launching an application. File
 * checks run on real files in a temporary folder, because the code under test looks at mode, name
 * and content. Command tests send test calls through handle_command, as a page's call would go,
 * and compare the whole answer. Addresses that should pass are tried only on matches_open_pattern,
 * since sending them as commands would really open them.
 */
#include "services/opener/OpenerService.h"

#include "ipc/InvokeTesting.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace tourvane {

using json = nlohmann::json;

// Each case fixes name, content and mode, so that one cause of refusal can be varied at a time:
// looks-like.pdf differs from invoice.pdf only by its execute bits, and no-name-script has nothing
// but its first line to give it away.
TEST(OpenerService, OpenPathRefusesProgramsAndLaunchers) {
    // mkdtemp writes the chosen name over the X characters, so this has to be a writable array and
    // not a pointer to a literal.
    char pattern[] = "/tmp/tourvane-opener-XXXXXX";
    std::string root = mkdtemp(pattern);
    struct Case {
        char const* name;
        char const* content;
        mode_t mode;
        bool safe;
    } cases[] = {
        {"invoice.pdf", "%PDF-1.4", 0644, true},
        {"notes.txt", "hello", 0644, true},
        {"run.sh", "#!/bin/sh\necho hi\n", 0755, false},
        {"looks-like.pdf", "%PDF-1.4", 0755, false},
        {"launcher.desktop", "[Desktop Entry]\nExec=/bin/sh\n", 0644, false},
        {"script.sh", "#!/bin/sh\necho hi\n", 0644, false},
        {"no-name-script", "#!/usr/bin/python3\nprint(1)\n", 0644, false},
        {"tool.py", "print(1)\n", 0644, false},
        {"setup.EXE", "MZ", 0644, false},
        {"program",
         "\x7f"
         "ELF\x02\x01\x01",
         0644, false},
        // Attachments a tour carries: documents open with the default application.
        {"guests.csv", "name,seat\nA,1\n", 0644, true},
        {"show.ics", "BEGIN:VCALENDAR\nEND:VCALENDAR\n", 0644, true},
        {"stage.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>", 0644, true},
        {"rider.html", "<html><body>rider</body></html>", 0644, true},
        {"tour.json", "{\"a\": 1}", 0644, true},
        {"venue.xml", "<?xml version=\"1.0\"?><venue/>", 0644, true},
        {"README.md", "# Tour\n", 0644, true},
        {"mail.eml", "From: a@b.c\nSubject: hi\n\nbody\n", 0644, true},
        {"letter.rtf", "{\\rtf1 hello}", 0644, true},
        {"promoter.vcf", "BEGIN:VCARD\nEND:VCARD\n", 0644, true},
    };
    for (auto const& c : cases) {
        auto path = root + "/" + c.name;
        // The unnamed stream is closed at the end of the statement, so the content is on file
        // before the mode is changed and the check reads it.
        std::ofstream(path) << c.content;
        // Set explicitly because the mode of a newly created file depends on the umask of whoever
        // runs the tests.
        chmod(path.c_str(), c.mode);
        EXPECT_EQ(is_safe_to_open(path), c.safe) << c.name;
    }
    // Covers the stat failure: a file that does not exist is refused despite its harmless
    // extension.
    EXPECT_FALSE(is_safe_to_open(root + "/missing.pdf"));
    std::filesystem::remove_all(root);
}

// Every case must end in a refusal. If a check broke, the command would go on to the desktop's
// handler and the answer would no longer match.
TEST(OpenerService, AddressesOutsideTheScopesAreRefusedBeforeAnythingOpens) {
    auto environment = std::make_shared<ServiceEnvironment>();
    OpenerService opener(environment);
    ShellService shell;
    CommandAccess access;
    access.scope.allow = {{ScopeEntry::Kind::Url, "mailto:*"}, {ScopeEntry::Kind::Url, "https://*"}};
    struct Case {
        NativeService* service;
        char const* command;
        json arguments;
        char const* expected;
    } cases[] = {
        {&opener,
         "open_url",
         {{"url", "file:///etc/passwd"}},
         "error: Not allowed to open url file:///etc/passwd"},
        {&opener,
         "open_url",
         {{"url", "javascript:alert(1)"}},
         "error: Not allowed to open url javascript:alert(1)"},
        {&opener,
         "open_url",
         {{"url", "https://example.com"}, {"with", "firefox"}},
         "error: Not allowed to open url https://example.com with firefox"},
        {&opener, "open_path", {{"path", "/etc/passwd"}}, "error: Not allowed to open path /etc/passwd"},
        {&shell,
         "open",
         {{"path", "file:///etc/passwd"}},
         "error: Scoped command argument at position 0 was found, but failed regex validation "
         "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"},
        {&shell,
         "open",
         {{"path", "https://"}},
         "error: Scoped command argument at position 0 was found, but failed regex validation "
         "^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"},
    };
    for (auto const& c : cases) {
        auto call = make_test_call(c.command, c.arguments, access);
        // NativeService and CommandHandler are separate bases of the same object, so getting from
        // one to the other takes a dynamic_cast. True means that the service knew the command,
        // even though the answer is an error.
        EXPECT_TRUE(dynamic_cast<CommandHandler*>(c.service)->handle_command(call.call));
        EXPECT_EQ(call.wait_json(), c.expected) << c.arguments;
    }
}

} // namespace tourvane

namespace tourvane {

TEST(OpenerService, ShellOpenChecksAddressesInOnePassWhateverTheirLength) {
    ShellService shell;
    std::string const refused = "error: Scoped command argument at position 0 was found, but failed regex "
                                "validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+";
    struct Case {
        std::string address;
        bool passes;
    } cases[] = {
        {"https://" + std::string(300000, 'c'), false},
        {"https://" + std::string(max_open_address_length - 8, 'c'), true},
        {"https://example.com/tour", true},
        {"http://a.b", true},
        {"mailto:someone@example.com", true},
        {"tel:+4930123", false},
        {"tel:030123", true},
        {"https://x", false},
        {"https://-x", false},
        {"https://x\ny", false},
        {"mailto:a\rb", false},
        {"https:/x.y", false},
        {"HTTPS://x.y", false},
        {"ftp://x.y", false},
        {"javascript:alert(1)", false},
        {"https://\xc3\xa4x", false},
        {"", false},
    };
    for (auto const& c : cases) {
        // Only the first 40 characters are printed on failure, to keep the very long addresses out
        // of the log.
        EXPECT_EQ(matches_open_pattern(c.address), c.passes) << c.address.substr(0, 40);
        // Refused addresses go on through the whole command as well, which shows that open applies
        // the pattern before it launches anything.
        if (c.passes)
            continue;
        auto call = make_test_call("open", json{{"path", c.address}});
        EXPECT_TRUE(shell.handle_command(call.call));
        EXPECT_EQ(call.wait_json(), refused) << c.address.substr(0, 40);
    }
}

} // namespace tourvane
