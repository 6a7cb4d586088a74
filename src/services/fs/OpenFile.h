// Open files that the `fs` service hands to pages as resource ids: a file descriptor with a
// lock (calls on one handle may arrive on several threads), closed when the page closes the
// handle or the table is emptied; and a reader that gives a text file one line at a time.
//
//     auto file = TRY(OpenFile::open("/data/a.txt", OpenMode::from_options(...)));
//     auto bytes = TRY(file->read(4096));      // empty at the end of the file
//     tables.for_webview("main").add(file);
#pragma once

#include "common/ErrorOr.h"
#include "ipc/Invoke.h"
#include "registry/builtin/ResourceTable.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace tourvane {

class ArgumentReader;

// How a file is opened: read, write, append, truncate, create, createNew and mode, as a page
// names them; reading alone when nothing is named.
struct OpenMode {
    bool read{true};
    bool write{false};
    bool append{false};
    bool truncate{false};
    bool create{false};
    bool create_new{false};
    std::uint32_t mode{0666};

    static ErrorOr<OpenMode> decode(ArgumentReader& options);
    // What `create` opens with: writing, created when missing, emptied when present.
    static OpenMode for_create();
    int flags() const;
};

// Opens a file without waiting on it (a FIFO or a device would never answer) and refuses anything
// that is not a regular file; answers the descriptor, blocking again for the reads and writes.
ErrorOr<int> open_regular_file(std::string const& path, int flags, mode_t mode = 0);

class OpenFile final : public Resource {
public:
    static ErrorOr<std::shared_ptr<OpenFile>> open(std::string const& path, OpenMode const&);
    ~OpenFile() override;

    ErrorOr<Bytes> read(std::size_t length);
    ErrorOr<std::size_t> write(std::span<std::uint8_t const>);
    // whence: 0 from the start, 1 from the current position, 2 from the end; answers the new position.
    ErrorOr<std::uint64_t> seek(std::int64_t offset, int whence);
    ErrorOr<struct stat> status();
    ErrorOr<void> truncate(std::uint64_t length);

private:
    explicit OpenFile(int descriptor);
    void close_descriptor();
    std::mutex m_lock;
    int m_descriptor;
};

class LineReader final : public Resource {
public:
    static ErrorOr<std::shared_ptr<LineReader>> open(std::string const& path);
    ~LineReader() override;
    // The next line without its line ending; nothing at the end of the file.
    ErrorOr<std::optional<std::string>> next_line();

private:
    explicit LineReader(FILE* file);
    std::mutex m_lock;
    FILE* m_file;
};

// A stat record as pages see it: isFile, isDirectory, isSymlink, size, mtime, atime, mode, ...
nlohmann::json stat_record(struct stat const&, bool is_symlink);

} // namespace tourvane
