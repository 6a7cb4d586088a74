// The hash behind the embedded file tables, shared by the build-time generator and the
// run-time lookup so the two can never disagree.
//
// A table of n entries has ceil(n / 5) buckets, each with a displacement pair (d1, d2). A key
// hashes to (g, f1, f2); its bucket is g mod buckets and its slot is
// (d2 + f1 * d1 + f2) mod n, all in 32-bit wrapping arithmetic. The generator picks the hash
// key and the pairs so that every entry gets its own slot.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace tourvane {

struct DisplacementPair {
    std::uint32_t first;
    std::uint32_t second;
};

struct PerfectHashCodes {
    std::uint32_t bucket_selector;
    std::uint32_t first;
    std::uint32_t second;
};

PerfectHashCodes perfect_hash_codes(std::uint64_t key, std::string_view text);

inline std::uint32_t displaced_index(PerfectHashCodes codes, DisplacementPair pair,
                                     std::uint32_t entry_count) {
    return (pair.second + codes.first * pair.first + codes.second) % entry_count;
}

std::size_t bucket_count_for(std::size_t entry_count);

struct PerfectHashLayout {
    std::uint64_t key{0};
    std::vector<DisplacementPair> displacements;
    // order[slot] = index of the input key that lives in that slot
    std::vector<std::size_t> order;
};

// Finds a layout for distinct keys, trying hash keys drawn from `seed` in turn; the same input
// and seed always give the same layout, so builds are reproducible.
std::optional<PerfectHashLayout> generate_perfect_hash(std::span<std::string_view const> keys,
                                                       std::uint64_t seed);

} // namespace tourvane
