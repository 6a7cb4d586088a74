-- The fields of a tour's budget: the four kinds of cost line, their notes,
-- manual actuals and signed adjustments, custom categories, scenarios with
-- their budget settings, snapshots, and the income, funding and allocation
-- fields the budget's figures read. Amounts, rates and counts are numeric
-- (exact decimals); no defaults, the client writes whole records.
-- IF NOT EXISTS: a field another change added first keeps its definition.

-- ---------------------------------------------------------------- cost lines
ALTER TABLE public.salary_line_items
  ADD COLUMN IF NOT EXISTS payer_allocations_actual jsonb,
  ADD COLUMN IF NOT EXISTS daily_rate numeric,
  ADD COLUMN IF NOT EXISTS number_of_days numeric;

ALTER TABLE public.accommodation_line_items
  ADD COLUMN IF NOT EXISTS payer_allocations_actual jsonb,
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS location text,
  ADD COLUMN IF NOT EXISTS hotel_name text,
  ADD COLUMN IF NOT EXISTS vat_treatment text,
  ADD COLUMN IF NOT EXISTS vat_amount numeric,
  ADD COLUMN IF NOT EXISTS bulk_group_id text,
  ADD COLUMN IF NOT EXISTS is_consolidated boolean,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.bus_expense_items
  ADD COLUMN IF NOT EXISTS payer_allocations_actual jsonb,
  ADD COLUMN IF NOT EXISTS expense_type text,
  ADD COLUMN IF NOT EXISTS custom_expense_type text,
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS bus_day_rate numeric,
  ADD COLUMN IF NOT EXISTS number_of_days numeric,
  ADD COLUMN IF NOT EXISTS miles_driven numeric,
  ADD COLUMN IF NOT EXISTS diesel_price_per_litre numeric,
  ADD COLUMN IF NOT EXISTS calculated_diesel_cost numeric,
  ADD COLUMN IF NOT EXISTS parking_daily_rate numeric,
  ADD COLUMN IF NOT EXISTS parking_num_days numeric,
  ADD COLUMN IF NOT EXISTS parking_cost numeric,
  ADD COLUMN IF NOT EXISTS toll_cost numeric,
  ADD COLUMN IF NOT EXISTS perishables_cost numeric,
  ADD COLUMN IF NOT EXISTS fixed_cost numeric,
  ADD COLUMN IF NOT EXISTS vat_treatment text,
  ADD COLUMN IF NOT EXISTS vat_amount numeric,
  ADD COLUMN IF NOT EXISTS total_cost numeric,
  ADD COLUMN IF NOT EXISTS "order" numeric,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.budget_items
  ADD COLUMN IF NOT EXISTS payer_allocations_actual jsonb,
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS vat_treatment text,
  ADD COLUMN IF NOT EXISTS vat_amount numeric,
  ADD COLUMN IF NOT EXISTS "order" numeric,
  ADD COLUMN IF NOT EXISTS source_expense_id text;

-- ---------------------------------------------------------------- beside the lines
ALTER TABLE public.budget_notes
  ADD COLUMN IF NOT EXISTS line_item_id text,
  ADD COLUMN IF NOT EXISTS note text,
  ADD COLUMN IF NOT EXISTS author_name text,
  ADD COLUMN IF NOT EXISTS actioned boolean,
  ADD COLUMN IF NOT EXISTS created_date text;

ALTER TABLE public.manual_actuals
  ADD COLUMN IF NOT EXISTS scenario_id text,
  ADD COLUMN IF NOT EXISTS line_type text,
  ADD COLUMN IF NOT EXISTS line_item_id text,
  ADD COLUMN IF NOT EXISTS amount numeric;

ALTER TABLE public.actual_adjustments
  ADD COLUMN IF NOT EXISTS line_type text,
  ADD COLUMN IF NOT EXISTS line_item_id text,
  ADD COLUMN IF NOT EXISTS amount numeric,
  ADD COLUMN IF NOT EXISTS note text;
-- A note is a short reason, never a document.
ALTER TABLE public.actual_adjustments DROP CONSTRAINT IF EXISTS actual_adjustments_note_length;
ALTER TABLE public.actual_adjustments
  ADD CONSTRAINT actual_adjustments_note_length CHECK (note IS NULL OR char_length(note) <= 100);

ALTER TABLE public.custom_budget_categories
  ADD COLUMN IF NOT EXISTS key text,
  ADD COLUMN IF NOT EXISTS label text;

-- ---------------------------------------------------------------- scenarios and versions
ALTER TABLE public.budgets
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS contingency_type text,
  ADD COLUMN IF NOT EXISTS contingency_value numeric,
  ADD COLUMN IF NOT EXISTS management_commission_pct numeric;

ALTER TABLE public.budget_snapshots
  ADD COLUMN IF NOT EXISTS snapshot jsonb,
  ADD COLUMN IF NOT EXISTS change_note text,
  ADD COLUMN IF NOT EXISTS is_auto boolean,
  ADD COLUMN IF NOT EXISTS created_by_email text;
CREATE INDEX IF NOT EXISTS budget_snapshots_tour_created_idx ON public.budget_snapshots (tour_id, created_at DESC);

-- ---------------------------------------------------------------- what the figures read
ALTER TABLE public.income
  ADD COLUMN IF NOT EXISTS actual_received_gbp numeric,
  ADD COLUMN IF NOT EXISTS actual_received_local numeric,
  ADD COLUMN IF NOT EXISTS actual_received_currency text,
  ADD COLUMN IF NOT EXISTS actual_received_rate numeric,
  ADD COLUMN IF NOT EXISTS actual_received_rate_date text,
  ADD COLUMN IF NOT EXISTS actual_agent_commission_gbp numeric,
  ADD COLUMN IF NOT EXISTS actual_agent_commission_local numeric,
  ADD COLUMN IF NOT EXISTS actual_agent_commission_currency text,
  ADD COLUMN IF NOT EXISTS actual_agent_commission_rate numeric,
  ADD COLUMN IF NOT EXISTS actual_agent_commission_rate_date text,
  ADD COLUMN IF NOT EXISTS actual_wht_gbp numeric,
  ADD COLUMN IF NOT EXISTS actual_wht_local numeric,
  ADD COLUMN IF NOT EXISTS actual_wht_currency text,
  ADD COLUMN IF NOT EXISTS actual_wht_rate numeric,
  ADD COLUMN IF NOT EXISTS actual_wht_rate_date text,
  ADD COLUMN IF NOT EXISTS settlement_url text,
  ADD COLUMN IF NOT EXISTS settlement_name text;

ALTER TABLE public.funding_sources
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS type text,
  ADD COLUMN IF NOT EXISTS beneficiary text,
  ADD COLUMN IF NOT EXISTS amount_agreed_gbp numeric,
  ADD COLUMN IF NOT EXISTS amount_received_gbp numeric,
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS exclude_from_mgmt_comm boolean,
  ADD COLUMN IF NOT EXISTS notes text;
CREATE INDEX IF NOT EXISTS funding_sources_budget_id_idx ON public.funding_sources (budget_id);

ALTER TABLE public.budget_allocations
  ADD COLUMN IF NOT EXISTS expense_id text,
  ADD COLUMN IF NOT EXISTS scenario_id text,
  ADD COLUMN IF NOT EXISTS budget_line_type text,
  ADD COLUMN IF NOT EXISTS budget_line_id text,
  ADD COLUMN IF NOT EXISTS allocated_amount numeric;

ALTER TABLE public.expenses
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS vendor text,
  ADD COLUMN IF NOT EXISTS expense_date text,
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS scenario_id text;
