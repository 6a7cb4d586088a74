#include "mail/MailHtml.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

namespace tv::mail {

namespace {

// The rich-text pages' allow-list (web/documents/richtext): structure and
// emphasis. A mail keeps a link's address and nothing else of any attribute:
// classes and targets mean nothing in a mail reader.
constexpr std::array<std::string_view, 14> kAllowedTags = {"p",  "br", "strong", "em", "u",  "a",    "ul",
                                                           "ol", "li", "h1",     "h2", "h3", "span", "div"};
// Elements whose content is not text to show: dropped whole.
constexpr std::array<std::string_view, 19> kDroppedWithContent = {
    "script",    "style",    "iframe",  "object",   "embed", "template", "head",
    "title",     "noscript", "noembed", "noframes", "svg",   "math",     "xmp",
    "plaintext", "textarea", "select",  "audio",    "video"};

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// Links lead only to the web, to mail or to a phone.
bool safeHref(const std::string& href) {
    std::string trimmed;
    for (char c : href) {
        if (!std::isspace(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) >= 0x20)
            trimmed.push_back(c);
    }
    const auto l = lower(trimmed);
    return l.rfind("https://", 0) == 0 || l.rfind("http://", 0) == 0 || l.rfind("mailto:", 0) == 0 ||
           l.rfind("tel:", 0) == 0;
}

std::string_view nameOf(const xmlNode* node) {
    return node->name ? std::string_view(reinterpret_cast<const char*>(node->name)) : std::string_view();
}

std::string hrefOf(xmlNode* node) {
    xmlChar* value = xmlGetProp(node, BAD_CAST "href");
    if (!value)
        return {};
    std::string href(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return href;
}

void writeChildren(xmlNode* parent, std::string& out, int depth);

void writeNode(xmlNode* node, std::string& out, int depth) {
    if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
        if (node->content)
            out += escapeHtml(reinterpret_cast<const char*>(node->content));
        return;
    }
    if (node->type != XML_ELEMENT_NODE)
        return; // comments, processing instructions, doctypes
    const auto name = lower(nameOf(node));
    if (listed(kDroppedWithContent, name))
        return;
    if (!listed(kAllowedTags, name)) {
        writeChildren(node, out, depth + 1); // the element goes, its text stays
        return;
    }
    if (name == "br") {
        out += "<br>";
        return;
    }
    if (name == "a") {
        const auto href = hrefOf(node);
        out += safeHref(href) ? "<a href=\"" + escapeHtml(href) + "\">" : std::string("<a>");
    } else {
        out += "<" + name + ">";
    }
    writeChildren(node, out, depth + 1);
    out += "</" + name + ">";
}

void writeChildren(xmlNode* parent, std::string& out, int depth) {
    // The parser bounds nesting already; this keeps the walk's stack small whatever it hands over.
    if (depth > 256)
        return;
    for (xmlNode* child = parent->children; child; child = child->next)
        writeNode(child, out, depth);
}

xmlNode* bodyOf(xmlNode* node) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE)
            continue;
        if (lower(nameOf(node)) == "body")
            return node;
        if (auto* found = bodyOf(node->children))
            return found;
    }
    return nullptr;
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

} // namespace

std::string sanitiseMailHtml(std::string_view html) {
    // libxml2's HTML parser tokenizes and builds the tree as a browser
    // would; the walk then writes only what the allow-list keeps. The body is
    // opened first so that text at the top stays text (not an implied
    // paragraph); end tags of body and html inside the input are ignored.
    static const bool parserReady = (xmlInitParser(), true); // once, before any thread parses
    (void)parserReady;
    const std::string document = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>" +
                                 std::string(html) + "</body></html>";
    std::unique_ptr<xmlDoc, DocFree> doc(
        htmlReadMemory(document.data(), static_cast<int>(document.size()), nullptr, "UTF-8",
                       HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        return escapeHtml(html);
    xmlNode* body = bodyOf(xmlDocGetRootElement(doc.get()));
    std::string out;
    if (body)
        writeChildren(body, out, 0);
    return out;
}

std::string htmlToText(std::string_view html) {
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        if (html[i] == '<') {
            auto end = html.find('>', i);
            if (end == std::string_view::npos)
                break;
            const auto tag = lower(html.substr(i + 1, end - i - 1));
            if (tag == "br" || tag == "/p" || tag == "/li" || tag == "/div" || tag == "/h1" || tag == "/h2" ||
                tag == "/h3" || tag == "/blockquote")
                out.push_back('\n');
            i = end + 1;
            continue;
        }
        if (html[i] == '&') {
            struct Entity {
                std::string_view name;
                char value;
            };
            static constexpr Entity kEntities[] = {{"&amp;", '&'},  {"&lt;", '<'},   {"&gt;", '>'},
                                                   {"&quot;", '"'}, {"&#39;", '\''}, {"&nbsp;", ' '}};
            bool decoded = false;
            for (const auto& entity : kEntities) {
                if (html.substr(i, entity.name.size()) == entity.name) {
                    out.push_back(entity.value);
                    i += entity.name.size();
                    decoded = true;
                    break;
                }
            }
            if (decoded)
                continue;
        }
        out.push_back(html[i]);
        ++i;
    }
    return out;
}

} // namespace tv::mail
