/*
 * Builds the two texts of an error: a message for people and a debug form with quoted parts. The
 * debug form lists the separate details if there are any and otherwise quotes the message.
 */
#include "common/ErrorOr.h"

#include <cstring>

namespace tourvane {

Error Error::from_errno(int code) {
    return Error("Os", std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

Error Error::with_details(std::string kind, std::vector<std::string> details) {
    std::string message;
    for (auto const& detail : details)
        message += (message.empty() ? "" : ": ") + detail;
    Error error(std::move(kind), std::move(message));
    // Moved only now, because the loop above still reads the details to join the message.
    error.m_details = std::move(details);
    return error;
}

namespace {

// Escapes only quotes and backslashes; other characters, newlines included, pass unchanged.
std::string quoted_for_debug(std::string const& text) {
    std::string escaped = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\')
            escaped += '\\';
        escaped += c;
    }
    return escaped + "\"";
}

} // namespace

std::string Error::debug_text() const {
    std::string text = m_kind + "(";
    if (m_details.empty()) {
        text += quoted_for_debug(m_message);
    } else {
        for (std::size_t i = 0; i < m_details.size(); ++i)
            text += (i ? ", " : "") + quoted_for_debug(m_details[i]);
    }
    return text + ")";
}

} // namespace tourvane
