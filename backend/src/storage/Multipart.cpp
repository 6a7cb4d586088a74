/*
 * Splits a multipart/form-data body into text fields and one file part. parseMultipart takes the
 * boundary from the content type, then walks the body from delimiter to delimiter, reading each
 * part's headers with parameter. Text fields are loaded into strings, while the file part stays a
 * slice of the body. A break in the structure rejects the whole form.
 */
#include "storage/Multipart.h"

#include <algorithm>
#include <cctype>

namespace tv::storage {
namespace {

// Parts' header blocks and text fields are small; a file part may be large.
constexpr std::size_t kMaxPartHeaderBytes = 16 * 1024;
// A text field is loaded into memory, so a longer one makes the whole form fail; file parts have
// no limit here.
constexpr std::size_t kMaxTextFieldBytes = 1024 * 1024;

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// The value of `name=` in a header with ';'-separated parameters (quoted or bare).
std::optional<std::string> parameter(std::string_view header, std::string_view name) {
    std::size_t pos = 0;
    while (pos < header.size()) {
        auto semi = header.find(';', pos);
        // The search starts after the first semicolon, so the leading value, such as form-data, is
        // never taken for a parameter.
        if (semi == std::string_view::npos)
            return std::nullopt;
        pos = semi + 1;
        auto rest = trim(header.substr(pos));
        auto eq = rest.find('=');
        if (eq == std::string_view::npos)
            continue;
        // The header's name is lowered before the comparison, so callers must pass name in lower
        // case.
        if (lower(trim(rest.substr(0, eq))) != name)
            continue;
        auto value = rest.substr(eq + 1);
        if (!value.empty() && value.front() == '"') {
            std::string out;
            for (std::size_t i = 1; i < value.size(); ++i) {
                // A backslash takes the next character literally, so a quote after it does not end
                // the value: "a\"b" in the header gives a"b.
                if (value[i] == '\\' && i + 1 < value.size())
                    out.push_back(value[++i]);
                else if (value[i] == '"')
                    return out;
                else
                    out.push_back(value[i]);
            }
            return std::nullopt; // unterminated quote
        }
        auto end = value.find(';');
        return std::string(trim(value.substr(0, end)));
    }
    return std::nullopt;
}

} // namespace

std::optional<std::string> multipartBoundary(std::string_view contentType) {
    auto semi = contentType.find(';');
    if (lower(trim(contentType.substr(0, semi))) != "multipart/form-data")
        return std::nullopt;
    auto boundary = parameter(contentType, "boundary");
    if (!boundary || boundary->empty() || boundary->size() > 200)
        return std::nullopt;
    return boundary;
}

std::optional<MultipartForm> parseMultipart(std::string_view contentType, const http::BodyBytes& body) {
    auto boundary = multipartBoundary(contentType);
    if (!boundary)
        return std::nullopt;
    const std::string delimiter = "--" + *boundary;
    // The line break before a delimiter belongs to the delimiter, not to the content. For the
    // boundary ab the delimiter is --ab, and the text searched for between parts is that with CR
    // and LF in front, 6 bytes.
    const std::string between = "\r\n" + delimiter;
    MultipartForm form;
    // The body has to begin with the delimiter itself; text before the first part is not accepted.
    if (!body.startsWithAt(0, delimiter))
        return std::nullopt;
    std::size_t pos = delimiter.size();
    // At the top of each pass pos is just past a delimiter. Two dashes there end the form, and a
    // line break starts another part.
    for (;;) {
        if (body.startsWithAt(pos, "--"))
            return form; // closing delimiter
        if (!body.startsWithAt(pos, "\r\n"))
            return std::nullopt;
        pos += 2;
        // The slice starts at 0 so that the offset found counts from the start of the body. Its
        // end bounds the search, so a part without a blank line does not cause a scan of a large
        // file.
        auto headersEnd = body.slice(0, pos + kMaxPartHeaderBytes + 4).find("\r\n\r\n", pos);
        if (!headersEnd)
            return std::nullopt;
        std::optional<std::string> name, fileName;
        std::string partType = "application/octet-stream";
        const std::string headerBlock = body.slice(pos, *headersEnd - pos).load();
        std::string_view headers = headerBlock;
        std::size_t line = 0;
        // Goes through the header lines; one without a colon is passed over, and the last has no
        // line break after it.
        while (line <= headers.size()) {
            auto next = headers.find("\r\n", line);
            auto text =
                headers.substr(line, next == std::string_view::npos ? std::string_view::npos : next - line);
            auto colon = text.find(':');
            if (colon != std::string_view::npos) {
                auto key = lower(trim(text.substr(0, colon)));
                auto value = trim(text.substr(colon + 1));
                if (key == "content-disposition") {
                    name = parameter(value, "name");
                    fileName = parameter(value, "filename");
                } else if (key == "content-type") {
                    partType = std::string(value);
                }
            }
            if (next == std::string_view::npos)
                break;
            line = next + 2;
        }
        pos = *headersEnd + 4;
        // An empty part has its closing line break right at pos, so end equals pos and the content
        // has length zero.
        auto end = body.find(between, pos);
        if (!end)
            return std::nullopt;
        auto content = body.slice(pos, *end - pos);
        // A file name decides that a part is a file, even when the field name is absent. Later
        // file parts are skipped, as are parts with neither name.
        if (fileName) {
            if (!form.file)
                form.file = FilePart{name.value_or(""), *fileName, partType, content};
        } else if (name) {
            if (content.size() > kMaxTextFieldBytes)
                return std::nullopt;
            // When a field name occurs twice, the later value replaces the earlier one.
            form.fields[*name] = content.load();
        }
        pos = *end + between.size();
    }
}

} // namespace tv::storage
