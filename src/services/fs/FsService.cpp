#include "services/fs/FsService.h"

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

static CommandTable<FsService> const s_commands{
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
};

bool FsService::handle_command(InvokeCall const& call) {
    return s_commands.dispatch(*this, call);
}

std::string path_from_argument(std::string const& text) {
    if (text.rfind("file://", 0) == 0) {
        g_autofree char* path = g_filename_from_uri(text.c_str(), nullptr, nullptr);
        if (path)
            return path;
    }
    return text;
}

ErrorOr<FsService::PathArguments> FsService::PathArguments::decode(ArgumentReader& reader) {
    return PathArguments{path_from_argument(TRY(reader.string("path"))), TRY(reader.object("options"))};
}

ErrorOr<FsService::WriteTextArguments> FsService::WriteTextArguments::decode(ArgumentReader& reader) {
    return WriteTextArguments{path_from_argument(TRY(reader.string("path"))), TRY(reader.string("data"))};
}

ErrorOr<FsService::TwoPathArguments> FsService::TwoPathArguments::decode(ArgumentReader& reader) {
    bool renaming = reader.call().command == "rename";
    auto from = TRY(reader.string(renaming ? "oldPath" : "fromPath"));
    auto to = TRY(reader.string(renaming ? "newPath" : "toPath"));
    return TwoPathArguments{path_from_argument(from), path_from_argument(to)};
}

ErrorOr<FsService::TruncateArguments> FsService::TruncateArguments::decode(ArgumentReader& reader) {
    auto length = TRY(reader.optional_integer("len")).value_or(0);
    if (length < 0)
        return reader.invalid("len", "expected a length of zero or more");
    return TruncateArguments{path_from_argument(TRY(reader.string("path"))), std::uint64_t(length)};
}

ErrorOr<void> write_file_atomically(std::string const& path, std::span<std::uint8_t const> bytes) {
    auto directory = stdfs::path(path).parent_path().string();
    std::string temporary = directory + "/.tourvane-write-XXXXXX";
    int descriptor = mkstemp(temporary.data());
    if (descriptor < 0)
        return Error::from_errno(errno);
    auto fail = [&](int code) {
        ::close(descriptor);
        ::unlink(temporary.c_str());
        return Error::from_errno(code);
    };
    std::size_t written = 0;
    while (written < bytes.size()) {
        auto count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        written += std::size_t(count);
    }
    // Files the user writes get the usual permissions, not mkstemp's owner-only ones.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, 0666 & ~mask);
    if (fsync(descriptor) != 0)
        return fail(errno);
    if (::close(descriptor) != 0) {
        ::unlink(temporary.c_str());
        return Error::from_errno(errno);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return Error::from_errno(code);
    }
    return {};
}

static ErrorOr<Bytes> read_whole_file(std::string const& path) {
    std::ifstream input(path, std::ios::binary);
    if (!input)
        return Error::from_errno(errno ? errno : ENOENT);
    return Bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
}

void FsService::write_file(InvokeCall const& call, NoArguments) {
    auto encoded = call.header("path");
    if (encoded.empty())
        return call.reject("missing file path");
    g_autofree char* decoded = g_uri_unescape_string(encoded.c_str(), nullptr);
    if (!decoded || !g_utf8_validate(decoded, -1, nullptr))
        return call.reject("path is not a valid UTF-8");
    auto const* bytes = std::get_if<Bytes>(&call.body);
    if (!bytes)
        return call.reject("unexpected invoke body");
    auto path = scope().check(path_from_argument(decoded), call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    run_in_background([call, path = path.release_value()] {
        auto const& data = std::get<Bytes>(call.body);
        auto written = write_file_atomically(path, data);
        written.is_error() ? call.reject(written.error().message()) : call.resolve(nullptr);
    });
}

void FsService::read_file(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    run_in_background([call, path = path.release_value()] {
        auto bytes = read_whole_file(path);
        bytes.is_error() ? call.reject(bytes.error().message()) : call.resolve_bytes(bytes.release_value());
    });
}

void FsService::read_text_file(InvokeCall const& call, PathArguments arguments) {
    read_file(call, std::move(arguments));
}

void FsService::write_text_file(InvokeCall const& call, WriteTextArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    run_in_background([call, path = path.release_value(), data = std::move(arguments.data)] {
        auto written =
            write_file_atomically(path, {reinterpret_cast<std::uint8_t const*>(data.data()), data.size()});
        written.is_error() ? call.reject(written.error().message()) : call.resolve(nullptr);
    });
}

void FsService::mkdir(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    bool recursive = arguments.options.value("recursive", false);
    run_in_background([call, path = path.release_value(), recursive] {
        std::error_code error;
        if (recursive)
            stdfs::create_directories(path, error);
        else if (::mkdir(path.c_str(), 0777) != 0)
            return call.reject(Error::from_errno(errno).message());
        error ? call.reject(error.message()) : call.resolve(nullptr);
    });
}

void FsService::exists(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    std::error_code error;
    call.resolve(stdfs::exists(path.value(), error));
}

void FsService::remove(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    bool recursive = arguments.options.value("recursive", false);
    run_in_background([call, path = path.release_value(), recursive] {
        std::error_code error;
        recursive ? (void)stdfs::remove_all(path, error) : (void)stdfs::remove(path, error);
        error ? call.reject(error.message()) : call.resolve(nullptr);
    });
}

void FsService::stat(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    struct stat info {};
    if (::stat(path.value().c_str(), &info) != 0)
        return call.reject(Error::from_errno(errno).message());
    call.resolve({{"isFile", S_ISREG(info.st_mode)},
                  {"isDirectory", S_ISDIR(info.st_mode)},
                  {"isSymlink", false},
                  {"size", info.st_size},
                  {"mtime", std::int64_t(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000},
                  {"mode", info.st_mode}});
}

void FsService::read_dir(InvokeCall const& call, PathArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    std::error_code error;
    nlohmann::json entries = nlohmann::json::array();
    for (auto const& entry : stdfs::directory_iterator(path.value(), error))
        entries.push_back({{"name", entry.path().filename().string()},
                           {"isDirectory", entry.is_directory()},
                           {"isFile", entry.is_regular_file()},
                           {"isSymlink", entry.is_symlink()}});
    error ? call.reject(error.message()) : call.resolve(entries);
}

void FsService::copy_file(InvokeCall const& call, TwoPathArguments arguments) {
    auto from = scope().check(arguments.from, call.access.scope);
    auto to = scope().check(arguments.to, call.access.scope);
    if (from.is_error() || to.is_error())
        return call.reject((from.is_error() ? from.error() : to.error()).message());
    run_in_background([call, from = from.release_value(), to = to.release_value()] {
        std::error_code error;
        stdfs::copy_file(from, to, stdfs::copy_options::overwrite_existing, error);
        error ? call.reject(error.message()) : call.resolve(nullptr);
    });
}

void FsService::rename(InvokeCall const& call, TwoPathArguments arguments) {
    auto from = scope().check(arguments.from, call.access.scope);
    auto to = scope().check(arguments.to, call.access.scope);
    if (from.is_error() || to.is_error())
        return call.reject((from.is_error() ? from.error() : to.error()).message());
    std::error_code error;
    stdfs::rename(from.value(), to.value(), error);
    error ? call.reject(error.message()) : call.resolve(nullptr);
}

void FsService::truncate(InvokeCall const& call, TruncateArguments arguments) {
    auto path = scope().check(arguments.path, call.access.scope);
    if (path.is_error())
        return call.reject(path.error().message());
    std::error_code error;
    stdfs::resize_file(path.value(), arguments.length, error);
    error ? call.reject(error.message()) : call.resolve(nullptr);
}

} // namespace tourvane
