// send-email: {to, subject, body, html} from a signed-in user becomes one
// outbox row, delivered by the server's mail delivery with the server's own
// sender address. The row records who asked for it, and each user may send at
// most mail_hourly_limit mails an hour (429 beyond), so the function cannot
// be used to send mail in bulk.
#include "functions/builtin/Builtins.h"
#include "log/Events.h"
#include "mail/MailMessage.h"

namespace tv::functions {

using nlohmann::json;

namespace {

struct MailRequest {
    std::string to;
    std::string subject;
    std::string text;
    std::optional<std::string> html;
};

std::variant<MailRequest, FunctionFailure> readMailRequest(const json& body) {
    MailRequest request{textField(body, "to"), textField(body, "subject"), textField(body, "body"),
                        std::nullopt};
    if (body.is_object() && body.contains("html") && body["html"].is_string())
        request.html = body["html"].get<std::string>();
    if (!mail::plainAddress(request.to))
        return FunctionFailure{400, "to must be one e-mail address"};
    if (request.subject.empty())
        return FunctionFailure{400, "subject is required"};
    if (request.text.empty() && (!request.html || request.html->empty()))
        return FunctionFailure{400, "body or html is required"};
    return request;
}

FunctionOutcome sendEmail(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    auto parsed = readMailRequest(call.body);
    if (auto* failure = std::get_if<FunctionFailure>(&parsed))
        return *failure;
    const auto& request = std::get<MailRequest>(parsed);
    const auto sender = call.caller.subject();
    // The lock serialises one user's sends, so concurrent calls cannot all
    // pass the count; the insert happens only while the hour's budget lasts.
    auto results = serviceQuery(
        pool,
        {{"SELECT pg_advisory_xact_lock(hashtext('tourvane.send-email:' || $1))", {sender}},
         {"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body, sender_user_id) "
          "SELECT gen_random_uuid()::text, $2, $3, $4, $5, $1 "
          "WHERE $6::int = 0 OR (SELECT count(*) FROM public.mail_outbox o WHERE o.sender_user_id = $1 "
          "AND o.created_at > now() - interval '1 hour') < $6::int RETURNING id",
          {sender, request.to, request.subject, request.text, request.html,
           std::to_string(settings.mailHourlyLimit)}}});
    if (results.at(1).rows() != 1)
        return FunctionFailure{429, "Too many e-mails: at most " + std::to_string(settings.mailHourlyLimit) +
                                        " per hour, try again later"};
    log::line("Functions", "send-email queued mail " + results.at(1).text(0, 0) + " for user " + sender);
    return json{{"success", true}};
}

} // namespace

void registerMailFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("send-email", [&](const FunctionCall& call) { return sendEmail(call, settings, pool); });
}

} // namespace tv::functions
