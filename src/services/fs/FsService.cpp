/*
 * Answers the page's file commands, either by path or by a resource id that an earlier command
 * handed out. Path commands check the scope first and then do the disk work in the background on
 * the canonical path, where the call is also answered. The commands that open a file or a line
 * reader store it as a resource of the calling webview. Later commands look that resource up by id
 * and owner, with no new scope check, since the path was checked at opening. A helper that returns
 * no path has already rejected the call, so its caller must just return.
 */
#include "services/fs/FsService.h"

#include "ipc/Channels.h"
#include "services/common/Tasks.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tourvane {

namespace stdfs = std::filesystem;

static CommandTable<FsService> const s_fs_commands{
    command("write_file", &FsService::write_file),
    command("read_file", &FsService::read_file),
    command("read_text_file", &FsService::read_text_file),
    command("write_text_file", &FsService::write_text_file),
    command("mkdir", &FsService::mkdir),
    command("exists", &FsService::exists),
    command("remove", &FsService::remove),
    command("stat", &FsService::stat),
    command("read_dir", &FsService::read_dir),
    command("copy_file", &FsService::copy_file),
    command("rename", &FsService::rename),
    command("truncate", &FsService::truncate),
    command("lstat", &FsService::lstat),
    command("size", &FsService::size),
    command("open", &FsService::open),
    command("create", &FsService::create),
    command("read", &FsService::read),
    command("write", &FsService::write),
    command("seek", &FsService::seek),
    command("fstat", &FsService::fstat),
    command("ftruncate", &FsService::ftruncate),
    command("read_text_file_lines", &FsService::read_text_file_lines),
    command("read_text_file_lines_next", &FsService::read_text_file_lines_next),
};

bool FsService::handle_command(InvokeCall const& call) {
    return s_fs_commands.dispatch(*this, call);
}

std::string path_from_argument(std::string const& text) {
    if (text.rfind("file://", 0) == 0) {
        g_autofree char* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
        if (path)
            return path;
    }
    return text;
}

// TRY leaves at the first bad argument, so the handler gets either a complete structure or is not
// reached with one. An absent recursive counts as false.
ErrorOr<FsService::PathArguments> FsService::PathArguments::decode(ArgumentReader& reader) {
    auto path = path_from_argument(TRY(reader.string("path")));
    auto options = TRY(reader.nested("options"));
    return PathArguments{std::move(path), TRY(options.optional_bool("recursive")).value_or(false)};
}

ErrorOr<FsService::OpenArguments> FsService::OpenArguments::decode(ArgumentReader& reader) {
    auto path = path_from_argument(TRY(reader.string("path")));
    auto options = TRY(reader.nested("options"));
    return OpenArguments{std::move(path), TRY(OpenMode::decode(options))};
}

// A failed read of rid is passed on by TRY, while an absent one gets its own message here.
static ErrorOr<std::uint32_t> required_rid(ArgumentReader& reader) {
    auto rid = TRY(reader.optional_u32("rid"));
    if (!rid)
        return reader.invalid("rid", "command " + reader.call().command + " missing required key rid");
    return *rid;
}

ErrorOr<FsService::HandleArguments> FsService::HandleArguments::decode(ArgumentReader& reader) {
    return HandleArguments{TRY(required_rid(reader))};
}

ErrorOr<FsService::ReadArguments> FsService::ReadArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(required_rid(reader));
    auto length = TRY(reader.optional_u32("len"));
    if (!length)
        return reader.invalid("len", "command " + reader.call().command + " missing required key len");
    // Bounds the size of one read before the handle is looked up; exactly max_read_length is still
    // accepted.
    if (*length > max_read_length)
        return reader.invalid("len",
                              "at most " + std::to_string(max_read_length) + " bytes can be read at once");
    return ReadArguments{rid, *length};
}

ErrorOr<FsService::SeekArguments> FsService::SeekArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(required_rid(reader));
    // The offset stays signed, so a seek can go backwards.
    auto offset = TRY(reader.optional_integer("offset"));
    if (!offset)
        return reader.invalid("offset", "command " + reader.call().command + " missing required key offset");
    auto whence = TRY(reader.optional_u32("whence")).value_or(0);
    // Checked while still unsigned, so the later conversion to int only sees 0, 1 or 2.
    if (whence > 2)
        return reader.invalid("whence",
                              "invalid value: " + std::to_string(whence) + ", expected one of: 0, 1, 2");
    return SeekArguments{rid, *offset, int(whence)};
}

ErrorOr<FsService::HandleTruncateArguments>
FsService::HandleTruncateArguments::decode(ArgumentReader& reader) {
    auto rid = TRY(required_rid(reader));
    // An absent length means 0, which empties the file. It is read as signed so that a negative
    // value can be refused: -1 converted straight to uint64_t would become 18446744073709551615.
    auto length = TRY(reader.optional_integer("len")).value_or(0);
    if (length < 0)
        return reader.invalid("len", "expected a length of zero or more");
    return HandleTruncateArguments{rid, std::uint64_t(length)};
}

ErrorOr<FsService::WriteTextArguments> FsService::WriteTextArguments::decode(ArgumentReader& reader) {
    return WriteTextArguments{path_from_argument(TRY(reader.string("path"))), TRY(reader.string("data"))};
}

ErrorOr<FsService::TwoPathArguments> FsService::TwoPathArguments::decode(ArgumentReader& reader) {
    // Both commands share this structure but name their keys differently: rename sends oldPath and
    // newPath, copy_file sends fromPath and toPath.
    bool renaming = reader.call().command == "rename";
    auto from = TRY(reader.string(renaming ? "oldPath" : "fromPath"));
    auto to = TRY(reader.string(renaming ? "newPath" : "toPath"));
    return TwoPathArguments{path_from_argument(from), path_from_argument(to)};
}

ErrorOr<FsService::TruncateArguments> FsService::TruncateArguments::decode(ArgumentReader& reader) {
    // Follows the same rule as the handle variant: an absent length empties the file and a
    // negative one is refused.
    auto length = TRY(reader.optional_integer("len")).value_or(0);
    if (length < 0)
        return reader.invalid("len", "expected a length of zero or more");
    return TruncateArguments{path_from_argument(TRY(reader.string("path"))), std::uint64_t(length)};
}

// Writes the bytes to a temporary file and renames it over the target, so a reader of the path
// sees the old content or the new content, not a half-written file. When a write fails, the target
// is untouched and the temporary file is unlinked. The parent folder must exist, or mkstemp fails.
ErrorOr<void> write_file_atomically(std::string const& path, std::span<std::uint8_t const> bytes) {
    auto directory = stdfs::path(path).parent_path().string();
    // The temporary file sits beside the target because rename cannot cross file systems. mkstemp
    // fills in the X characters in place, so this string then holds the real name.
    std::string temporary = directory + "/.tourvane-write-XXXXXX";
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return Error::from_errno(errno);
    // The error code is passed by value because close and unlink may both overwrite errno.
    auto fail = [&](int code) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return Error::from_errno(code);
    };
    std::size_t written = 0;
    // write may take fewer bytes than offered: if 4 of 10 are taken, the next round starts at
    // offset 4 with 6 left. An empty span skips the loop and produces an empty file.
    while (written < bytes.size()) {
        auto count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            // A signal interrupted the call before anything was written, so the same range is
            // tried again.
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += std::size_t(count);
    }
    // Files the user writes get the usual permissions, not mkstemp's owner-only ones.
    mode_t mask = umask(0);
    umask(mask);
    // With a umask of 0022 this gives 0644.
    fchmod(descriptor, 0666 & ~mask);
    // The data is flushed before the rename; otherwise a crash could leave the target name on a
    // file whose content never reached the disk.
    if (fsync(descriptor) != 0)
        return fail(errno);
    if (::close(descriptor) != 0) {
        ::unlink(temporary.c_str());
        return Error::from_errno(errno);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because unlink may change errno.
        int code = errno;
        ::unlink(temporary.c_str());
        return Error::from_errno(code);
    }
    return {};
}

// Reads until read returns 0 and does not depend on a size asked beforehand, so a file that grows
// or shrinks meanwhile is still read to its end.
static ErrorOr<Bytes> read_whole_file(std::string const& path) {
    int descriptor = TRY(open_regular_file(path, O_RDONLY));
    Bytes bytes;
    for (;;) {
        auto filled = bytes.size();
        // The buffer grows by 64 KiB for each read and is cut back to what arrived. A 100-byte
        // file goes from 65536 down to 100, then to 65636 and back to 100 when the end is found.
        bytes.resize(filled + 64 * 1024);
        auto count = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) {
            bytes.resize(filled);
            continue;
        }
        if (count <= 0) {
            // close may overwrite errno, so the code of the failed read is kept before the
            // descriptor is released.
            int code = errno;
            bytes.resize(filled);
            ::close(descriptor);
            if (count < 0)
                return Error::from_errno(code);
            return bytes;
        }
        bytes.resize(filled + std::size_t(count));
    }
}

// Answers a call whose work reported only an error code.
static void settle(InvokeCall const& call, std::error_code const& error) {
    // An error_code converts to true when it holds an error; success is answered with null.
    error ? call.reject(error.message()) : call.resolve(nullptr);
}

static void settle(InvokeCall const& call, ErrorOr<void> const& done) {
    done.is_error() ? call.reject(done.error().message()) : call.resolve(nullptr);
}

// Returns the canonical path, or rejects the call itself and returns nothing. Callers must not
// answer the call again in that case.
std::optional<std::string> FsService::allowed_path(InvokeCall const& call, std::string const& path) const {
    auto checked = scope().check(path, call.access.scope);
    if (checked.is_error()) {
        call.reject(checked.error().message());
        return std::nullopt;
    }
    return checked.release_value();
}

std::optional<std::pair<std::string, std::string>>
FsService::allowed_paths(InvokeCall const& call, TwoPathArguments const& arguments) const {
    auto from = allowed_path(call, arguments.from);
    // The second path is checked only if the first passed, so two forbidden paths still lead to a
    // single rejection.
    auto to = from ? allowed_path(call, arguments.to) : std::nullopt;
    if (!to)
        return std::nullopt;
    return std::pair{std::move(*from), std::move(*to)};
}

// The scope check happens before anything is queued, so work does not run for a refused path. The
// path handed to work is the canonical one and should be used instead of the argument the page
// sent.
void FsService::in_background(InvokeCall const& call, std::string const& path,
                              std::function<void(std::string const& path)> work) const {
    auto allowed = allowed_path(call, path);
    if (allowed)
        run_in_background([work = std::move(work), path = std::move(*allowed)] { work(path); });
}

void FsService::write_file(InvokeCall const& call, NoArguments) {
    // The body carries the raw file bytes, so the path travels percent-encoded in a header.
    auto encoded = call.header("path");
    if (encoded.empty())
        return call.reject("missing file path");
    // Unescaping gives null for a malformed escape or an encoded NUL. The bytes it does produce
    // can be any sequence, hence the separate UTF-8 check.
    g_autofree char* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
    if (!decoded || !g_utf8_validate(decoded, -1, nullptr))
        return call.reject("path is not a valid UTF-8");
    // Tested here so that std::get in the background task cannot throw on a body of another type.
    auto const* bytes = std::get_if<Bytes>(&call.body);
    if (!bytes)
        return call.reject("unexpected invoke body");
    in_background(call, path_from_argument(decoded), [call](std::string const& path) {
        settle(call, write_file_atomically(path, std::get<Bytes>(call.body)));
    });
}

void FsService::read_file(InvokeCall const& call, PathArguments arguments) {
    // Captures the call by value, because the task may run after this method has returned.
    in_background(call, arguments.path, [call](std::string const& path) {
        auto bytes = read_whole_file(path);
        bytes.is_error() ? call.reject(bytes.error().message()) : call.resolve_bytes(bytes.release_value());
    });
}

void FsService::read_text_file(InvokeCall const& call, PathArguments arguments) {
    // The page gets the same raw bytes as from read_file; nothing here checks that they are valid
    // UTF-8.
    read_file(call, std::move(arguments));
}

void FsService::write_text_file(InvokeCall const& call, WriteTextArguments arguments) {
    // Only data is moved out of arguments, so arguments.path stays usable. The closure owns the
    // text, which keeps the span built from it valid during the write.
    in_background(call, arguments.path, [call, data = std::move(arguments.data)](std::string const& path) {
        settle(call, write_file_atomically(
                         path, {reinterpret_cast<std::uint8_t const*>(data.data()), data.size()}));
    });
}

void FsService::mkdir(InvokeCall const& call, PathArguments arguments) {
    bool recursive = arguments.recursive;
    in_background(call, arguments.path, [call, recursive](std::string const& path) {
        std::error_code error;
        // The two branches differ for a folder that already exists: create_directories treats it
        // as success, while the plain mkdir reports an error. After a successful plain mkdir,
        // error is still empty and the call resolves with null.
        if (recursive)
            stdfs::create_directories(path, error);
        else if (::mkdir(path.c_str(), 0777) != 0)
            return call.reject(Error::from_errno(errno).message());
        settle(call, error);
    });
}

void FsService::exists(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [call](std::string const& path) {
        std::error_code error;
        // The error is not passed on: a path whose status cannot be read is answered with false.
        call.resolve(stdfs::exists(path, error));
    });
}

void FsService::remove(InvokeCall const& call, PathArguments arguments) {
    bool recursive = arguments.recursive;
    in_background(call, arguments.path, [call, recursive](std::string const& path) {
        std::error_code error;
        // Removing a missing path is not an error in either form, and without recursive a folder
        // that still has entries is one. The casts give both branches the same type, as the two
        // functions return different ones.
        recursive ? (void)stdfs::remove_all(path, error) : (void)stdfs::remove(path, error);
        settle(call, error);
    });
}

void FsService::stat(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [call](std::string const& path) {
        // The struct keyword and the leading :: are needed because the member function stat hides
        // the C type and the C function of that name.
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0)
            return call.reject(Error::from_errno(errno).message());
        call.resolve(stat_record(info, false));
    });
}

void FsService::lstat(InvokeCall const& call, PathArguments arguments) {
    // The scope is checked on the resolved path; the link itself is what lstat describes.
    in_background(call, arguments.path, [call, given = arguments.path](std::string const&) {
        struct stat info {};
        if (::lstat(given.c_str(), &info) != 0)
            return call.reject(Error::from_errno(errno).message());
        // The second argument is true only for a link, which lstat can see because it does not
        // follow the last component.
        call.resolve(stat_record(info, S_ISLNK(info.st_mode)));
    });
}

void FsService::size(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [call](std::string const& path) {
        std::error_code error;
        // A status error here also leads into this branch, and file_size then sets error afresh,
        // so a missing path is rejected with the message from file_size.
        if (!stdfs::is_directory(path, error)) {
            auto bytes = stdfs::file_size(path, error);
            return error ? call.reject(error.message()) : call.resolve(bytes);
        }
        // Adds up regular files at every depth: files of 10 and 20 bytes in different subfolders
        // give 30, and the folders themselves count nothing.
        std::uint64_t total = 0;
        for (auto it = stdfs::recursive_directory_iterator(path, error); !error && it != stdfs::end(it);
             it.increment(error))
            if (it->is_regular_file(error))
                total += it->file_size(error);
        error ? call.reject(error.message()) : call.resolve(total);
    });
}

void FsService::read_dir(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [call](std::string const& path) {
        std::error_code error;
        // Created as an array explicitly, so an empty folder is answered with an empty list and
        // not with null.
        nlohmann::json entries = nlohmann::json::array();
        // Names that are not UTF-8 reach the page with U+FFFD in place of their bad bytes.
        for (auto const& entry : stdfs::directory_iterator(path, error))
            entries.push_back({{"name", entry.path().filename().string()},
                               {"isDirectory", entry.is_directory()},
                               {"isFile", entry.is_regular_file()},
                               {"isSymlink", entry.is_symlink()}});
        error ? call.reject(error.message()) : call.resolve(entries);
    });
}

void FsService::copy_file(InvokeCall const& call, TwoPathArguments arguments) {
    // Both paths are checked before the task is queued, so a forbidden target is refused before
    // the source is touched.
    auto paths = allowed_paths(call, arguments);
    if (!paths)
        return;
    run_in_background([call, paths = std::move(*paths)] {
        std::error_code error;
        // Without overwrite_existing, a target file that already exists would be an error.
        stdfs::copy_file(paths.first, paths.second, stdfs::copy_options::overwrite_existing, error);
        settle(call, error);
    });
}

void FsService::rename(InvokeCall const& call, TwoPathArguments arguments) {
    auto paths = allowed_paths(call, arguments);
    if (!paths)
        return;
    run_in_background([call, paths = std::move(*paths)] {
        std::error_code error;
        // An existing target file is replaced. Unlike copy_file, this fails when the two paths are
        // on different file systems.
        stdfs::rename(paths.first, paths.second, error);
        settle(call, error);
    });
}

void FsService::truncate(InvokeCall const& call, TruncateArguments arguments) {
    in_background(call, arguments.path, [call, length = arguments.length](std::string const& path) {
        std::error_code error;
        // A longer length extends the file with zero bytes and a shorter one cuts it. A missing
        // file is an error and is not created.
        stdfs::resize_file(path, length, error);
        settle(call, error);
    });
}

// Registers the resource in the table of the calling webview and answers with what add returns.
// Later commands find it by the id together with the window and webview labels.
void FsService::answer_handle(InvokeCall const& call, std::shared_ptr<Resource> resource) const {
    call.settle(m_environment->resources->for_webview(call.webview_label).add(std::move(resource)));
}

void FsService::with_file(InvokeCall const& call, std::uint32_t rid,
                          std::function<void(OpenFile&)> work) const {
    // The cast gives null both when the lookup finds nothing and when the id belongs to another
    // kind of resource, such as a LineReader. Both get the same message.
    auto file = std::dynamic_pointer_cast<OpenFile>(
        m_environment->resources->look_up(rid, {call.window_label, call.webview_label}));
    if (!file)
        return call.reject("The resource id " + std::to_string(rid) + " is invalid.");
    // The task holds its own shared pointer, so the file object lives until work is done even if
    // the handle is closed meanwhile.
    run_in_background([file, work = std::move(work)] { work(*file); });
}

void FsService::open(InvokeCall const& call, OpenArguments arguments) {
    in_background(call, arguments.path, [this, call, mode = arguments.mode](std::string const& path) {
        // The file is opened in the background on the canonical path, and only a successful open
        // creates a handle.
        auto file = OpenFile::open(path, mode);
        file.is_error() ? call.reject(file.error().message()) : answer_handle(call, file.release_value());
    });
}

void FsService::create(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [this, call](std::string const& path) {
        // Same path as open, but the mode is fixed here and does not come from the page.
        auto file = OpenFile::open(path, OpenMode::for_create());
        file.is_error() ? call.reject(file.error().message()) : answer_handle(call, file.release_value());
    });
}

void FsService::read(InvokeCall const& call, ReadArguments arguments) {
    // The length was already bounded by ReadArguments::decode, so no further limit is needed here.
    with_file(call, arguments.rid, [call, length = arguments.length](OpenFile& file) {
        auto bytes = file.read(length);
        bytes.is_error() ? call.reject(bytes.error().message()) : call.resolve_bytes(bytes.release_value());
    });
}

void FsService::write(InvokeCall const& call, NoArguments) {
    // As in write_file, the body is taken up by raw bytes, so the id has to come from a header.
    auto rid = parse_u32(call.header("rid"));
    if (!rid)
        return call.reject(
            "invalid args `rid` for command `write`: expected the resource id in the rid header");
    // The type is tested before the task is queued, as the std::get below relies on it.
    auto const* bytes = std::get_if<Bytes>(&call.body);
    if (!bytes)
        return call.reject("unexpected invoke body");
    with_file(call, *rid, [call](OpenFile& file) {
        auto written = file.write(std::get<Bytes>(call.body));
        written.is_error() ? call.reject(written.error().message()) : call.resolve(written.value());
    });
}

void FsService::seek(InvokeCall const& call, SeekArguments arguments) {
    with_file(call, arguments.rid, [call, arguments](OpenFile& file) {
        // The page gets the value seek returns, so it need not work out the position itself.
        auto position = file.seek(arguments.offset, arguments.whence);
        position.is_error() ? call.reject(position.error().message()) : call.resolve(position.value());
    });
}

void FsService::fstat(InvokeCall const& call, HandleArguments arguments) {
    with_file(call, arguments.rid, [call](OpenFile& file) {
        // The status comes from the open file and not from its path, so it still describes this
        // file after a rename.
        auto info = file.status();
        info.is_error() ? call.reject(info.error().message())
                        : call.resolve(stat_record(info.value(), false));
    });
}

void FsService::ftruncate(InvokeCall const& call, HandleTruncateArguments arguments) {
    // The length was checked in decode and is never negative here; the ErrorOr form of settle
    // answers with null or the error.
    with_file(call, arguments.rid,
              [call, length = arguments.length](OpenFile& file) { settle(call, file.truncate(length)); });
}

// Hands out a handle to a line reader and no text. The page then calls read_text_file_lines_next
// with that id until it gets null.
void FsService::read_text_file_lines(InvokeCall const& call, PathArguments arguments) {
    in_background(call, arguments.path, [this, call](std::string const& path) {
        auto reader = LineReader::open(path);
        reader.is_error() ? call.reject(reader.error().message())
                          : answer_handle(call, reader.release_value());
    });
}

void FsService::read_text_file_lines_next(InvokeCall const& call, HandleArguments arguments) {
    ResourceTables::Owner owner{call.window_label, call.webview_label};
    // with_file does not fit here: it accepts only OpenFile, and the id and owner are needed again
    // to close the handle.
    auto reader =
        std::dynamic_pointer_cast<LineReader>(m_environment->resources->look_up(arguments.rid, owner));
    if (!reader)
        return call.reject("The resource id " + std::to_string(arguments.rid) + " is invalid.");
    // The captured reader stays valid even after the table entry is closed inside this task.
    run_in_background([this, call, reader, rid = arguments.rid, owner] {
        auto line = reader->next_line();
        if (line.is_error())
            return call.reject(line.error().message());
        // An empty optional marks the end of the file, so an empty line, which is a present but
        // empty string, does not stop the page's loop.
        if (!line.value()) {
            // At the end the handle is closed; the page needs no close of its own.
            (void)m_environment->resources->close(rid, owner);
            return call.resolve(nullptr);
        }
        call.resolve(*line.value());
    });
}

} // namespace tourvane
