/*
 * Checks the order in which a content type is decided: the ".svg" name, then the signature, then
 * the extension. Each test pairs a path with a small body chosen so that one of these steps must
 * give the answer.
 */
#include "app/ContentType.h"

#include <gtest/gtest.h>

namespace tourvane {
namespace {

// A bare literal passed here ends at its first zero byte; bodies that contain zeros need a
// string_view with an explicit length.
std::vector<std::uint8_t> bytes(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(ContentType, FollowsTheExtensionForText) {
    struct Case {
        char const* path;
        char const* type;
    };
    Case const cases[] = {
        {"index.html", "text/html"},
        {"assets/index-abc.js", "text/javascript"},
        {"assets/pdf.worker-abc.mjs", "text/javascript"},
        {"assets/index.css", "text/css"},
        {"a.less", "text/css"},
        {"a.sass", "text/css"},
        {"a.styl", "text/css"},
        {"data.csv", "text/csv"},
        {"stageplot-icons/manifest.json", "application/json"},
        {"x.jsonld", "application/ld+json"},
        {"x.ico", "image/vnd.microsoft.icon"},
        {"x.mp4", "video/mp4"},
        {"x.bin", "application/octet-stream"},
        {"x.rtf", "application/rtf"},
        {"x.txt", "text/plain"},
        {"_headers", "text/html"},
        {"some/route", "text/html"},
        {"x.JS", "text/html"},
        {"x.unknown", "text/html"},
    };
    // The body matches no signature, so the extension alone decides. The path is printed on
    // failure to show which row broke.
    for (auto const& test_case : cases)
        EXPECT_EQ(content_type_for(test_case.path, bytes("plain text body")), test_case.type)
            << test_case.path;
}

TEST(ContentType, SignatureWinsOverTheExtension) {
    // 8 signature bytes, 4 length bytes and "IHDR" make 16.
    auto png = bytes(std::string_view("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
    EXPECT_EQ(content_type_for("logo.png", png), "image/png");
    EXPECT_EQ(content_type_for("icon.js", png), "image/png");
    EXPECT_EQ(content_type_for("no-extension", png), "image/png");
    EXPECT_EQ(content_type_for("x.pdf", bytes("%PDF-1.7 ...")), "application/pdf");
    EXPECT_EQ(content_type_for("font", bytes("wOF2....")), "font/woff2");
    EXPECT_EQ(content_type_for("a.webp", bytes(std::string_view("RIFF\x10\0\0\0WEBPVP8 ", 16))),
              "image/webp");
}

TEST(ContentType, SvgIsDecidedByItsExtensionFirst) {
    // A full PNG signature, to show that the ".svg" name wins even over bytes that would match.
    auto png = bytes(std::string_view("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(content_type_for("favicon.svg", bytes("<!doctype html><html></html>")), "image/svg+xml");
    EXPECT_EQ(content_type_for("odd.svg", png), "image/svg+xml");
}

TEST(ContentType, ShortOrEmptyBodiesFallBackToTheExtension) {
    EXPECT_EQ(content_type_for("a.css", {}), "text/css");
    // Two bytes of the eight-byte PNG magic: the size check rejects them and the extension
    // decides.
    EXPECT_EQ(content_type_for("a.json", bytes("\x89P")), "application/json");
}

} // namespace
} // namespace tourvane
