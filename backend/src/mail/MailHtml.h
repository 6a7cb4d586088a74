#pragma once
// HTML that a client hands in for an e-mail body, kept to what the rich-text
// pages allow (web/documents/richtext): paragraphs, line breaks, emphasis,
// lists, headings, spans, divisions and links to http(s), mailto or tel
// addresses. The markup is read by libxml2's HTML parser, as a browser would
// read it; every other element is dropped (script, style and other non-text
// containers with their content, the rest keeping its text), every attribute
// but a link's href is dropped, and text is written escaped, so nothing a
// client writes can run or load in a reader's mail.
//
//   auto html = sanitiseMailHtml("<p onclick=x>Hi <script>y</script><a href=\"https://a.test\">a</a></p>");
//   // "<p>Hi <a href=\"https://a.test\">a</a></p>"
#include <string>
#include <string_view>

#include "http/HtmlText.h"

namespace tv::mail {

std::string sanitiseMailHtml(std::string_view html);

// Text as HTML: & < > " and ' escaped.
using http::escapeHtml;

// The text of sanitised HTML for the plain part: tags removed, line breaks at
// paragraph, line and list ends, the common entities decoded.
std::string htmlToText(std::string_view html);

} // namespace tv::mail
