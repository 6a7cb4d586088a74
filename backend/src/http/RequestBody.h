#pragma once
// Request bodies too large to hold in memory (uploads) arrive in a BodyFile:
// an unnamed temporary file that the system removes when its last holder
// closes it, whatever way the request ends (answered, refused, client gone,
// server stopped or killed). BodyBytes reads a body, or a part of one, the
// same way wherever it lives, a window at a time, so that no reader needs the
// whole of a large body in memory.
//
//   auto file = BodyFile::create(dir);           // the listener fills it
//   BodyBytes bytes = request.bodyBytes();       // the handler reads it
//   auto at = bytes.find("\r\n--boundary", 0);
//   bytes.slice(0, *at).writeTo(fd);
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tv::http {

class BodyFile {
public:
    // A new empty file in `folder` (which must exist), or the problem.
    static std::variant<std::shared_ptr<BodyFile>, std::string> create(const std::string& folder);
    ~BodyFile();
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    // Adds bytes at the end; false when the disk refuses them.
    bool append(const char* data, std::size_t size);
    std::size_t size() const { return size_; }
    int descriptor() const { return fd_; }

private:
    explicit BodyFile(int fd) : fd_(fd) {}
    int fd_;
    std::size_t size_ = 0;
};

// A view of body bytes, in memory or in a BodyFile; what it points into must
// outlive it.
class BodyBytes {
public:
    BodyBytes() = default;
    BodyBytes(std::string_view memory) : memory_(memory), size_(memory.size()) {}
    BodyBytes(const std::string& memory) : BodyBytes(std::string_view(memory)) {}
    BodyBytes(const char* memory) : BodyBytes(std::string_view(memory)) {}
    BodyBytes(const BodyFile& file) : file_(&file), size_(file.size()) {}

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // The bytes from `offset`, at most `length` of them.
    BodyBytes slice(std::size_t offset, std::size_t length = std::string_view::npos) const;
    // Where `needle` first begins at or after `from`.
    std::optional<std::size_t> find(std::string_view needle, std::size_t from = 0) const;
    // Whether the bytes at `offset` are `text`.
    bool startsWithAt(std::size_t offset, std::string_view text) const;
    // The bytes in memory: for small parts (a header block, a text field) or
    // bodies that are in memory already. Empty when the file cannot be read.
    std::string load() const;
    explicit operator std::string() const { return load(); }
    // Writes every byte to the descriptor (the file's bytes are copied by the
    // system, a window at a time); false on a write or read failure.
    bool writeTo(int fd) const;

private:
    // Reads up to `length` bytes at `offset` of this view into `out`.
    bool read(std::size_t offset, std::size_t length, std::string& out) const;

    std::string_view memory_;
    const BodyFile* file_ = nullptr;
    std::size_t offset_ = 0; // within the file
    std::size_t size_ = 0;
};

} // namespace tv::http
