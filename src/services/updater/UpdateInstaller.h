// Puts a downloaded update in place of the installed application folder, all or nothing: the
// package (a gzip-compressed tar archive) is unpacked beside the folder, the running folder is
// moved aside, the new one moved in; if that fails the old folder is put back.
//
//     TRY(install_update_package(package_bytes, "/opt/tourvane"));
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <span>
#include <string>

namespace tourvane {

ErrorOr<void> install_update_package(std::span<std::uint8_t const> package,
                                     std::string const& application_folder);

}
