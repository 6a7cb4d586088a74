// The table of front-end files compiled into the executable: paths (absolute from the front
// end's root, "/index.html") with Brotli-compressed content, laid out by a perfect hash
// (PerfectHash.h) so a lookup is one hash and one comparison.
//
//     if (auto bytes = table.read("/index.html")) use(*bytes);
#pragma once

#include "PerfectHash.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tourvane {

struct EmbeddedFileEntry {
    std::string_view path;
    std::span<std::uint8_t const> compressed;
};

struct EmbeddedFileTable {
    std::uint64_t key{0};
    std::span<DisplacementPair const> displacements;
    std::span<EmbeddedFileEntry const> entries;

    // The entry whose path equals `path` byte for byte.
    EmbeddedFileEntry const* find(std::string_view path) const;
    // The decompressed content, or nothing when no entry matches or its stream does not decode.
    std::optional<std::vector<std::uint8_t>> read(std::string_view path) const;
};

// Decompresses one complete Brotli stream; nothing when the stream is corrupt or truncated.
std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<std::uint8_t const> compressed);

// Content-security-policy hashes keyed by page path, with the same hash key as the file table.
struct EmbeddedHashTable {
    std::uint64_t key{0};
    std::span<DisplacementPair const> displacements;
    struct Entry {
        std::string_view path;
        std::span<std::string_view const> hashes;
    };
    std::span<Entry const> entries;

    std::span<std::string_view const> find(std::string_view path) const;
};

// What the build compiles into the program: the file table and the (empty) hash lists.
struct EmbeddedFrontEnd {
    EmbeddedFileTable file_table;
    std::span<std::string_view const> global_csp_hashes;
    EmbeddedHashTable page_csp_hashes;
};

// The table generated from the front end's build output.
EmbeddedFrontEnd compiled_in_front_end();

} // namespace tourvane
