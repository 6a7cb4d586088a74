// calculateTourIncome: the income totals of one scenario of a tour, summed in
// the database as exact decimals, for the tour's budget viewers only.
//
//   {tourId, scenarioId}  →  {totalGrossIncome, totalNetIncome, totalActualReceived,
//                             debug: {tourId, scenarioId, isDefaultScenario, incomeCount}}
//
// The entries of a scenario are its own plus, for the default scenario, those
// without scenario; with no scenario given, those without scenario.
#include "functions/builtin/Builtins.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

constexpr const char* kIncomeTotals = R"SQL(
WITH chosen AS (
  SELECT b.is_default FROM public.budgets b WHERE b.id = $2 AND b.tour_id = $1
), entries AS (
  SELECT i.amount_gbp, i.net_income_gbp, i.actual_received_gbp FROM public.income i
  WHERE i.tour_id = $1
    AND CASE WHEN $2::text IS NULL THEN coalesce(i.scenario_id, '') = ''
             ELSE i.scenario_id = $2
                  OR (coalesce((SELECT is_default FROM chosen), false) AND coalesce(i.scenario_id, '') = '') END
)
SELECT $1 IN (SELECT tourvane.money_tour_ids_at(1)),
       $2::text IS NULL OR EXISTS (SELECT 1 FROM chosen),
       coalesce((SELECT is_default FROM chosen), false),
       (SELECT coalesce(sum(amount_gbp), 0)::text FROM entries),
       (SELECT coalesce(sum(net_income_gbp), 0)::text FROM entries),
       (SELECT coalesce(sum(actual_received_gbp), 0)::text FROM entries),
       (SELECT count(*) FROM entries)
)SQL";

// A decimal the database printed, as a JSON number.
json decimal(const std::string& text) {
    return json::parse(text);
}

FunctionOutcome calculateTourIncome(const FunctionCall& call, const config::Settings& settings,
                                    db::Pool& pool) {
    if (!call.signedIn())
        return FunctionFailure{401, "Not authenticated"};
    const auto tourId = textField(call.body, "tourId");
    if (tourId.empty())
        return FunctionFailure{400, "tourId is required"};
    const auto scenario = call.body.is_object() ? call.body.value("scenarioId", json()) : json();
    if (!scenario.is_null() && !scenario.is_string())
        return FunctionFailure{400, "scenarioId must be a scenario id or null"};
    const auto scenarioId = scenario.is_string() ? scenario.get<std::string>() : std::string();

    auto outcome = storage::runAsCaller(
        pool, call.caller, settings,
        {{kIncomeTotals, {tourId, scenarioId.empty() ? db::Param{} : db::Param{scenarioId}}}});
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& row = std::get<std::vector<db::Result>>(outcome).front();
    if (row.rows() != 1 || row.text(0, 0) != "t")
        return FunctionFailure{403, "Only the tour's budget viewers can calculate its income"};
    if (row.text(0, 1) != "t")
        return FunctionFailure{404, "The scenario is not one of this tour's"};
    return json{{"totalGrossIncome", decimal(row.text(0, 3))},
                {"totalNetIncome", decimal(row.text(0, 4))},
                {"totalActualReceived", decimal(row.text(0, 5))},
                {"debug",
                 {{"tourId", tourId},
                  {"scenarioId", scenarioId.empty() ? json() : json(scenarioId)},
                  {"isDefaultScenario", row.text(0, 2) == "t"},
                  {"incomeCount", std::stoll(row.text(0, 6))}}}};
}

} // namespace

void registerBudgetFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("calculateTourIncome",
                 [&](const FunctionCall& call) { return calculateTourIncome(call, settings, pool); });
}

} // namespace tv::functions
