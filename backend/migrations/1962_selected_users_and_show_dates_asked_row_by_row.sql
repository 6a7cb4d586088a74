-- Rows shown to selected users, and rows placed by a show date alone, are
-- tested by a function call on the row instead of sets the executor sets up
-- for every statement.
--
-- The restrictive `<table>_selected_users` rule (0201) held the super
-- administrator flag, the tours reached at level 3 and the hashed set of the
-- show dates reached at level 3: two kept-answer sub-selects and a hashed
-- sub-plan set up by every read of a day's schedule, although only rows shown
-- to selected users ever reach them. A call costs nothing until it runs; it
-- now runs for those rows alone and asks the same questions in the same
-- terms: the caller listed, a super administrator, or the row's own parent
-- (its first placement key set) reached at level 3.
--
-- Likewise a row placed by a show date alone (no tour id) was tested against
-- the hashed set of every show date reached at the level: it is now tested by
-- looking up the date's tour and testing that tour against the kept array (or,
-- for callers who reach every tour, whether the tour exists), as the set was
-- made of.

-- Whether a show date is reached at a level: its tour is among the tours
-- reached at the level, or, for callers who reach every tour, exists (0400's
-- tour_date_ids_at, row by row).
CREATE FUNCTION tourvane.tour_date_reached(p_tour_date_id text, p_level int) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN EXISTS (SELECT 1 FROM public.tour_dates d JOIN public.tours t ON t.id = d.tour_id WHERE d.id = p_tour_date_id);
  END IF;
  RETURN EXISTS (SELECT 1 FROM public.tour_dates d WHERE d.id = p_tour_date_id AND d.tour_id = ANY (v_tours));
END
$$;

-- Whether the parent a row names in one placement column is reached at a
-- level: the terms of tourvane_internal.parent_reached for one value.
CREATE FUNCTION tourvane.parent_reached_by(p_column text, p_id text, p_level int) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_tours text[];
  v_answer boolean;
BEGIN
  IF p_column = 'tour_id' THEN
    v_tours := tourvane.tour_ids_kept(p_level);
    RETURN CASE WHEN v_tours IS NULL THEN tourvane.tour_exists(p_id) ELSE p_id = ANY (v_tours) END;
  ELSIF p_column = 'tour_date_id' THEN
    RETURN tourvane.tour_date_reached(p_id, p_level);
  END IF;
  EXECUTE format('SELECT %s FROM (SELECT $1 AS %I) r', tourvane_internal.parent_reached(p_column, p_level), p_column)
    INTO v_answer USING p_id;
  RETURN v_answer;
END
$$;

-- The restrictive rule's alternatives to "not shown to selected users", for
-- one row: the caller is listed, is a super administrator, or reaches the
-- row's own parent (named by its column, NULL when the row names none) at
-- level 3.
CREATE FUNCTION tourvane.selected_users_admit(p_visible_user_ids jsonb, p_home_column text, p_home_id text)
RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  RETURN coalesce(tourvane.lists_my_id(p_visible_user_ids), false)
      OR tourvane.is_super_admin()
      OR (p_home_column IS NOT NULL AND coalesce(tourvane.parent_reached_by(p_home_column, p_home_id, 3), false));
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane.tour_date_reached(text, int), tourvane.parent_reached_by(text, text, int),
  tourvane.selected_users_admit(jsonb, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane.tour_date_reached(text, int), tourvane.parent_reached_by(text, text, int),
  tourvane.selected_users_admit(jsonb, text, text) TO authenticated, service_role;

-- The condition of the restrictive rule of a table placed by these parents:
-- the row's own parent is the first one set (as home_reached picks it).
CREATE FUNCTION tourvane_internal.selected_users_condition(p_parents text[]) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT format('(visibility_mode IS DISTINCT FROM ''selected_users'' OR tourvane.selected_users_admit(visible_user_ids, %s, %s))',
                coalesce('(CASE' || string_agg(format(' WHEN %s THEN %L', tourvane_internal.names_parent(col), col), '' ORDER BY n)
                         || ' END)', 'NULL::text'),
                coalesce('(CASE' || string_agg(format(' WHEN %s THEN %I::text', tourvane_internal.names_parent(col), col), '' ORDER BY n)
                         || ' END)', 'NULL::text'))
  FROM unnest(p_parents) WITH ORDINALITY AS p(col, n)
$$;

-- As in 0201, the restrictive rule written through selected_users_condition.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_access_rule(p_table text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  r tourvane_internal.access_rules;
  target regclass := format('public.%I', p_table)::regclass;
  parents text[];
  existing record;
  read_expr text;
BEGIN
  SELECT * INTO r FROM tourvane_internal.access_rules WHERE table_name = p_table;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no access rule is declared for table %', p_table;
  END IF;
  PERFORM tourvane_internal.guard_table(target);
  IF r.written = 'by_hand' THEN
    RETURN;
  END IF;
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = target LOOP
    EXECUTE format('DROP POLICY %I ON %s', existing.polname, target);
  END LOOP;
  IF r.written = 'server_only' THEN
    RETURN;
  END IF;
  parents := tourvane_internal.parents_of(p_table);

  read_expr := tourvane_internal.rule_condition(r, r.read_rule, false);
  IF r.shared_flag IS NOT NULL THEN
    read_expr := format('(%s OR coalesce(%I, false))', read_expr, r.shared_flag);
  END IF;
  EXECUTE format('CREATE POLICY %I ON %s FOR SELECT TO authenticated USING (%s)', p_table || '_read', target, read_expr);
  EXECUTE format('CREATE POLICY %I ON %s FOR INSERT TO authenticated WITH CHECK (%s)', p_table || '_insert', target,
                 tourvane_internal.rule_condition(r, r.insert_rule, true));
  EXECUTE format('CREATE POLICY %I ON %s FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', p_table || '_update', target,
                 tourvane_internal.rule_condition(r, r.update_rule, false), tourvane_internal.rule_condition(r, r.update_rule, true));
  EXECUTE format('CREATE POLICY %I ON %s FOR DELETE TO authenticated USING (%s)', p_table || '_delete', target,
                 tourvane_internal.rule_condition(r, r.delete_rule, false));

  -- Shared rows (system templates) are published, changed and removed by super administrators only.
  IF r.shared_flag IS NOT NULL THEN
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR INSERT TO authenticated WITH CHECK (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))',
                   p_table || '_shared_insert', target, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR UPDATE TO authenticated USING (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin())) '
                   'WITH CHECK (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))', p_table || '_shared_update', target, r.shared_flag, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR DELETE TO authenticated USING (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))',
                   p_table || '_shared_delete', target, r.shared_flag);
  END IF;

  -- Day-sheet records shown to selected users only: those users, and whoever edits the parent.
  IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visibility_mode' AND NOT attisdropped)
     AND EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visible_user_ids' AND NOT attisdropped) THEN
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR SELECT TO authenticated USING (%s)', p_table || '_selected_users',
                   target, tourvane_internal.selected_users_condition(parents));
  END IF;
END
$$;

-- As in 1961, with a show date tested row by row (a tours row's own id and a
-- show-date row's own id keep their sets: a listing tests every row).
CREATE OR REPLACE FUNCTION tourvane_internal.kept_answers_read_inline(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(regexp_replace(regexp_replace(regexp_replace(p_expr,
    '\( SELECT tourvane\.is_super_admin\(\) AS is_super_admin\)',
    '( SELECT k.k FROM tourvane.kept_super_admin() k(k))', 'g'),
    '(?<!, )\(((?!id )[a-z_][a-z0-9_]*) IN \( SELECT tourvane\.(money_)?tour_ids_at\(([0-9])\) AS (money_)?tour_ids_at\)\)',
    'COALESCE((\1 = ANY (( SELECT r.r FROM tourvane.kept_\2tour_ids(\3) r(r))::text[])), tourvane.tour_exists(\1))', 'g'),
    ', \(([a-z_][a-z0-9_]*) IN \( SELECT tourvane\.(money_)?tour_ids_at\([0-9]\) AS (money_)?tour_ids_at\)\)\)',
    ', tourvane.tour_exists(\1))', 'g'),
    '\(((?!id )[a-z_][a-z0-9_]*) IN \( SELECT tourvane\.tour_date_ids_at\(([0-9])\) AS tour_date_ids_at\)\)',
    'tourvane.tour_date_reached(\1, \2)', 'g')
$$;

-- The restrictive rules of the generated tables, written again.
DO $$
DECLARE
  p record;
BEGIN
  FOR p IN SELECT pol.polname, pol.polrelid::regclass AS target, r.table_name
           FROM pg_policy pol
           JOIN pg_class c ON c.oid = pol.polrelid
           JOIN tourvane_internal.access_rules r ON r.table_name = c.relname AND r.written = 'generated'
           WHERE c.relnamespace = 'public'::regnamespace AND pol.polname = r.table_name || '_selected_users' LOOP
    EXECUTE format('ALTER POLICY %I ON %s USING (%s)', p.polname, p.target,
                   tourvane_internal.selected_users_condition(tourvane_internal.parents_of(p.table_name)));
  END LOOP;
END
$$;

SELECT tourvane_internal.put_row_independent_terms_first(oid) FROM pg_policy ORDER BY oid;
