/*
 * Keeps the bytes of objects as files below root_, each under a random key. write and copy both go
 * through place, which has a callback fill a file in .tmp, flushes it and renames it to its final
 * path. open, copy and remove check a key with validBlobKey before using its path, and read relies
 * on open for that. prepare creates the .tmp folder, which place expects to find, so it has to
 * succeed before the first write.
 */
#include "storage/BlobStore.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

#include "storage/ObjectPath.h"

namespace tv::storage {
namespace fs = std::filesystem;
namespace {

std::string randomHex(std::size_t bytes) {
    std::string raw(bytes, '\0');
    randombytes_buf(raw.data(), raw.size());
    // sodium_bin2hex also writes a closing NUL, so the buffer has one character more than the
    // digits and pop_back drops it again: 16 bytes give 33 characters, then 32.
    std::string out(bytes * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(raw.data()), raw.size());
    out.pop_back();
    return out;
}

// Reads errno, so call it straight after the failed call, before another call can change the
// value.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

} // namespace

bool validBlobKey(std::string_view key) {
    auto first = key.find('/');
    if (first == std::string_view::npos || !validBucketId(key.substr(0, first)))
        return false;
    auto rest = key.substr(first + 1);
    // 35 is two digits, a slash and 32 digits. In "uploads/3f/3fa9…" the slash sits at index 2 and
    // the id starts at index 3, where its first two digits must repeat the folder name.
    if (rest.size() != 35 || rest[2] != '/')
        return false;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i == 2)
            continue;
        char c = rest[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return rest.substr(0, 2) == rest.substr(3, 2);
}

std::optional<BlobError> BlobStore::prepare() const {
    std::error_code ec;
    fs::create_directories(fs::path(root_) / ".tmp", ec);
    if (ec)
        return BlobError{"cannot create " + root_ + ": " + ec.message()};
    // create_directories also succeeds on a tree that already exists, so write permission on the
    // root needs a test of its own.
    if (::access(root_.c_str(), W_OK) != 0)
        return BlobError{systemError("cannot write to " + root_)};
    return std::nullopt;
}

std::string BlobStore::pathOf(const std::string& key) const {
    return root_ + "/" + key;
}

std::variant<std::string, BlobError> BlobStore::place(const std::string& bucket,
                                                      const std::function<bool(int)>& fill) const {
    if (!validBucketId(bucket))
        return BlobError{"invalid bucket"};
    std::string id = randomHex(16);
    // The first two digits of the id name a subfolder, which spreads a bucket's files over at most
    // 256 folders.
    std::string key = bucket + "/" + id.substr(0, 2) + "/" + id;
    std::string finalPath = pathOf(key);
    std::error_code ec;
    fs::create_directories(fs::path(finalPath).parent_path(), ec);
    if (ec)
        return BlobError{"cannot create folder: " + ec.message()};
    // The temporary file lies under the same root as the target because rename cannot cross file
    // systems.
    std::string tempPath = root_ + "/.tmp/" + randomHex(16);
    // With O_EXCL a name that already exists makes the open fail rather than share or overwrite
    // another writer's file.
    int fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return BlobError{systemError("cannot create temporary file")};
    // The flush has to come before the rename; otherwise a crash could leave the final name
    // pointing at incomplete bytes.
    bool ok = fill(fd) && ::fsync(fd) == 0;
    std::string failure = ok ? "" : systemError("cannot write temporary file");
    // close can still report a write error. The test of ok comes second so that the descriptor is
    // closed in either case and an earlier failure keeps its message.
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = systemError("cannot close temporary file");
    }
    if (ok && ::rename(tempPath.c_str(), finalPath.c_str()) != 0) {
        ok = false;
        failure = systemError("cannot move object into place");
    }
    if (!ok) {
        ::unlink(tempPath.c_str());
        return BlobError{failure};
    }
    return key;
}

std::variant<std::string, BlobError> BlobStore::write(const std::string& bucket,
                                                      const http::BodyBytes& bytes) const {
    return place(bucket, [&](int fd) { return bytes.writeTo(fd); });
}

std::variant<std::string, BlobError> BlobStore::copy(const std::string& bucket,
                                                     const std::string& key) const {
    if (!validBlobKey(key))
        return BlobError{"invalid key"};
    // The source is opened before place runs, so a missing object fails without creating a folder
    // or a temporary file.
    int source = ::open(pathOf(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (source < 0)
        return BlobError{systemError("cannot open object")};
    auto copied = place(bucket, [&](int fd) {
        // The system copies the bytes (reflinked where the file system can), never through memory here.
        for (;;) {
            // Null offsets make both descriptors advance their own positions, so the next call
            // continues where this one stopped. One call copies at most 1 GiB, and may copy less.
            auto n = ::copy_file_range(source, nullptr, fd, nullptr, 1 << 30, 0);
            if (n < 0 && errno == EINTR)
                continue;
            // Zero means the end of the source and counts as success; a negative result makes
            // place report errno and drop the temporary file.
            if (n <= 0)
                return n == 0;
        }
    });
    ::close(source);
    return copied;
}

std::variant<std::shared_ptr<http::FileSpan>, BlobError> BlobStore::open(const std::string& key) const {
    if (!validBlobKey(key))
        return BlobError{"invalid key"};
    int fd = ::open(pathOf(key).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return BlobError{systemError("cannot open object")};
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        // The message is built before close, which could overwrite errno.
        std::string failure = systemError("cannot read object");
        ::close(fd);
        return BlobError{failure};
    }
    // The descriptor stays open on success and goes into the span, covering the file from offset 0
    // to the size just measured.
    return std::make_shared<http::FileSpan>(fd, 0, static_cast<std::size_t>(info.st_size));
}

std::variant<std::string, BlobError> BlobStore::read(const std::string& key) const {
    auto opened = open(key);
    if (auto* e = std::get_if<BlobError>(&opened))
        return *e;
    const auto& file = *std::get<std::shared_ptr<http::FileSpan>>(opened);
    std::string out(file.length, '\0');
    std::size_t done = 0;
    // pread may return fewer bytes than asked for, so the loop goes on from done. If the file ends
    // early, the result is cut to what arrived: 6 bytes read of an expected 10 give a string of 6.
    while (done < out.size()) {
        auto n = ::pread(file.fd, out.data() + done, out.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return BlobError{systemError("cannot read object")};
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return out;
}

// A malformed key is ignored, and the result of unlink is not looked at, so the caller learns
// nothing of a failure.
void BlobStore::remove(const std::string& key) const {
    if (!validBlobKey(key))
        return;
    ::unlink(pathOf(key).c_str());
}

} // namespace tv::storage
