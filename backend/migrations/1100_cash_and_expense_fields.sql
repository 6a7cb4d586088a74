-- Cash that came in on the road, what a budget line actually cost, and the
-- money rule for cash.
--
-- A cash entry is a money row like an expense: the tour's viewers who pass the
-- module test for a money module read it, its editors who pass it write it.
-- Its `created_by` says where the entry came from ("user" on the road
-- dashboard, "merch_push" from merchandise); it is a source tag and never
-- admits a reader or a writer, so a cash entry that names no tour is nobody's.

ALTER TABLE public.cash_entries
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS amount numeric,
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS funding_source_id text;

ALTER TABLE public.salary_line_items ADD COLUMN IF NOT EXISTS actual_amount numeric;
ALTER TABLE public.accommodation_line_items ADD COLUMN IF NOT EXISTS actual_amount numeric;
ALTER TABLE public.bus_expense_items ADD COLUMN IF NOT EXISTS actual_amount numeric;
ALTER TABLE public.budget_items ADD COLUMN IF NOT EXISTS actual_amount numeric;

-- Elsewhere the server writes the caller into `created_by`; a cash entry keeps
-- its source tag instead: one of the known tags on creation ("user" for any
-- other value), unchanged afterwards. The trigger keeps the guard's name, so
-- the table guard does not put the caller-filling one back.
CREATE OR REPLACE FUNCTION tourvane_internal.fill_cash_source() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF NEW.created_by IS DISTINCT FROM 'merch_push' THEN
      NEW.created_by := 'user';
    END IF;
  ELSE
    NEW.created_by := OLD.created_by;
  END IF;
  RETURN NEW;
END
$$;
DROP TRIGGER IF EXISTS fill_created_by ON public.cash_entries;
CREATE TRIGGER fill_created_by BEFORE INSERT OR UPDATE ON public.cash_entries
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_cash_source();

DO $$
DECLARE
  existing record;
  tour_money text;
BEGIN
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = 'public.cash_entries'::regclass LOOP
    EXECUTE format('DROP POLICY %I ON public.cash_entries', existing.polname);
  END LOOP;
  tour_money := '(tour_id IN (SELECT tourvane.money_tour_ids_at(%s)) OR (SELECT tourvane.is_super_admin()))';
  EXECUTE format('CREATE POLICY cash_entries_read ON public.cash_entries FOR SELECT TO authenticated USING (%s)',
                 format(tour_money, 1));
  EXECUTE format('CREATE POLICY cash_entries_insert ON public.cash_entries FOR INSERT TO authenticated WITH CHECK (%s)',
                 format(tour_money, 3));
  EXECUTE format('CREATE POLICY cash_entries_update ON public.cash_entries FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                 format(tour_money, 3), format(tour_money, 3));
  EXECUTE format('CREATE POLICY cash_entries_delete ON public.cash_entries FOR DELETE TO authenticated USING (%s)',
                 format(tour_money, 3));
END
$$;

UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id}', read_rule = 'money:view super_admin',
    insert_rule = 'money:edit super_admin', update_rule = 'money:edit super_admin',
    delete_rule = 'money:edit super_admin'
WHERE table_name = 'cash_entries';
