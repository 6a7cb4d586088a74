// The version of the system's web engine, or an error text when it cannot be found.
#pragma once

#include "common/ErrorOr.h"

#include <string>

namespace tourvane {

ErrorOr<std::string> look_up_web_engine_version();

}
