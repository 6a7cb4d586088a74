// The build-time tool end to end: a folder of awkward names embedded by the build, read back.
#include "embed/EmbeddedFileTable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace tourvane {

EmbeddedFrontEnd embed_fixture_front_end();

namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> read_file(fs::path const& path) {
    std::ifstream stream(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
}

TEST(EmbedTool, EmbedsEveryFileAtAnyDepthWhateverItsName) {
    auto table = embed_fixture_front_end().file_table;
    fs::path root = TOURVANE_EMBED_FIXTURE;
    std::size_t files_on_disk = 0;
    for (auto const& item : fs::recursive_directory_iterator(root)) {
        if (!item.is_regular_file())
            continue;
        ++files_on_disk;
        // Table keys start at the embedded root with a slash and use forward slashes, so
        // nested/file.json under deep/er becomes "/deep/er/nested/file.json".
        auto path = "/" + item.path().lexically_relative(root).generic_string();
        auto content = table.read(path);
        // An empty file must still yield a value, an empty vector; no value means the lookup or
        // the decoding failed.
        ASSERT_TRUE(content) << path;
        EXPECT_EQ(*content, read_file(item.path())) << path;
    }
    // The loop shows that each file on disk is in the table; equal counts then rule out extra
    // entries.
    EXPECT_EQ(table.entries.size(), files_on_disk);
    // Without a minimum, an empty fixture folder would pass the loop unnoticed.
    EXPECT_GE(files_on_disk, 9u);
    for (auto path : {"/.hidden", "/with space.txt", "/unicod\xc3\xa9.svg", "/quote\"d?.txt",
                      "/hash#dollar$.txt", "/deep/er/nested/file.json", "/empty.bin"})
        EXPECT_TRUE(table.find(path)) << path;
}

} // namespace
} // namespace tourvane
