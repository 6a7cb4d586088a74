#include "mail/MailHtml.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace tv::mail {

namespace {

constexpr std::array<std::string_view, 17> kAllowedTags = {"p",  "br",         "strong", "b",  "em", "i",
                                                           "u",  "ul",         "ol",     "li", "h1", "h2",
                                                           "h3", "blockquote", "a",      "s",  "div"};
constexpr std::array<std::string_view, 6> kDroppedWithContent = {"script", "style",    "iframe",
                                                                 "object", "template", "head"};

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

template <std::size_t N> bool listed(const std::array<std::string_view, N>& list, const std::string& name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

// The value of one attribute inside a tag's text, or empty.
std::string attribute(std::string_view tag, std::string_view name) {
    const auto text = lower(tag);
    std::size_t at = 0;
    while ((at = text.find(name, at)) != std::string::npos) {
        const bool starts = at > 0 && std::isspace(static_cast<unsigned char>(text[at - 1]));
        std::size_t after = at + name.size();
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
            ++after;
        if (!starts || after >= text.size() || text[after] != '=') {
            at += name.size();
            continue;
        }
        ++after;
        while (after < text.size() && std::isspace(static_cast<unsigned char>(text[after])))
            ++after;
        if (after >= text.size())
            return {};
        const char quote = tag[after];
        if (quote == '"' || quote == '\'') {
            auto end = tag.find(quote, after + 1);
            return std::string(tag.substr(after + 1, end == std::string_view::npos ? std::string_view::npos
                                                                                   : end - after - 1));
        }
        auto end = after;
        while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) && tag[end] != '>')
            ++end;
        return std::string(tag.substr(after, end - after));
    }
    return {};
}

bool safeHref(const std::string& href) {
    std::string trimmed;
    for (char c : href) {
        if (!std::isspace(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) >= 0x20)
            trimmed.push_back(c);
    }
    const auto l = lower(trimmed);
    return l.rfind("https://", 0) == 0 || l.rfind("http://", 0) == 0 || l.rfind("mailto:", 0) == 0;
}

} // namespace

std::string sanitiseMailHtml(std::string_view html) {
    std::string out;
    std::size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c != '<') {
            // Text passes; entities stay as written, a stray '>' is escaped.
            if (c == '>')
                out += "&gt;";
            else if (c == '"')
                out += "&quot;";
            else
                out.push_back(c);
            ++i;
            continue;
        }
        if (html.substr(i, 4) == "<!--") {
            auto end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        auto end = html.find('>', i + 1);
        if (end == std::string_view::npos) {
            out += escapeHtml(html.substr(i));
            break;
        }
        const auto tag = html.substr(i + 1, end - i - 1);
        const bool closing = !tag.empty() && tag.front() == '/';
        std::size_t nameStart = closing ? 1 : 0;
        std::size_t nameEnd = nameStart;
        while (nameEnd < tag.size() && std::isalnum(static_cast<unsigned char>(tag[nameEnd])))
            ++nameEnd;
        const auto name = lower(tag.substr(nameStart, nameEnd - nameStart));
        i = end + 1;
        if (name.empty()) {
            out += escapeHtml(html.substr(i - tag.size() - 2, tag.size() + 2));
            continue;
        }
        if (!closing && listed(kDroppedWithContent, name)) {
            const auto close = lower(html.substr(i)).find("</" + name);
            if (close == std::string::npos) {
                i = html.size();
            } else {
                auto after = html.find('>', i + close);
                i = after == std::string_view::npos ? html.size() : after + 1;
            }
            continue;
        }
        if (!listed(kAllowedTags, name))
            continue;
        if (closing) {
            if (name != "br")
                out += "</" + name + ">";
            continue;
        }
        if (name == "a") {
            const auto href = attribute(tag, "href");
            if (safeHref(href))
                out += "<a href=\"" + escapeHtml(href) + "\">";
            else
                out += "<a>";
            continue;
        }
        out += "<" + name + ">";
    }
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
