// send-push: {user_ids | tour_id, exclude_self, title, body, data}. The
// recipients are checked here, never taken on the client's word: user_ids may
// name only the caller, and a tour's audience (everyone who can view it) only a
// tour administrator may reach. Every message is recorded in push_messages
// with its outcome; the devices' tokens go to the push delivery provider.
//
// Provider protocol: POST {TOURVANE_PUSH_PROVIDER_URL}/v1/send with
// {tokens: [{token, platform}], title, body, data}; the provider answers
// {accepted: n}, how many tokens it took.
#include <algorithm>
#include <stdexcept>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/TourAdministration.h"
#include "log/Events.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

// Once readPushRequest has accepted a request, exactly one of userIds and tourId is filled, and
// recipients relies on that to choose its branch. A null data means that none was sent.
struct PushRequest {
    json userIds = json::array();
    std::string tourId;
    bool excludeSelf = false;
    std::string title;
    std::string body;
    json data = nullptr;
};

// Checks only the shape of the request; who may be reached is decided in recipients. A null data
// or user_ids counts as left out, while a value of the wrong type is refused with 400.
std::variant<PushRequest, FunctionFailure> readPushRequest(const json& body) {
    PushRequest request;
    request.tourId = textField(body, "tour_id");
    request.title = textField(body, "title");
    request.body = textField(body, "body");
    if (body.is_object()) {
        request.excludeSelf = body.value("exclude_self", false) == true;
        if (body.contains("data") && !body["data"].is_null()) {
            if (!body["data"].is_object())
                return FunctionFailure{400, "data must be an object"};
            request.data = body["data"];
        }
        if (body.contains("user_ids") && !body["user_ids"].is_null()) {
            if (!body["user_ids"].is_array())
                return FunctionFailure{400, "user_ids must be a list of user ids"};
            for (const auto& id : body["user_ids"]) {
                if (!id.is_string())
                    return FunctionFailure{400, "user_ids must be a list of user ids"};
            }
            request.userIds = body["user_ids"];
        }
    }
    // The two sides are equal when both are empty or both are filled, so this one test refuses
    // neither and both. An empty user_ids list counts as not given: with a tour_id beside it the
    // request is accepted, without one it is refused.
    if (request.tourId.empty() == request.userIds.empty())
        return FunctionFailure{400, "Give either user_ids or tour_id"};
    if (request.title.empty() && request.body.empty())
        return FunctionFailure{400, "title or body is required"};
    return request;
}

// The recipients' user ids, or the refusal.
std::variant<json, FunctionFailure> recipients(const FunctionCall& call, const PushRequest& request,
                                               const config::Settings& settings, db::Pool& pool) {
    // The signed-in caller's id is the measure for both branches, so sendPush checks signedIn
    // before it calls this.
    const auto self = call.caller.subject();
    json ids = json::array();
    if (!request.userIds.empty()) {
        for (const auto& id : request.userIds) {
            if (id.get<std::string>() != self)
                return FunctionFailure{403, "Push messages can only be sent to yourself by user id"};
        }
        // Every listed id has been found equal to the caller's, so one entry is enough: ["u1",
        // "u1"] sent by u1 gives ["u1"].
        ids.push_back(self);
    } else {
        // The right to the tour is checked before its viewers are read, so a refused caller causes
        // no lookup of the audience.
        if (!callerAdministersTour(call, request.tourId, settings, pool))
            return FunctionFailure{403, "Only an administrator of the tour can send it push messages"};
        auto results =
            serviceQuery(pool, {{"SELECT id FROM tourvane.tour_viewer_ids($1) id", {request.tourId}}});
        for (int row = 0; row < results.front().rows(); ++row)
            ids.push_back(results.front().text(row, 0));
    }
    // Applies to both branches. Someone who names only themselves and also sets exclude_self ends
    // with an empty list, which deliverPush records as "no_devices" and answers with a total of 0.
    if (request.excludeSelf) {
        json others = json::array();
        for (const auto& id : ids) {
            if (id.get<std::string>() != self)
                others.push_back(id);
        }
        ids = others;
    }
    return ids;
}

// Writes one row per message, not one per device. $1 fills both created_by and sender_user_id. An
// empty sender or tour id and null data are passed as an empty Param instead of as text, and the
// counts travel as text that the SQL casts to int.
void record(db::Pool& pool, const std::string& sender, const std::string& tourId, const PushContent& content,
            const json& ids, std::size_t devices, long long accepted, const char* outcome) {
    serviceQuery(pool, {{"INSERT INTO public.push_messages (created_by, sender_user_id, sent_to_tour_id, "
                         "recipient_user_ids, "
                         "title, body, data, device_count, accepted_count, outcome) "
                         "VALUES ($1, $1, $2, $3::jsonb, $4, $5, $6::jsonb, $7::int, $8::int, $9)",
                         {sender.empty() ? db::Param{} : db::Param{sender},
                          tourId.empty() ? db::Param{} : db::Param{tourId}, ids.dump(), content.title,
                          content.body, content.data.is_null() ? db::Param{} : content.data.dump(),
                          std::to_string(devices), std::to_string(accepted), std::string(outcome)}}});
}

} // namespace

// Makes no check of rights: whoever calls it must already have settled that the sender may reach
// these ids. Each way out after the token lookup first records its outcome, so a new return path
// needs a record call too.
FunctionOutcome deliverPush(db::Pool& pool, const ProviderSettings& providers, const std::string& sender,
                            const std::string& tourId, const nlohmann::json& ids,
                            const PushContent& content) {
    // The ids travel as a single jsonb parameter and are unpacked in SQL, so the statement is the
    // same for any number of recipients. A user with several devices gives several tokens, so the
    // device count can be higher than the number of ids.
    auto results =
        serviceQuery(pool, {{"SELECT token, coalesce(platform, '') FROM public.device_push_tokens "
                             "WHERE user_id IN (SELECT jsonb_array_elements_text($1::jsonb)) ORDER BY token",
                             {ids.dump()}}});
    json tokens = json::array();
    for (int row = 0; row < results.front().rows(); ++row)
        tokens.push_back(
            {{"token", results.front().text(row, 0)}, {"platform", results.front().text(row, 1)}});
    // Comes before the provider is asked for, so a message to people without devices succeeds with
    // a total of 0 even where no provider is configured.
    if (tokens.empty()) {
        record(pool, sender, tourId, content, ids, 0, 0, "no_devices");
        return json{{"total", 0}};
    }
    auto endpoint = providers.require(ProviderKind::Push);
    if (auto* missing = std::get_if<ProviderMissing>(&endpoint)) {
        record(pool, sender, tourId, content, ids, tokens.size(), 0, "provider_missing");
        return FunctionFailure{503, missing->message};
    }
    auto reply = postJson(
        std::get<ProviderEndpoint>(endpoint), "/v1/send",
        {{"tokens", tokens}, {"title", content.title}, {"body", content.body}, {"data", content.data}});
    // A 2xx status alone is not enough; the answer must also hold a whole number in accepted. A
    // 200 with any other body is recorded as "failed" and reported as "status 200".
    const bool ok = reply.status >= 200 && reply.status < 300 && reply.body.is_object() &&
                    reply.body.contains("accepted") && reply.body["accepted"].is_number_integer();
    if (!ok) {
        // Status 0 means there is no HTTP status to report, so the text in reply.error is used
        // instead.
        const auto why = reply.status == 0 ? reply.error : "status " + std::to_string(reply.status);
        record(pool, sender, tourId, content, ids, tokens.size(), 0, "failed");
        log::line("Functions", "push: the push delivery provider failed: " + why);
        return FunctionFailure{502, "The push delivery provider failed: " + why};
    }
    // Keeps the provider's number between 0 and the tokens sent: with 3 tokens, an answer of 9 is
    // stored and returned as 3, and -1 as 0.
    const auto accepted = std::clamp<long long>(reply.body["accepted"].get<long long>(), 0,
                                                static_cast<long long>(tokens.size()));
    record(pool, sender, tourId, content, ids, tokens.size(), accepted, "sent");
    return json{{"total", accepted}};
}

namespace {

// Each step either returns its refusal or hands its result to the next: sign-in, request shape,
// recipients, delivery. request and ids are references into parsed and chosen, so those two must
// live until deliverPush returns.
FunctionOutcome sendPush(const FunctionCall& call, const config::Settings& settings, db::Pool& pool,
                         const ProviderSettings& providers) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto parsed = readPushRequest(call.body);
    if (auto* failure = std::get_if<FunctionFailure>(&parsed))
        return *failure;
    const auto& request = std::get<PushRequest>(parsed);
    auto chosen = recipients(call, request, settings, pool);
    if (auto* failure = std::get_if<FunctionFailure>(&chosen))
        return *failure;
    const auto& ids = std::get<json>(chosen);
    return deliverPush(pool, providers, call.caller.subject(), request.tourId, ids,
                       PushContent{request.title, request.body, request.data});
}

} // namespace

void registerPushFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                           const ProviderSettings& providers) {
    // The handler holds references to settings, pool and providers, so all three must outlive the
    // registry.
    registry.add("send-push",
                 [&](const FunctionCall& call) { return sendPush(call, settings, pool, providers); });
}

} // namespace tv::functions
