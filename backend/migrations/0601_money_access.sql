-- Who reaches a tour's money: its budget lines and everything beside them,
-- its scenarios and versions, its income, funding and allocations.
--
-- A money row is read by the tour's viewers and written by its editors (the
-- notes of a line by its commenters too), like any record of a tour, and in
-- addition only by callers who pass the module test for a money module
-- ("budgeting", "on_the_road" or "merch"): super administrators, platform
-- administrators, the tour's creator, the owner and the administrators of
-- the tour's artist, a member of the artist holding one of those modules, a
-- holder of a per-e-mail grant of the artist, and the users the tour is
-- assigned to. A member of the artist or the tour without a money module
-- reaches none of it.
--
-- A row that names no tour is its creator's; the creator is filled by the
-- server (fill_created_by), so a client cannot claim someone else's row, and a
-- row that names a tour is never admitted by its creator alone. A funding
-- source belongs to the tour of its scenario (budget_id).

-- ---------------------------------------------------------------- the module test
CREATE FUNCTION tourvane_internal.money_tour_ids_looked_up() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
  v_artists text[];
  v_artist_keys text[];
BEGIN
  v_artists := ARRAY(
    SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = v_email
    UNION
    SELECT m.artist_id FROM public.artist_members m
    WHERE m.user_id = v_me
      AND (m.role IN ('owner', 'admin')
           OR EXISTS (SELECT 1 FROM public.user_module_access u
                      WHERE u.artist_member_id = m.id AND u.module IN ('budgeting', 'on_the_road', 'merch')))
    UNION
    SELECT ap.artist_id FROM public.artist_permissions ap WHERE lower(ap.user_email) = v_email AND ap.artist_id IS NOT NULL);
  v_artist_keys := ARRAY(
    SELECT tourvane.artist_key(a.name) FROM public.artists a
    WHERE a.id = ANY (v_artists) AND tourvane.artist_key(a.name) IS NOT NULL
    UNION
    SELECT tourvane.artist_key(ap.artist_name) FROM public.artist_permissions ap
    WHERE lower(ap.user_email) = v_email AND tourvane.artist_key(ap.artist_name) IS NOT NULL);
  RETURN ARRAY(
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t WHERE t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) = ANY (v_artist_keys)
    UNION
    SELECT t.id FROM public.tours t WHERE t.created_by = v_me OR lower(t.created_by) = v_email
    UNION
    SELECT t.id FROM public.tours t WHERE tourvane.email_keys(t.assigned_users) @> ARRAY[v_email]);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.money_tour_ids_looked_up() FROM PUBLIC;

-- The tours whose money the caller reaches at a level (1 view, 2 comment, 3
-- edit, 4 manage): the tours reached at that level that pass the module test.
-- The module test's answer is kept per database session like the tours' reach
-- (0291), keyed by the access epoch.
CREATE FUNCTION tourvane.money_tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_key text := format(E'%s\t%s\t%s\t%s', (SELECT e.epoch FROM tourvane_internal.access_epoch e), tourvane.my_id(),
                        tourvane.my_email(), current_setting('tourvane.super_admin_emails', true));
  v_cached text := current_setting('tourvane.reach_money', true);
  v_answer text;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RETURN;
  END IF;
  IF left(v_cached, length(v_key) + 1) = v_key || E'\n' THEN
    v_answer := substr(v_cached, length(v_key) + 2);
  ELSE
    v_answer := CASE WHEN tourvane.is_super_admin() OR tourvane.is_platform_admin() THEN '*'
                     ELSE tourvane_internal.money_tour_ids_looked_up()::text END;
    PERFORM set_config('tourvane.reach_money', v_key || E'\n' || v_answer, false);
  END IF;
  IF v_answer = '*' THEN
    RETURN QUERY SELECT tourvane.tour_ids_at(p_level);
  ELSE
    RETURN QUERY SELECT r.id FROM tourvane.tour_ids_at(p_level) AS r(id) WHERE r.id = ANY (v_answer::text[]);
  END IF;
END
$$;
GRANT EXECUTE ON FUNCTION tourvane.money_tour_ids_at(int) TO authenticated, service_role;

-- The scenarios of those tours, for rows that reach their tour through a scenario.
CREATE FUNCTION tourvane.money_budget_ids_at(p_level int) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
  SELECT b.id FROM public.budgets b WHERE b.tour_id = ANY (ARRAY(SELECT tourvane.money_tour_ids_at(p_level)))
$$;
GRANT EXECUTE ON FUNCTION tourvane.money_budget_ids_at(int) TO authenticated, service_role;

-- Module grants decide reach now: their changes move the epoch too.
DROP TRIGGER IF EXISTS advance_access_epoch ON public.user_module_access;
DROP TRIGGER IF EXISTS advance_access_epoch_on_update ON public.user_module_access;
CREATE TRIGGER advance_access_epoch AFTER INSERT OR DELETE OR TRUNCATE ON public.user_module_access
  FOR EACH STATEMENT EXECUTE FUNCTION tourvane_internal.advance_access_epoch();
CREATE TRIGGER advance_access_epoch_on_update AFTER UPDATE OF artist_member_id, module ON public.user_module_access
  FOR EACH STATEMENT EXECUTE FUNCTION tourvane_internal.advance_access_epoch();

-- ---------------------------------------------------------------- the rules
-- The condition a money row meets for a level; `via_budget` for rows whose
-- tour is their scenario's.
CREATE FUNCTION tourvane_internal.money_condition(p_level int, p_via_budget boolean) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_via_budget THEN format(
    '(CASE WHEN budget_id IS NOT NULL THEN budget_id IN (SELECT tourvane.money_budget_ids_at(%1$s)) '
    'WHEN tour_id IS NOT NULL THEN tour_id IN (SELECT tourvane.money_tour_ids_at(%1$s)) '
    'ELSE tourvane.is_me(created_by) END OR (SELECT tourvane.is_super_admin()))', p_level)
  ELSE format(
    '(CASE WHEN tour_id IS NOT NULL THEN tour_id IN (SELECT tourvane.money_tour_ids_at(%1$s)) '
    'ELSE tourvane.is_me(created_by) END OR (SELECT tourvane.is_super_admin()))', p_level) END
$$;

DO $$
DECLARE
  target record;
  existing record;
BEGIN
  FOR target IN SELECT * FROM (VALUES
      -- table, read, write, insert/update level, delete level, reached through the scenario
      ('salary_line_items', 1, 3, 3, false), ('accommodation_line_items', 1, 3, 3, false),
      ('bus_expense_items', 1, 3, 3, false), ('budget_items', 1, 3, 3, false),
      ('budget_notes', 1, 2, 3, false), ('manual_actuals', 1, 3, 3, false), ('actual_adjustments', 1, 3, 3, false),
      ('custom_budget_categories', 1, 3, 3, false), ('budgets', 1, 3, 3, false),
      ('income', 1, 3, 3, false), ('budget_allocations', 1, 3, 3, false), ('funding_sources', 1, 3, 3, true),
      -- Versions are made and restored by the procedures only; editors remove them.
      ('budget_snapshots', 1, 0, 3, false)
    ) AS t(tbl, read_level, write_level, delete_level, via_budget)
  LOOP
    FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = format('public.%I', target.tbl)::regclass LOOP
      EXECUTE format('DROP POLICY %I ON public.%I', existing.polname, target.tbl);
    END LOOP;
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s)', target.tbl || '_read', target.tbl,
                   tourvane_internal.money_condition(target.read_level, target.via_budget));
    IF target.write_level > 0 THEN
      EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', target.tbl || '_insert', target.tbl,
                     tourvane_internal.money_condition(target.write_level, target.via_budget));
      EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', target.tbl || '_update', target.tbl,
                     tourvane_internal.money_condition(target.write_level, target.via_budget),
                     tourvane_internal.money_condition(target.write_level, target.via_budget));
    END IF;
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)', target.tbl || '_delete', target.tbl,
                   tourvane_internal.money_condition(target.delete_level, target.via_budget));
  END LOOP;
END
$$;

-- The declarations say what the policies above do (money:<level> is the tour's level together with the module test).
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id}', read_rule = 'money:view creator super_admin',
    insert_rule = 'money:edit creator super_admin', update_rule = 'money:edit creator super_admin',
    delete_rule = 'money:edit creator super_admin'
WHERE table_name IN ('salary_line_items', 'accommodation_line_items', 'bus_expense_items', 'budget_items',
                     'manual_actuals', 'actual_adjustments', 'custom_budget_categories', 'budgets', 'income',
                     'budget_allocations', 'funding_sources');
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id}', read_rule = 'money:view creator super_admin',
    insert_rule = 'money:comment creator super_admin', update_rule = 'money:comment creator super_admin',
    delete_rule = 'money:edit creator super_admin'
WHERE table_name = 'budget_notes';
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id}', read_rule = 'money:view creator super_admin',
    insert_rule = 'nobody', update_rule = 'nobody', delete_rule = 'money:edit creator super_admin'
WHERE table_name = 'budget_snapshots';
