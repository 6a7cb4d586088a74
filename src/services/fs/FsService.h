// The `fs` service: file access within the file scope (the capability's paths plus files the
// user picked or dropped). Paths are checked on their canonical form before anything is read
// or written; the work runs off the main thread.
//
// write_file: raw body, the percent-encoded path in the "path" header; read_file {path} -> raw
// bytes; mkdir {path, options: {recursive}}; exists, remove, stat, lstat, size, read_dir,
// read_text_file, write_text_file {path, ...}; copy_file {fromPath, toPath}; rename {oldPath,
// newPath}; truncate {path, len}.
// Handles (resource ids in the calling web view's table; `resources|close` closes them):
// open {path, options: {read, write, append, truncate, create, createNew, mode}} and
// create {path} -> rid; read {rid, len} -> raw bytes (empty at the end); write: raw body with
// the rid in the "rid" header -> bytes written; seek {rid, offset, whence} -> position;
// fstat {rid}; ftruncate {rid, len}; read_text_file_lines {path} -> rid, then
// read_text_file_lines_next {rid} -> the next line, or null at the end (the handle is then closed).
#pragma once

#include "ipc/CommandTable.h"
#include "registry/NativeService.h"
#include "services/common/ServiceEnvironment.h"
#include "services/fs/OpenFile.h"

#include <functional>

namespace tourvane {

class FsService final : public NativeService, public CommandHandler {
public:
    explicit FsService(std::shared_ptr<ServiceEnvironment> environment)
        : m_environment(std::move(environment)) {}

    std::string_view name() const override { return "fs"; }
    bool handle_command(InvokeCall const&) override;

    struct PathArguments {
        std::string path;
        bool recursive{false};
        static ErrorOr<PathArguments> decode(ArgumentReader&);
    };
    struct WriteTextArguments {
        std::string path;
        std::string data;
        static ErrorOr<WriteTextArguments> decode(ArgumentReader&);
    };

    struct TwoPathArguments {
        std::string from;
        std::string to;
        static ErrorOr<TwoPathArguments> decode(ArgumentReader&);
    };
    struct TruncateArguments {
        std::string path;
        std::uint64_t length;
        static ErrorOr<TruncateArguments> decode(ArgumentReader&);
    };
    struct OpenArguments {
        std::string path;
        OpenMode mode;
        static ErrorOr<OpenArguments> decode(ArgumentReader&);
    };
    struct HandleArguments {
        std::uint32_t rid;
        static ErrorOr<HandleArguments> decode(ArgumentReader&);
    };
    struct ReadArguments {
        std::uint32_t rid;
        std::uint32_t length;
        static ErrorOr<ReadArguments> decode(ArgumentReader&);
    };
    struct SeekArguments {
        std::uint32_t rid;
        std::int64_t offset;
        int whence;
        static ErrorOr<SeekArguments> decode(ArgumentReader&);
    };
    struct HandleTruncateArguments {
        std::uint32_t rid;
        std::uint64_t length;
        static ErrorOr<HandleTruncateArguments> decode(ArgumentReader&);
    };
    // The most one read answers, so that a page cannot make the shell allocate without bound.
    static constexpr std::uint32_t max_read_length = 64 * 1024 * 1024;

    void write_file(InvokeCall const&, NoArguments);
    void copy_file(InvokeCall const&, TwoPathArguments);
    void rename(InvokeCall const&, TwoPathArguments);
    void truncate(InvokeCall const&, TruncateArguments);
    void read_file(InvokeCall const&, PathArguments);
    void read_text_file(InvokeCall const&, PathArguments);
    void write_text_file(InvokeCall const&, WriteTextArguments);
    void mkdir(InvokeCall const&, PathArguments);
    void exists(InvokeCall const&, PathArguments);
    void remove(InvokeCall const&, PathArguments);
    void stat(InvokeCall const&, PathArguments);
    void read_dir(InvokeCall const&, PathArguments);
    void lstat(InvokeCall const&, PathArguments);
    void size(InvokeCall const&, PathArguments);
    void open(InvokeCall const&, OpenArguments);
    void create(InvokeCall const&, PathArguments);
    void read(InvokeCall const&, ReadArguments);
    void write(InvokeCall const&, NoArguments);
    void seek(InvokeCall const&, SeekArguments);
    void fstat(InvokeCall const&, HandleArguments);
    void ftruncate(InvokeCall const&, HandleTruncateArguments);
    void read_text_file_lines(InvokeCall const&, PathArguments);
    void read_text_file_lines_next(InvokeCall const&, HandleArguments);

private:
    FileScope& scope() const { return *m_environment->file_scope; }
    // The canonical path when the caller's scope allows it; otherwise the call is rejected.
    std::optional<std::string> allowed_path(InvokeCall const&, std::string const& path) const;
    // Both paths when the caller's scope allows them; otherwise the call is rejected.
    std::optional<std::pair<std::string, std::string>> allowed_paths(InvokeCall const&,
                                                                     TwoPathArguments const&) const;
    // Runs `work` with the allowed canonical path off the main thread; a path the caller's scope
    // does not allow is rejected instead.
    void in_background(InvokeCall const&, std::string const& path,
                       std::function<void(std::string const& path)> work) const;
    // Adds a handle to the calling web view's resource table and answers its id.
    void answer_handle(InvokeCall const&, std::shared_ptr<Resource>) const;
    // Runs `work` with the open file of `rid` off the main thread; an unknown id is rejected.
    void with_file(InvokeCall const&, std::uint32_t rid, std::function<void(OpenFile&)> work) const;
    std::shared_ptr<ServiceEnvironment> m_environment;
};

// Replaces the file's content as one step: written beside it, flushed, then renamed over it,
// so a failure never leaves a half-written file.
ErrorOr<void> write_file_atomically(std::string const& path, std::span<std::uint8_t const> bytes);

// "file:///a%20b" and "/a b" both give "/a b".
std::string path_from_argument(std::string const&);

} // namespace tourvane
