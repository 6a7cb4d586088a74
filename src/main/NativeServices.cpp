#include "main/NativeServices.h"

namespace tourvane {

ErrorOr<void> register_native_services(ServiceRegistry&)
{
    return {};
}

ErrorOr<void> add_built_in_groups(Application&)
{
    return {};
}

ErrorOr<void> add_channel_group(Application&)
{
    return {};
}

}
