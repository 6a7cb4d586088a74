/*
 * Builds the JavaScript that keeps a page's listener table and calls its listeners. A registration
 * script stores a handler id under event name and listener id; a delivery script passes ids to the
 * function defined by the event part, which looks them up there and runs the callbacks. Event
 * names are pasted unescaped between single quotes, so callers must have checked them first.
 */
#include "events/EventScripts.h"

#include "ipc/IpcNames.h"

namespace tourvane {

using namespace event_names;

std::string event_part_script() {
    // Ids without an entry are skipped. One eventData object serves the whole loop, with its id
    // rewritten before each callback.
    return std::string("Object.defineProperty(window, '") + listeners_function +
           "', { value: (eventData, ids) => {\n" + "    const table = window['" + listeners_object + "'];\n" +
           "    const listeners = (table && table[eventData.event]) || [];\n" +
           "    for (const id of ids) {\n" + "      const listener = listeners[id];\n" +
           "      if (listener) { eventData.id = id; window." + ipc_names::internals_object +
           ".runCallback(listener.handlerId, eventData); }\n" + "    }\n" + "  } });";
}

std::string event_group_script() {
    // Releases the callback but leaves the table entry in place.
    return std::string("Object.defineProperty(window, '") + event_internals_object +
           "', { value: Object.freeze({\n" + "  unregisterListener(event, eventId) {\n" +
           "    const table = window['" + listeners_object + "'];\n" +
           "    const listeners = table && table[event];\n" +
           "    const listener = listeners && listeners[eventId];\n" + "    if (listener) window." +
           ipc_names::internals_object + ".unregisterCallback(listener.handlerId);\n" + "  },\n" + "}) });";
}

std::string registration_script(std::string const& event, EventTarget const& target,
                                std::uint32_t listener_id, std::uint32_t handler_id) {
    // Both table levels are created on first use and have no prototype, so a name like
    // "constructor" finds nothing inherited. The listener property is configurable, so registering
    // the same id again replaces it.
    std::string table = std::string("window['") + listeners_object + "']";
    std::string per_name = table + "['" + event + "']";
    return "(function () {\n"
           "  if (" +
           table + " === undefined) Object.defineProperty(window, '" + listeners_object +
           "', { value: Object.create(null) });\n"
           "  if (" +
           per_name + " === undefined) Object.defineProperty(" + table + ", '" + event +
           "', { value: Object.create(null) });\n"
           "  Object.defineProperty(" +
           per_name + ", '" + std::to_string(listener_id) + "', { value: { target: " + target.to_json_text() +
           ", handlerId: " + std::to_string(handler_id) +
           " }, configurable: true });\n"
           "})()";
}

std::string delivery_script(std::string const& event, std::string const& payload_json,
                            std::vector<std::uint32_t> const& ids) {
    // Ids {0, 3} become "[0,3]". The payload is pasted as an expression, so it must be complete
    // JSON text, "null" included.
    std::string list = "[";
    for (std::size_t i = 0; i < ids.size(); ++i)
        list += (i ? "," : "") + std::to_string(ids[i]);
    list += "]";
    return std::string("(function () { const fn = window['") + listeners_function + "']; fn && fn({event: '" +
           event + "', payload: " + payload_json + "}, " + list + ") })()";
}

} // namespace tourvane
