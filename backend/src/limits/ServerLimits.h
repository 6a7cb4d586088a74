#pragma once
// The kinds of resource the server admits through its one ledger, with their
// bounds taken from the settings. The listener, the realtime hub and storage
// take their holds here, the password-hash gate and every mail sent too; the
// figures are logged while anything is held.
//
//   limits::ServerLimits limits(settings);
//   auto hold = limits.ledger.hold(limits.bodyMemory, client);
#include <cstddef>

#include "config/Settings.h"
#include "limits/ResourceLedger.h"

namespace tv::limits {

struct ServerLimits {
    explicit ServerLimits(const config::Settings& settings);

    // A body, an answer or a connection moving at least this fast (bytes per
    // second) is never dropped to make room for a newcomer.
    static constexpr std::size_t kHealthyBytesPerSecond = 32 * 1024;
    // A request body or answer of at most this many bytes is small: it may
    // use the reserve bigger ones cannot take.
    static constexpr std::size_t kSmallBytes = 64 * 1024;
    // Tables realtime keeps the description of (the schema has about a hundred).
    static constexpr std::size_t kCachedTables = 512;
    // A realtime socket holding at most this many channel units (channels and bindings) may use the
    // reserve bigger holders cannot take.
    static constexpr std::size_t kSmallChannelUnits = 16;

    ResourceLedger ledger;
    ResourceLedger::Kind connections;      // every open connection, HTTP and realtime (1 each)
    ResourceLedger::Kind realtimeSockets;  // realtime sockets (1 each), within connections
    ResourceLedger::Kind bodyMemory;       // request body bytes held in memory
    ResourceLedger::Kind bodyDisk;         // request body bytes in temporary files
    ResourceLedger::Kind answerMemory;     // answer bytes waiting for slow readers
    ResourceLedger::Kind realtimeChannels; // joined channels and their change bindings
    ResourceLedger::Kind realtimeTables;   // tables whose columns and read rules realtime keeps
    ResourceLedger::Kind passwordChecks;   // password hashes running or waiting (sign-ins, share links)
    ResourceLedger::Kind mailSends;        // mails queued in the last hour (a window), auth and functions
};

} // namespace tv::limits
