// Puts a downloaded update into the installed application folder (the folder of the running
// program): the package (a gzip-compressed tar archive) is unpacked into a scratch folder of
// our own inside it; then each top-level entry the package holds replaces the entry of that
// name, whose old copy moves into the roll-back folder ".tourvane-previous". Entries the
// package does not hold stay untouched, so installing into ~/.local/bin or a build folder
// leaves everything else there alone. Only regular files and folders are taken from a package, and
// no more than a bound in all. Only the program's own files are replaced: its executable
// and what earlier updates installed (listed in ".tourvane-files"); a package entry whose name is
// taken by anything else refuses the whole install before anything moves, and so does an entry,
// at any depth, whose name is not UTF-8 or holds a control character. When a step fails, what was
// moved is put back.
//
//     TRY(install_update_package("/tmp/package.tar.gz", "/opt/tourvane", "tourvane"));
//     // /opt/tourvane/.tourvane-previous now holds the replaced files
#pragma once

#include "common/ErrorOr.h"

#include <cstdint>
#include <span>
#include <string>

namespace tourvane {

// The folder inside the application folder that keeps the copy an update replaced.
inline constexpr char update_rollback_folder[] = ".tourvane-previous";

// The file in the application folder that lists the program's own entries: a JSON array of names
// (an older one held one name a line: from such a record only regular files are believed, and
// nothing when the folder holds a name with a line break, which would have split it).
inline constexpr char update_files_record[] = ".tourvane-files";

// `max_unpacked_bytes` bounds what the package unpacks to (UpdatePackage.h).
ErrorOr<void> install_update_package(std::string const& package_path, std::string const& application_folder,
                                     std::string const& program_name,
                                     std::uint64_t max_unpacked_bytes = std::uint64_t(1) << 30);

} // namespace tourvane
