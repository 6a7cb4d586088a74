// The native services the application registers, in registry order (shell, updater, dialog,
// process, sql, fs, opener, notification), and the built-in command groups it adds while the
// application is built. Each lands here as it is implemented.
#pragma once

#include "app/Application.h"
#include "registry/ServiceRegistry.h"

namespace tourvane {

ErrorOr<void> register_native_services(ServiceRegistry&);
ErrorOr<void> add_built_in_groups(Application&);
ErrorOr<void> add_channel_group(Application&);

} // namespace tourvane
