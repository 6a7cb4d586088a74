// One call of a native command as the services see it, and the one answer it gets.
//
// A service's handler takes the call, may hand it to another thread, and answers exactly once
// through it, from any thread:
//
//     call.resolve(nlohmann::json::array({ rows_affected, last_insert_id }));
//     call.reject("database sqlite:x.db not loaded");      // the page's promise rejects with the text
//     call.resolve_bytes(std::move(file_contents));       // the page gets an ArrayBuffer
//
// A call that is dropped without an answer (a service fault) still answers, with an error, so
// that no page promise waits forever.
#pragma once

#include "common/JsonText.h"
#include "registry/CommandGate.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>
#include <vector>

namespace tourvane {

using Bytes = std::vector<std::uint8_t>;
using InvokeBody = std::variant<nlohmann::json, Bytes>;

struct InvokeAnswer {
    enum class Kind {
        JsonText,
        Bytes,
        Error,
    };
    Kind kind{Kind::JsonText};
    std::string json_text;
    Bytes bytes;
    nlohmann::json error;
    // Memory reserved in a budget for this answer: given back when the last copy of the answer's
    // body is dropped (after the transport has sent it).
    std::shared_ptr<void> held{};

    static InvokeAnswer success(nlohmann::json const& value) {
        return {Kind::JsonText, tourvane::json_text(value), {}, nullptr, {}};
    }
    static InvokeAnswer success_text(std::string json_text, std::shared_ptr<void> held = {}) {
        return {Kind::JsonText, std::move(json_text), {}, nullptr, std::move(held)};
    }
    static InvokeAnswer success_bytes(Bytes bytes) {
        return {Kind::Bytes, {}, std::move(bytes), nullptr, {}};
    }
    static InvokeAnswer failure(std::string message) {
        return {Kind::Error, {}, {}, nlohmann::json(std::move(message)), {}};
    }
};

// Delivers one answer through the transport that brought the request; thread-safe, and every
// answer after the first is ignored.
class Responder {
public:
    explicit Responder(std::function<void(InvokeAnswer)> deliver) : m_deliver(std::move(deliver)) {}
    ~Responder() {
        if (!m_answered.exchange(true) && m_deliver)
            m_deliver(InvokeAnswer::failure("the command ended without an answer"));
    }
    Responder(Responder const&) = delete;
    Responder& operator=(Responder const&) = delete;

    void answer(InvokeAnswer answer) {
        if (!m_answered.exchange(true))
            m_deliver(std::move(answer));
    }
    // Leaves the request unanswered on purpose (a request with the wrong invoke key); the
    // transport keeps its request open through `on_abandon`.
    void abandon() {
        if (!m_answered.exchange(true) && on_abandon)
            on_abandon();
    }
    std::function<void()> on_abandon;

private:
    std::function<void(InvokeAnswer)> m_deliver;
    std::atomic<bool> m_answered{false};
};

struct InvokeCall {
    std::string full_name;
    // The part after "|": "load" of "plugin:sql|load".
    std::string command;
    InvokeBody body;
    // Request headers with lower-case names.
    std::map<std::string, std::string> headers;
    std::string window_label;
    std::string webview_label;
    CommandAccess access;
    std::shared_ptr<Responder> responder;
    // Evaluates a script in the calling page's main frame, from any thread (channels use it).
    std::function<void(std::string)> run_script;

    void resolve(nlohmann::json const& value) const { responder->answer(InvokeAnswer::success(value)); }
    void resolve_text(std::string json_text) const {
        responder->answer(InvokeAnswer::success_text(std::move(json_text)));
    }
    void resolve_bytes(Bytes bytes) const {
        responder->answer(InvokeAnswer::success_bytes(std::move(bytes)));
    }
    void reject(std::string message) const { responder->answer(InvokeAnswer::failure(std::move(message))); }
    // The value, or the error's message as the refusal.
    template <typename T> void settle(ErrorOr<T> const& result) const {
        result.is_error() ? reject(result.error().message()) : resolve(result.value());
    }

    std::string header(std::string const& lower_case_name) const {
        auto found = headers.find(lower_case_name);
        return found == headers.end() ? std::string() : found->second;
    }
};

} // namespace tourvane
