// One line per event on standard error, prefixed with the component: "[Window] created main".
// Never pass a secret (keys, tokens, passwords) to it.
#pragma once

#include <string_view>

namespace tourvane {

void log_line(std::string_view component, std::string_view message);

}
