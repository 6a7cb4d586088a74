/*
 * Unpacks a gzip-compressed tar archive into a folder in one forward pass. ArchiveReader inflates
 * the stream through GIO, and the loop in unpack_update_package() reads a 512-byte header, checks
 * it and then consumes the entry's data with its padding; reading any other amount would put the
 * next header out of step. Names go through inside_path() before a path is built from them, and
 * only regular files and folders are written. After an error the entries already written stay in
 * the target folder, so clearing it is up to the caller.
 */
#include "services/updater/UpdatePackage.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gio/gio.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tourvane {

namespace {

constexpr std::size_t block_size = 512;
// A long name or a pax record set is read whole: never more than this.
constexpr std::uint64_t max_metadata_bytes = 64 * 1024;

Error refused(std::string const& why) {
    return Error::with_kind("Update", "cannot unpack the update package: " + why);
}

// Owns one reference to the inflating stream. The move constructor leaves null behind, so the
// reference is dropped once, and declaring it rules out copies.
class ArchiveReader {
public:
    static ErrorOr<ArchiveReader> open(std::string const& path) {
        g_autoptr(GFile) file = g_file_new_for_path(path.c_str());
        GError* error = nullptr;
        GFileInputStream* raw = g_file_read(file, nullptr, &error);
        if (!raw) {
            std::string message = error ? error->message : "cannot open it";
            g_clear_error(&error);
            return refused(message);
        }
        g_autoptr(GZlibDecompressor) gunzip = g_zlib_decompressor_new(G_ZLIB_COMPRESSOR_FORMAT_GZIP);
        auto* stream = g_converter_input_stream_new(G_INPUT_STREAM(raw), G_CONVERTER(gunzip));
        // The converter stream holds its own reference to the file stream, so ours is given up
        // here.
        g_object_unref(raw);
        return ArchiveReader(stream);
    }
    ArchiveReader(ArchiveReader&& other) noexcept : m_stream(std::exchange(other.m_stream, nullptr)) {}
    ~ArchiveReader() {
        if (m_stream)
            g_object_unref(m_stream);
    }

    // Exactly `size` bytes, or an error (a short archive is an error too).
    ErrorOr<void> read(std::uint8_t* into, std::size_t size) {
        gsize got = 0;
        GError* error = nullptr;
        // At the end of the stream GIO reports success with fewer bytes, so the count has to be
        // compared as well.
        if (!g_input_stream_read_all(m_stream, into, size, &got, nullptr, &error) || got != size) {
            std::string message = error ? error->message : "the archive ends in the middle of an entry";
            g_clear_error(&error);
            return refused(message);
        }
        return {};
    }
    // Reads the bytes and drops them instead of seeking, so an archive that ends inside the
    // skipped part is an error here too.
    ErrorOr<void> skip(std::uint64_t size) {
        std::array<std::uint8_t, 64 * 1024> buffer{};
        while (size > 0) {
            auto part = std::size_t(std::min<std::uint64_t>(size, buffer.size()));
            TRY(read(buffer.data(), part));
            size -= part;
        }
        return {};
    }

private:
    explicit ArchiveReader(GInputStream* stream) : m_stream(stream) {}
    GInputStream* m_stream;
};

// Rounds up to whole blocks: 0 stays 0, 1 and 512 give 512, and 513 gives 1024.
std::uint64_t padded(std::uint64_t size) {
    return (size + block_size - 1) / block_size * block_size;
}

// A numeric field: octal digits (space or NUL ended), or base 256 when the first byte's high bit is set.
std::optional<std::uint64_t> number_field(std::uint8_t const* field, std::size_t length) {
    std::uint64_t value = 0;
    if (field[0] & 0x80) {
        if (field[0] != 0x80)
            return std::nullopt; // negative, or too large for us
        for (std::size_t i = 1; i < length; ++i) {
            // A value with any of its top 8 bits set would lose them in the shift below.
            if (value >> 56)
                return std::nullopt;
            value = (value << 8) | field[i];
        }
        return value;
    }
    std::size_t i = 0;
    while (i < length && field[i] == ' ')
        ++i;
    // Stops at the first character that is not an octal digit, so "0000644" gives 420 and a field
    // without digits gives 0. Below 2^60, multiplying by 8 cannot overflow.
    for (; i < length && field[i] >= '0' && field[i] <= '7'; ++i) {
        if (value >> 60)
            return std::nullopt;
        value = value * 8 + (field[i] - '0');
    }
    return value;
}

// A name that fills its field has no NUL after it, so the length is bounded by the field.
std::string text_field(std::uint8_t const* field, std::size_t length) {
    auto const* characters = reinterpret_cast<char const*>(field);
    return std::string(characters, strnlen(characters, length));
}

// The sum runs over all 512 header bytes, with the 8 bytes of the checksum field itself counted as
// spaces, since the sum cannot include its own value.
bool checksum_matches(std::uint8_t const* header) {
    auto stored = number_field(header + 148, 8);
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < block_size; ++i)
        sum += (i >= 148 && i < 156) ? ' ' : header[i];
    return stored && *stored == sum;
}

// "path" of a pax record set ("25 path=a/very/long/name\n ...").
std::optional<std::string> pax_path(std::string const& records) {
    std::optional<std::string> path;
    std::size_t at = 0;
    while (at < records.size()) {
        auto space = records.find(' ', at);
        if (space == std::string::npos)
            break;
        std::size_t length = 0;
        for (auto i = at; i < space; ++i) {
            // Stopping once the length exceeds the whole set also keeps the multiplication from
            // overflowing on a long run of digits.
            if (records[i] < '0' || records[i] > '9' || length > records.size())
                return std::nullopt;
            length = length * 10 + std::size_t(records[i] - '0');
        }
        // A record must reach past its own digits and end within the set, which also makes each
        // round advance. Otherwise parsing stops and the path found so far is kept.
        if (length <= space - at || at + length > records.size())
            break;
        // The length counts the digits, the space and the line break too. For "25
        // path=a/very/long/name\n" the space is at 2, so 25 - 2 - 2 = 21 characters are taken from
        // position 3. A later path replaces an earlier one.
        auto record = records.substr(space + 1, at + length - space - 2);
        if (record.rfind("path=", 0) == 0)
            path = record.substr(5);
        at += length;
    }
    return path;
}

// The entry's path inside the folder, checked: relative, without "." or ".." components.
ErrorOr<std::string> inside_path(std::string name) {
    while (name.rfind("./", 0) == 0)
        name.erase(0, 2);
    while (!name.empty() && name.back() == '/')
        name.pop_back();
    if (name.empty() || name == ".")
        return std::string();
    if (name[0] == '/')
        return refused("the entry " + name + " names an absolute path");
    std::size_t start = 0;
    while (start <= name.size()) {
        auto end = name.find('/', start);
        auto component = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (component.empty() || component == "." || component == "..")
            return refused("the entry " + name + " leaves the package's folder");
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return name;
}

char const* kind_of(char type) {
    switch (type) {
    case '1':
        return "hard link";
    case '2':
        return "symbolic link";
    case '3':
        return "character device";
    case '4':
        return "block device";
    case '6':
        return "FIFO";
    case 'S':
        return "sparse file";
    default:
        return "entry of an unknown kind";
    }
}

// Makes every folder of `relative` below `root` (real folders only: nothing here makes a link).
ErrorOr<void> make_folders(std::string const& root, std::string const& relative) {
    // For "a/b/c" this makes "a" and "a/b"; the last component is left to the caller. A folder
    // that exists is fine. If a file has that name, the next step below it fails.
    std::size_t at = 0;
    while ((at = relative.find('/', at)) != std::string::npos) {
        auto folder = root + "/" + relative.substr(0, at);
        if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST)
            return refused(folder + ": " + std::strerror(errno));
        ++at;
    }
    return {};
}

} // namespace

ErrorOr<void> unpack_update_package(std::string const& archive, std::string const& into,
                                    UnpackLimits limits) {
    auto reader = TRY(ArchiveReader::open(archive));
    std::uint64_t total = 0;
    std::uint64_t entries = 0;
    std::optional<std::string> long_name;
    std::set<std::string> seen;
    std::array<std::uint8_t, block_size> header{};
    for (;;) {
        TRY(reader.read(header.data(), block_size));
        // The first block of zeros ends the work, and nothing after it is read. An archive without
        // one ends in an error from read().
        if (std::all_of(header.begin(), header.end(), [](std::uint8_t byte) { return byte == 0; }))
            return {}; // the end of the archive
        if (!checksum_matches(header.data()))
            return refused("an entry's header is damaged");
        auto size = number_field(header.data() + 124, 12);
        if (!size)
            return refused("an entry's size cannot be read");
        char type = char(header[156]);
        // Entries that carry only names or attributes count towards this limit too.
        if (++entries > limits.max_entries)
            return refused("it holds more than " + std::to_string(limits.max_entries) + " entries");
        // Names longer than the header holds come in an entry of their own before the entry.
        if (type == 'L' || type == 'x' || type == 'g' || type == 'K') {
            if (*size > max_metadata_bytes)
                return refused("an entry's name or attributes are longer than " +
                               std::to_string(max_metadata_bytes) + " bytes");
            // The padding is read along with the data to reach the next header, then cut off again
            // for the text.
            std::vector<std::uint8_t> data(padded(*size));
            TRY(reader.read(data.data(), data.size()));
            std::string text(data.begin(), data.begin() + std::ptrdiff_t(*size));
            if (type == 'L')
                long_name = text_field(reinterpret_cast<std::uint8_t const*>(text.data()), text.size());
            else if (type == 'x')
                if (auto path = pax_path(text))
                    long_name = *path;
            // The contents of 'g' and 'K' entries are dropped; they are read only to get past
            // them.
            continue;
        }
        std::string name = text_field(header.data(), 100);
        // A ustar header may split a long path in two: the front part is in the prefix field, and
        // the slash between the parts is not stored.
        if (std::memcmp(header.data() + 257, "ustar", 5) == 0 && header[345] != 0)
            name = text_field(header.data() + 345, 155) + "/" + name;
        // The exchange clears the long name, so it applies to this one entry and not to those
        // after it.
        if (long_name)
            name = *std::exchange(long_name, std::nullopt);
        auto relative = TRY(inside_path(name));
        // A NUL type is the old mark for a regular file, and '7' (contiguous file) is unpacked as
        // a regular one.
        bool regular = type == '0' || type == '\0' || type == '7';
        if (!regular && type != '5')
            return refused("the entry " + name + " is a " + kind_of(type) +
                           ": only regular files and folders are installed");
        if (relative.empty()) {
            TRY(reader.skip(padded(*size)));
            continue;
        }
        // The cleaned path is compared, so "a" and "./a/" count as the same entry.
        if (!seen.insert(relative).second)
            return refused("the entry " + name + " comes twice");
        TRY(make_folders(into, relative));
        auto path = into + "/" + relative;
        if (type == '5') {
            if (::mkdir(path.c_str(), 0755) != 0 && errno != EEXIST)
                return refused(path + ": " + std::strerror(errno));
            TRY(reader.skip(padded(*size)));
            continue;
        }
        // Compares with the room left instead of adding, as a huge size could overflow the sum.
        // With a limit of 100 and 60 used, a size of 50 exceeds the remaining 40 and is refused
        // before the file is made.
        if (*size > limits.max_total_bytes - std::min(total, limits.max_total_bytes))
            return refused("it unpacks to more than " + std::to_string(limits.max_total_bytes) + " bytes");
        total += *size;
        // Executable for everyone when the package says so for its owner; writable by the owner only.
        auto mode = number_field(header.data() + 100, 8).value_or(0644);
        // O_EXCL demands a new file, so nothing that already exists under this name, link or file,
        // is opened or overwritten.
        int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                (mode & 0100) ? 0755 : 0644);
        if (descriptor < 0)
            return refused(path + ": " + std::strerror(errno));
        std::array<std::uint8_t, 64 * 1024> buffer{};
        auto left = *size;
        // Errors are kept here instead of returned at once, so that the descriptor is closed on
        // each way out of the loop.
        ErrorOr<void> written;
        while (left > 0 && !written.is_error()) {
            auto part = std::size_t(std::min<std::uint64_t>(left, buffer.size()));
            written = reader.read(buffer.data(), part);
            // write() may take fewer bytes than asked, so the rest is offered again; an
            // interrupted call is simply repeated.
            for (std::size_t done = 0; !written.is_error() && done < part;) {
                auto count = ::write(descriptor, buffer.data() + done, part - done);
                if (count < 0 && errno != EINTR)
                    written = refused(path + ": " + std::strerror(errno));
                else if (count > 0)
                    done += std::size_t(count);
            }
            left -= part;
        }
        ::close(descriptor);
        TRY(std::move(written));
        // Moves to the next header: a file of 700 bytes takes up 1024, so 324 are skipped.
        TRY(reader.skip(padded(*size) - *size));
    }
}

} // namespace tourvane
