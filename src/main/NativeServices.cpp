#include "main/NativeServices.h"

#include "services/NativeServiceSet.h"

namespace tourvane {

ErrorOr<void> register_native_services(ServiceRegistry& registry) {
    return register_tourvane_services(registry);
}

ErrorOr<void> add_built_in_groups(Application& application) {
    return add_tourvane_built_in_groups(application);
}

ErrorOr<void> add_channel_group(Application& application) {
    return add_tourvane_channel_group(application);
}

} // namespace tourvane
