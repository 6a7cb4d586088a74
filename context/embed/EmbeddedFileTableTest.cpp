/*
 * Checks the perfect-hash layout and the file table built on it, first with generated keys, then
 * with small in-memory front ends, and last with the table compiled into the program. The table
 * tests let TestFrontEnd compress their content and then read it back, so one comparison covers
 * layout, path matching and decompression.
 */
#include "embed/EmbeddedFileTable.h"
#include "embed/TestFrontEnd.h"

#include <gtest/gtest.h>

#include <set>

namespace tourvane {
namespace {

TEST(PerfectHash, PlacesEveryKeyInItsOwnSlotWithFiveKeysPerBucket) {
    std::vector<std::string> paths;
    for (int i = 0; i < 484; ++i)
        paths.push_back("/assets/chunk-" + std::to_string(i * 7919) + ".js");
    // The views are taken once paths has stopped growing, because a reallocation would leave them
    // pointing at strings that have moved.
    std::vector<std::string_view> keys(paths.begin(), paths.end());
    auto layout = generate_perfect_hash(keys, 1);
    ASSERT_TRUE(layout);
    // The bucket count rounds up: (484 + 4) / 5 = 97 in integer division.
    EXPECT_EQ(layout->displacements.size(), 97u);
    std::set<std::size_t> seen(layout->order.begin(), layout->order.end());
    EXPECT_EQ(seen.size(), keys.size());
    // Repeats a lookup's way from key to slot: hash, bucket, displacement pair, index.
    for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        auto codes = perfect_hash_codes(layout->key, keys[layout->order[slot]]);
        auto pair = layout->displacements[codes.bucket_selector % layout->displacements.size()];
        EXPECT_EQ(displaced_index(codes, pair, static_cast<std::uint32_t>(keys.size())), slot);
    }
}

TEST(PerfectHash, SameInputGivesTheSameLayout) {
    std::vector<std::string_view> keys{"/index.html", "/a.js", "/b.css"};
    auto first = generate_perfect_hash(keys, 42);
    auto second = generate_perfect_hash(keys, 42);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->key, second->key);
    EXPECT_EQ(first->order, second->order);
}

TEST(EmbeddedFileTable, FindsExactPathsOnly) {
    TestFrontEnd front_end(
        TestFiles{{"/index.html", "<html>home</html>"}, {"/assets/app.js", "console.log(1)"}});
    auto const& table = front_end.table().file_table;
    EXPECT_EQ(table.read("/index.html"), std::optional(bytes_of("<html>home</html>")));
    EXPECT_EQ(table.read("/assets/app.js"), std::optional(bytes_of("console.log(1)")));
    // The hash gives a slot to any text, even one that was never a key, so rejecting these near
    // misses rests on comparing the full path.
    for (auto missing : {"index.html", "/index.htm", "/INDEX.HTML", "/", "", "/assets/app.js/"})
        EXPECT_FALSE(table.read(missing)) << missing;
}

TEST(EmbeddedFileTable, EmptyTableFindsNothing) {
    // With no entries, both moduli in the hash formula would be zero, so a lookup must not reach
    // them.
    TestFrontEnd front_end(TestFiles{});
    EXPECT_FALSE(front_end.table().file_table.read("/index.html"));
}

TEST(EmbeddedFileTable, LargeFileRoundTripsThroughManyWorkingBuffers) {
    std::string large;
    for (int i = 0; i < 200000; ++i)
        large += std::to_string(i * 2654435761u);
    TestFrontEnd front_end(TestFiles{{"/big.js", large}});
    EXPECT_EQ(front_end.table().file_table.read("/big.js"), std::optional(bytes_of(large)));
}

TEST(EmbeddedFileTable, CorruptedStreamAnswersNothing) {
    TestFrontEnd front_end(TestFiles{{"/index.html", std::string(5000, 'x') + "tail"}});
    auto compressed = front_end.compressed_bytes("/index.html");
    struct Case {
        char const* name;
        std::vector<std::uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"truncated", {compressed.begin(), compressed.begin() + compressed.size() / 2}});
    auto flipped = compressed;
    flipped[0] ^= 0xff;
    flipped[flipped.size() / 2] ^= 0x5a;
    cases.push_back({"bits flipped", flipped});
    // The stream itself is intact here; the extra byte after its end must be enough for a refusal.
    auto trailing = compressed;
    trailing.push_back(0x00);
    cases.push_back({"trailing garbage", trailing});
    cases.push_back({"empty", {}});
    for (auto const& test_case : cases)
        EXPECT_FALSE(decompress_brotli(test_case.bytes)) << test_case.name;
    // The untouched copy still decodes, which ties the failures above to the edits.
    EXPECT_TRUE(decompress_brotli(compressed));
}

TEST(CompiledInFrontEnd, HoldsTheBuiltPageAndNoPolicyHashes) {
    auto front_end = compiled_in_front_end();
    auto page = front_end.file_table.read("/index.html");
    ASSERT_TRUE(page);
    std::string html(page->begin(), page->end());
    EXPECT_NE(html.find("<html"), std::string::npos);
    EXPECT_TRUE(front_end.global_csp_hashes.empty());
    EXPECT_TRUE(front_end.page_csp_hashes.find("/index.html").empty());
    EXPECT_EQ(front_end.page_csp_hashes.key, front_end.file_table.key);
    // FrontEndFiles puts a leading slash on a path before the lookup, so an entry stored without
    // one could not be found through it.
    for (auto const& entry : front_end.file_table.entries)
        EXPECT_TRUE(entry.path.starts_with('/')) << entry.path;
}

} // namespace
} // namespace tourvane
