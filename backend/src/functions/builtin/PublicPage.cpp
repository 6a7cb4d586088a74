/*
 * Turns rich text into plain lines and wraps ready-made HTML or a short message in a finished
 * response. plainTextOf works in two passes: it strips the tags while marking line breaks, then
 * decodes entities and tidies each line. Its result can contain < and & again, so it has to go
 * through escapeHtml before it is put in a page body. publicPage and publicText both finish in
 * protect, which gives success pages and refusals the same headers. Nothing here keeps state
 * between calls.
 */
#include "functions/builtin/PublicPage.h"

#include <cctype>
#include <utility>
#include <vector>

namespace tv::functions {

namespace {

// Inline styles are allowed because publicPage carries its stylesheet in a style element. Scripts,
// images, fonts and outside stylesheets all fall under 'none', so body HTML that relies on them
// will not work.
const char* kPolicy = "default-src 'none'; style-src 'unsafe-inline'";

// no-store keeps a shared page out of caches, so a later visit has to ask the server again.
// no-referrer keeps the page's address, which for a share link contains its token, from being
// passed on when a visitor follows a link.
void protect(http::Response& r) {
    r.set("Content-Security-Policy", kPolicy);
    r.set("X-Content-Type-Options", "nosniff");
    r.set("Referrer-Policy", "no-referrer");
    r.set("Cache-Control", "no-store");
    r.set("X-Frame-Options", "DENY");
}

std::string lowerCase(std::string text) {
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The tag name of "<p class=x>", "</div>" or "<br/>", lower-cased.
std::string tagName(const std::string& tag) {
    // Starts after the '<' and skips one slash, so opening and closing tags give the same name. A
    // tag with no letter or digit there, such as a comment, gives an empty name.
    std::size_t i = 1;
    if (i < tag.size() && tag[i] == '/')
        ++i;
    std::size_t start = i;
    while (i < tag.size() && std::isalnum(static_cast<unsigned char>(tag[i])))
        ++i;
    return lowerCase(tag.substr(start, i - start));
}

bool breaksLine(const std::string& name) {
    static const std::vector<std::string> names = {"br", "p", "div", "li", "h1", "h2", "h3", "h4", "tr"};
    for (const auto& n : names) {
        if (n == name)
            return true;
    }
    return false;
}

// One pass from left to right, and decoded output is not looked at again: "&amp;lt;" becomes
// "&lt;" and not "<". An ampersand that starts none of the listed entities is copied as it is.
std::string decodeEntities(const std::string& text) {
    static const std::vector<std::pair<std::string, std::string>> entities = {
        {"&nbsp;", " "}, {"&lt;", "<"},   {"&gt;", ">"}, {"&quot;", "\""},
        {"&#39;", "'"},  {"&#x27;", "'"}, {"&amp;", "&"}};
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        bool replaced = false;
        if (text[i] == '&') {
            for (const auto& [entity, value] : entities) {
                if (text.compare(i, entity.size(), entity) == 0) {
                    out += value;
                    i += entity.size();
                    replaced = true;
                    break;
                }
            }
        }
        if (!replaced)
            out += text[i++];
    }
    return out;
}

std::string trimLine(const std::string& line) {
    std::size_t begin = 0;
    std::size_t end = line.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(line[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(line[end - 1])))
        --end;
    return line.substr(begin, end - begin);
}

} // namespace

std::string plainTextOf(const std::string& richText) {
    std::string stripped;
    for (std::size_t i = 0; i < richText.size();) {
        if (richText[i] == '<') {
            auto close = richText.find('>', i);
            if (close == std::string::npos)
                break; // an unfinished tag is dropped with the rest
            const auto name = tagName(richText.substr(i, close - i + 1));
            // Script and style bodies are no text of the page.
            if (name == "script" || name == "style") {
                // The search runs on a lower-cased copy, so "</SCRIPT>" ends the body too.
                // Lower-casing works byte by byte and keeps the length, so the position found is
                // valid in richText as well. With no closing tag, the rest of the text is dropped.
                auto end = lowerCase(richText).find("</" + name, close);
                i = end == std::string::npos ? richText.size() : richText.find('>', end);
                i = i == std::string::npos ? richText.size() : i + 1;
                continue;
            }
            // Opening and closing tags both add a break, so "<p>a</p><p>b</p>" becomes
            // "\na\n\nb\n" here. The line loop below removes the surplus.
            if (breaksLine(name))
                stripped += '\n';
            i = close + 1;
            continue;
        }
        stripped += richText[i++];
    }
    // Entities are decoded only after the tags are gone. The other way round, a written
    // "&lt;b&gt;" would turn into a tag and vanish from the text.
    const auto decoded = decodeEntities(stripped);
    std::string out;
    std::size_t start = 0;
    // Uses <= so that the text after the last newline is handled too. On that last piece end
    // equals the size, start becomes size + 1 and the loop stops.
    while (start <= decoded.size()) {
        auto end = decoded.find('\n', start);
        if (end == std::string::npos)
            end = decoded.size();
        const auto line = trimLine(decoded.substr(start, end - start));
        if (!line.empty()) {
            // The newline goes in front of each kept line but the first, so the result neither
            // begins nor ends with one.
            if (!out.empty())
                out += '\n';
            out += line;
        }
        start = end + 1;
    }
    return out;
}

// Only the title is escaped here; bodyHtml goes in as it stands. The stylesheet's classes, such as
// row, time, num and over, are there for the body HTML to use.
http::Response publicPage(const std::string& title, const std::string& bodyHtml) {
    http::Response r;
    r.status = 200;
    r.body =
        "<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<meta name=\"robots\" content=\"noindex, nofollow\">"
        "<title>" +
        escapeHtml(title) +
        "</title><style>"
        "body{font-family:system-ui,-apple-system,'Segoe "
        "UI',sans-serif;margin:0;background:#f6f6f4;color:#1a1a1a}"
        "main{max-width:760px;margin:0 auto;padding:24px 16px 48px}"
        "h1{font-size:24px;margin:0 0 4px}h2{font-size:18px;margin:28px 0 8px;color:#c2410c}"
        "h3{font-size:13px;text-transform:uppercase;letter-spacing:.06em;color:#666;margin:18px 0 6px}"
        "section.card{background:#fff;border:1px solid #e5e5e5;border-radius:10px;padding:12px "
        "16px;margin:8px 0}"
        ".row{display:flex;gap:12px;padding:4px 0;border-top:1px solid #f0f0f0}.row:first-child{border-top:0}"
        ".time{flex:0 0 "
        "8.5em;white-space:nowrap;font-variant-numeric:tabular-nums;color:#c2410c;font-weight:600}"
        ".row>div:last-child{min-width:0;overflow-wrap:anywhere}"
        ".muted{color:#666}.text{white-space:pre-line}footer{margin-top:32px;font-size:12px;color:#888}"
        "table{width:100%;border-collapse:collapse}th,td{text-align:left;vertical-align:top;padding:6px "
        "4px;border-top:1px solid #f0f0f0}tr:first-child th,tr:first-child td{border-top:0}"
        ".num{width:20%;text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}"
        ".over{color:#b91c1c}"
        "@media (prefers-color-scheme:dark){body{background:#141414;color:#eee}"
        "section.card{background:#1f1f1f;border-color:#333}.row{border-color:#2a2a2a}"
        ".muted,h3{color:#aaa}h2,.time{color:#fb923c}.over{color:#f87171}th,td{border-color:#2a2a2a}}"
        "</style></head><body><main>" +
        bodyHtml + "<footer>Shared read-only from Tourvane</footer></main></body></html>\n";
    r.set("Content-Type", "text/html; charset=utf-8");
    protect(r);
    return r;
}

http::Response publicText(int status, const std::string& text) {
    http::Response r;
    r.status = status;
    r.body = text + "\n";
    r.set("Content-Type", "text/plain; charset=utf-8");
    protect(r);
    return r;
}

} // namespace tv::functions
