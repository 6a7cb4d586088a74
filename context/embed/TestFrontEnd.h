// A file table built in memory for tests, laid out with the same perfect hash as the build.
//
//     TestFrontEnd front_end({ { "/index.html", "<html></html>" } });
//     FrontEndFiles files(front_end.table());
#pragma once

#include "embed/EmbeddedFileTable.h"

#include <brotli/encode.h>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tourvane {

inline std::vector<std::uint8_t> bytes_of(std::string const& text) {
    return {text.begin(), text.end()};
}

using TestFiles = std::map<std::string, std::string>;

// Owns the paths, compressed streams, displacements and entries, while m_table and the entries
// hold only views into them. A FrontEndFiles made from table() copies those views, not the bytes,
// so this object has to outlive it.
class TestFrontEnd {
public:
    // A copied table would still point into the source object. Declaring these also leaves the
    // class without a move.
    TestFrontEnd(TestFrontEnd const&) = delete;
    TestFrontEnd& operator=(TestFrontEnd const&) = delete;

    explicit TestFrontEnd(std::map<std::string, std::string> const& files) {
        for (auto const& [path, content] : files) {
            m_paths.push_back(path);
            std::vector<std::uint8_t> compressed(BrotliEncoderMaxCompressedSize(content.size()) + 64);
            // Holds the buffer's capacity on the way in and the stream's length on the way out.
            std::size_t size = compressed.size();
            if (!BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                                       reinterpret_cast<std::uint8_t const*>(content.data()), &size,
                                       compressed.data()))
                throw std::runtime_error("compression failed");
            compressed.resize(size);
            m_compressed.push_back(std::move(compressed));
        }
        // Views are taken only after the loop, when m_paths no longer grows and moves its strings.
        // The map has already made the paths distinct, as the layout search requires.
        std::vector<std::string_view> keys(m_paths.begin(), m_paths.end());
        auto layout = generate_perfect_hash(keys, 7);
        if (!layout)
            throw std::runtime_error("no layout");
        m_displacements = layout->displacements;
        // Entries follow slot order, not map order: order[slot] names the path that belongs there.
        for (auto index : layout->order)
            m_entries.push_back({m_paths[index], m_compressed[index]});
        m_table.file_table = {layout->key, m_displacements, m_entries};
        m_table.page_csp_hashes.key = layout->key;
    }

    // Replaces an entry's stored bytes, e.g. with a corrupted stream.
    void replace_compressed(std::string const& path, std::vector<std::uint8_t> bytes) {
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            if (m_paths[i] == path)
                m_compressed[i] = std::move(bytes);
        }
        // The stored bytes now sit in another buffer, so the entry's span must be set again.
        // Entries are in slot order, so they are matched by path, not by index.
        for (auto& entry : m_entries) {
            for (std::size_t i = 0; i < m_paths.size(); ++i) {
                if (entry.path == m_paths[i])
                    entry.compressed = m_compressed[i];
            }
        }
    }

    std::vector<std::uint8_t> compressed_bytes(std::string const& path) const {
        for (std::size_t i = 0; i < m_paths.size(); ++i) {
            if (m_paths[i] == path)
                return m_compressed[i];
        }
        return {};
    }

    EmbeddedFrontEnd const& table() const { return m_table; }

private:
    std::vector<std::string> m_paths;
    std::vector<std::vector<std::uint8_t>> m_compressed;
    std::vector<DisplacementPair> m_displacements;
    std::vector<EmbeddedFileEntry> m_entries;
    EmbeddedFrontEnd m_table;
};

} // namespace tourvane
