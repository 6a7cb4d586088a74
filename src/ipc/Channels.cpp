/*
 * Sends values from a running command to a page callback by running script in the page. A small
 * value is written into the script itself. A large one is put in the process-wide store, and the
 * script makes the page fetch it by id and then pass it to the same callback. Each message, the
 * end marker included, takes the next number of a counter that copies of a channel share.
 */
#include "ipc/Channels.h"

#include "ipc/CommandRouter.h"
#include "ipc/IpcNames.h"

#include <charconv>

namespace tourvane {

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // from_chars takes no leading plus, so one is removed here: "+7" gives 7, while "++7" fails
    // the digit test below.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return std::nullopt;
    std::uint32_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be used up, so "12a" is refused; 4294967296 is refused as out of range.
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

ChannelBodyStore& ChannelBodyStore::the() {
    static ChannelBodyStore s_store;
    return s_store;
}

std::uint32_t ChannelBodyStore::put(InvokeAnswer body) {
    auto id = m_next_id++;
    std::lock_guard guard(m_lock);
    // If the 32-bit counter wraps round to an id still in use, the new body replaces the old one.
    m_bodies.insert_or_assign(id, std::move(body));
    return id;
}

std::optional<InvokeAnswer> ChannelBodyStore::take(std::uint32_t id) {
    std::lock_guard guard(m_lock);
    auto found = m_bodies.find(id);
    if (found == m_bodies.end())
        return std::nullopt;
    // A body can be taken once. It leaves the map under the lock, so a second fetch of the same id
    // finds nothing.
    auto body = std::move(found->second);
    m_bodies.erase(found);
    return body;
}

ErrorOr<Channel> Channel::from_argument(nlohmann::json const& argument, InvokeCall const& call) {
    constexpr std::string_view prefix = "__CHANNEL__:";
    if (!argument.is_string())
        return Error::with_kind("InvalidArgs", "invalid args: expected a channel");
    auto const& text = argument.get_ref<std::string const&>();
    // rfind with position 0 tests only the start of the text. "__CHANNEL__:42" passes and leaves
    // "42" as the callback id.
    if (text.rfind(prefix, 0) != 0)
        return Error::with_kind("InvalidArgs", "invalid args: expected a channel, got " + text);
    auto id = parse_u32(std::string_view(text).substr(prefix.size()));
    // An empty run_script is refused here because calling it later in send would throw.
    if (!id || !call.run_script)
        return Error::with_kind("InvalidArgs", "invalid args: bad channel " + text);
    return Channel(*id, call.run_script);
}

static std::string internals() {
    return std::string("window.") + ipc_names::internals_object;
}

void Channel::send(nlohmann::json const& value) const {
    // The index is taken before the route is chosen. A stored value needs a fetch and may arrive
    // after a later direct one, so the index carries the sending order.
    auto index = (*m_next_index)++;
    auto text = json_text(value);
    // The limit is on the serialized text in bytes: 8191 goes directly, 8192 through the store.
    if (text.size() <= max_direct_json) {
        m_run_script(internals() + ".runCallback(" + std::to_string(m_callback_id) + ", { message: " + text +
                     ", index: " + std::to_string(index) + " })");
        return;
    }
    deliver_stored(InvokeAnswer::success_text(std::move(text)), index);
}

void Channel::send_bytes(Bytes bytes) const {
    auto index = (*m_next_index)++;
    if (bytes.size() <= max_direct_bytes) {
        std::string array;
        // Writes the bytes as decimal numbers, so 1, 2 and 255 become "1,2,255"; no bytes give an
        // empty array.
        for (auto byte : bytes)
            array += (array.empty() ? "" : ",") + std::to_string(byte);
        m_run_script(internals() + ".runCallback(" + std::to_string(m_callback_id) +
                     ", { message: new Uint8Array([" + array + "]).buffer, index: " + std::to_string(index) +
                     " })");
        return;
    }
    deliver_stored(InvokeAnswer::success_bytes(std::move(bytes)), index);
}

void Channel::deliver_stored(InvokeAnswer body, std::uint32_t index) const {
    // The body must be stored before the script runs, or the page's fetch could come too early to
    // find it.
    auto data_id = ChannelBodyStore::the().put(std::move(body));
    auto id = std::to_string(m_callback_id);
    m_run_script(internals() + ".invoke(" + nlohmann::json(channel_fetch_command).dump() +
                 ", null, { headers: { " + nlohmann::json(ipc_names::channel_id_header).dump() + ": '" +
                 std::to_string(data_id) + "' } }).then((message) => " + internals() + ".runCallback(" + id +
                 ", { message, index: " + std::to_string(index) + " }), (error) => console.error(error))");
}

void Channel::close() const {
    // The end marker is numbered like a value: after three sends with 0 to 2 it carries 3.
    auto index = (*m_next_index)++;
    m_run_script(internals() + ".runCallback(" + std::to_string(m_callback_id) +
                 ", { end: true, index: " + std::to_string(index) + " })");
}

static CommandTable<ChannelGroup> const s_channel_commands{
    command("fetch", &ChannelGroup::fetch),
};

bool ChannelGroup::handle_command(InvokeCall const& call) {
    return s_channel_commands.dispatch(*this, call);
}

void ChannelGroup::fetch(InvokeCall const& call, NoArguments) {
    std::string lower = ipc_names::channel_id_header;
    // The cast to unsigned char is needed because tolower is undefined for negative char values.
    for (auto& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    auto id = parse_u32(call.header(lower));
    if (!id)
        return call.reject("missing channel id header");
    auto body = ChannelBodyStore::the().take(*id);
    if (!body)
        return call.reject("data not found");
    // The stored answer is moved out whole, so text stays text and bytes stay bytes.
    call.responder->answer(std::move(*body));
}

} // namespace tourvane
