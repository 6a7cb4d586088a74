/*
 * Drives ImageGroup with test calls and checks both the answers and how many resources are left in
 * the table of the web view main. The fixture waits for each answer, which matters for from_bytes,
 * where the answer comes from a worker thread. Refusals are tested for bad arguments, for images
 * too large and for formats that are not read, each time with the table still empty at the end.
 */
#include "registry/builtin/ImageGroup.h"

#include "ipc/InvokeTesting.h"

#include <chrono>
#include <gtest/gtest.h>

namespace tourvane {

namespace {

using nlohmann::json;

// A 2 x 1 PNG: one opaque red pixel, one half-transparent blue one.
std::vector<std::uint8_t> const s_png{137, 80,  78,  71, 13, 10, 26, 10,  0,  0,   0,   13,  73,  72,  68,
                                      82,  0,   0,   0,  2,  0,  0,  0,   1,  8,   6,   0,   0,   0,   244,
                                      34,  127, 138, 0,  0,  0,  14, 73,  68, 65,  84,  120, 156, 99,  248,
                                      207, 192, 0,   66, 13, 0,  15, 122, 3,  126, 119, 233, 127, 151, 0,
                                      0,   0,   0,   73, 69, 78, 68, 174, 66, 96,  130};

struct ImageFixture {
    // Kept by the fixture as well as the group, so that tests can count and close resources behind
    // the group's back.
    std::shared_ptr<ResourceTables> tables = std::make_shared<ResourceTables>();
    ImageGroup group{tables};

    json call(std::string command, InvokeBody body) {
        auto test = make_test_call(std::move(command), std::move(body));
        EXPECT_TRUE(group.handle_command(test.call));
        // Results arrive as JSON values and rejections as strings starting with "error: ", so the
        // type of an answer tells the two apart.
        return test.wait_json();
    }
};

} // namespace

TEST(ImageGroup, DecodedAndGivenImagesAreResourcesOfTheCallingWebview) {
    ImageFixture fixture;
    auto decoded = fixture.call("from_bytes", json{{"bytes", s_png}});
    ASSERT_TRUE(decoded.is_number_unsigned()) << decoded.dump();
    // The extra parentheses keep the macro from splitting the braced value at its commas.
    EXPECT_EQ(fixture.call("size", json{{"rid", decoded}}), (json{{"width", 2}, {"height", 1}}));
    // Raw bytes come back as a JSON binary value: 2 x 1 pixels at 4 bytes each make 8.
    EXPECT_EQ(fixture.call("rgba", json{{"rid", decoded}}), json::binary({255, 0, 0, 255, 0, 0, 255, 128}));
    // Raw bytes work as the body too.
    EXPECT_TRUE(fixture.call("from_bytes", Bytes(s_png)).is_number_unsigned());

    auto made = fixture.call("new", json{{"rgba", {1, 2, 3, 4}}, {"width", 1}, {"height", 1}});
    ASSERT_TRUE(made.is_number_unsigned());
    EXPECT_EQ(fixture.call("rgba", json{{"rid", made}}), json::binary({1, 2, 3, 4}));
    // Two images came from from_bytes, one per form of body, and one from new.
    EXPECT_EQ(fixture.tables->for_webview("main").size(), 3u);
    // Closed under the window and web view labels that image_for also looks up with, after which
    // the id answers as invalid.
    EXPECT_FALSE(fixture.tables->close(made.get<std::uint32_t>(), {"main", "main"}).is_error());
    EXPECT_EQ(fixture.call("size", json{{"rid", made}}),
              "error: The resource id " + made.dump() + " is invalid.");
}

TEST(ImageGroup, BadInputIsRefusedBeforeAnythingIsStored) {
    ImageFixture fixture;
    struct Case {
        char const* command;
        json arguments;
        char const* starts_with;
    };
    // The first case gives 3 bytes where 1 x 1 x 4 = 4 are needed. The 100000 x 100000 case has an
    // empty pixel list yet is refused for its width, which shows that the limits are checked
    // before the length. 256 is one past the largest byte. The three bytes for from_bytes are
    // valid arguments and fail only in the decoder, so just the prefix is compared.
    Case const cases[] = {
        {"new",
         {{"rgba", {1, 2, 3}}, {"width", 1}, {"height", 1}},
         "error: invalid args `rgba` for command `new`: expected 4 bytes"},
        {"new",
         {{"rgba", {1, 2, 3, 4}}, {"width", 0}, {"height", 1}},
         "error: invalid args `width` for command `new`"},
        {"new",
         {{"rgba", json::array()}, {"width", 100000}, {"height", 100000}},
         "error: invalid args `width` for command `new`"},
        {"new",
         {{"rgba", {1, 2, 3, 256}}, {"width", 1}, {"height", 1}},
         "error: invalid args `rgba` for command `new`: expected a list of bytes"},
        {"from_bytes", {{"bytes", {1, 2, 3}}}, "error: "},
        {"rgba", json::object(),
         "error: invalid args `rid` for command `rgba`: command rgba missing required key rid"},
    };
    for (auto const& entry : cases) {
        auto answer = fixture.call(entry.command, entry.arguments);
        // Stops here on a success, whose id or bytes could not be read as a string below.
        ASSERT_TRUE(answer.is_string()) << answer.dump();
        EXPECT_TRUE(answer.get<std::string>().starts_with(entry.starts_with)) << answer.get<std::string>();
    }
    // Each answer has been waited for, so no decode is still running that could add an image after
    // this count.
    EXPECT_EQ(fixture.tables->for_webview("main").size(), 0u);
    // Calls the group directly, because the fixture's call expects the command to be handled.
    auto from_path = make_test_call("from_path", json{{"path", "/etc/hostname"}});
    EXPECT_FALSE(fixture.group.handle_command(from_path.call));
}

// A few bytes whose header announces an image far larger than the program takes: refused from the
// header, before the pixels are allocated.
TEST(ImageGroup, ImagesAnnouncingTooManyPixelsAreRefusedFromTheirHeader) {
    ImageFixture fixture;
    // Only the size and its checksum differ between the cases; the checksum covers the size, so
    // each case has to bring its own.
    auto header_only_png = [](std::vector<std::uint8_t> size_and_crc) {
        std::vector<std::uint8_t> png{137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82};
        png.insert(png.end(), size_and_crc.begin(), size_and_crc.end());
        for (int byte : {0,  0,   0,   9,   73, 68, 65, 84, 120, 156, 99, 0,  0,   0,  1,  0,  1,
                         94, 255, 125, 249, 0,  0,  0,  0,  73,  69,  78, 68, 174, 66, 96, 130})
            png.push_back(std::uint8_t(byte));
        return png;
    };
    // 28000 x 28000 breaks both limits. 16000 x 16000 keeps within the side limit but has
    // 256000000 pixels, over the 33554432 allowed. 16385 x 1 has few pixels but is one over on its
    // side.
    struct Case {
        char const* name;
        std::vector<std::uint8_t> png;
    } cases[] = {
        {"28000 x 28000", header_only_png({0, 0, 109, 96, 0, 0, 109, 96, 8, 6, 0, 0, 0, 147, 185, 129, 34})},
        {"16000 x 16000", header_only_png({0, 0, 62, 128, 0, 0, 62, 128, 8, 6, 0, 0, 0, 65, 126, 223, 222})},
        {"16385 x 1", header_only_png({0, 0, 64, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0, 201, 93, 221, 102})},
    };
    for (auto const& c : cases) {
        // 16 bytes in front, 17 for the size and checksum, and 33 behind; a slip in the tables
        // above would show here.
        EXPECT_EQ(c.png.size(), 66u) << c.name;
        auto answer = fixture.call("from_bytes", Bytes(c.png));
        ASSERT_TRUE(answer.is_string()) << c.name << ": " << answer.dump();
        // One text serves both limits, so all three cases expect the same answer.
        EXPECT_EQ(answer.get<std::string>(),
                  "error: the image is larger than 16384 pixels on a side or 33554432 "
                  "pixels in all")
            << c.name;
    }
    EXPECT_EQ(fixture.tables->for_webview("main").size(), 0u);
}

// Vector images are drawn, not read, and a few hundred bytes of one can take a minute to draw: only
// raster formats, told by their first bytes, reach a loader.
TEST(ImageGroup, VectorAndUnknownFormatsAreRefusedBeforeAnyLoaderRuns) {
    ImageFixture fixture;
    std::string blur = "<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='4000'><filter id='f'>";
    // Eight wide blurs over a 4000 x 4000 area make the drawing slow enough for the time check
    // below to notice it.
    for (int i = 0; i < 8; ++i)
        blur += "<feGaussianBlur stdDeviation='500'/>";
    blur += "</filter><rect width='4000' height='4000' filter='url(#f)'/></svg>";
    // The second text puts an XML declaration in front of the same drawing, and the third is a
    // tiny one, so the refusal depends neither on the first characters being <svg nor on the cost.
    // The last two are raster images written as text, in formats outside the accepted list.
    for (std::string const& text :
         {blur, "<?xml version='1.0'?>" + blur,
          std::string("<svg xmlns='http://www.w3.org/2000/svg' width='1' height='1'/>"),
          std::string("/* XPM */\nstatic char *x[] = {\"1 1 1 1\", \"a c #000000\", \"a\"};"),
          std::string("P1\n1 1\n1\n")}) {
        auto started = std::chrono::steady_clock::now();
        auto answer = fixture.call("from_bytes", Bytes(text.begin(), text.end()));
        EXPECT_EQ(answer,
                  "error: unsupported image format: only PNG, JPEG, GIF, BMP, ICO and TIFF images are read")
            << text.substr(0, 40);
        // The time includes the wait for the worker, so a slow drawing would fail here even if it
        // ended in the right error.
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    }
    EXPECT_EQ(fixture.tables->for_webview("main").size(), 0u);
}

} // namespace tourvane
