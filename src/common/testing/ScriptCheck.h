// Test support: checks that generated page scripts are well-formed JavaScript.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace tourvane::test_support {

// Parses a script with Node without running it.
inline bool is_valid_script(std::string const& source) {
    char path[] = "/tmp/tourvane-script-XXXXXX.js";
    int descriptor = mkstemps(path, 3);
    if (descriptor < 0)
        return false;
    close(descriptor);
    std::ofstream(path) << source;
    int status = std::system((std::string("node --check ") + path + " 2>&1").c_str());
    std::remove(path);
    return status == 0;
}

} // namespace tourvane::test_support
