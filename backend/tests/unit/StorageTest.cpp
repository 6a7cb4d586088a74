// Object names, signed-link tokens, multipart bodies and the blob store.
#include <gtest/gtest.h>
#include <sodium.h>

#include <filesystem>
#include <fstream>

#include "storage/BlobStore.h"
#include "storage/Multipart.h"
#include "storage/ObjectPath.h"
#include "storage/SignedUrl.h"

using namespace tv::storage;

namespace {

struct NameCase {
    const char* raw;
    const char* normal; // nullptr: refused
};

// Repeated slashes inside a name collapse and a trailing one is dropped, but a leading slash, a
// dot or dot-dot segment, a backslash or a control byte refuses the whole name instead of being
// repaired.
const NameCase kNames[] = {
    {"a.png", "a.png"},
    {"receipts/1700-a b.png", "receipts/1700-a b.png"},
    {"a//b///c.txt", "a/b/c.txt"},
    {"a/b/", "a/b"},
    {"tourvane-docs/ü.pdf", "tourvane-docs/ü.pdf"},
    {"..", nullptr},
    {"../etc/passwd", nullptr},
    {"a/../../b", nullptr},
    {"a/./b", nullptr},
    {"/etc/passwd", nullptr},
    {"a\\..\\b", nullptr},
    {"a/\x01b", nullptr},
    {"", nullptr},
    {"///", nullptr},
};

} // namespace

TEST(StorageObjectName, NormalisesOrRefuses) {
    for (const auto& c : kNames) {
        auto result = normaliseObjectName(c.raw);
        if (c.normal) {
            ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.raw;
            EXPECT_EQ(std::get<std::string>(result), c.normal) << c.raw;
        } else {
            EXPECT_TRUE(std::holds_alternative<PathProblem>(result)) << c.raw;
        }
    }
    // The explicit length keeps the NUL inside the string; built from the literal alone, it would
    // end after the first letter and be a valid name.
    EXPECT_TRUE(std::holds_alternative<PathProblem>(normaliseObjectName(std::string("a\0b", 3))));
    // Every character here is allowed, so only the length can cause the refusal.
    EXPECT_TRUE(std::holds_alternative<PathProblem>(normaliseObjectName(std::string(2000, 'a'))));
}

TEST(StorageObjectName, SplitsBucketAndName) {
    // The split is at the first slash, so the remaining slashes stay in the object name.
    auto ok = splitBucketPath("uploads/receipts/a.png");
    ASSERT_TRUE(std::holds_alternative<BucketAndName>(ok));
    EXPECT_EQ(std::get<BucketAndName>(ok).bucket, "uploads");
    EXPECT_EQ(std::get<BucketAndName>(ok).name, "receipts/a.png");
    // A bucket needs a name after it and takes no capital letter or blank. In the last entry the
    // name begins with a slash once the bucket is cut off, so it is refused, although a double
    // slash further inside a name would collapse.
    for (const char* bad :
         {"uploads", "Uploads/a", "../a/b", "up loads/a", "uploads/../x", "uploads//etc/passwd"})
        EXPECT_TRUE(std::holds_alternative<PathProblem>(splitBucketPath(bad))) << bad;
    // An empty prefix is accepted, unlike an empty object name.
    EXPECT_EQ(std::get<std::string>(normalisePrefix("")), "");
    EXPECT_EQ(std::get<std::string>(normalisePrefix("receipts/")), "receipts");
    EXPECT_TRUE(std::holds_alternative<PathProblem>(normalisePrefix("a/..")));
}

TEST(StorageSignedToken, AcceptsOnlyTheSignedObjectBeforeExpiry) {
    const std::string secret(40, 's');
    // The time is an argument of both signing and verifying, so the expiry can be tested to the
    // second without waiting.
    const std::int64_t now = 1'800'000'000;
    // A lifetime of 300 seconds ends before its last second is reached: the token is accepted at
    // now + 299 and, in the table below, refused as expired at now + 300.
    auto token = signObjectToken("uploads", "receipts/a.png", 300, secret, now);
    EXPECT_TRUE(std::holds_alternative<SignedObject>(
        verifyObjectToken(token, "uploads", "receipts/a.png", secret, now + 299)));
    // A user's link names its signer and when it was signed, so that a ban can end it.
    auto signedByUser = verifyObjectToken(signObjectToken("uploads", "a.png", 300, secret, now, "user-1"),
                                          "uploads", "a.png", secret, now + 1);
    ASSERT_TRUE(std::holds_alternative<SignedObject>(signedByUser));
    EXPECT_EQ(std::get<SignedObject>(signedByUser).signer, "user-1");
    EXPECT_EQ(std::get<SignedObject>(signedByUser).signedAt, now);

    // Each row that uses the token changes one thing from a call that would succeed, so the
    // expected failure kind belongs to that change alone.
    struct Refusal {
        std::string token, bucket, name, secret;
        std::int64_t at;
        TokenFailure kind;
    };
    std::string altered = token;
    // Picking B when the character is already A makes sure that the token really changes.
    altered[altered.size() / 2] = altered[altered.size() / 2] == 'A' ? 'B' : 'A';
    const Refusal refusals[] = {
        {token, "uploads", "receipts/a.png", secret, now + 300, TokenFailure::Expired},
        {token, "uploads", "receipts/b.png", secret, now, TokenFailure::WrongObject},
        {token, "attachments", "receipts/a.png", secret, now, TokenFailure::WrongObject},
        {token, "uploads", "receipts/a.png", std::string(40, 't'), now, TokenFailure::BadSignature},
        {"not-a-token", "uploads", "receipts/a.png", secret, now, TokenFailure::Malformed},
    };
    for (const auto& r : refusals) {
        auto result = verifyObjectToken(r.token, r.bucket, r.name, r.secret, r.at);
        ASSERT_TRUE(std::holds_alternative<TokenProblem>(result)) << r.name << " " << r.at;
        EXPECT_EQ(std::get<TokenProblem>(result).kind, r.kind) << r.name << " " << r.at;
    }
    // Only the refusal is checked, not its kind, since that may depend on which part of the token
    // the changed character falls in.
    auto alteredResult = verifyObjectToken(altered, "uploads", "receipts/a.png", secret, now);
    EXPECT_TRUE(std::holds_alternative<TokenProblem>(alteredResult));
}

TEST(StorageMultipart, FindsTheUnnamedFilePartAndFields) {
    // The delimiter in a body is the boundary with two more dashes in front, so the four dashes
    // here become six below.
    const std::string type = "multipart/form-data; boundary=----b0undary";
    // The file content holds a line break followed by two dashes, which looks like the start of a
    // delimiter but must be kept as data.
    const std::string body =
        "------b0undary\r\nContent-Disposition: form-data; name=\"cacheControl\"\r\n\r\n3600\r\n"
        "------b0undary\r\nContent-Disposition: form-data; name=\"\"; filename=\"blob\"\r\nContent-Type: "
        "image/png\r\n\r\n"
        "\x89PNG\r\n--not-a-boundary\r\n"
        "------b0undary--\r\n";
    auto form = parseMultipart(type, body);
    ASSERT_TRUE(form);
    EXPECT_EQ(form->fields.at("cacheControl"), "3600");
    ASSERT_TRUE(form->file);
    // The part counts as the file although its field name is empty.
    EXPECT_EQ(form->file->fieldName, "");
    EXPECT_EQ(form->file->contentType, "image/png");
    // The line break just before the closing delimiter belongs to the delimiter and is not part of
    // the content.
    EXPECT_EQ(std::string(form->file->bytes), "\x89PNG\r\n--not-a-boundary");

    // A body that stops before its closing delimiter gives no form at all, not the parts read so
    // far.
    EXPECT_FALSE(parseMultipart(
        type, "------b0undary\r\nContent-Disposition: form-data; name=\"x\"\r\n\r\nunterminated"));
    // Without a boundary parameter there is nothing to split the body by, even when the body
    // itself is well formed.
    EXPECT_FALSE(parseMultipart("multipart/form-data", body));
    EXPECT_FALSE(parseMultipart("text/plain", body));
}

TEST(StorageBlobStore, WritesWholeObjectsUnderServerChosenKeys) {
    // sodium_init returns 1 when the library was already initialised, for example by another test
    // in the same process, so only a negative result is a failure.
    ASSERT_GE(sodium_init(), 0);
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto root = std::filesystem::temp_directory_path() / ("blobstore-test-" + std::to_string(::getpid()));
    BlobStore store(root.string());
    // prepare returns something that tests true when it fails.
    ASSERT_FALSE(store.prepare());
    // The length of 11 carries the NUL in the middle through, so the read below shows that content
    // is treated as bytes and not as text.
    auto key = store.write("uploads", std::string("hello\0world", 11));
    ASSERT_TRUE(std::holds_alternative<std::string>(key));
    EXPECT_TRUE(validBlobKey(std::get<std::string>(key)));
    EXPECT_EQ(std::get<std::string>(store.read(std::get<std::string>(key))), std::string("hello\0world", 11));
    // Nothing is left behind in the temporary folder.
    EXPECT_TRUE(std::filesystem::is_empty(root / ".tmp"));
    store.remove(std::get<std::string>(key));
    EXPECT_TRUE(std::holds_alternative<BlobError>(store.read(std::get<std::string>(key))));
    // read takes only keys of the form the store gives out, so paths that climb out of the root, a
    // misshapen key and an empty one all end in an error.
    for (const char* bad : {"../../etc/passwd", "uploads/../../x", "uploads/ab/abzz", ""})
        EXPECT_TRUE(std::holds_alternative<BlobError>(store.read(bad))) << bad;
    EXPECT_TRUE(std::holds_alternative<BlobError>(store.write("../x", "a")));
    std::filesystem::remove_all(root);
}

// A body in a file reads as the same body in memory: a multipart delimiter
// that falls across the reader's 64 KiB windows is found, text fields are
// read, and the file part is copied out whole without being loaded.
TEST(StorageMultipart, ReadsABodyInAFileAsInMemory) {
    ASSERT_GE(sodium_init(), 0);
    auto root = std::filesystem::temp_directory_path() / ("bodyfile-test-" + std::to_string(::getpid()));
    BlobStore store(root.string());
    ASSERT_FALSE(store.prepare());
    const std::string type = "multipart/form-data; boundary=edge";
    const std::string head =
        "--edge\r\nContent-Disposition: form-data; name=\"metadata\"\r\n\r\n{\"a\":1}\r\n"
        "--edge\r\nContent-Disposition: form-data; name=\"\"; filename=\"big.bin\"\r\n\r\n";
    // The reader's windows start where the file part does; the closing
    // "\r\n--edge" ends within, at or across the first window's end.
    for (std::size_t size : {64 * 1024 - 9, 64 * 1024 - 8, 64 * 1024 - 4, 64 * 1024 - 1, 3 * 64 * 1024 + 5}) {
        // The delimiter "\r\n--edge" is 8 bytes and a window 65536. A content of 65536 - 9 bytes
        // ends the delimiter one byte before the window's end, - 8 exactly at it, - 4 splits it
        // four and four, and - 1 leaves only the carriage return inside. The last size passes
        // three full windows first.
        std::string content(size, '\0');
        // The pattern repeats after 251 bytes, which does not divide 65536, so a window that is
        // skipped, repeated or misplaced changes the content. Neighbouring bytes differ by 138
        // modulo 251, so a carriage return is never followed by a line feed and no delimiter
        // arises by chance.
        for (std::size_t i = 0; i < content.size(); ++i)
            content[i] = static_cast<char>((i * 7919) % 251);
        const std::string body = head + content + "\r\n--edge--\r\n";
        auto created = tv::http::BodyFile::create((root / ".tmp").string());
        ASSERT_TRUE(std::holds_alternative<std::shared_ptr<tv::http::BodyFile>>(created));
        auto file = std::get<std::shared_ptr<tv::http::BodyFile>>(created);
        ASSERT_TRUE(file->append(body.data(), body.size()));
        // The file has no name in the folder.
        EXPECT_TRUE(std::filesystem::is_empty(root / ".tmp"));

        // The parse from memory serves as the reference for the one from the file.
        auto inMemory = parseMultipart(type, body);
        auto inFile = parseMultipart(type, tv::http::BodyBytes(*file));
        ASSERT_TRUE(inMemory && inFile) << size;
        EXPECT_EQ(inFile->fields, inMemory->fields);
        ASSERT_TRUE(inFile->file);
        EXPECT_EQ(inFile->file->fileName, "big.bin");
        EXPECT_EQ(inFile->file->bytes.size(), content.size());
        // The size alone would miss bytes copied from the wrong place, so the part is stored, read
        // back and compared in full.
        auto key = store.write("uploads", inFile->file->bytes);
        ASSERT_TRUE(std::holds_alternative<std::string>(key));
        // Comparing inside EXPECT_TRUE makes a failure print the size instead of many kilobytes of
        // binary data.
        EXPECT_TRUE(std::get<std::string>(store.read(std::get<std::string>(key))) == content) << size;
        store.remove(std::get<std::string>(key));
    }
    std::filesystem::remove_all(root);
}
