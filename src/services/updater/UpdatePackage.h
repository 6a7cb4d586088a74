// Reads an update package (a gzip-compressed tar archive) into a folder, taking only what a program
// is made of: regular files and folders. A link, a device node, a FIFO or any other kind of entry,
// a name that leaves the folder, an entry met twice, or contents beyond max_total_bytes in all
// refuse the whole package; the archive is read once, and nothing is written past the bound.
//
//     TRY(unpack_update_package("/tmp/package.tar.gz", "/opt/tourvane/.tourvane-update-x/new",
//                               {.max_total_bytes = 1 << 30}));
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <string>

namespace tourvane {

struct UnpackLimits {
    // The contents of every file together.
    std::uint64_t max_total_bytes{std::uint64_t(1) << 30};
    std::uint64_t max_entries{100000};
};

ErrorOr<void> unpack_update_package(std::string const& archive, std::string const& into, UnpackLimits = {});

} // namespace tourvane
