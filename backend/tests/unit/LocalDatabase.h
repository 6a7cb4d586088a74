#pragma once
// The local backend's database address (scripts/local.sh start, which
// scripts/test.sh runs first), for unit tests that need a real PostgreSQL.
#include <fstream>
#include <optional>
#include <string>

inline std::optional<std::string> localDatabaseUri() {
    std::ifstream settings(std::string(TOURVANE_BACKEND_STATE) + "/settings.conf");
    const std::string key = "db_uri = ";
    for (std::string line; std::getline(settings, line);)
        if (line.rfind(key, 0) == 0)
            return line.substr(key.size());
    return std::nullopt;
}
