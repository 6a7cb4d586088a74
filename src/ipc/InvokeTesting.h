// Test helper: a call to a service with a responder that the test can wait on.
//
//     auto call = make_test_call("load", json { { "db", "sqlite:t.db" } });
//     service.handle_command(call.call);
//     auto answer = call.wait();   // InvokeAnswer
#pragma once

#include "ipc/Invoke.h"

#include <chrono>
#include <future>
#include <stdexcept>

namespace tourvane {

struct TestCall {
    InvokeCall call;
    std::shared_ptr<std::promise<InvokeAnswer>> promise;
    std::future<InvokeAnswer> future;

    InvokeAnswer wait() {
        call.responder.reset(); // an unanswered call now answers with its fault error
        if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready)
            throw std::runtime_error("no answer within 20 s");
        return future.get();
    }
    // The answer's JSON text as sent (key order kept), or "error: " + the error text.
    std::string wait_text() {
        auto answer = wait();
        return answer.kind == InvokeAnswer::Kind::Error ? "error: " + answer.error.get<std::string>()
                                                        : answer.json_text;
    }
    // The answer's JSON value, or the error text prefixed with "error: ".
    nlohmann::json wait_json() {
        auto answer = wait();
        if (answer.kind == InvokeAnswer::Kind::Error)
            return "error: " + answer.error.get<std::string>();
        if (answer.kind == InvokeAnswer::Kind::Bytes)
            return nlohmann::json::binary(answer.bytes);
        return nlohmann::json::parse(answer.json_text);
    }
};

inline TestCall make_test_call(std::string command, InvokeBody body, CommandAccess access = {}) {
    auto promise = std::make_shared<std::promise<InvokeAnswer>>();
    TestCall test{{}, promise, promise->get_future()};
    test.call.command = std::move(command);
    test.call.body = std::move(body);
    test.call.window_label = "main";
    test.call.webview_label = "main";
    test.call.access = std::move(access);
    test.call.responder = std::make_shared<Responder>(
        [promise](InvokeAnswer answer) { promise->set_value(std::move(answer)); });
    return test;
}

} // namespace tourvane
