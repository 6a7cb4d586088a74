// The provider of the embedded front-end files that the application context carries: the one
// reader of the compiled-in table for the rest of the shell.
//
//     auto html = files.lookup("/index.html");           // decompressed bytes, or nothing
//     files.for_each_entry([](auto path, auto compressed) { ... });
#pragma once

#include "EmbeddedFileTable.h"

#include <functional>

namespace tourvane {

class FrontEndFiles {
public:
    explicit FrontEndFiles(EmbeddedFrontEnd front_end) : m_front_end(front_end) {}

    // Called once after the configured windows exist; nothing needs preparing for this table.
    void prepare() {}

    // A path without a leading "/" gets one. Every call decompresses again: nothing is cached.
    std::optional<std::vector<std::uint8_t>> lookup(std::string_view path) const;

    // Every entry, in table order, with its compressed bytes.
    void for_each_entry(
        std::function<void(std::string_view path, std::span<std::uint8_t const> compressed)> const&) const;

    // The global content-security-policy hashes followed by the page's own (none here).
    std::vector<std::string_view> page_hashes(std::string_view page_path) const;

    EmbeddedFrontEnd const& front_end() const { return m_front_end; }

private:
    EmbeddedFrontEnd m_front_end;
};

} // namespace tourvane
