#pragma once
// multipart/form-data bodies as the storage client sends them: text fields
// (cacheControl, metadata, contentEncoding) and one file part, which may have
// an empty field name. Views point into the body, which must outlive them; a
// body in a file is read a window at a time, and its file part stays there.
//
//   auto form = parseMultipart(contentTypeHeader, request.bodyBytes());
//   if (form && form->file) store(form->file->bytes, form->file->contentType);
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "http/RequestBody.h"

namespace tv::storage {

struct FilePart {
    std::string fieldName;
    std::string fileName;
    std::string contentType;
    http::BodyBytes bytes;
};

struct MultipartForm {
    std::map<std::string, std::string> fields;
    std::optional<FilePart> file; // the first part that carries a file name
};

// The boundary parameter of a multipart content type, or nothing.
std::optional<std::string> multipartBoundary(std::string_view contentType);

// Nothing when the body is not well-formed multipart.
std::optional<MultipartForm> parseMultipart(std::string_view contentType, const http::BodyBytes& body);

} // namespace tv::storage
