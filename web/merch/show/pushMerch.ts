// Writing a push: the cash roll-ups (updated in place by their marker), then each ticked budget line as
// income or expense (with its budget line and allocation). The show is stamped as pushed as soon as the
// first budget row exists, so a push that fails half-way still warns before a retry duplicates rows.
import { Decimal } from '../../budget/money';
import { dayMonthYear } from '../shared/merchText';
import { cashRollupMarker, gbpValue, pushNoteMarker, sellerOfLabel, type CashRollup, type PlannedBudgetLine, type PushShow } from '../logic/pushPlan';

export interface LineChoice {
  /** "new" (a new budget line), "none" (unallocated), or the id of an existing "budget_line_item" ("" when none is picked). */
  target: 'new' | 'none' | string;
  name: string;
  category: string;
  payment: string;
}

export interface PushInput {
  tourId: string;
  show: PushShow & { id: string };
  scenarioId: string | null;
  rollups: CashRollup[];
  lines: PlannedBudgetLine[];
  choices: Record<string, LineChoice>;
  /** Ids of the budget lines an expense may be allocated to. */
  existingLineIds: readonly string[];
  rates: Record<string, number | null>;
  today: string;
}

export interface PushStore {
  create(entity: string, record: Record<string, unknown>): Promise<void>;
  update(entity: string, id: string, changes: Record<string, unknown>): Promise<void>;
  newId(): string;
  now(): string;
}

const NEW_LINE_ENTITY: Record<string, { entity: string; type: string; fields: (name: string) => Record<string, unknown> }> = {
  salaries: { entity: 'SalaryLineItem', type: 'salary', fields: (name) => ({ crew_name: name, role: 'Merch seller', daily_rate: 0, number_of_days: 1, total_cost: 0 }) },
  accommodation: { entity: 'AccommodationLineItem', type: 'accommodation', fields: (name) => ({ hotel_name: name, location: '', number_of_rooms: 1, rate_per_room: 0, total_cost: 0 }) },
  bus_expenses: { entity: 'BusExpenseLineItem', type: 'bus_expense', fields: () => ({ expense_type: 'other', total_cost: 0 }) },
};

const PAYMENT_METHODS: Record<string, string> = {
  Cash: 'cash',
  'Credit card': 'credit_card',
  'Debit card': 'debit_card',
  'Bank transfer': 'bank_transfer',
  'Company card': 'company_card',
};

/** What the push wrote: "Cash Tracker", "Budget", both, or neither. */
export type PushResult = { cash: boolean; budget: boolean };

export function pushToast(result: PushResult): string {
  const parts = [result.cash ? 'Cash Tracker' : '', result.budget ? 'Budget' : ''].filter(Boolean);
  return parts.length ? `Pushed to ${parts.join(' + ')}` : 'Pushed';
}

export async function pushMerch(input: PushInput, store: PushStore): Promise<PushResult> {
  const { show } = input;
  if (!input.tourId || !show.id) throw new Error('Missing tour / show id');
  const venue = show.venue_name || show.name || '';
  const date = show.date || input.today;
  const ticked = input.lines.filter((l) => l.ticked);
  for (const line of ticked) {
    if (line.kind === 'income') continue;
    const choice = input.choices[line.key];
    if (choice?.target === 'new' && !choice.name.trim()) throw new Error(`Give "${line.label}" a budget line name, or switch to unallocated.`);
    // A picked line may have been deleted since the dialog read the budget: allocating to it would point nowhere.
    if (choice && choice.target !== 'new' && choice.target !== 'none' && !input.existingLineIds.includes(choice.target)) throw new Error(`Pick an existing budget line for "${line.label}", or switch to a new line.`);
  }
  for (const line of ticked) {
    if (line.currency !== 'GBP' && (input.rates[line.currency] === null || input.rates[line.currency] === undefined)) {
      throw new Error(`FX rate missing for ${line.currency} — can't push`);
    }
  }

  let cash = false;
  for (const rollup of input.rollups) {
    const description = `Merch — ${venue}${show.date ? `, ${dayMonthYear(show.date)}` : ''} ${cashRollupMarker(show, rollup.currency)}`;
    const fields = { amount: rollup.amount.roundCents().toNumber(), currency: rollup.currency, description, date };
    if (rollup.existing) await store.update('CashEntry', rollup.existing.id, fields);
    else await store.create('CashEntry', { id: store.newId(), tour_id: input.tourId, created_by: 'merch_push', ...fields });
    cash = true;
  }

  let stamped = false;
  const stamp = async () => {
    if (stamped) return;
    stamped = true;
    await store.update('TourvaneTourDate', show.id, { merch_pushed_to_budget_at: store.now() });
  };
  const marker = pushNoteMarker(show);
  const newLines = new Map<string, { id: string; type: string; category: string }>();
  for (const line of ticked) {
    const rate = line.currency === 'GBP' ? 1 : (input.rates[line.currency] as number);
    const gbp = (gbpValue(line.amount, line.currency, rate) as Decimal).roundCents().toNumber();
    if (line.kind === 'income') {
      await store.create('Income', {
        id: store.newId(),
        tour_id: input.tourId,
        description: `Merch · ${line.label} · ${venue}`,
        guaranteed_amount: line.amount.toNumber(),
        potential_amount: 0,
        guaranteed_amount_gbp: gbp,
        potential_amount_gbp: 0,
        currency: line.currency,
        date,
        location: venue,
        exchange_rate_to_gbp: rate,
        amount: line.amount.toNumber(),
        amount_gbp: gbp,
        income_status: 'guaranteed',
        net_income_gbp: gbp,
        actual_received_gbp: gbp,
        notes: `Pushed from Merch module ${marker}`,
      });
      await stamp();
      continue;
    }
    const choice = input.choices[line.key] ?? { target: 'none', name: '', category: 'misc_expenses', payment: line.payment };
    let budgetLine: { id: string; type: string; category: string } | null = null;
    if (choice.target === 'new') {
      const key = `${choice.name.trim().toLowerCase()}\u0000${choice.category}`;
      budgetLine = newLines.get(key) ?? null;
      if (!budgetLine) {
        const kind = NEW_LINE_ENTITY[choice.category] ?? {
          entity: 'BudgetLineItem',
          type: 'budget_line_item',
          fields: () => ({ category: choice.category, quantity: 1, unit_cost: 0, total_cost: 0 }),
        };
        const id = store.newId();
        await store.create(kind.entity, {
          id,
          tour_id: input.tourId,
          scenario_id: input.scenarioId,
          description: choice.name.trim(),
          notes: `Auto-created from Merch push ${marker}`,
          ...kind.fields(choice.name.trim()),
        });
        await stamp();
        budgetLine = { id, type: kind.type, category: choice.category };
        newLines.set(key, budgetLine);
      }
    } else if (choice.target !== 'none') {
      budgetLine = { id: choice.target, type: 'budget_line_item', category: 'misc_expenses' };
    }
    const expenseId = store.newId();
    const deducted = choice.payment === 'Deducted at source';
    await store.create('Expense', {
      id: expenseId,
      tour_id: input.tourId,
      category: choice.target === 'new' ? choice.category : 'misc_expenses',
      description: `Merch · ${line.label} · ${venue}`,
      ...payee(line, venue),
      amount: gbp,
      currency: line.currency,
      exchange_rate_to_gbp: rate,
      expense_date: date,
      payment_method: deducted ? 'other' : (PAYMENT_METHODS[choice.payment] ?? 'other'),
      custom_payment_method: deducted ? 'Deducted at source' : null,
      notes: `Pushed from Merch module ${marker}`,
    });
    await stamp();
    if (budgetLine) {
      await store.create('BudgetAllocation', {
        id: store.newId(),
        tour_id: input.tourId,
        expense_id: expenseId,
        budget_line_type: budgetLine.type,
        budget_line_id: budgetLine.id,
        allocated_amount: gbp,
      });
    }
  }
  return { cash, budget: ticked.length > 0 };
}

function payee(line: PlannedBudgetLine, venue: string): { name: string; vendor: string } {
  const name =
    line.kind === 'concession' ? venue || 'Venue' : line.kind === 'processor' ? line.label.split(' (')[0] || 'Card processor' : line.kind === 'seller_fee' ? sellerOfLabel(line.label) : 'Merch';
  return { name, vendor: name };
}
