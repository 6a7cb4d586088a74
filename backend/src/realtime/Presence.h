#pragma once
// Who is present on each channel, in the shape the realtime client's presence
// reads: channel → key → {metas: [tracked payload + a unique phx_ref]}. A
// connection holds at most one presence per channel (tracking again replaces
// it). Every change is answered as a diff {joins, leaves}; another instance's
// diff is applied with apply(), so each instance keeps the whole state.
// Channels are named by the caller's scope (a private channel and a public one
// of the same name never share presences). Thread-safe.
//
//   PresenceRegistry presence;
//   auto diff = presence.track("p|realtime:tour-…", connectionId, "user-1", {{"online_at", "…"}});
//   auto state = presence.state("p|realtime:tour-…");
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tv::realtime {

class PresenceRegistry {
public:
    // A fresh random key (for a presence whose client chose none) or reference.
    static std::string newKey();
    // The diff of the connection's presence `meta` under `key` on the channel, replacing its previous one.
    nlohmann::json track(const std::string& channel, std::uint64_t connection, const std::string& key,
                         nlohmann::json meta);
    // The diff of the connection's presence leaving the channel; nothing when it had none.
    std::optional<nlohmann::json> untrack(const std::string& channel, std::uint64_t connection);
    // The diffs, per channel, of every presence the connection held.
    std::vector<std::pair<std::string, nlohmann::json>> drop(std::uint64_t connection);
    // Applies a diff made elsewhere (another instance).
    void apply(const std::string& channel, const nlohmann::json& diff);
    // {key: {metas: [...]}} of the channel.
    nlohmann::json state(const std::string& channel) const;

private:
    struct Held {
        std::string key;
        std::string ref;
        nlohmann::json meta;
    };
    void applyLocked(const std::string& channel, const nlohmann::json& diff);
    std::optional<nlohmann::json> leaveLocked(const std::string& channel, std::uint64_t connection);

    mutable std::mutex mutex_;
    // channel → key → metas
    std::map<std::string, std::map<std::string, std::vector<nlohmann::json>>> channels_;
    std::map<std::pair<std::uint64_t, std::string>, Held> held_; // this instance's connections
};

} // namespace tv::realtime
