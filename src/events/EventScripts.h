// The page side of event delivery: the texts the shell evaluates in a page or injects into it.
//
//   - the event part of the core page script defines the delivery function on `window`;
//   - the event group script defines the event internals object with `unregisterListener`;
//   - `listen` evaluates a registration script in the calling page;
//   - every emission evaluates one delivery script per listening page with all its matching ids.
//
//     delivery_script("tourvane://resize", "{\"width\":800,\"height\":600}", {0, 3});
#pragma once

#include "events/EventTarget.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tourvane::event_names {

// The page's listener table and delivery function, properties of `window`.
inline constexpr char listeners_object[] = "__internal_unstable_listeners_object_id__";
inline constexpr char listeners_function[] = "__internal_unstable_listeners_function_id__";
// The event internals object of `window`, holding `unregisterListener`.
inline constexpr char event_internals_object[] = "__TOURVANE_EVENT_INTERNALS__";

} // namespace tourvane::event_names

namespace tourvane {

// The last part of the core page script: defines the delivery function.
std::string event_part_script();
// The event group's service script (unwrapped): defines the event internals object.
std::string event_group_script();
// Records a listener in the calling page's listener table; `event` must be a valid name.
std::string registration_script(std::string const& event, EventTarget const&, std::uint32_t listener_id,
                                std::uint32_t handler_id);
// Calls the page's delivery function with the event and the ids ("[]" when none matched).
std::string delivery_script(std::string const& event, std::string const& payload_json,
                            std::vector<std::uint32_t> const& ids);

} // namespace tourvane
