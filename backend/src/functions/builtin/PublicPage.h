#pragma once
// Pieces of the read-only HTML pages this server answers to people without an
// account (share links): escaping, rich text as plain text, and the page frame
// with its content security policy (no script, no outside resource).
//
//   std::string body = "<h1>" + escapeHtml(title) + "</h1>";
//   http::Response r = publicPage("Shared day sheet", body);
#include <string>

#include "http/HtmlText.h"
#include "http/Message.h"

namespace tv::functions {

// &, <, >, " and ' as entities.
using http::escapeHtml;

// Rich text (HTML) as plain text: line and paragraph breaks kept as new lines,
// tags removed, the common entities decoded, runs of blank lines folded.
// Example: "<p>Doors &amp; bar</p><p>Late</p>" -> "Doors & bar\nLate".
std::string plainTextOf(const std::string& richText);

// A complete page (status 200) around body HTML that the caller has escaped.
http::Response publicPage(const std::string& title, const std::string& bodyHtml);

// A plain-text answer with the same protective headers (404, 401, 500 ...).
http::Response publicText(int status, const std::string& text);

} // namespace tv::functions
