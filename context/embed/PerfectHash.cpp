/*
 * Hashes paths under a 64-bit key and searches for a layout in which every path has a slot of its
 * own. generate_perfect_hash derives one hash key after another from the seed and hands each to
 * try_layout, which groups the paths into buckets and seeks a displacement pair for each. A lookup
 * repeats perfect_hash_codes with the stored key, so changing the mixing here invalidates tables
 * already generated.
 */
#include "PerfectHash.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tourvane {

namespace {

constexpr std::size_t s_keys_per_bucket = 5;

std::uint64_t mix(std::uint64_t value) {
    value ^= value >> 30;
    value *= 0xbf58476d1ce4e5b9ULL;
    value ^= value >> 27;
    value *= 0x94d049bb133111ebULL;
    value ^= value >> 31;
    return value;
}

std::uint64_t hash_text(std::uint64_t key, std::string_view text) {
    // The length goes into the starting state because the tail is padded with zeros: without it,
    // "a" and "a" followed by a zero byte would hash alike.
    std::uint64_t state = mix(key ^ (text.size() * 0x9e3779b97f4a7c15ULL));
    std::size_t offset = 0;
    while (offset + 8 <= text.size()) {
        std::uint64_t block;
        std::memcpy(&block, text.data() + offset, 8);
        state = mix(state ^ block) + 0x9e3779b97f4a7c15ULL;
        offset += 8;
    }
    std::uint64_t tail = 0;
    for (std::size_t index = 0; offset + index < text.size(); ++index)
        tail |= std::uint64_t(static_cast<unsigned char>(text[offset + index])) << (8 * index);
    return mix(state ^ tail ^ 0xff51afd7ed558ccdULL);
}

} // namespace

PerfectHashCodes perfect_hash_codes(std::uint64_t key, std::string_view text) {
    std::uint64_t first = hash_text(key, text);
    std::uint64_t second = mix(first ^ key ^ 0xc4ceb9fe1a85ec53ULL);
    return {static_cast<std::uint32_t>(first >> 32), static_cast<std::uint32_t>(first),
            static_cast<std::uint32_t>(second >> 32)};
}

std::size_t bucket_count_for(std::size_t entry_count) {
    // Rounds up, so 6 entries get (6 + 4) / 5 = 2 buckets and 0 entries get none.
    return (entry_count + s_keys_per_bucket - 1) / s_keys_per_bucket;
}

namespace {

std::optional<PerfectHashLayout> try_layout(std::span<std::string_view const> keys, std::uint64_t hash_key) {
    std::size_t entry_count = keys.size();
    std::size_t buckets = bucket_count_for(entry_count);
    std::vector<PerfectHashCodes> codes;
    codes.reserve(entry_count);
    for (auto key : keys)
        codes.push_back(perfect_hash_codes(hash_key, key));

    std::vector<std::vector<std::size_t>> members(buckets);
    for (std::size_t index = 0; index < entry_count; ++index)
        members[codes[index].bucket_selector % buckets].push_back(index);
    std::vector<std::size_t> bucket_order(buckets);
    std::iota(bucket_order.begin(), bucket_order.end(), 0);
    // Large buckets go first, while many slots are free, since all their keys must fit with one
    // pair. Keeping equal sizes in index order makes the layout reproducible.
    std::stable_sort(bucket_order.begin(), bucket_order.end(),
                     [&](auto a, auto b) { return members[a].size() > members[b].size(); });

    PerfectHashLayout layout;
    layout.key = hash_key;
    layout.displacements.assign(buckets, {0, 0});
    constexpr std::size_t unused = static_cast<std::size_t>(-1);
    layout.order.assign(entry_count, unused);
    // Slots claimed by the bucket being tried, stamped with the attempt number so nothing has
    // to be cleared between attempts.
    std::vector<std::uint64_t> tried(entry_count, 0);
    std::uint64_t attempt = 0;
    std::vector<std::uint32_t> slots;
    auto count = static_cast<std::uint32_t>(entry_count);

    for (auto bucket : bucket_order) {
        if (members[bucket].empty())
            continue;
        bool placed = false;
        // With d1 = 0 the pair only shifts the bucket's keys together; a larger d1 also changes
        // the distances between them.
        for (std::uint32_t d1 = 0; d1 < count && !placed; ++d1) {
            for (std::uint32_t d2 = 0; d2 < count && !placed; ++d2) {
                ++attempt;
                slots.clear();
                bool fits = true;
                for (auto member : members[bucket]) {
                    auto slot = displaced_index(codes[member], {d1, d2}, count);
                    // The slot may belong to an earlier bucket or to another member of this one in
                    // the same attempt. Two equal keys always meet in the second way, so
                    // duplicates never get a layout.
                    if (layout.order[slot] != unused || tried[slot] == attempt) {
                        fits = false;
                        break;
                    }
                    tried[slot] = attempt;
                    slots.push_back(slot);
                }
                if (!fits)
                    continue;
                // Slots are written only once the whole bucket fits, so a failed attempt leaves
                // nothing in order to undo.
                for (std::size_t i = 0; i < slots.size(); ++i)
                    layout.order[slots[i]] = members[bucket][i];
                layout.displacements[bucket] = {d1, d2};
                placed = true;
            }
        }
        if (!placed)
            return std::nullopt;
    }
    return layout;
}

} // namespace

std::optional<PerfectHashLayout> generate_perfect_hash(std::span<std::string_view const> keys,
                                                       std::uint64_t seed) {
    std::uint64_t state = seed;
    // A hash key that fails is dropped whole and another drawn; 64 failures end the search with
    // nothing.
    for (int round = 0; round < 64; ++round) {
        state = mix(state + 0x9e3779b97f4a7c15ULL);
        if (auto layout = try_layout(keys, state))
            return layout;
    }
    return std::nullopt;
}

} // namespace tourvane
