// The two prompts of the assistant (a typed instruction, dropped documents), the answer schema both ask for,
// and the context of the tour an instruction is read against.
import { ASSISTANT_ENTITIES } from './assistantEntities';

export const ASSISTANT_MAX_FILES = 3;

export const PROPOSAL_SCHEMA = {
  type: 'object',
  properties: {
    actions: {
      type: 'array',
      items: {
        type: 'object',
        properties: {
          type: { type: 'string', enum: ['create', 'update', 'delete'] },
          entity: { type: 'string', enum: [...ASSISTANT_ENTITIES] },
          id: { type: 'string' },
          data: { type: 'object' },
          confidence: { type: 'number' },
          is_alternative: { type: 'boolean' },
          source_snippet: { type: 'string' },
        },
        required: ['type', 'entity'],
      },
    },
    summary: { type: 'string' },
  },
  required: ['actions'],
} as const;

const ENTITY_SCHEMAS = `Entity schemas:
- AccommodationLineItem: {date "YYYY-MM-DD", location, hotel_name, number_of_rooms, rate_per_room, total_cost}
- SalaryLineItem: {crew_name, role, show_day_rate, travel_day_rate, number_of_show_days, number_of_travel_days, total_cost}
- BudgetLineItem: {category (one of per_diems, airfares_ground_transport, misc_expenses, production_expenses, production_rehearsal_expenses), description, quantity, unit_cost, total_cost}
- BusExpenseLineItem: {expense_type, date, description, total_cost}
- Income: {description, date, amount, currency, net_income_gbp}`;

type Row = Record<string, unknown>;
export interface TourContextSource {
  tour: { name?: string | null; start_date?: string | null; end_date?: string | null };
  salaries: Row[];
  accommodations: Row[];
  budgetItems: Row[];
  busExpenses: Row[];
  incomes: Row[];
}

const pick = (rows: Row[], keys: string[]) => rows.map((row) => Object.fromEntries(['id', 'scenario_id', ...keys].map((k) => [k, row[k] ?? null])));

/** The tour's name and dates and every scenario's lines and income, with their ids and main fields. */
export function instructionContext(source: TourContextSource) {
  return {
    tour: { name: source.tour.name ?? '', dates: `${source.tour.start_date ?? ''} to ${source.tour.end_date ?? ''}` },
    salaries: pick(source.salaries, ['crew_name', 'role', 'show_day_rate', 'travel_day_rate', 'number_of_show_days', 'number_of_travel_days', 'total_cost']),
    accommodations: pick(source.accommodations, ['date', 'location', 'hotel_name', 'number_of_rooms', 'rate_per_room', 'total_cost']),
    budget_items: pick(source.budgetItems, ['category', 'description', 'quantity', 'unit_cost', 'total_cost']),
    bus_expenses: pick(source.busExpenses, ['expense_type', 'date', 'description', 'total_cost']),
    incomes: pick(source.incomes, ['description', 'date', 'amount', 'currency', 'net_income_gbp']),
  };
}

export function instructionPrompt(instruction: string, context: unknown, year: number): string {
  return `You are a tour budget assistant. Parse the instruction(s) and propose JSON actions. Handle MULTIPLE requests in a single instruction.

Instruction: "${instruction}"

Current budget (JSON):
${JSON.stringify(context)}

${ENTITY_SCHEMAS}

Rules:
- Use the entity names exactly as listed above (no lowercase, abbreviations or plurals).
- Parse every request in the instruction; propose one action per request.
- A create carries all fields of its entity and a computed total_cost.
- An update or delete carries the existing record's id from the current budget.
- Dates are "YYYY-MM-DD"; when no year is given use ${year}. A date range becomes one action per date.
- Give each action a confidence from 0 to 100: 95 or more when the request is fully understood.
- A salary's crew_name is a real person's or role's name, never a generic word.

Examples:
- "Add a merch seller for 10 shows at £250" → one SalaryLineItem create {crew_name "Merch Seller", role "Merch Seller", show_day_rate 250, number_of_show_days 10, travel_day_rate 0, number_of_travel_days 0, total_cost 2500}.
- "Book 2 rooms at £90 in Leeds on 3 and 4 May" → two AccommodationLineItem creates, one for each date, each with total_cost 180.

Answer {"actions": [...], "summary": "..."}. RESPOND WITH ONLY JSON (no markdown).`;
}

export function documentPrompt(fileName: string, year: number): string {
  return `You are a tour budget analyst. Analyse the attached document(s)/image(s) and extract any budget-relevant cost or income lines.

Document: ${fileName}

Extract widely: bookings, search results, listings, quotes, invoices, itineraries, e-mails and price lists all count. Answer zero actions only for an image that has nothing to do with costs or income.
On a price-comparison page make one action per provider option, naming the provider in the description, with is_alternative true; distinct options get is_alternative false. Never collapse options.
Routing: flights, taxis and trains → BudgetLineItem with category airfares_ground_transport; hotels → AccommodationLineItem; bus, truck or vehicle hire → BusExpenseLineItem; crew or freelancer invoices and rate sheets → SalaryLineItem; ticket revenue, promoter payments and offers → Income; catering, supplies and gear rental → BudgetLineItem of a fitting category.
The default currency is GBP; for "from" prices take the cheapest visible price. Dates are "YYYY-MM-DD" (the current year is ${year}); leave the date out when only times are visible. One action per invoice line and per date of a range. Flights assume one passenger; describe airline, flight number, route and times in that order. Always compute total_cost.
Confidence: below 70 for unconfirmed listings, 70 to 85 for quotes, 85 and above for confirmed bookings.

${ENTITY_SCHEMAS}

Examples:
- A flight listing "BA 1432 LHR→EDI 07:10–08:35 £89" → BudgetLineItem {category airfares_ground_transport, description "British Airways BA1432 LHR→EDI 07:10–08:35", quantity 1, unit_cost 89, total_cost 89}, confidence 60.
- A listing without flight number "easyJet LGW→GLA from £45" → BudgetLineItem {description "easyJet LGW→GLA", quantity 1, unit_cost 45, total_cost 45}, confidence 55.
- A comparison page of five providers → five BudgetLineItem creates, each with its provider in the description and is_alternative true.

Answer {"actions": [...], "summary": "..."}. RESPOND WITH ONLY JSON (no markdown).`;
}
