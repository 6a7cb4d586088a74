#pragma once
// Every event the server reports, printed as one "[Component] text" line on
// stderr. Callers pass only non-secret facts; tokens, passwords and keys never
// reach this module.
#include <string>
#include <string_view>

namespace tv::log {

void line(std::string_view component, std::string_view text);

inline void server(std::string_view text) {
    line("Server", text);
}
inline void database(std::string_view text) {
    line("Database", text);
}
inline void migrations(std::string_view text) {
    line("Migrations", text);
}
inline void auth(std::string_view text) {
    line("Auth", text);
}
inline void rest(std::string_view text) {
    line("Rest", text);
}

} // namespace tv::log
