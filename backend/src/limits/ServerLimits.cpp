#include "limits/ServerLimits.h"

#include <algorithm>

namespace tv::limits {

namespace {

// A budget of bytes shared by client addresses: a quarter per address, a
// sixteenth kept for small holders, and the slowest holders evicted first.
ResourceLedger::Bound byteBudget(std::size_t bytes, bool evict) {
    ResourceLedger::Bound bound;
    bound.global = bytes;
    bound.perClient = bytes / 4;
    bound.reserve = bytes / 16;
    bound.smallHold = ServerLimits::kSmallBytes;
    bound.loneHoldMayPass = true;
    bound.healthyRate = evict ? ServerLimits::kHealthyBytesPerSecond : 0;
    return bound;
}

} // namespace

ServerLimits::ServerLimits(const config::Settings& settings) {
    const auto places = static_cast<std::size_t>(settings.maxConnections);
    const auto perClient = static_cast<std::size_t>(settings.connectionsPerClient);
    connections = ledger.define("connections", {.global = places, .perClient = perClient});
    realtimeSockets = ledger.define("realtime sockets", {.global = places * 3 / 4, .perClient = perClient});
    bodyMemory = ledger.define("body memory", byteBudget(settings.bodyMemoryBytes, true));
    bodyDisk = ledger.define("body disk", byteBudget(settings.bodyDiskBytes, true));
    answerMemory = ledger.define("answer memory", byteBudget(settings.answerMemoryBytes, false));
    // Channels plus bindings: a channel holds 1 + its bindings (at most 100 each). The last sixteenth is kept
    // for sockets holding a few channels, so an ordinary subscriber joins while greedy ones hold the rest.
    const auto channelUnits = static_cast<std::size_t>(settings.realtimeChannelUnits);
    realtimeChannels = ledger.define(
        "realtime channels", {.global = channelUnits,
                              .perClient = static_cast<std::size_t>(settings.realtimeChannelUnitsPerClient),
                              .reserve = channelUnits / 16,
                              .smallHold = kSmallChannelUnits});
    realtimeTables = ledger.define("realtime tables", {.global = kCachedTables});
    // As many checks as the hash gate runs and queues, so whoever the ledger admits gets a turn.
    passwordChecks = ledger.define(
        "password checks",
        {.global = static_cast<std::size_t>(settings.passwordHashConcurrency + settings.passwordHashQueue),
         .perClient = static_cast<std::size_t>(settings.passwordChecksPerClient)});
    mailSends = ledger.define("mail sends per hour",
                              {.global = static_cast<std::size_t>(settings.serverMailHourlyLimit),
                               .perClient = static_cast<std::size_t>(settings.mailClientHourlyLimit),
                               .window = std::chrono::hours(1)});
}

} // namespace tv::limits
