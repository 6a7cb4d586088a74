-- The fields the front end's entity records carry that the tables lacked.
-- Types follow what the client writes and expects back unchanged:
-- calendar days ("yyyy-MM-dd", or empty) stay text; instants are timestamptz
-- and come back in the client's ISO-8601 UTC form like created_at; amounts,
-- rates and positions are numeric (read back as JSON numbers); lists and
-- structured values are jsonb; references to other rows are text ids.
-- No defaults: the client writes whole records and keeps its own copy, so a
-- value filled in by the server would differ from the client's.

-- ---------------------------------------------------------------- tours
ALTER TABLE public.tours
  ADD COLUMN status text,
  ADD COLUMN start_date text,
  ADD COLUMN end_date text,
  ADD COLUMN notes text,
  ADD COLUMN home_country text,
  ADD COLUMN budget_currency text,
  ADD COLUMN expected_income_gbp numeric,
  ADD COLUMN potential_income_gbp numeric,
  ADD COLUMN expected_tax_rate numeric,
  ADD COLUMN expected_commission_rate numeric,
  ADD COLUMN management_commission_percent numeric,
  ADD COLUMN budget_notes text,
  ADD COLUMN contingency_type text,
  ADD COLUMN contingency_value numeric,
  ADD COLUMN starting_cash numeric,
  ADD COLUMN card_processor_name text,
  ADD COLUMN card_processor_fee_percentage numeric,
  ADD COLUMN assigned_users jsonb,
  ADD COLUMN routing_image_url text,
  ADD COLUMN deleted_at timestamptz;

-- ---------------------------------------------------------------- people and access
ALTER TABLE public.artist_permissions
  ADD COLUMN permission_level text,
  ADD COLUMN allowed_modules jsonb;
ALTER TABLE public.teams ADD COLUMN owner_user_id text;
ALTER TABLE public.messages
  ADD COLUMN recipient_email text,
  ADD COLUMN sender_email text,
  ADD COLUMN status text;
ALTER TABLE public.tour_module_links ADD COLUMN module_name text;
ALTER TABLE public.tasks
  ADD COLUMN artist_id text,
  ADD COLUMN due_date text;
ALTER TABLE public.task_templates
  ADD COLUMN artist_id text,
  ADD COLUMN is_active boolean;
ALTER TABLE public.task_template_items
  ADD COLUMN template_id text,
  ADD COLUMN sort_order numeric;
ALTER TABLE public.personal_events ADD COLUMN starts_at timestamptz;

-- ---------------------------------------------------------------- budgets and money
ALTER TABLE public.expenses
  ADD COLUMN exchange_rate_to_gbp numeric,
  ADD COLUMN payer_allocations jsonb;
ALTER TABLE public.salary_line_items
  ADD COLUMN budget_id text,
  ADD COLUMN scenario_id text,
  ADD COLUMN payer_allocations jsonb;
ALTER TABLE public.accommodation_line_items
  ADD COLUMN budget_id text,
  ADD COLUMN scenario_id text,
  ADD COLUMN payer_allocations jsonb;
ALTER TABLE public.budget_items
  ADD COLUMN budget_id text,
  ADD COLUMN scenario_id text,
  ADD COLUMN payer_allocations jsonb;
ALTER TABLE public.bus_expense_items
  ADD COLUMN budget_id text,
  ADD COLUMN scenario_id text,
  ADD COLUMN payer_allocations jsonb;
ALTER TABLE public.budget_notes ADD COLUMN line_item_type text;
ALTER TABLE public.actual_adjustments ADD COLUMN scenario_id text;
ALTER TABLE public.budget_allocations ADD COLUMN budget_id text;
ALTER TABLE public.custom_budget_categories ADD COLUMN parent_tab text;
ALTER TABLE public.budget_templates
  ADD COLUMN artist_id text,
  ADD COLUMN is_system_template boolean;
ALTER TABLE public.funding_sources
  ADD COLUMN budget_id text,
  ADD COLUMN scenario_id text;

-- ---------------------------------------------------------------- show dates and day sheets
-- Day-sheet records keep both the show date (tour_date_id, venue_id) and who may see them.
ALTER TABLE public.tourvane_schedule_items
  ADD COLUMN tour_date_id text,
  ADD COLUMN visibility_mode text,
  ADD COLUMN visible_user_ids jsonb,
  ADD COLUMN date_offset text;
ALTER TABLE public.tourvane_contacts
  ADD COLUMN tour_date_id text,
  ADD COLUMN visibility_mode text,
  ADD COLUMN visible_user_ids jsonb;
ALTER TABLE public.tourvane_tasks
  ADD COLUMN tour_date_id text,
  ADD COLUMN venue_id text,
  ADD COLUMN visibility_mode text,
  ADD COLUMN visible_user_ids jsonb;
ALTER TABLE public.tourvane_attachments
  ADD COLUMN tour_date_id text,
  ADD COLUMN visibility_mode text,
  ADD COLUMN visible_user_ids jsonb;
ALTER TABLE public.tourvane_notes
  ADD COLUMN tour_date_id text,
  ADD COLUMN visibility_mode text,
  ADD COLUMN visible_user_ids jsonb;
ALTER TABLE public.tourvane_venue_details ADD COLUMN tour_date_id text;
ALTER TABLE public.tourvane_travel_info
  ADD COLUMN tour_date_id text,
  ADD COLUMN date_offset text;
ALTER TABLE public.tourvane_day_sheet_templates ADD COLUMN tour_id text;
ALTER TABLE public.accommodations ADD COLUMN tour_date_id text;
ALTER TABLE public.day_type_overrides
  ADD COLUMN artist_id text,
  ADD COLUMN tour_date_id text;
ALTER TABLE public.guest_list_limits ADD COLUMN tour_date_id text;
ALTER TABLE public.tour_fleet ADD COLUMN artist_vehicle_id text;
ALTER TABLE public.travel_leg_vehicles
  ADD COLUMN travel_info_id text,
  ADD COLUMN tour_fleet_id text;

-- ---------------------------------------------------------------- venues
ALTER TABLE public.global_venue_details
  ADD COLUMN venue_name text,
  ADD COLUMN city text,
  ADD COLUMN country text;
ALTER TABLE public.venues
  ADD COLUMN name text,
  ADD COLUMN city text,
  ADD COLUMN country text,
  ADD COLUMN google_place_id text;

-- ---------------------------------------------------------------- riders
ALTER TABLE public.rider_custom_sections ADD COLUMN sort_order numeric;
ALTER TABLE public.rider_party_members ADD COLUMN sort_order numeric;

-- ---------------------------------------------------------------- advancing
ALTER TABLE public.advance_email_threads ADD COLUMN advance_request_id text;
ALTER TABLE public.advance_email_messages ADD COLUMN thread_id text;
ALTER TABLE public.advance_messages ADD COLUMN advance_request_id text;

-- ---------------------------------------------------------------- merchandise
ALTER TABLE public.merch_items ADD COLUMN artist_id text;
ALTER TABLE public.merch_prices
  ADD COLUMN item_id text,
  ADD COLUMN currency text;
ALTER TABLE public.merch_stock
  ADD COLUMN item_id text,
  ADD COLUMN variant text;
ALTER TABLE public.merch_sales_uploads
  ADD COLUMN tour_date_id text,
  ADD COLUMN reconciled_at timestamptz;
ALTER TABLE public.merch_sales
  ADD COLUMN tour_date_id text,
  ADD COLUMN item_id text,
  ADD COLUMN upload_id text;
ALTER TABLE public.merch_stock_movements
  ADD COLUMN item_id text,
  ADD COLUMN tour_date_id text;
ALTER TABLE public.merch_concessions ADD COLUMN tour_date_id text;
ALTER TABLE public.merch_seller_fees ADD COLUMN tour_date_id text;
ALTER TABLE public.merch_cash_receipts
  ADD COLUMN tour_date_id text,
  ADD COLUMN receipt_type text,
  ADD COLUMN issued_at timestamptz;

-- ---------------------------------------------------------------- indexes
-- The columns pages filter by and policies test.
DO $$
DECLARE
  target record;
BEGIN
  FOR target IN
    SELECT * FROM (VALUES
      ('tour_dates', 'tour_id'),
      ('tourvane_schedule_items', 'tour_date_id'), ('tourvane_contacts', 'tour_date_id'), ('tourvane_tasks', 'tour_date_id'),
      ('tourvane_attachments', 'tour_date_id'), ('tourvane_notes', 'tour_date_id'), ('tourvane_venue_details', 'tour_date_id'),
      ('tourvane_travel_info', 'tour_date_id'), ('accommodations', 'tour_date_id'), ('day_type_overrides', 'tour_date_id'),
      ('guest_list_limits', 'tour_date_id'), ('guest_list_entries', 'tour_date_id'),
      ('merch_sales_uploads', 'tour_date_id'), ('merch_sales', 'tour_date_id'), ('merch_stock_movements', 'tour_date_id'),
      ('merch_concessions', 'tour_date_id'), ('merch_seller_fees', 'tour_date_id'), ('merch_cash_receipts', 'tour_date_id'),
      ('merch_items', 'artist_id'), ('merch_prices', 'item_id'), ('merch_stock', 'item_id'), ('merch_sales', 'item_id'),
      ('merch_stock_movements', 'item_id'),
      ('tasks', 'artist_id'), ('task_templates', 'artist_id'), ('task_template_items', 'template_id'),
      ('budget_templates', 'artist_id'), ('day_type_overrides', 'artist_id'), ('tourvane_day_sheet_templates', 'tour_id'),
      ('salary_line_items', 'budget_id'), ('accommodation_line_items', 'budget_id'), ('budget_items', 'budget_id'),
      ('bus_expense_items', 'budget_id'), ('budget_allocations', 'budget_id'), ('funding_sources', 'budget_id'),
      ('advance_email_threads', 'advance_request_id'), ('advance_email_messages', 'thread_id'),
      ('advance_messages', 'advance_request_id'), ('personal_events', 'starts_at')
    ) AS t(tbl, col)
  LOOP
    IF to_regclass(format('public.%I', target.tbl || '_' || target.col || '_idx')) IS NULL THEN
      EXECUTE format('CREATE INDEX %I ON public.%I (%I)', target.tbl || '_' || target.col || '_idx', target.tbl, target.col);
    END IF;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------- access through the new columns
-- A tour's assigned_users (e-mail addresses, any letter case) gives view access to it.
CREATE FUNCTION tourvane.lists_my_email(p_emails jsonb) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT jsonb_typeof(p_emails) = 'array' AND (SELECT tourvane.my_email()) IS NOT NULL
    AND EXISTS (SELECT 1 FROM jsonb_array_elements_text(p_emails) e WHERE lower(trim(e)) = (SELECT tourvane.my_email()))
$$;

CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t.id FROM public.tours t
  WHERE (SELECT tourvane.is_super_admin())
     OR (p_level <= 1 AND (SELECT tourvane.is_privileged()))
     OR tourvane.is_me(t.created_by)
     OR (p_level <= 1 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users))
     OR t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
     OR t.artist_name IN (SELECT tourvane.artist_names_at(p_level))
     OR t.id IN (SELECT tm.tour_id FROM public.tour_members tm WHERE tm.user_id = (SELECT tourvane.my_id())
                   AND CASE tm.tour_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END >= p_level)
     OR (p_level <= 3 AND t.organisation_id IN (SELECT om.organisation_id FROM public.organisation_members om
                   WHERE om.user_id = (SELECT tourvane.my_id()) AND om.org_role = 'org_admin'))
$$;

-- The single-tour form agrees with the set form.
CREATE OR REPLACE FUNCTION tourvane.tour_level(p_tour_id text) RETURNS int LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t record;
  level int := 0;
  member_role text;
  artist text;
BEGIN
  IF p_tour_id IS NULL OR tourvane.my_id() IS NULL THEN RETURN 0; END IF;
  IF tourvane.is_super_admin() THEN RETURN 4; END IF;
  SELECT id, artist_id, artist_name, organisation_id, created_by, assigned_users INTO t FROM public.tours WHERE id = p_tour_id;
  IF NOT FOUND THEN RETURN 0; END IF;
  IF tourvane.is_me(t.created_by) THEN level := 4; END IF;
  SELECT tm.tour_role INTO member_role FROM public.tour_members tm WHERE tm.tour_id = p_tour_id AND tm.user_id = tourvane.my_id() LIMIT 1;
  level := greatest(level, CASE member_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF t.organisation_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.organisation_members om
      WHERE om.organisation_id = t.organisation_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin') THEN
    level := greatest(level, 3);
  END IF;
  artist := tourvane.best_artist_role(t.artist_id, t.artist_name);
  level := greatest(level, CASE artist WHEN 'owner' THEN 4 WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF level = 0 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users) THEN level := 1; END IF;
  IF level = 0 AND tourvane.is_privileged() THEN level := 1; END IF;
  RETURN level;
END
$$;

CREATE POLICY tours_read_assigned ON public.tours FOR SELECT TO authenticated
  USING (assigned_users IS NOT NULL AND tourvane.lists_my_email(assigned_users));

-- Show dates, merchandise items and task templates the caller reaches at a level.
CREATE FUNCTION tourvane.tour_date_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT d.id FROM public.tour_dates d WHERE d.tour_id IN (SELECT tourvane.tour_ids_at(p_level))
$$;
CREATE FUNCTION tourvane.merch_item_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT i.id FROM public.merch_items i
  WHERE i.tour_id IN (SELECT tourvane.tour_ids_at(p_level)) OR i.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
     OR tourvane.is_me(i.created_by)
$$;
CREATE FUNCTION tourvane.task_template_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t.id FROM public.task_templates t
  WHERE t.artist_id IN (SELECT tourvane.artist_ids_at(p_level)) OR tourvane.is_me(t.created_by)
$$;

-- Rows tied to their owner only through a column added here get a second set
-- of policies (policies of one command are alternatives): viewers of the
-- owner read, editors write, as in the default policies.
DO $$
DECLARE
  target record;
  view_expr text;
  edit_expr text;
BEGIN
  FOR target IN
    SELECT tbl, col, helper FROM (VALUES
      ('tourvane_schedule_items', 'tour_date_id', 'tour_date_ids_at'), ('tourvane_contacts', 'tour_date_id', 'tour_date_ids_at'),
      ('tourvane_tasks', 'tour_date_id', 'tour_date_ids_at'), ('tourvane_attachments', 'tour_date_id', 'tour_date_ids_at'),
      ('tourvane_notes', 'tour_date_id', 'tour_date_ids_at'), ('tourvane_venue_details', 'tour_date_id', 'tour_date_ids_at'),
      ('tourvane_travel_info', 'tour_date_id', 'tour_date_ids_at'), ('accommodations', 'tour_date_id', 'tour_date_ids_at'),
      ('day_type_overrides', 'tour_date_id', 'tour_date_ids_at'), ('guest_list_limits', 'tour_date_id', 'tour_date_ids_at'),
      ('guest_list_entries', 'tour_date_id', 'tour_date_ids_at'),
      ('merch_sales_uploads', 'tour_date_id', 'tour_date_ids_at'), ('merch_sales', 'tour_date_id', 'tour_date_ids_at'),
      ('merch_stock_movements', 'tour_date_id', 'tour_date_ids_at'), ('merch_concessions', 'tour_date_id', 'tour_date_ids_at'),
      ('merch_seller_fees', 'tour_date_id', 'tour_date_ids_at'), ('merch_cash_receipts', 'tour_date_id', 'tour_date_ids_at'),
      ('merch_prices', 'item_id', 'merch_item_ids_at'), ('merch_stock', 'item_id', 'merch_item_ids_at'),
      ('merch_sales', 'item_id', 'merch_item_ids_at'), ('merch_stock_movements', 'item_id', 'merch_item_ids_at'),
      ('merch_items', 'artist_id', 'artist_ids_at'), ('tasks', 'artist_id', 'artist_ids_at'),
      ('task_templates', 'artist_id', 'artist_ids_at'), ('budget_templates', 'artist_id', 'artist_ids_at'),
      ('day_type_overrides', 'artist_id', 'artist_ids_at'),
      ('task_template_items', 'template_id', 'task_template_ids_at'),
      ('tourvane_day_sheet_templates', 'tour_id', 'tour_ids_at')
    ) AS t(tbl, col, helper)
  LOOP
    view_expr := format('%I IN (SELECT tourvane.%I(1))', target.col, target.helper);
    edit_expr := format('%I IN (SELECT tourvane.%I(3))', target.col, target.helper);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s)', target.tbl || '_read_by_' || target.col, target.tbl, view_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', target.tbl || '_insert_by_' || target.col, target.tbl, edit_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', target.tbl || '_update_by_' || target.col, target.tbl, edit_expr, edit_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)', target.tbl || '_delete_by_' || target.col, target.tbl, edit_expr);
  END LOOP;
END
$$;

-- System budget templates are shared with every signed-in user, like system rider templates.
CREATE POLICY budget_templates_read_system ON public.budget_templates FOR SELECT TO authenticated USING (is_system_template);
-- Only super administrators publish a system template.
CREATE POLICY budget_templates_system_by_admins ON public.budget_templates AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (NOT coalesce(is_system_template, false) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY budget_templates_system_kept_by_admins ON public.budget_templates AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (true) WITH CHECK (NOT coalesce(is_system_template, false) OR (SELECT tourvane.is_super_admin()));
