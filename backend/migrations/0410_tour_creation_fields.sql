-- The fields that creating a tour writes: the scenario's name and default
-- flag, an income record's deal terms and converted figures (guaranteed and
-- potential split included), the crew and cost lines' descriptions, and the
-- day records' place and kind. Conventions as in the first entity-field
-- migration: amounts, rates and counts numeric, no defaults (the client
-- writes whole records). IF NOT EXISTS: a field another change added first
-- keeps its definition.

ALTER TABLE public.budgets
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS is_default boolean;

ALTER TABLE public.income
  ADD COLUMN IF NOT EXISTS scenario_id text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS location text,
  ADD COLUMN IF NOT EXISTS country text,
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS exchange_rate_to_gbp numeric,
  ADD COLUMN IF NOT EXISTS exchange_rate_is_custom boolean,
  ADD COLUMN IF NOT EXISTS income_status text,
  ADD COLUMN IF NOT EXISTS withholding_tax_rate numeric,
  ADD COLUMN IF NOT EXISTS withholding_tax_amount_gbp numeric,
  ADD COLUMN IF NOT EXISTS agent_commission_rate numeric,
  ADD COLUMN IF NOT EXISTS agent_commission_amount_gbp numeric,
  ADD COLUMN IF NOT EXISTS buyout_amount numeric,
  ADD COLUMN IF NOT EXISTS buyout_amount_gbp numeric,
  ADD COLUMN IF NOT EXISTS buyout_commissioned boolean,
  ADD COLUMN IF NOT EXISTS deal_notes text;

ALTER TABLE public.salary_line_items
  ADD COLUMN IF NOT EXISTS crew_name text,
  ADD COLUMN IF NOT EXISTS role text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.budget_items
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS quantity numeric,
  ADD COLUMN IF NOT EXISTS unit_cost numeric,
  ADD COLUMN IF NOT EXISTS total_cost numeric,
  ADD COLUMN IF NOT EXISTS notes text;

