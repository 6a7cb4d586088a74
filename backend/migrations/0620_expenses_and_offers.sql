-- Money spent on a tour, and the quick offer calculator's saved offers.
--
-- An expense is held in GBP (`amount`) with the amount and currency as paid
-- beside it; it is a money row like the budget lines: the tour's viewers who
-- pass the module test for a money module read it, its editors who pass it
-- write it, and a client-written `created_by` never admits a row that names a
-- tour (the condition of 0601).

ALTER TABLE public.expenses
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS original_amount numeric,
  ADD COLUMN IF NOT EXISTS original_currency text,
  ADD COLUMN IF NOT EXISTS amount_net numeric,
  ADD COLUMN IF NOT EXISTS vat_amount numeric,
  ADD COLUMN IF NOT EXISTS location text,
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS payment_method text,
  ADD COLUMN IF NOT EXISTS custom_payment_method text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.rapid_budgets
  ADD COLUMN IF NOT EXISTS status text,
  ADD COLUMN IF NOT EXISTS venue_name text,
  ADD COLUMN IF NOT EXISTS venue_city text,
  ADD COLUMN IF NOT EXISTS venue_country text,
  ADD COLUMN IF NOT EXISTS show_date text,
  ADD COLUMN IF NOT EXISTS offer_amount numeric,
  ADD COLUMN IF NOT EXISTS offer_currency text,
  ADD COLUMN IF NOT EXISTS buyout_amount numeric,
  ADD COLUMN IF NOT EXISTS withholding_tax_rate numeric,
  ADD COLUMN IF NOT EXISTS agent_commission_rate numeric,
  ADD COLUMN IF NOT EXISTS offer_notes text,
  ADD COLUMN IF NOT EXISTS artist_id text,
  ADD COLUMN IF NOT EXISTS artist_name text,
  ADD COLUMN IF NOT EXISTS selected_crew_ids jsonb,
  ADD COLUMN IF NOT EXISTS crew_data jsonb,
  ADD COLUMN IF NOT EXISTS travel_days_required boolean,
  ADD COLUMN IF NOT EXISTS number_of_travel_days numeric,
  ADD COLUMN IF NOT EXISTS travel_method text,
  ADD COLUMN IF NOT EXISTS splitter_start_location text,
  ADD COLUMN IF NOT EXISTS travel_costs jsonb,
  ADD COLUMN IF NOT EXISTS crew_travel_costs jsonb,
  ADD COLUMN IF NOT EXISTS accommodation_rooms numeric,
  ADD COLUMN IF NOT EXISTS accommodation_rate numeric,
  ADD COLUMN IF NOT EXISTS accommodation_nights numeric,
  ADD COLUMN IF NOT EXISTS exchange_rate numeric,
  ADD COLUMN IF NOT EXISTS offer_amount_gbp numeric,
  ADD COLUMN IF NOT EXISTS buyout_amount_gbp numeric,
  ADD COLUMN IF NOT EXISTS withholding_tax_amount numeric,
  ADD COLUMN IF NOT EXISTS agent_commission_amount numeric,
  ADD COLUMN IF NOT EXISTS net_income_gbp numeric,
  ADD COLUMN IF NOT EXISTS total_crew_costs numeric,
  ADD COLUMN IF NOT EXISTS total_travel_costs numeric,
  ADD COLUMN IF NOT EXISTS total_accommodation numeric,
  ADD COLUMN IF NOT EXISTS budget_contingency numeric,
  ADD COLUMN IF NOT EXISTS contingency_amount numeric,
  ADD COLUMN IF NOT EXISTS total_expenses numeric,
  ADD COLUMN IF NOT EXISTS estimated_profit numeric;

DO $$
DECLARE
  existing record;
BEGIN
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = 'public.expenses'::regclass LOOP
    EXECUTE format('DROP POLICY %I ON public.expenses', existing.polname);
  END LOOP;
  EXECUTE format('CREATE POLICY expenses_read ON public.expenses FOR SELECT TO authenticated USING (%s)',
                 tourvane_internal.money_condition(1, false));
  EXECUTE format('CREATE POLICY expenses_insert ON public.expenses FOR INSERT TO authenticated WITH CHECK (%s)',
                 tourvane_internal.money_condition(3, false));
  EXECUTE format('CREATE POLICY expenses_update ON public.expenses FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                 tourvane_internal.money_condition(3, false), tourvane_internal.money_condition(3, false));
  EXECUTE format('CREATE POLICY expenses_delete ON public.expenses FOR DELETE TO authenticated USING (%s)',
                 tourvane_internal.money_condition(3, false));
END
$$;

UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id}', read_rule = 'money:view creator super_admin',
    insert_rule = 'money:edit creator super_admin', update_rule = 'money:edit creator super_admin',
    delete_rule = 'money:edit creator super_admin'
WHERE table_name = 'expenses';
