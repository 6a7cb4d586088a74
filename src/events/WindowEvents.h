// Connects a new window and its web view to event delivery: the page becomes reachable by
// emissions, the window's toolkit events become the shell events (resize, move, focus, blur,
// scale and theme changes, close requests, destruction), and the creation events are emitted.
//
//     attach_window_events(hub, window);   // as the window's web view is created
#pragma once

#include "events/EventHub.h"

#include <memory>

namespace tourvane {

class NativeWindow;

void attach_window_events(std::shared_ptr<EventHub> const&, NativeWindow&);

// The close decision (on the main thread, when the window layer reports a close request):
// held back while a page listens to close-requested with target Window or WebviewWindow of
// this label; either way close-requested is emitted to the window with payload null.
bool handle_close_request(EventHub&, std::string const& window_label);

} // namespace tourvane
