// backupBudgetData and repairLegacyBudgetItems: administrators' tools for one
// tour's budget. Both run as the service role after checking the caller
// (profile role "admin" or super administrator, else 403): the page that
// calls them is not a guard.
//
//   backupBudgetData {tour_id} → {backup: {tour_id, created_at, scenarios, salaries, …, counts}, message}
//   repairLegacyBudgetItems {tour_id, target_scenario_id?} → {repaired, details, message}
//
// The repair gives the tour's lines without a scenario (null or "") the
// target scenario, or with no target the tour's default scenario; without
// one, nothing changes and the message says so.
#include <string>
#include <variant>
#include <vector>

#include "db/SqlFragment.h"
#include "functions/builtin/Builtins.h"
#include "log/Events.h"

namespace tv::functions {

using nlohmann::json;

namespace {

struct BudgetTable {
    const char* key;   // the member of the backup and its counts
    const char* table; // the public table holding the tour's rows
};

const BudgetTable kBackupTables[] = {
    {"scenarios", "budgets"},
    {"salaries", "salary_line_items"},
    {"accommodations", "accommodation_line_items"},
    {"budgetLineItems", "budget_items"},
    {"busExpenses", "bus_expense_items"},
    {"allocations", "budget_allocations"},
    {"incomes", "income"},
    {"expenses", "expenses"},
};

// The lines a scenario owns, in the order of the repair's details.
const BudgetTable kLineTables[] = {
    {"salaries", "salary_line_items"},
    {"accommodations", "accommodation_line_items"},
    {"budgetLineItems", "budget_items"},
    {"busExpenses", "bus_expense_items"},
};

// The administrator calling, or the refusal to answer.
std::variant<CallerAccount, FunctionFailure>
requireAdministrator(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    auto account = readCallerAccount(call, settings, pool);
    if (!account)
        return FunctionFailure{401, "Not authenticated"};
    if (!account->isAdmin())
        return FunctionFailure{403, "Only administrators can back up or repair budget data"};
    return *account;
}

// The tour named by the body's tour_id, or the refusal.
std::variant<std::string, FunctionFailure> requireTour(const FunctionCall& call, db::Pool& pool) {
    const auto tourId = textField(call.body, "tour_id");
    if (tourId.empty())
        return FunctionFailure{400, "tour_id is required"};
    auto results = serviceQuery(pool, {{"SELECT 1 FROM public.tours WHERE id = $1", {tourId}}});
    if (results.front().rows() != 1)
        return FunctionFailure{404, "Tour not found"};
    return tourId;
}

FunctionOutcome backupBudgetData(const FunctionCall& call, const config::Settings& settings, db::Pool& pool) {
    auto admin = requireAdministrator(call, settings, pool);
    if (auto* refused = std::get_if<FunctionFailure>(&admin))
        return *refused;
    auto tour = requireTour(call, pool);
    if (auto* refused = std::get_if<FunctionFailure>(&tour))
        return *refused;
    const auto& tourId = std::get<std::string>(tour);

    std::vector<db::Statement> statements;
    for (const auto& t : kBackupTables)
        statements.push_back(
            {std::string("SELECT coalesce(jsonb_agg(to_jsonb(r) ORDER BY r.created_at, r.id), "
                         "'[]'::jsonb)::text FROM public.") +
                 t.table + " r WHERE r.tour_id = $1",
             {tourId}});
    auto results = serviceQuery(pool, std::move(statements));

    json backup = {{"tour_id", tourId}};
    json counts = json::object();
    std::size_t total = 0;
    for (std::size_t i = 0; i < std::size(kBackupTables); ++i) {
        auto rows = json::parse(results[i].text(0, 0));
        counts[kBackupTables[i].key] = rows.size();
        total += rows.size();
        backup[kBackupTables[i].key] = std::move(rows);
    }
    auto now = serviceQuery(pool, {{"SELECT " + db::isoTimestamp("now()"), {}}});
    backup["created_at"] = now.front().text(0, 0);
    backup["counts"] = counts;
    log::line("Functions", "administrator " + std::get<CallerAccount>(admin).userId +
                               " backed up the budget of tour " + tourId);
    return json{{"backup", std::move(backup)},
                {"message", "Backup created with " + std::to_string(total) + " records."}};
}

FunctionOutcome repairLegacyBudgetItems(const FunctionCall& call, const config::Settings& settings,
                                        db::Pool& pool) {
    auto admin = requireAdministrator(call, settings, pool);
    if (auto* refused = std::get_if<FunctionFailure>(&admin))
        return *refused;
    auto tour = requireTour(call, pool);
    if (auto* refused = std::get_if<FunctionFailure>(&tour))
        return *refused;
    const auto& tourId = std::get<std::string>(tour);

    json details = json::object();
    for (const auto& t : kLineTables)
        details[t.key] = 0;

    const auto target = textField(call.body, "target_scenario_id");
    auto found = serviceQuery(
        pool,
        {target.empty() ? db::Statement{"SELECT id FROM public.budgets WHERE tour_id = $1 AND is_default "
                                        "ORDER BY created_at, id LIMIT 1",
                                        {tourId}}
                        : db::Statement{"SELECT id FROM public.budgets WHERE tour_id = $1 AND id = $2",
                                        {tourId, target}}});
    if (found.front().rows() != 1) {
        if (!target.empty())
            return FunctionFailure{400, "target_scenario_id must be a scenario of this tour"};
        return json{{"repaired", 0},
                    {"details", details},
                    {"message", "No default scenario exists for this tour, so nothing was repaired."}};
    }
    const auto scenarioId = found.front().text(0, 0);

    std::vector<db::Statement> statements;
    for (const auto& t : kLineTables)
        statements.push_back({std::string("UPDATE public.") + t.table +
                                  " SET scenario_id = $2, updated_at = now() WHERE tour_id = $1 AND "
                                  "coalesce(scenario_id, '') = '' RETURNING id",
                              {tourId, scenarioId}});
    auto results = serviceQuery(pool, std::move(statements));
    std::size_t repaired = 0;
    for (std::size_t i = 0; i < std::size(kLineTables); ++i) {
        details[kLineTables[i].key] = results[i].rows();
        repaired += results[i].rows();
    }
    log::line("Functions", "administrator " + std::get<CallerAccount>(admin).userId + " repaired " +
                               std::to_string(repaired) + " budget lines of tour " + tourId);
    return json{{"repaired", repaired},
                {"details", details},
                {"message", "Repaired " + std::to_string(repaired) + " budget items."}};
}

} // namespace

void registerBudgetRecoveryFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool) {
    registry.add("backupBudgetData",
                 [&](const FunctionCall& call) { return backupBudgetData(call, settings, pool); });
    registry.add("repairLegacyBudgetItems",
                 [&](const FunctionCall& call) { return repairLegacyBudgetItems(call, settings, pool); });
}

} // namespace tv::functions
