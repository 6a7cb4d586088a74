// Z85, the ZeroMQ base-85 text form of binary data: every 4 bytes become 5 characters from an
// alphabet that needs no escaping in JSON or script literals. The invoke key travels this way.
//
//     z85_encode(bytes)  // 16 bytes -> 20 characters; the length must be a multiple of 4
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tourvane {

ErrorOr<std::string> z85_encode(std::span<std::uint8_t const> bytes);
ErrorOr<std::vector<std::uint8_t>> z85_decode(std::string_view text);

} // namespace tourvane
