/*
 * Looks up embedded files and hash lists by path, and unpacks file contents. Both tables share one
 * perfect-hash lookup, which needs a single probe and no search. Reading a file chains that lookup
 * to a Brotli decoder, and a missing path and undecodable data both come back as no value.
 */
#include "EmbeddedFileTable.h"

#include <brotli/decode.h>
#include <memory>

namespace tourvane {

namespace {

template <typename Entry>
Entry const* find_in(std::uint64_t key, std::span<DisplacementPair const> displacements,
                     std::span<Entry const> entries, std::string_view path) {
    if (entries.empty() || displacements.empty())
        return nullptr;
    auto codes = perfect_hash_codes(key, path);
    // The first hash code picks a displacement pair, which then steers the other codes to a slot.
    // With 4 pairs, a selector of 10 uses pair 2. The empty check above also prevents a modulo by
    // zero here.
    auto pair = displacements[codes.bucket_selector % displacements.size()];
    auto& entry = entries[displaced_index(codes, pair, static_cast<std::uint32_t>(entries.size()))];
    // An unknown path also lands on some slot, so only this comparison tells a hit from a miss.
    return entry.path == path ? &entry : nullptr;
}

struct DecoderDeleter {
    void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

EmbeddedFileEntry const* EmbeddedFileTable::find(std::string_view path) const {
    return find_in(key, displacements, entries, path);
}

std::optional<std::vector<std::uint8_t>> EmbeddedFileTable::read(std::string_view path) const {
    auto const* entry = find(path);
    if (!entry)
        return std::nullopt;
    return decompress_brotli(entry->compressed);
}

std::optional<std::vector<std::uint8_t>> decompress_brotli(std::span<std::uint8_t const> compressed) {
    std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
        BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
    if (!decoder)
        return std::nullopt;
    std::vector<std::uint8_t> output;
    // Only a starting guess; the output usually grows beyond the compressed size.
    output.reserve(compressed.size());
    // Decoded through a small working buffer: the final size is not stored with the entry.
    std::uint8_t buffer[4096];
    std::size_t available_in = compressed.size();
    std::uint8_t const* next_in = compressed.data();
    while (true) {
        std::size_t available_out = sizeof buffer;
        std::uint8_t* next_out = buffer;
        auto result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                                    &next_out, nullptr);
        // Keeps just the bytes written in this round, before the result is examined, so the final
        // partial buffer is not lost.
        output.insert(output.end(), buffer, next_out);
        switch (result) {
        case BROTLI_DECODER_RESULT_SUCCESS:
            // Trailing bytes after the stream mean the entry is not what the build wrote.
            if (available_in != 0)
                return std::nullopt;
            return output;
        case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
            continue;
        // The whole input was handed over at the start, so a request for more can never be met.
        case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT: // truncated
        case BROTLI_DECODER_RESULT_ERROR:
            return std::nullopt;
        }
    }
}

// An empty span can mean an unknown path or an entry without hashes; callers cannot tell which.
std::span<std::string_view const> EmbeddedHashTable::find(std::string_view path) const {
    if (auto const* entry = find_in(key, displacements, entries, path))
        return entry->hashes;
    return {};
}

} // namespace tourvane
