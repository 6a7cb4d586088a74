// Channels: a command that reports over time (the updater's download progress) sends values to
// a callback the page registered, given as the argument "__CHANNEL__:<callback id>". Small
// values are delivered by script; larger ones wait in the channel data store until the page
// fetches them with "plugin:channel|fetch".
//
//     auto channel = TRY(Channel::from_argument(arguments.value("onEvent"), call));
//     channel.send({ { "event", "Started" }, { "data", { { "contentLength", nullptr } } } });
//     channel.close();
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"

#include <atomic>
#include <memory>

namespace tourvane {

class Channel {
public:
    static ErrorOr<Channel> from_argument(nlohmann::json const& argument, InvokeCall const&);

    std::uint32_t callback_id() const { return m_callback_id; }
    void send(nlohmann::json const& value) const;
    void send_bytes(Bytes bytes) const;
    // Delivers the end marker after every value sent before it.
    void close() const;

    // Values up to these sizes are delivered by script; larger ones through the data store.
    static constexpr std::size_t max_direct_json = 8191;
    static constexpr std::size_t max_direct_bytes = 1023;

private:
    Channel(std::uint32_t callback_id, std::function<void(std::string)> run_script)
        : m_callback_id(callback_id), m_run_script(std::move(run_script)),
          m_next_index(std::make_shared<std::atomic<std::uint32_t>>(0)) {}
    void deliver_stored(InvokeAnswer body, std::uint32_t index) const;

    std::uint32_t m_callback_id;
    std::function<void(std::string)> m_run_script;
    std::shared_ptr<std::atomic<std::uint32_t>> m_next_index;
};

// Bodies waiting for the page's fetch, by data id; process-wide.
class ChannelBodyStore {
public:
    static ChannelBodyStore& the();
    std::uint32_t put(InvokeAnswer body);
    std::optional<InvokeAnswer> take(std::uint32_t id);

private:
    std::mutex m_lock;
    std::map<std::uint32_t, InvokeAnswer> m_bodies;
    std::atomic<std::uint32_t> m_next_id{0};
};

// The channel group: its one command hands a stored body to the page.
class ChannelGroup : public NativeService, public CommandHandler {
public:
    std::string_view name() const override { return "channel"; }
    bool handle_command(InvokeCall const&) override;
    void fetch(InvokeCall const&, NoArguments);
};

// Parses a decimal unsigned 32-bit number with one optional leading "+".
std::optional<std::uint32_t> parse_u32(std::string_view text);

} // namespace tourvane
