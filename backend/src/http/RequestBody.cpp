/*
 * Stores large request bodies in temporary files and reads bodies through one view over memory or
 * a file. BodyFile::append fills the file; a BodyBytes takes its size when made, so bytes appended
 * later are not seen by it. On a file, searching, comparing and loading go through read, whose
 * pread leaves the descriptor's position alone, so readers do not disturb append.
 */
#include "http/RequestBody.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace tv::http {
namespace {

constexpr std::size_t kWindow = 64 * 1024;

// A write may take only part of the bytes, so the rest is tried again; on false, some may already
// be written.
bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

} // namespace

std::variant<std::shared_ptr<BodyFile>, std::string> BodyFile::create(const std::string& folder) {
    // Unnamed from the start where the file system allows it; else named for
    // the instant between creating and unlinking it.
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // These errors mean that the file system or kernel lacks O_TMPFILE; others, such as a missing
    // folder, are reported at once.
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
        std::string path = folder + "/body-XXXXXX";
        fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd >= 0)
            ::unlink(path.c_str());
    }
    if (fd < 0)
        return "cannot create a body file in " + folder + ": " + std::strerror(errno);
    return std::shared_ptr<BodyFile>(new BodyFile(fd));
}

BodyFile::~BodyFile() {
    ::close(fd_);
}

bool BodyFile::append(const char* data, std::size_t size) {
    // After a failure size_ stays as it was, though part of the data may already be in the file.
    if (!writeAll(fd_, {data, size}))
        return false;
    size_ += size;
    return true;
}

BodyBytes BodyBytes::slice(std::size_t offset, std::size_t length) const {
    BodyBytes out = *this;
    // The offset is clamped first so the subtraction cannot wrap: of 10 bytes, slice(8, 5) gives 2
    // and slice(12, 5) gives none.
    offset = std::min(offset, size_);
    length = std::min(length, size_ - offset);
    // Offsets add up, so a slice of a slice still points at the right place in the file.
    if (file_)
        out.offset_ = offset_ + offset;
    else
        out.memory_ = memory_.substr(offset, length);
    out.size_ = length;
    return out;
}

bool BodyBytes::read(std::size_t offset, std::size_t length, std::string& out) const {
    out.clear();
    // Starting at or past the end is not a failure: the result is true with nothing read.
    if (offset >= size_)
        return true;
    length = std::min(length, size_ - offset);
    if (!file_) {
        out.assign(memory_.substr(offset, length));
        return true;
    }
    out.resize(length);
    std::size_t done = 0;
    while (done < length) {
        auto n = ::pread(file_->descriptor(), out.data() + done, length - done,
                         static_cast<off_t>(offset_ + offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the view did; `out` then holds unfilled bytes, so
        // callers must check the result.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::size_t> BodyBytes::find(std::string_view needle, std::size_t from) const {
    if (!file_) {
        auto at = memory_.find(needle, from);
        return at == std::string_view::npos ? std::nullopt : std::optional<std::size_t>(at);
    }
    if (needle.empty() || needle.size() > kWindow)
        return needle.empty() && from <= size_ ? std::optional<std::size_t>(from) : std::nullopt;
    // Windows overlap by one byte less than the needle, so a match across a
    // window's end is found in the next one.
    std::string window;
    // A 4-byte needle gives steps of 65533: a match at 65534 crosses the first window's end and is
    // found at index 1 of the second.
    for (std::size_t at = from; at + needle.size() <= size_; at += kWindow - needle.size() + 1) {
        if (!read(at, kWindow, window))
            return std::nullopt;
        auto found = std::string_view(window).find(needle);
        if (found != std::string_view::npos)
            return at + found;
    }
    return std::nullopt;
}

bool BodyBytes::startsWithAt(std::size_t offset, std::string_view text) const {
    // Comparing the offset first keeps the subtraction from wrapping.
    if (offset > size_ || size_ - offset < text.size())
        return false;
    if (!file_)
        return memory_.substr(offset, text.size()) == text;
    std::string head;
    return read(offset, text.size(), head) && head == text;
}

std::string BodyBytes::load() const {
    std::string out;
    if (!read(0, size_, out))
        out.clear();
    return out;
}

bool BodyBytes::writeTo(int fd) const {
    if (!file_)
        return writeAll(fd, memory_);
    auto from = static_cast<off_t>(offset_);
    std::size_t left = size_;
    while (left > 0) {
        // The call advances `from` itself and moves the target's own position, so a later write
        // continues where the copy stopped.
        auto n = ::copy_file_range(file_->descriptor(), &from, fd, nullptr, std::min(left, kWindow * 16), 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP))
            break; // the system cannot copy between these files: by hand below
        if (n <= 0)
            return false;
        left -= static_cast<std::size_t>(n);
    }
    std::string window;
    while (left > 0) {
        // Resumes after whatever the system already copied; `left` carries over from the loop
        // above.
        auto done = size_ - left;
        if (!read(done, kWindow, window) || window.empty() || !writeAll(fd, window))
            return false;
        left -= window.size();
    }
    return true;
}

} // namespace tv::http
