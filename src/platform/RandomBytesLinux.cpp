/*
 * Fills the span piece by piece from getentropy: 600 bytes take calls of 256, 256 and 88, and an
 * empty span succeeds without a call.
 */
#include "platform/RandomBytes.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace tourvane {

ErrorOr<void> fill_with_system_random(std::span<std::uint8_t> destination) {
    // getentropy() serves at most 256 bytes per call.
    while (!destination.empty()) {
        std::size_t chunk = std::min<std::size_t>(destination.size(), 256);
        if (getentropy(destination.data(), chunk) != 0)
            return Error::from_errno(errno);
        destination = destination.subspan(chunk);
    }
    return {};
}

} // namespace tourvane
