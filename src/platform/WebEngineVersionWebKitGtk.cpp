/*
 * Joins the version numbers of the WebKitGTK library loaded at run time into dotted text.
 */
#include "platform/WebEngineVersion.h"

#include <webkit2/webkit2.h>

namespace tourvane {

ErrorOr<std::string> look_up_web_engine_version() {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) +
           "." + std::to_string(webkit_get_micro_version());
}

} // namespace tourvane
