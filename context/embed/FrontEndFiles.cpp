/*
 * Reads the embedded file table for the rest of the program, rooting paths before a lookup and
 * joining the global policy hashes with those of one page.
 */
#include "FrontEndFiles.h"

#include <string>

namespace tourvane {

std::optional<std::vector<std::uint8_t>> FrontEndFiles::lookup(std::string_view path) const {
    if (path.starts_with('/'))
        return m_front_end.file_table.read(path);
    // Table paths start at the root, so "index.html" is read as "/index.html" and an empty path as
    // "/".
    std::string rooted = "/";
    rooted += path;
    return m_front_end.file_table.read(rooted);
}

void FrontEndFiles::for_each_entry(
    std::function<void(std::string_view, std::span<std::uint8_t const>)> const& visit) const {
    for (auto const& entry : m_front_end.file_table.entries)
        visit(entry.path, entry.compressed);
}

std::vector<std::string_view> FrontEndFiles::page_hashes(std::string_view page_path) const {
    std::vector<std::string_view> hashes(m_front_end.global_csp_hashes.begin(),
                                         m_front_end.global_csp_hashes.end());
    auto own = m_front_end.page_csp_hashes.find(page_path);
    hashes.insert(hashes.end(), own.begin(), own.end());
    return hashes;
}

} // namespace tourvane
