// Where service work runs: blocking work (files, network, the credential store) on a
// background thread so the main thread never waits; toolkit work (dialogs) on the main thread.
//
//     run_in_background([call] { call.resolve(read()); });
//     run_on_main_thread([call] { show_dialog(call); });
#pragma once

#include <functional>

namespace tourvane {

void run_in_background(std::function<void()>);
void run_on_main_thread(std::function<void()>);

} // namespace tourvane
