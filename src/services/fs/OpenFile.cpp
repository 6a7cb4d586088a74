/*
 * Opens regular files for the `fs` service and wraps them as resources that can be closed while
 * other threads still hold them. OpenMode turns a page's options into open flags, and both
 * OpenFile::open and LineReader::open get their descriptor from open_regular_file, then own it.
 * The operations and the close callback take the object's lock, and a closed object is marked by
 * -1 or a null stream, so a late call gets an error. stat_record separately turns a stat result
 * into the JSON that pages receive.
 */
#include "services/fs/OpenFile.h"

#include "ipc/Arguments.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tourvane {

ErrorOr<OpenMode> OpenMode::decode(ArgumentReader& options) {
    OpenMode mode;
    mode.write = TRY(options.optional_bool("write")).value_or(false);
    mode.append = TRY(options.optional_bool("append")).value_or(false);
    mode.truncate = TRY(options.optional_bool("truncate")).value_or(false);
    mode.create = TRY(options.optional_bool("create")).value_or(false);
    mode.create_new = TRY(options.optional_bool("createNew")).value_or(false);
    // Decoded after write and append because its default depends on them: no options means reading
    // alone, {write: true} means writing alone, and {read: false} by itself leaves nothing and is
    // refused below.
    mode.read = TRY(options.optional_bool("read")).value_or(!mode.write && !mode.append);
    auto permissions = TRY(options.optional_u32("mode")).value_or(0666);
    // JSON has no octal numbers, so a page sends 0644 as 420; the largest value accepted is 4095.
    if (permissions > 07777)
        return options.invalid("mode", "expected permission bits from 0 to 0o7777");
    mode.mode = permissions;
    if (!mode.read && !mode.write && !mode.append)
        return options.invalid("read", "a file must be opened for reading, writing or appending");
    return mode;
}

OpenMode OpenMode::for_create() {
    OpenMode mode;
    mode.read = false;
    mode.write = mode.create = mode.truncate = true;
    return mode;
}

// Appending counts as writing, so read with append gives O_RDWR | O_APPEND, while for_create gives
// O_WRONLY | O_TRUNC | O_CREAT, each with O_CLOEXEC.
int OpenMode::flags() const {
    bool writing = write || append;
    int flags = (read && writing) ? O_RDWR : writing ? O_WRONLY : O_RDONLY;
    if (append)
        flags |= O_APPEND;
    if (truncate)
        flags |= O_TRUNC;
    // Tested before create, so it wins when both are set: O_EXCL makes the open fail if the file
    // already exists.
    if (create_new)
        flags |= O_CREAT | O_EXCL;
    else if (create)
        flags |= O_CREAT;
    return flags | O_CLOEXEC;
}

ErrorOr<int> open_regular_file(std::string const& path, int flags, mode_t mode) {
    // O_NOCTTY keeps a terminal device from becoming the controlling terminal in the moment before
    // it is refused. O_CLOEXEC is repeated here because LineReader passes a bare O_RDONLY.
    int descriptor = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (descriptor < 0)
        return Error::from_errno(errno);
    struct stat info {};
    // Asks the descriptor and not the path, so the file checked is the very one that was opened,
    // even if the path is replaced meanwhile.
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        return Error::with_kind("Io", "not a regular file: " + path);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    return descriptor;
}

ErrorOr<std::shared_ptr<OpenFile>> OpenFile::open(std::string const& path, OpenMode const& mode) {
    int descriptor = TRY(open_regular_file(path, mode.flags(), mode_t(mode.mode)));
    // The constructor is private, so std::make_shared could not call it.
    return std::shared_ptr<OpenFile>(new OpenFile(descriptor));
}

// The base is built before m_descriptor is set, so the callback must not run until construction is
// over.
OpenFile::OpenFile(int descriptor) : Resource([this] { close_descriptor(); }), m_descriptor(descriptor) {
}

OpenFile::~OpenFile() {
    close_descriptor();
}

// Waiting for the lock keeps a running read or write from losing its descriptor halfway. The
// callback and the destructor may both come here; -1 makes the second pass do nothing, where a
// repeated close could hit another file that was given the same number.
void OpenFile::close_descriptor() {
    std::lock_guard guard(m_lock);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
}

ErrorOr<Bytes> OpenFile::read(std::size_t length) {
    std::lock_guard guard(m_lock);
    if (m_descriptor < 0)
        return Error::from_errno(EBADF);
    // The full length is allocated before reading, so the caller must limit it.
    Bytes bytes(length);
    std::size_t filled = 0;
    // Goes on until the length is reached or the file ends: with 3 bytes left and 100 asked for,
    // one pass brings 3, the next brings 0, and the result shrinks to 3.
    while (filled < length) {
        auto count = ::read(m_descriptor, bytes.data() + filled, length - filled);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Error::from_errno(errno);
        if (count == 0)
            break;
        filled += std::size_t(count);
    }
    bytes.resize(filled);
    return bytes;
}

ErrorOr<std::size_t> OpenFile::write(std::span<std::uint8_t const> bytes) {
    std::lock_guard guard(m_lock);
    if (m_descriptor < 0)
        return Error::from_errno(EBADF);
    std::size_t written = 0;
    // The system may take only part of the data: if 4 of 10 bytes are accepted, the next pass
    // offers the remaining 6 from offset 4.
    while (written < bytes.size()) {
        auto count = ::write(m_descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return Error::from_errno(errno);
        written += std::size_t(count);
    }
    return written;
}

// Needs no check for a closed file, nor do status and truncate: the system call itself fails with
// EBADF on -1. Any whence other than 0 or 1 counts from the end, so the caller must refuse values
// outside 0 to 2.
ErrorOr<std::uint64_t> OpenFile::seek(std::int64_t offset, int whence) {
    std::lock_guard guard(m_lock);
    auto position = ::lseek(m_descriptor, off_t(offset),
                            whence == 0   ? SEEK_SET
                            : whence == 1 ? SEEK_CUR
                                          : SEEK_END);
    if (position < 0)
        return Error::from_errno(errno);
    return std::uint64_t(position);
}

ErrorOr<struct stat> OpenFile::status() {
    std::lock_guard guard(m_lock);
    struct stat info {};
    if (::fstat(m_descriptor, &info) != 0)
        return Error::from_errno(errno);
    return info;
}

ErrorOr<void> OpenFile::truncate(std::uint64_t length) {
    std::lock_guard guard(m_lock);
    if (::ftruncate(m_descriptor, off_t(length)) != 0)
        return Error::from_errno(errno);
    return {};
}

ErrorOr<std::shared_ptr<LineReader>> LineReader::open(std::string const& path) {
    int descriptor = TRY(open_regular_file(path, O_RDONLY));
    // On success the stream owns the descriptor and fclose closes it; on failure it is still ours
    // to close, with errno saved first because close may change it.
    FILE* file = ::fdopen(descriptor, "rb");
    if (!file) {
        int code = errno;
        ::close(descriptor);
        return Error::from_errno(code);
    }
    return std::shared_ptr<LineReader>(new LineReader(file));
}

LineReader::LineReader(FILE* file)
    : Resource([this] {
          // Clears m_file as it closes, so a later next_line answers EBADF and the destructor does
          // not close the stream again.
          std::lock_guard guard(m_lock);
          if (m_file)
              std::fclose(std::exchange(m_file, nullptr));
      }),
      m_file(file) {
}

LineReader::~LineReader() {
    if (m_file)
        std::fclose(m_file);
}

ErrorOr<std::optional<std::string>> LineReader::next_line() {
    std::lock_guard guard(m_lock);
    if (!m_file)
        return Error::from_errno(EBADF);
    char* buffer = nullptr;
    std::size_t capacity = 0;
    // getline returns -1 both at the end and on failure. Only errno tells them apart, so it is
    // cleared before the call and saved before the buffer is freed.
    errno = 0;
    auto length = ::getline(&buffer, &capacity, m_file);
    if (length < 0) {
        int code = errno;
        std::free(buffer);
        if (code != 0)
            return Error::from_errno(code);
        return std::optional<std::string>{};
    }
    // The length includes the line ending and any zero bytes within the line. "first\r\n" loses
    // "\n", then "\r"; a blank line becomes an empty string, which differs from the empty optional
    // at the end.
    std::string line(buffer, std::size_t(length));
    std::free(buffer);
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return std::optional<std::string>(std::move(line));
}

// Whole milliseconds, the rest cut off: 2 s and 345678901 ns give 2345.
static std::int64_t milliseconds(struct timespec const& time) {
    return std::int64_t(time.tv_sec) * 1000 + time.tv_nsec / 1000000;
}

// The caller supplies is_symlink, since a stat that followed a link describes its target. readonly
// means that nobody has a write bit, so 0444 gives true and 0644 false; mode keeps the file type
// bits, making a regular 0644 file 33188.
nlohmann::json stat_record(struct stat const& info, bool is_symlink) {
    return {{"isFile", S_ISREG(info.st_mode)},
            {"isDirectory", S_ISDIR(info.st_mode)},
            {"isSymlink", is_symlink},
            {"size", std::uint64_t(info.st_size)},
            {"mtime", milliseconds(info.st_mtim)},
            {"atime", milliseconds(info.st_atim)},
            {"birthtime", nullptr},
            {"readonly", (info.st_mode & 0222) == 0},
            {"dev", std::uint64_t(info.st_dev)},
            {"ino", std::uint64_t(info.st_ino)},
            {"mode", std::uint32_t(info.st_mode)},
            {"nlink", std::uint64_t(info.st_nlink)},
            {"uid", std::uint32_t(info.st_uid)},
            {"gid", std::uint32_t(info.st_gid)},
            {"blksize", std::uint64_t(info.st_blksize)},
            {"blocks", std::uint64_t(info.st_blocks)}};
}

} // namespace tourvane
