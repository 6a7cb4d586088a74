/*
 * Supplies the budget-specific part of share links and draws the page such a link shows.
 * budgetKind bundles the access check, the reading of a new link's choices, the content query and
 * the rendering into a ShareKind, which the shared link code receives both for the signed-in
 * function and for serving a page. Content comes from the database as one JSON value, with the
 * link's options passed into the query; the page code then shows what that value holds. Amounts
 * arrive as finished text, so nothing is added up or formatted here. A null content means there is
 * nothing to show and becomes a 404.
 */
#include "functions/builtin/BudgetShare.h"

#include <stdexcept>
#include <vector>

#include "functions/builtin/Builtins.h"
#include "functions/builtin/PublicPage.h"
#include "functions/builtin/ShareLinks.h"
#include "storage/CallerScope.h"

namespace tv::functions {

using nlohmann::json;

namespace {

const char* kKind = "budget";

// The levels of the money rule: viewers read a tour's budget, editors write it.
constexpr int kBudgetViewer = 1;
constexpr int kBudgetEditor = 3;

// The one list of accepted options: readOptions copies these keys and drops any other, so a new
// flag must be added here before a link can carry it.
const std::vector<const char*>& optionKeys() {
    static const std::vector<const char*> keys = {"hide_actuals", "hide_notes", "hide_adjustments",
                                                  "include_expenses", "include_cash_tracker"};
    return keys;
}

// The five flags, each true or false, from whatever the body held.
json readOptions(const json& body) {
    json options = json::object();
    const json given = body.is_object() && body.contains("share_options") ? body["share_options"] : json();
    // Only a JSON true switches a flag on; a missing key, the text "true" or the number 1 gives
    // false. For example, {"hide_notes": true, "hide_actuals": "true"} stores hide_notes as true
    // and the other four as false.
    for (const auto* key : optionKeys())
        options[key] = given.is_object() && given.contains(key) && given[key] == true;
    return options;
}

// Whether the caller reaches the tour's budget at that level, by the money rows' own rule.
bool callerReachesBudget(const FunctionCall& call, const std::string& tourId, int level,
                         const config::Settings& settings, db::Pool& pool) {
    // Runs as the caller, so the database answers for that account. The level travels as text and
    // is cast to int in the query.
    auto outcome = storage::runAsCaller(
        pool, call.caller, settings,
        {{"SELECT $1 IN (SELECT tourvane.money_tour_ids_at($2::int))", {tourId, std::to_string(level)}}});
    // A database error is thrown rather than answered as false, so an outage is not mistaken for
    // missing rights.
    if (auto* e = std::get_if<db::PgError>(&outcome))
        throw std::runtime_error("database: " + e->sqlstate + " " + e->message);
    const auto& results = std::get<std::vector<db::Result>>(outcome);
    return results.front().rows() == 1 && results.front().text(0, 0) == "t";
}

// Runs as a service query, not as the caller, so no account's rights are tested at this point. A
// link without a scenario passes a null parameter, and the options go along as JSON text that the
// query casts to jsonb.
json readContent(db::Pool& pool, const std::string& tourId, const std::optional<std::string>& scenarioId,
                 const json& options) {
    auto results =
        serviceQuery(pool, {{"SELECT tourvane.budget_share_content($1, $2, $3::jsonb)::text",
                             {tourId, scenarioId ? db::Param{*scenarioId} : db::Param{}, options.dump()}}});
    const auto& row = results.front();
    // No row and a null result both become JSON null, the one value the render step tests for.
    if (row.rows() != 1 || row.isNull(0, 0))
        return nullptr;
    return json::parse(row.text(0, 0));
}

// A missing member, a null and a value that is not text all read as empty, so the page code can
// test for empty to leave out optional parts. An amount must therefore arrive as text: a JSON
// number would show as a blank cell.
std::string text(const json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_string()
               ? object[key].get<std::string>()
               : std::string();
}

bool over(const json& object) {
    return object.is_object() && object.value("over", false) == true;
}

// The budgeted, actual and variance cells of a row; actual and variance only when shared.
std::string figureCells(const json& figures, bool actuals, const char* tag = "td") {
    // Total rows pass "th" and ordinary rows use "td"; the cells are otherwise built alike.
    const std::string open = std::string("<") + tag + " class=\"num\">";
    const std::string close = std::string("</") + tag + ">";
    std::string cells = open + escapeHtml(text(figures, "budgeted")) + close;
    // Gives one cell, or three with actuals. The table headers make the same choice from the same
    // flag, so both must change together or the columns shift.
    if (actuals) {
        cells += open + escapeHtml(text(figures, "actual")) + close;
        cells += std::string("<") + tag + " class=\"num" + (over(figures) ? " over" : "") + "\">" +
                 escapeHtml(text(figures, "variance")) + close;
    }
    return cells;
}

// Draws one category as a heading and a table of its lines. With the label column, each row has
// two columns, or four with actuals.
std::string categoryHtml(const json& category, bool actuals) {
    std::string html = "<h3>" + escapeHtml(text(category, "label")) + "</h3><section class=\"card\"><table>";
    html += std::string("<tr><th>Line</th><th class=\"num\">Budgeted</th>") +
            (actuals ? "<th class=\"num\">Actual</th><th class=\"num\">Variance</th>" : "") + "</tr>";
    // Missing lists fall back to an empty array, so a category without lines still gets its header
    // and total row.
    for (const auto& line : category.value("lines", json::array())) {
        html += "<tr><td><strong>" + escapeHtml(text(line, "label")) + "</strong>";
        if (!text(line, "detail").empty())
            html += "<div class=\"muted\">" + escapeHtml(text(line, "detail")) + "</div>";
        if (!text(line, "notes").empty())
            html += "<div class=\"text\">" + escapeHtml(text(line, "notes")) + "</div>";
        for (const auto& adjustment : line.value("adjustments", json::array())) {
            html += "<div class=\"muted\">Adjustment " + escapeHtml(text(adjustment, "amount"));
            if (!text(adjustment, "note").empty())
                html += " · " + escapeHtml(text(adjustment, "note"));
            html += "</div>";
        }
        html += "</td>" + figureCells(line, actuals) + "</tr>";
    }
    // The total comes from the category's own figures, not from summing the lines above, which are
    // text.
    html += "<tr class=\"total\"><th>Total " + escapeHtml(text(category, "label")) + "</th>" +
            figureCells(category, actuals, "th") + "</tr>";
    return html + "</table></section>";
}

std::string totalsHtml(const json& totals, bool actuals) {
    std::string html = "<h2>Summary</h2><section class=\"card\"><table>";
    html += std::string("<tr><th></th><th class=\"num\">Budgeted</th>") +
            (actuals ? "<th class=\"num\">Actual</th><th class=\"num\">Variance</th>" : "") + "</tr>";
    // Subtotal and contingency have only a budgeted figure; with actuals on, two empty cells keep
    // the row at four columns.
    html += "<tr><td>Subtotal</td><td class=\"num\">" + escapeHtml(text(totals, "subtotal")) + "</td>" +
            (actuals ? "<td></td><td></td>" : "") + "</tr>";
    if (!text(totals, "contingency").empty())
        html += "<tr><td>" + escapeHtml(text(totals, "contingency_label")) + "</td><td class=\"num\">" +
                escapeHtml(text(totals, "contingency")) + "</td>" + (actuals ? "<td></td><td></td>" : "") +
                "</tr>";
    // figureCells reads the first figure from "budgeted", but the grand total is stored under
    // "total". A copy with that member replaced lets the helper be reused: with a subtotal of
    // "900.00" and a total of "990.00", the last row shows "990.00", next to the actual and
    // variance already in the copy.
    json total = totals;
    total["budgeted"] = text(totals, "total");
    return html + "<tr class=\"total\"><th>Total Expenses</th>" + figureCells(total, actuals, "th") +
           "</tr></table></section>";
}

std::string expensesHtml(const json& expenses) {
    std::string html = "<h2>Expenses</h2><section class=\"card\">";
    const auto items = expenses.value("items", json::array());
    // Returns before the table is opened, so the empty card needs only its div and section closed.
    if (items.empty())
        return html + "<div class=\"muted\">No expenses recorded yet.</div></section>";
    html += "<table><tr><th>Date</th><th>Expense</th><th class=\"num\">Amount</th></tr>";
    for (const auto& item : items) {
        html += "<tr><td class=\"muted\">" + escapeHtml(text(item, "date")) + "</td><td><strong>" +
                escapeHtml(text(item, "description")) + "</strong>";
        // Joined as raw text and escaped once when written out; escaping the parts here as well
        // would show entities such as &amp; to the reader. The separator appears only when both
        // vendor and category are present.
        std::string detail = text(item, "vendor");
        if (!text(item, "category").empty())
            detail += (detail.empty() ? "" : " · ") + text(item, "category");
        if (!detail.empty())
            html += "<div class=\"muted\">" + escapeHtml(detail) + "</div>";
        html += "</td><td class=\"num\">" + escapeHtml(text(item, "amount"));
        if (!text(item, "paid").empty())
            html += "<div class=\"muted\">paid " + escapeHtml(text(item, "paid")) + "</div>";
        html += "</td></tr>";
    }
    return html + "<tr class=\"total\"><th></th><th>Total</th><th class=\"num\">" +
           escapeHtml(text(expenses, "total")) + "</th></tr></table></section>";
}

// Entries that are not text are skipped without leaving a stray separator: ["10.00", null, "5.00"]
// gives "10.00 · 5.00". An empty result lets cashHtml choose its own placeholder.
std::string joined(const json& texts) {
    std::string out;
    for (const auto& t : texts) {
        if (t.is_string())
            out += (out.empty() ? "" : " · ") + t.get<std::string>();
    }
    return out;
}

std::string cashHtml(const json& cash) {
    std::string html = "<h2>Cash Tracker</h2><section class=\"card\"><table>";
    const auto onHand = joined(cash.value("on_hand", json::array()));
    const auto spent = joined(cash.value("cash_expenses", json::array()));
    html +=
        "<tr><td>Starting Cash</td><td class=\"num\">" + escapeHtml(text(cash, "starting")) + "</td></tr>";
    for (const auto& entry : cash.value("entries", json::array())) {
        html += "<tr><td>" + escapeHtml(text(entry, "description")) + " <span class=\"muted\">" +
                escapeHtml(text(entry, "date")) + "</span></td><td class=\"num\">+" +
                escapeHtml(text(entry, "amount")) + "</td></tr>";
    }
    // An empty list of cash expenses shows a dash, while empty cash on hand below shows "0.00".
    html += "<tr><td>Cash Expenses</td><td class=\"num\">" + escapeHtml(spent.empty() ? "—" : spent) +
            "</td></tr>";
    return html + "<tr class=\"total\"><th>Cash on Hand</th><th class=\"num\">" +
           escapeHtml(onHand.empty() ? "0.00" : onHand) + "</th></tr></table></section>";
}

} // namespace

// Needs an object: value() throws on JSON null, which is why the render step answers null content
// before calling this. The locked flag changes only the wording of the subtitle.
std::string budgetPageBody(const json& content, bool locked) {
    const auto tourName = text(content, "tour_name");
    std::string html = "<h1>" + escapeHtml(tourName.empty() ? "Tour budget" : tourName) + "</h1>";
    std::string subtitle = text(content, "artist_name");
    subtitle += (subtitle.empty() ? "" : " · ") + text(content, "scenario_name");
    subtitle += locked ? " · Locked snapshot" : " · Live budget";
    html += "<div class=\"muted\">" + escapeHtml(subtitle) + "</div>";
    const auto& totals = content.value("totals", json::object());
    // The content decides, not the link's options: when the totals carry no "actual", the actual
    // and variance columns disappear from the summary and from each category.
    const bool actuals = totals.contains("actual");
    html += totalsHtml(totals, actuals);
    if (!text(content, "notes").empty())
        html += "<h2>Budget Notes</h2><section class=\"card\"><div class=\"text\">" +
                escapeHtml(text(content, "notes")) + "</div></section>";
    html += "<h2>Budget by Category</h2>";
    const auto categories = content.value("categories", json::array());
    if (categories.empty())
        html += "<section class=\"card\"><div class=\"muted\">No budget lines yet.</div></section>";
    for (const auto& category : categories)
        html += categoryHtml(category, actuals);
    // Expenses and cash are optional sections, drawn only when the content has the member. A
    // present but empty expenses object still gets its heading and the line saying that none are
    // recorded.
    if (content.contains("expenses"))
        html += expensesHtml(content["expenses"]);
    if (content.contains("cash"))
        html += cashHtml(content["cash"]);
    return html;
}

namespace {

// A budget link: a scenario's budget (or the records without one), shared by
// its editors, listed for its viewers.
ShareKind budgetKind(const config::Settings& settings, db::Pool& pool) {
    // The hooks capture settings and pool by reference, so both must outlive the returned kind and
    // its copies.
    ShareKind kind;
    kind.kind = kKind;
    kind.pagePath = "/share/budget/";
    // A change asks for level 3 and mere listing for level 1, so a viewer can see the links
    // without being able to create or revoke them.
    kind.callerMay = [&settings, &pool](const FunctionCall& call, const std::string& tourId, bool change) {
        return callerReachesBudget(call, tourId, change ? kBudgetEditor : kBudgetViewer, settings, pool);
    };
    kind.listRefused = "Only the tour's budget viewers can see its share links";
    kind.createRefused = "Only the tour's budget editors can share its budget";
    kind.revokeRefused = "Only the tour's budget editors can revoke its share links";
    kind.readChoice = [&pool](const json& body, NewShareLink& link) -> std::optional<FunctionFailure> {
        // Expects the body to be an object and link.tourId to be filled in already, as the
        // scenario is checked against it. An absent, null or empty scenario_id passes without a
        // query and leaves link.scenarioId untouched.
        const json scenario = body.value("scenario_id", json());
        if (!scenario.is_null() && !scenario.is_string())
            return FunctionFailure{400, "scenario_id must be a scenario id or null"};
        if (scenario.is_string() && !scenario.get<std::string>().empty()) {
            link.scenarioId = scenario.get<std::string>();
            // Matching both ids keeps a link from naming another tour's scenario. It has to happen
            // here because the content is later read by a service query, without the rights of the
            // person who made the link.
            auto known =
                serviceQuery(pool, {{"SELECT count(*) FROM public.budgets WHERE id = $1 AND tour_id = $2",
                                     {*link.scenarioId, link.tourId}}});
            if (known.front().text(0, 0) != "1")
                return FunctionFailure{400, "The scenario is not one of this tour's"};
        }
        link.options = readOptions(body);
        return std::nullopt;
    };
    kind.content = [&pool](const SharedView& view) {
        return readContent(pool, view.tourId, view.scenarioId, view.options);
    };
    kind.render = [](const SharedView& view, const json& content) {
        // The tour or the scenario is gone: the link shows nothing any more.
        if (content.is_null())
            return publicText(404, "Not found");
        const auto tourName = text(content, "tour_name");
        return publicPage(tourName.empty() ? "Shared budget" : tourName + " · Budget",
                          budgetPageBody(content, view.locked));
    };
    return kind;
}

} // namespace

void registerBudgetShareFunctions(Registry& registry, const config::Settings& settings, db::Pool& pool,
                                  auth::HashGate& hashGate) {
    // The kind is built once and moved into the handler, while settings, pool and hash gate are
    // held by reference and must live as long as the registry can call it.
    registry.add("share-budget-token",
                 [&settings, &pool, &hashGate, kind = budgetKind(settings, pool)](const FunctionCall& call) {
                     return shareLinkFunction(call, kind, {settings, pool, hashGate});
                 });
}

http::Response serveBudgetShare(const http::Request& request, const std::string& subPath,
                                const ShareServing& serving) {
    // Uses the same kind as the signed-in function, built anew for each request, so links are
    // served under the rules they were made with.
    return serveShareLink(request, subPath, budgetKind(serving.settings, serving.pool), serving);
}

} // namespace tv::functions
