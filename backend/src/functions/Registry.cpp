/*
 * Keeps handlers in a map by name and turns what a handler returns or throws into a status and a
 * JSON body. Nothing here locks, so registration must be finished before several threads start
 * calling invoke.
 */
#include "functions/Registry.h"

#include "log/Events.h"

namespace tv::functions {

bool Registry::add(const std::string& name, FunctionHandler handler) {
    return handlers_.emplace(name, std::move(handler)).second;
}

std::vector<std::string> Registry::names() const {
    std::vector<std::string> out;
    out.reserve(handlers_.size());
    for (const auto& entry : handlers_)
        out.push_back(entry.first);
    return out;
}

const FunctionHandler* Registry::find(const std::string& name) const {
    auto it = handlers_.find(name);
    // Map entries do not move, so this pointer stays valid when more handlers are added.
    return it == handlers_.end() ? nullptr : &it->second;
}

std::pair<int, nlohmann::json> Registry::invoke(const std::string& name, const nlohmann::json& body,
                                                const identity::Identity& caller, const UploadedFile* file,
                                                const std::string& clientAddress) const {
    const auto* handler = find(name);
    if (!handler)
        return {404, {{"error", "Function not found: " + name}, {"code", "NOT_FOUND"}}};
    try {
        // The call object is a temporary that holds the caller by reference, so a handler must
        // copy what it needs later.
        auto outcome = (*handler)(FunctionCall{name, body, caller, file, clientAddress, limits_});
        if (auto* failure = std::get_if<FunctionFailure>(&outcome)) {
            nlohmann::json answer = {{"error", failure->message}};
            if (!failure->details.is_null())
                answer["details"] = failure->details;
            return {failure->status, answer};
        }
        return {200, std::get<nlohmann::json>(std::move(outcome))};
    } catch (const std::exception& e) {
        // The exception's text goes to the log only; the client gets the general message below.
        log::line("Functions", name + " failed: " + e.what());
    } catch (...) {
        log::line("Functions", name + " failed with an unknown exception");
    }
    return {500, {{"error", "The function " + name + " failed"}}};
}

} // namespace tv::functions
