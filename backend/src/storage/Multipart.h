#pragma once
// multipart/form-data bodies as the storage client sends them: text fields
// (cacheControl, metadata, contentEncoding) and one file part, which may have
// an empty field name. Views point into the body, which must outlive them.
//
//   auto form = parseMultipart(contentTypeHeader, body);
//   if (form && form->file) store(form->file->bytes, form->file->contentType);
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace tv::storage {

struct FilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    std::string_view bytes;
};

struct MultipartForm {
    std::map<std::string, std::string> fields;
    std::optional<FilePart> file; // the first part that carries a file name
};

// The boundary parameter of a multipart content type, or nothing.
std::optional<std::string> multipartBoundary(std::string_view contentType);

// Nothing when the body is not well-formed multipart.
std::optional<MultipartForm> parseMultipart(std::string_view contentType, std::string_view body);

} // namespace tv::storage
