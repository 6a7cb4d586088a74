// send-email: {to, subject, body, html} from a signed-in user becomes one
// outbox row, delivered by the server's mail delivery with the server's own
// sender address. The row records who asked for it; the mail budgets of the
// user and of the recipient bound it (429 beyond), so the function cannot be
// used to send mail in bulk. The HTML keeps only simple formatting.
#include "functions/builtin/Builtins.h"
#include "functions/builtin/OutgoingMail.h"
#include "log/Events.h"
#include "mail/MailHtml.h"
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
    if (auto refused = spendMailBudgets(call, settings, pool, {request.to}))
        return *refused;
    const std::optional<std::string> html =
        request.html ? std::optional(mail::sanitiseMailHtml(*request.html)) : std::nullopt;
    auto results = serviceQuery(
        pool,
        {{"INSERT INTO public.mail_outbox (id, recipient, subject, text_body, html_body, sender_user_id) "
          "VALUES (gen_random_uuid()::text, $2, $3, $4, $5, $1) RETURNING id",
          {sender, request.to, request.subject, request.text, html}}});
    log::line("Functions", "send-email queued mail " + results.at(0).text(0, 0) + " for user " + sender);
    return json{{"success", true}};
}

} // namespace

void registerMailFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("send-email", [&](const FunctionCall& call) { return sendEmail(call, settings, pool); });
}

} // namespace tv::functions
