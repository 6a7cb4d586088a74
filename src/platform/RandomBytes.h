// Bytes from the operating system's random source (for keys and ids, never for tests' seeds).
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <span>

namespace tourvane {

ErrorOr<void> fill_with_system_random(std::span<std::uint8_t> destination);

}
