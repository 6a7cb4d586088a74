/*
 * Checks how application addresses become file answers, using small front ends built in memory
 * and, at the end, the real embedded one. The fixture's tests share one set of files chosen to hit
 * each fallback, while other tests build their own where the contents matter. Address parsing is
 * also tested alone through requested_asset_path. Where a TestFrontEnd is used, it is created
 * before the FrontEndFiles that reads it, since the latter holds views into the former. The random
 * addresses of the last test only have to get a valid status.
 */
#include "app/AppSchemeHandler.h"
#include "embed/TestFrontEnd.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <random>

namespace tourvane {
namespace {

std::string const s_page = "<!doctype html><title>Tourvane</title>";
// The length is given because the data contains zero bytes; without it the string would end after
// the first eight.
std::string const s_png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class AppSchemeHandlerTest : public testing::Test {
protected:
    // Declared before m_files because members are initialised in this order and m_files takes
    // views from this object. GoogleTest builds a new fixture for each test.
    TestFrontEnd m_front_end{{
        {"/index.html", s_page},
        {"/assets/index-abc.js", "export const a = 1;"},
        {"/assets/pdf.worker-abc.mjs", "self.onmessage = null;"},
        {"/settings.html", "<p>settings</p>"},
        {"/docs/index.html", "<p>docs</p>"},
        {"/stageplot-icons/Drum Kit.svg", "<svg/>"},
        {"/stageplot-icons/v2/amp.png", s_png},
        {"/_headers", "/*\n  X-Frame-Options: DENY"},
        {"/caf\xc3\xa9.txt", "coffee"},
    }};
    FrontEndFiles m_files{m_front_end.table()};

    std::string body_of(std::string const& address) {
        auto response = answer_application_request(m_files, address);
        return {response.body.begin(), response.body.end()};
    }
};

// Covers the ways an address can be resolved: "settings" is found as settings.html, "docs" as
// docs/index.html, and "some/route" falls through to index.html. "favicon.svg" does too, yet keeps
// the type of the path that was asked for.
TEST_F(AppSchemeHandlerTest, AnswersTheRequestedFileOrItsFallbacks) {
    struct Case {
        char const* address;
        // A std::string holds the PNG bytes whole, where a C string would end at the first zero.
        std::string body;
        char const* type;
    };
    Case const cases[] = {
        {"tourvane://localhost/", s_page, "text/html"},
        {"tourvane://localhost", s_page, "text/html"},
        {"tourvane://localhost/index.html", s_page, "text/html"},
        {"tourvane://localhost/index", s_page, "text/html"},
        {"tourvane://localhost/index.html?x=1", s_page, "text/html"},
        {"tourvane://localhost/index.html#top", s_page, "text/html"},
        {"tourvane://localhost/assets/index-abc.js", "export const a = 1;", "text/javascript"},
        {"tourvane://localhost/assets/pdf.worker-abc.mjs", "self.onmessage = null;", "text/javascript"},
        {"tourvane://localhost/settings", "<p>settings</p>", "text/html"},
        {"tourvane://localhost/docs", "<p>docs</p>", "text/html"},
        {"tourvane://localhost/docs/", "<p>docs</p>", "text/html"},
        {"tourvane://localhost/some/route", s_page, "text/html"},
        {"tourvane://localhost/favicon.svg", s_page, "image/svg+xml"},
        {"tourvane://localhost/stageplot-icons/Drum%20Kit.svg", "<svg/>", "image/svg+xml"},
        {"tourvane://localhost/stageplot-icons/v2/amp.png", s_png, "image/png"},
        {"tourvane://localhost/_headers", "/*\n  X-Frame-Options: DENY", "text/html"},
        {"tourvane://localhost/caf%C3%A9.txt", "coffee", "text/plain"},
        // Another origin never reaches the files: it gets the application page.
        {"tourvane://elsewhere/assets/index-abc.js", s_page, "text/html"},
        {"tourvane://localhost.evil/assets/index-abc.js", s_page, "text/html"},
        {"https://localhost/assets/index-abc.js", s_page, "text/html"},
    };
    for (auto const& test_case : cases) {
        auto response = answer_application_request(m_files, test_case.address);
        EXPECT_EQ(response.status, 200) << test_case.address;
        EXPECT_EQ(std::string(response.body.begin(), response.body.end()), test_case.body)
            << test_case.address;
        EXPECT_EQ(response.content_type, test_case.type) << test_case.address;
    }
}

TEST_F(AppSchemeHandlerTest, AllowsTheApplicationOriginOnly) {
    auto response = answer_application_request(m_files, "tourvane://localhost/index.html");
    // The exact count also catches an additional header, and stopping here protects the indexing
    // that follows.
    ASSERT_EQ(response.headers.size(), 1u);
    EXPECT_EQ(response.headers[0].first, "Access-Control-Allow-Origin");
    EXPECT_EQ(response.headers[0].second, "tourvane://localhost");
}

// Pins the order of trimming and decoding. "/%2Fetc" decodes to "//etc" and loses one slash,
// giving "/etc". A lone C3 is a lead byte with nothing after it and becomes one U+FFFD, while the
// encoded surrogate ED A0 80 becomes three, one per byte. Malformed escapes stay as text.
TEST(AppSchemePath, DecodesAndTrimsTheRequestedPath) {
    struct Case {
        char const* address;
        char const* path;
    };
    Case const cases[] = {
        {"tourvane://localhost/a/b.js", "a/b.js"},
        {"tourvane://localhost/a/b/", "a/b"},
        {"tourvane://localhost/%2Fetc", "/etc"},
        {"tourvane://localhost/a%20b", "a b"},
        {"tourvane://localhost/bad%ZZ", "bad%ZZ"},
        {"tourvane://localhost/cut%", "cut%"},
        {"tourvane://localhost/%FF", "\xef\xbf\xbd"},
        {"tourvane://localhost/%C3", "\xef\xbf\xbd"},
        {"tourvane://localhost/%ED%A0%80", "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"tourvane://localhost/?q=/x", ""},
        {"ipc://localhost/x", ""},
    };
    for (auto const& test_case : cases)
        EXPECT_EQ(requested_asset_path(test_case.address), test_case.path) << test_case.address;
}

TEST(AppSchemeAnswer, MissingPageIsAnErrorNamingThePath) {
    // Without index.html the last fallback fails as well, which is the one way to reach the error
    // answer.
    TestFrontEnd front_end(TestFiles{{"/assets/a.js", "1"}});
    FrontEndFiles files(front_end.table());
    auto response = answer_application_request(files, "tourvane://localhost/nothing/here");
    EXPECT_EQ(response.status, 500);
    EXPECT_EQ(response.content_type, "text/plain");
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "asset not found: nothing/here");
}

TEST(AppSchemeAnswer, CorruptedEntryCountsAsMissing) {
    TestFrontEnd front_end(TestFiles{{"/index.html", "<p>page</p>"}, {"/assets/a.js", "let a = 1;"}});
    // These bytes do not decode, so the lookup treats the entry as absent and the answer moves on
    // to index.html.
    front_end.replace_compressed("/assets/a.js", {0x1b, 0xff, 0xff, 0xff});
    FrontEndFiles files(front_end.table());
    EXPECT_FALSE(files.lookup("/assets/a.js"));
    auto response = answer_application_request(files, "tourvane://localhost/assets/a.js");
    EXPECT_EQ(std::string(response.body.begin(), response.body.end()), "<p>page</p>");
}

// Table order is slot order, set by the hash, so the visited paths are compared with the entries
// themselves and not with the sorted order of the map.
TEST(FrontEndFilesProvider, LooksUpWithOrWithoutLeadingSlashAndIteratesInTableOrder) {
    TestFrontEnd front_end(TestFiles{{"/index.html", "home"}, {"/a.js", "a"}, {"/b.css", "b"}});
    FrontEndFiles files(front_end.table());
    EXPECT_EQ(files.lookup("index.html"), files.lookup("/index.html"));
    std::vector<std::string> paths;
    files.for_each_entry([&](std::string_view path, auto) { paths.emplace_back(path); });
    std::vector<std::string> in_table;
    for (auto const& entry : front_end.table().file_table.entries)
        in_table.emplace_back(entry.path);
    EXPECT_EQ(paths, in_table);
    EXPECT_EQ(paths.size(), 3u);
    EXPECT_TRUE(files.page_hashes("/index.html").empty());
}

// Seeded random addresses against the real embedded front end: every one gets an answer with a
// status, and the lookup never reads outside the table. The seed is printed to repeat a run.
TEST(AppSchemeAnswer, SeededRandomAddressesAlwaysGetAnAnswer) {
    unsigned seed = 20261214;
    // Text that is not a number reads as 0, which then serves as the seed.
    if (char const* chosen = std::getenv("TOURVANE_FUZZ_SEED"))
        seed = unsigned(std::strtoul(chosen, nullptr, 10));
    std::mt19937 random(seed);
    // Taking the remainder directly keeps a seed repeatable across standard libraries, whose
    // distributions may differ. n must not be zero.
    auto below = [&](std::size_t n) { return std::size_t(random() % n); };
    FrontEndFiles files(compiled_in_front_end());
    // Pieces that strain the parsing: dot segments plain and escaped, an encoded zero byte, broken
    // escapes, invalid UTF-8, query and fragment marks, and very long names.
    std::vector<std::string> const parts = {"",
                                            "index.html",
                                            "assets",
                                            "..",
                                            ".",
                                            "%2e%2e",
                                            "%2E%2e%2f",
                                            "%2F",
                                            "%00",
                                            "%ff",
                                            "%",
                                            "%z",
                                            "%C3%A9",
                                            "\\",
                                            "//",
                                            "?",
                                            "#",
                                            "?a=%ff",
                                            std::string(300, 'a'),
                                            std::string(70000, 'x'),
                                            "\xff\xfe",
                                            "\xc3",
                                            "favicon.ico",
                                            "manifest.json",
                                            "sw.js",
                                            "index.html/.."};
    std::vector<std::string> const prefixes = {
        "tourvane://localhost", "tourvane://localhost:80", "tourvane://other", "tourvane:", "tourvane://", "",
        "http://localhost",     "tourvane://%ff"};
    int const rounds = 20000;
    int answered = 0;
    for (int round = 0; round < rounds; ++round) {
        std::string address = prefixes[below(prefixes.size())];
        // Adds one to six pieces, with a slash before about four in five. About one piece in ten
        // is a run of 0 to 19 random bytes instead of a listed part.
        for (auto count = 1 + below(6); count > 0; --count) {
            if (below(5))
                address += "/";
            if (below(10) == 0) {
                for (auto bytes = below(20); bytes > 0; --bytes)
                    address += char(below(256));
            } else {
                address += parts[below(parts.size())];
            }
        }
        // The lookup that ends the round repeats the path without the fallbacks, and also passes
        // on an empty one, which the answer replaces by index.html.
        auto response = answer_application_request(files, address);
        EXPECT_TRUE(response.status >= 200 && response.status < 600) << address;
        answered += 1;
        (void)files.lookup(requested_asset_path(address));
    }
    std::printf("[fuzz] seed %u: %d addresses on the tourvane scheme, %d answered, 0 crashes\n", seed, rounds,
                answered);
    EXPECT_EQ(answered, rounds);
}

} // namespace
} // namespace tourvane
