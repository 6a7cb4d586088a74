// The credential store for the session's tokens: the desktop's Secret Service (libsecret).
// Where none is reachable the values stay in memory for this run, with one warning; they
// never go to a file, the database or a log.
//
// get {service, account} -> value or null; set {service, account, value} -> null;
// delete {service, account} -> null.
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

#include <atomic>
#include <map>
#include <mutex>

namespace tourvane {

class CredentialsService final : public NativeService, public CommandHandler {
public:
    std::string_view name() const override { return "credentials"; }
    bool handle_command(InvokeCall const&) override;

    // The longest secret taken, and how many are kept in memory when no credential store is reachable.
    static constexpr std::size_t max_value_bytes = 1024 * 1024;
    static constexpr std::size_t max_kept_in_memory = 64;

    struct Arguments {
        std::string service;
        std::string account;
        std::optional<std::string> value;
        static ErrorOr<Arguments> decode(ArgumentReader&);
    };
    void get(InvokeCall const&, Arguments);
    void set(InvokeCall const&, Arguments);
    void remove(InvokeCall const&, Arguments);

private:
    void check_store_once();
    void fall_back_to_memory(std::string const& reason);

    std::once_flag m_store_checked;

    std::atomic<bool> m_in_memory{false};
    std::mutex m_lock;
    std::map<std::pair<std::string, std::string>, std::string> m_memory;
};

} // namespace tourvane
