/*
 * Keeps two views of presence in step under one mutex: channels_ holds the metas shown to clients,
 * held_ remembers which meta each local connection put there. Public methods take the lock and
 * then call leaveLocked or applyLocked, which expect it held, because the mutex is not recursive.
 * A local change updates both maps and comes back as a diff; a diff given to apply() touches
 * channels_ alone, so untrack and drop cannot remove what it added.
 */
#include "realtime/Presence.h"

#include <sodium.h>

namespace tv::realtime {

using nlohmann::json;

namespace {

json oneMeta(const std::string& key, const json& meta) {
    // json::array keeps the single meta inside a list: key "user-1" gives {"user-1": {"metas":
    // [meta]}}.
    return {{key, {{"metas", json::array({meta})}}}};
}

} // namespace

std::string PresenceRegistry::newKey() {
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    // Two hex digits per byte plus the terminating zero: 16 bytes need 33 characters.
    char text[sizeof raw * 2 + 1];
    sodium_bin2hex(text, sizeof text, raw, sizeof raw);
    return text;
}

json PresenceRegistry::track(const std::string& channel, std::uint64_t connection, const std::string& key,
                             json meta) {
    std::lock_guard lock(mutex_);
    auto previous = leaveLocked(channel, connection);
    const auto ref = newKey();
    // Replaces any phx_ref in the payload, since applyLocked finds the meta to remove by this
    // value.
    meta["phx_ref"] = ref;
    if (previous) {
        const auto& left = (*previous)["leaves"];
        if (left.contains(key))
            meta["phx_ref_prev"] = left[key]["metas"][0].value("phx_ref", "");
    }
    json diff = {{"joins", oneMeta(key, meta)},
                 {"leaves", previous ? (*previous)["leaves"] : json::object()}};
    // leaveLocked has already applied the leaves, so just the joins go in here, while the returned
    // diff carries both. Passing that diff to apply() on this registry would list the meta twice.
    applyLocked(channel, {{"joins", diff["joins"]}, {"leaves", json::object()}});
    held_[{connection, channel}] = Held{key, ref, meta};
    return diff;
}

std::optional<json> PresenceRegistry::untrack(const std::string& channel, std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    return leaveLocked(channel, connection);
}

std::vector<std::pair<std::string, json>> PresenceRegistry::drop(std::uint64_t connection) {
    std::lock_guard lock(mutex_);
    std::vector<std::string> channels;
    // Names are collected first because leaveLocked erases from held_, which would invalidate the
    // iterator of this loop.
    for (const auto& [at, _] : held_)
        if (at.first == connection)
            channels.push_back(at.second);
    std::vector<std::pair<std::string, json>> diffs;
    for (const auto& channel : channels)
        if (auto diff = leaveLocked(channel, connection))
            diffs.emplace_back(channel, std::move(*diff));
    return diffs;
}

std::optional<json> PresenceRegistry::leaveLocked(const std::string& channel, std::uint64_t connection) {
    auto it = held_.find({connection, channel});
    if (it == held_.end())
        return std::nullopt;
    // The diff copies key and meta before the erase destroys them.
    json diff = {{"joins", json::object()}, {"leaves", oneMeta(it->second.key, it->second.meta)}};
    held_.erase(it);
    applyLocked(channel, diff);
    return diff;
}

void PresenceRegistry::apply(const std::string& channel, const json& diff) {
    std::lock_guard lock(mutex_);
    applyLocked(channel, diff);
}

void PresenceRegistry::applyLocked(const std::string& channel, const json& diff) {
    if (!diff.is_object())
        return;
    auto& keys = channels_[channel];
    // Leaves run before joins, so a meta whose ref stands on both sides ends up present.
    if (diff.contains("leaves") && diff["leaves"].is_object()) {
        for (const auto& [key, entry] : diff["leaves"].items()) {
            auto found = keys.find(key);
            if (found == keys.end() || !entry.is_object() || !entry.contains("metas") ||
                !entry["metas"].is_array())
                continue;
            for (const auto& meta : entry["metas"]) {
                const auto ref = meta.is_object() ? meta.value("phx_ref", std::string()) : std::string();
                std::erase_if(found->second,
                              [&](const json& held) { return held.value("phx_ref", std::string()) == ref; });
            }
            if (found->second.empty())
                keys.erase(found);
        }
    }
    if (diff.contains("joins") && diff["joins"].is_object()) {
        for (const auto& [key, entry] : diff["joins"].items()) {
            if (!entry.is_object() || !entry.contains("metas") || !entry["metas"].is_array())
                continue;
            for (const auto& meta : entry["metas"])
                if (meta.is_object() && meta.contains("phx_ref"))
                    keys[key].push_back(meta);
        }
    }
    // Looking up the channel above may have created it; dropping it when empty keeps channels_ to
    // channels with someone present.
    if (keys.empty())
        channels_.erase(channel);
}

json PresenceRegistry::state(const std::string& channel) const {
    std::lock_guard lock(mutex_);
    json out = json::object();
    auto it = channels_.find(channel);
    if (it == channels_.end())
        return out;
    for (const auto& [key, metas] : it->second)
        out[key] = {{"metas", metas}};
    return out;
}

} // namespace tv::realtime
