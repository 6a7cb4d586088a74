// The pieces of the read-only pages shown to people without an account:
// escaping, rich text as plain text and the protective headers.
#include <gtest/gtest.h>

#include "functions/builtin/DaySheetShare.h"
#include "functions/builtin/PublicPage.h"

using namespace tv::functions;

namespace {

// Takes the first header whose name matches exactly, case included. An absent header comes back as
// an empty string, so a missing policy shows up below as a failed comparison and does not stop the
// test.
std::string headerOf(const tv::http::Response& response, const std::string& name) {
    for (const auto& [key, value] : response.headers) {
        if (key == name)
            return value;
    }
    return {};
}

} // namespace

// Text outside the five reserved characters must pass through byte for byte, which the accented
// case checks.
TEST(PublicPage, EscapesEveryCharacterMarkupReserves) {
    const std::pair<std::string, std::string> cases[] = {
        {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
        {"Tom & Jerry", "Tom &amp; Jerry"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&#39;s"},
        {"Café · Zürich", "Café · Zürich"},
    };
    for (const auto& [raw, escaped] : cases)
        EXPECT_EQ(escapeHtml(raw), escaped) << raw;
}

// Tags must go before entities are decoded: in the other order "&lt;not a tag&gt;" would turn into
// a tag and vanish. Script and style elements lose their content too, blank paragraphs leave no
// empty line, and a tag still open at the end of the input is dropped with the space before it.
TEST(PublicPage, RichTextBecomesPlainTextWithItsLineBreaks) {
    const std::pair<std::string, std::string> cases[] = {
        {"<p>Doors &amp; bar</p><p>Late</p>", "Doors & bar\nLate"},
        {"one<br>two<br/>three", "one\ntwo\nthree"},
        {"<b>Bold</b> and <i>italic</i>", "Bold and italic"},
        {"<p>Safe</p><script>alert('x')</script><p>After</p>", "Safe\nAfter"},
        {"<style>p{color:red}</style>Text", "Text"},
        {"&lt;not a tag&gt;&nbsp;ok", "<not a tag> ok"},
        {"<p></p><p>  </p><p>Kept</p>", "Kept"},
        {"unfinished <b", "unfinished"},
    };
    for (const auto& [rich, plain] : cases)
        EXPECT_EQ(plainTextOf(rich), plain) << rich;
}

TEST(PublicPage, PagesAndRefusalsCarryTheContentPolicy) {
    // The title is handed over raw and publicPage escapes it, so a caller that escaped it first
    // would show entities to the reader.
    const auto page = publicPage("A <title>", "<p>body</p>");
    const auto refusal = publicText(404, "Not found");
    for (const auto* response : {&page, &refusal}) {
        EXPECT_EQ(headerOf(*response, "Content-Security-Policy"),
                  "default-src 'none'; style-src 'unsafe-inline'");
        EXPECT_EQ(headerOf(*response, "X-Content-Type-Options"), "nosniff");
        EXPECT_EQ(headerOf(*response, "Cache-Control"), "no-store");
    }
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<title>A &lt;title&gt;</title>"), std::string::npos);
    EXPECT_EQ(refusal.status, 404);
}

TEST(PublicPage, SharedDaySheetNamesStoredKeysInWords) {
    const nlohmann::json options = {
        {"include_notes", true}, {"include_travel", true}, {"include_guests", true}};
    // nlohmann::json reads a braced list as an object when its elements are all pairs starting
    // with a string, and as an array otherwise. The extra brace level around the day, the notes,
    // the travel legs and the guests is what makes them arrays of objects.
    const nlohmann::json content = {
        {"tour_name", "Autumn Run"},
        {"days",
         {{{"date_label", "Wednesday 2 September 2026"},
           {"name", "Olympia"},
           {"notes", {{{"section", "green_room"}, {"content", "Fruit"}}, {{"section", "load_out_plan"}}}},
           {"travel",
            {{{"travel_type", "flight"}, {"origin_name", "LHR"}}, {{"travel_type", "splitter_van"}}}},
           {"guests",
            {{{"guest_name", "Ann Lee"}, {"pass_type", "guest_list"}},
             {{"guest_name", "Bo"}, {"pass_type", "all_access"}}}}}}}};
    const auto body = daySheetPageBody(content, options);
    for (const char* words :
         {"<strong>Green Room</strong>", "<strong>Load Out Plan</strong>", "Type:</span> Plane",
          "Type:</span> Splitter van", "Pass:</span> Guest List", "Pass:</span> All Access"})
        EXPECT_NE(body.find(words), std::string::npos) << words;
    // The search covers the whole body, so a stored key left in an attribute or class name would
    // fail here as well.
    for (const char* key :
         {"green_room", "load_out_plan", "flight", "splitter_van", "guest_list", "all_access"})
        EXPECT_EQ(body.find(key), std::string::npos) << key;
}
