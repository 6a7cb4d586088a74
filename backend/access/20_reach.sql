-- Reach: which artists, tours, show dates, merchandise, rider packs and task
-- templates a caller reaches, and at which level (1 view, 2 comment, 3 edit,
-- 4 manage). A tour is reached through its artist (`artist_id`: membership,
-- ownership, per-e-mail grants), its own members, its assigned users, and
-- the platform roles; money rows (budget lines, expenses, cash) need a money
-- module besides (`money_tour_ids_at`).
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

CREATE OR REPLACE FUNCTION tourvane.advance_request_by_token(p_token text)
 RETURNS advance_requests
 LANGUAGE sql
 SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT r FROM public.advance_requests r
  WHERE p_token IS NOT NULL AND btrim(p_token) <> '' AND r.token = p_token
  FOR UPDATE
$function$;
REVOKE ALL ON FUNCTION tourvane.advance_request_by_token(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.advance_request_by_token(text) TO service_role;

CREATE OR REPLACE FUNCTION tourvane.advance_token_refusal(r advance_requests)
 RETURNS text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT CASE
    WHEN r.id IS NULL THEN 'invalid_link'
    WHEN EXISTS (SELECT 1 FROM public.advance_responses s WHERE s.advance_request_id = r.id) THEN 'already_submitted'
    WHEN r.expires_at IS NOT NULL AND r.expires_at < now() THEN 'link_expired'
  END
$function$;
REVOKE ALL ON FUNCTION tourvane.advance_token_refusal(advance_requests) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.advance_token_refusal(advance_requests) TO service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_exists(p_artist_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id)
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_exists(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_exists(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_grant_level(p_permission_level text)
 RETURNS integer
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT CASE tourvane.grant_role(p_permission_level) WHEN 'editor' THEN 3 ELSE 1 END
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_grant_level(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_grant_level(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT a.id FROM public.artists a;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = v_email
    UNION
    SELECT m.artist_id FROM public.artist_members m
    WHERE m.user_id = v_me AND tourvane.artist_member_level(m.role) >= p_level
    UNION
    SELECT ap.artist_id FROM public.artist_permissions ap
    WHERE lower(ap.user_email) = v_email AND tourvane.artist_grant_level(ap.permission_level) >= p_level;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_ids_named(p_name text)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name)
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_ids_named(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_ids_named(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_key(p_name text)
 RETURNS text
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT nullif(lower(btrim(p_name)), '')
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_key(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_key(text) TO PUBLIC, authenticated, service_role, anon;

CREATE OR REPLACE FUNCTION tourvane.artist_keys_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT tourvane.artist_key(a.name) FROM public.artists a WHERE tourvane.artist_key(a.name) IS NOT NULL;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT tourvane.artist_key(a.name) FROM public.artists a
    WHERE a.id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level))) AND tourvane.artist_key(a.name) IS NOT NULL;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_keys_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_keys_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_member_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT m.id FROM public.artist_members m WHERE m.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_member_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_member_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_member_level(p_role text)
 RETURNS integer
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 ELSE 1 END
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_member_level(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_member_level(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_names_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT a.name FROM public.artists a WHERE a.id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level)))
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_names_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_names_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.artist_role(p_artist_id text)
 RETURNS text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT CASE
    WHEN p_artist_id IS NULL OR tourvane.my_id() IS NULL THEN NULL
    WHEN EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id AND lower(a.owner_email) = tourvane.my_email()) THEN 'owner'
    ELSE (SELECT r FROM (
            SELECT m.role AS r FROM public.artist_members m WHERE m.artist_id = p_artist_id AND m.user_id = tourvane.my_id()
            UNION ALL
            SELECT tourvane.grant_role(ap.permission_level) FROM public.artist_permissions ap
            WHERE ap.artist_id = p_artist_id AND lower(ap.user_email) = tourvane.my_email()) roles
          WHERE r IN ('admin', 'editor', 'viewer')
          ORDER BY array_position(ARRAY['admin', 'editor', 'viewer'], r) LIMIT 1)
  END
$function$;
REVOKE ALL ON FUNCTION tourvane.artist_role(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.artist_role(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.assigned_user_level()
 RETURNS integer
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT 1
$function$;
REVOKE ALL ON FUNCTION tourvane.assigned_user_level() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.assigned_user_level() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.best_artist_role(p_artist_id text, p_artist_name text)
 RETURNS text
 LANGUAGE sql
 STABLE
AS $function$
  SELECT CASE WHEN p_artist_id IS NOT NULL THEN tourvane.artist_role(p_artist_id)
              ELSE (SELECT tourvane.artist_role(named) FROM tourvane.artist_ids_named(p_artist_name) AS named LIMIT 1) END
$function$;
REVOKE ALL ON FUNCTION tourvane.best_artist_role(text,text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.best_artist_role(text,text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.budget_share_content(p_tour_id text, p_scenario_id text, p_options jsonb)
 RETURNS jsonb
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_tour jsonb;
  v_scenario jsonb;
  v_default boolean := false;
  v_settings jsonb;
  v_actuals boolean := NOT coalesce((p_options->>'hide_actuals')::boolean, false);
  v_notes boolean := NOT coalesce((p_options->>'hide_notes')::boolean, false);
  v_adjustments boolean := NOT coalesce((p_options->>'hide_adjustments')::boolean, false);
  v_categories jsonb;
  v_subtotal numeric;
  v_actual numeric;
  v_contingency numeric := 0;
  v_type text;
  v_value numeric;
  v_content jsonb;
BEGIN
  SELECT to_jsonb(t) INTO v_tour FROM public.tours t WHERE t.id = p_tour_id;
  IF v_tour IS NULL THEN
    RETURN NULL;
  END IF;
  IF p_scenario_id IS NOT NULL THEN
    SELECT to_jsonb(b) INTO v_scenario FROM public.budgets b WHERE b.id = p_scenario_id AND b.tour_id = p_tour_id;
    IF v_scenario IS NULL THEN
      RETURN NULL;
    END IF;
    v_default := coalesce((v_scenario->>'is_default')::boolean, false);
  END IF;
  -- The budget settings in use: the scenario's, or the tour's without one.
  v_settings := CASE WHEN v_scenario IS NULL
    THEN jsonb_build_object('notes', v_tour->'budget_notes', 'contingency_type', v_tour->'contingency_type',
                            'contingency_value', v_tour->'contingency_value')
    ELSE v_scenario END;

  WITH raw AS (
    SELECT 'salary' AS line_type, 'salaries' AS category, to_jsonb(r) AS j FROM public.salary_line_items r WHERE r.tour_id = p_tour_id
    UNION ALL
    SELECT 'accommodation', 'accommodation', to_jsonb(r) FROM public.accommodation_line_items r WHERE r.tour_id = p_tour_id
    UNION ALL
    SELECT 'bus_expense', 'bus_expenses', to_jsonb(r) FROM public.bus_expense_items r WHERE r.tour_id = p_tour_id
    UNION ALL
    SELECT 'budget_line_item', coalesce(r.j->>'category', ''), r.j
    FROM (SELECT to_jsonb(b) AS j FROM public.budget_items b WHERE b.tour_id = p_tour_id) r
  ), lines AS (
    -- The scenario's lines: its own, plus those without scenario for the default one.
    SELECT * FROM raw
    WHERE CASE WHEN p_scenario_id IS NULL THEN coalesce(j->>'scenario_id', '') = ''
               ELSE j->>'scenario_id' = p_scenario_id OR (v_default AND coalesce(j->>'scenario_id', '') = '') END
  ), manual AS (
    SELECT DISTINCT ON (m.j->>'line_type', m.j->>'line_item_id') m.j->>'line_type' AS line_type,
           m.j->>'line_item_id' AS line_id, tourvane_internal.share_amount(m.j->'amount') AS amount
    FROM (SELECT to_jsonb(x) AS j FROM public.manual_actuals x WHERE x.tour_id = p_tour_id) m
    WHERE coalesce(m.j->>'scenario_id', '') = coalesce(p_scenario_id, '')
      AND jsonb_typeof(m.j->'amount') IN ('number', 'string')
    ORDER BY m.j->>'line_type', m.j->>'line_item_id', m.j->>'created_at', m.j->>'id'
  ), adjustment AS (
    SELECT a.j->>'line_type' AS line_type, a.j->>'line_item_id' AS line_id,
           tourvane_internal.share_amount(a.j->'amount') AS amount, coalesce(a.j->>'note', '') AS note,
           a.j->>'created_at' AS created_at
    FROM (SELECT to_jsonb(x) AS j FROM public.actual_adjustments x WHERE x.tour_id = p_tour_id) a
    WHERE coalesce(a.j->>'scenario_id', '') = coalesce(p_scenario_id, '')
  ), allocated AS (
    -- Only allocations whose expense still exists count.
    SELECT a.j->>'budget_line_type' AS line_type, a.j->>'budget_line_id' AS line_id,
           sum(tourvane_internal.share_amount(a.j->'allocated_amount')) AS amount
    FROM (SELECT to_jsonb(x) AS j FROM public.budget_allocations x WHERE x.tour_id = p_tour_id) a
    WHERE a.j->>'expense_id' IN (SELECT e.id FROM public.expenses e WHERE e.tour_id = p_tour_id)
    GROUP BY 1, 2
  ), figured AS (
    SELECT l.line_type, l.category, l.j,
           tourvane_internal.share_amount(l.j->'total_cost') AS budgeted,
           coalesce((SELECT m.amount FROM manual m WHERE m.line_type = l.line_type AND m.line_id = l.j->>'id'),
                    coalesce((SELECT a.amount FROM allocated a WHERE a.line_type = l.line_type AND a.line_id = l.j->>'id'), 0)
                    + coalesce((SELECT sum(d.amount) FROM adjustment d WHERE d.line_type = l.line_type AND d.line_id = l.j->>'id'), 0))
             AS actual
    FROM lines l
  ), shown AS (
    SELECT f.category, f.budgeted, f.actual,
           tourvane_internal.share_amount(f.j->'order') AS sort_order, coalesce(f.j->>'created_at', '') AS created_at,
           jsonb_strip_nulls(jsonb_build_object(
             'label', CASE f.line_type
               WHEN 'salary' THEN coalesce(nullif(f.j->>'crew_name', ''), nullif(f.j->>'role', ''), 'Crew member')
               WHEN 'accommodation' THEN coalesce(nullif(f.j->>'hotel_name', ''), nullif(f.j->>'location', ''), 'Accommodation')
               WHEN 'bus_expense' THEN coalesce(nullif(f.j->>'description', ''), nullif(f.j->>'custom_expense_type', ''),
                                                initcap(replace(coalesce(nullif(f.j->>'expense_type', ''), 'Bus expense'), '_', ' ')))
               ELSE coalesce(nullif(f.j->>'description', ''), 'Budget item') END,
             'detail', nullif(concat_ws(' · ',
               CASE WHEN f.line_type = 'salary' AND nullif(f.j->>'crew_name', '') IS NOT NULL THEN nullif(f.j->>'role', '') END,
               CASE WHEN f.line_type = 'accommodation' AND nullif(f.j->>'hotel_name', '') IS NOT NULL THEN nullif(f.j->>'location', '') END,
               nullif(left(coalesce(f.j->>'date', ''), 10), '')), ''),
             'budgeted', tourvane_internal.share_money_text(f.budgeted),
             'actual', CASE WHEN v_actuals THEN tourvane_internal.share_money_text(f.actual) END,
             'variance', CASE WHEN v_actuals THEN tourvane_internal.share_variance_text(f.budgeted - f.actual) END,
             'over', CASE WHEN v_actuals THEN round(f.budgeted - f.actual, 2) < 0 END,
             'notes', CASE WHEN v_notes THEN nullif(btrim(coalesce(f.j->>'notes', '')), '') END,
             'adjustments', CASE WHEN v_actuals AND v_adjustments THEN (
               SELECT jsonb_agg(jsonb_build_object('amount', tourvane_internal.share_money_text(d.amount), 'note', d.note)
                                ORDER BY d.created_at)
               FROM adjustment d WHERE d.line_type = f.line_type AND d.line_id = f.j->>'id'
                 AND NOT EXISTS (SELECT 1 FROM manual m WHERE m.line_type = f.line_type AND m.line_id = f.j->>'id')) END
           )) AS line
    FROM figured f
  ), category_names AS (
    SELECT key, label, position FROM (VALUES
      ('salaries', 'Salaries', 1), ('per_diems', 'Per Diems', 2), ('accommodation', 'Accommodation', 3),
      ('airfares_ground_transport', 'Airfares & Ground Transport', 4), ('bus_expenses', 'Bus and Trucking Expenses', 5),
      ('production_expenses', 'Production Expenses', 6), ('production_rehearsal_expenses', 'Production Rehearsal Expenses', 7),
      ('misc_expenses', 'Misc Expenses', 8)) AS builtin(key, label, position)
    UNION ALL
    (SELECT DISTINCT ON (c.j->>'key') c.j->>'key', coalesce(nullif(c.j->>'label', ''), c.j->>'key'), 100
     FROM (SELECT to_jsonb(x) AS j FROM public.custom_budget_categories x WHERE x.tour_id = p_tour_id) c
     WHERE coalesce(c.j->>'key', '') NOT IN ('', 'salaries', 'per_diems', 'accommodation', 'airfares_ground_transport',
                                             'bus_expenses', 'production_expenses', 'production_rehearsal_expenses', 'misc_expenses')
     ORDER BY c.j->>'key', c.j->>'created_at')
  ), grouped AS (
    SELECT s.category, min(n.label) AS label, coalesce(min(n.position), 200) AS position,
           sum(s.budgeted) AS budgeted, sum(s.actual) AS actual,
           jsonb_agg(s.line ORDER BY s.sort_order, s.created_at) AS lines
    FROM shown s LEFT JOIN category_names n ON n.key = s.category
    GROUP BY s.category
  )
  SELECT coalesce(jsonb_agg(jsonb_strip_nulls(jsonb_build_object(
           'key', g.category,
           'label', coalesce(g.label, nullif(g.category, ''), 'Other'),
           'budgeted', tourvane_internal.share_money_text(g.budgeted),
           'actual', CASE WHEN v_actuals THEN tourvane_internal.share_money_text(g.actual) END,
           'variance', CASE WHEN v_actuals THEN tourvane_internal.share_variance_text(g.budgeted - g.actual) END,
           'over', CASE WHEN v_actuals THEN round(g.budgeted - g.actual, 2) < 0 END,
           'lines', g.lines)) ORDER BY g.position, g.label, g.category), '[]'::jsonb),
         coalesce(sum(g.budgeted), 0), coalesce(sum(g.actual), 0)
    INTO v_categories, v_subtotal, v_actual
  FROM grouped g;

  v_type := coalesce(v_settings->>'contingency_type', 'none');
  v_value := tourvane_internal.share_amount(v_settings->'contingency_value');
  IF v_value > 0 AND v_type = 'percentage' THEN
    v_contingency := v_subtotal * v_value / 100;
  ELSIF v_value > 0 AND v_type = 'fixed' THEN
    v_contingency := v_value;
  END IF;

  v_content := jsonb_strip_nulls(jsonb_build_object(
    'tour_name', coalesce(v_tour->>'name', ''),
    'artist_name', coalesce(v_tour->>'artist_name', ''),
    'scenario_name', CASE WHEN v_scenario IS NULL THEN 'Default Budget'
                          ELSE coalesce(nullif(v_scenario->>'name', ''), 'Budget') END,
    'notes', CASE WHEN v_notes THEN nullif(btrim(coalesce(v_settings->>'notes', '')), '') END,
    'categories', v_categories,
    'totals', jsonb_strip_nulls(jsonb_build_object(
      'subtotal', tourvane_internal.share_money_text(v_subtotal),
      'contingency', CASE WHEN v_contingency <> 0 THEN tourvane_internal.share_money_text(v_contingency) END,
      'contingency_label', CASE WHEN v_contingency = 0 THEN NULL
                                WHEN v_type = 'percentage' THEN 'Contingency (' || trim_scale(v_value)::text || '%)'
                                ELSE 'Contingency' END,
      'total', tourvane_internal.share_money_text(v_subtotal + v_contingency),
      'actual', CASE WHEN v_actuals THEN tourvane_internal.share_money_text(v_actual) END,
      'variance', CASE WHEN v_actuals THEN tourvane_internal.share_variance_text(v_subtotal + v_contingency - v_actual) END,
      'over', CASE WHEN v_actuals THEN round(v_subtotal + v_contingency - v_actual, 2) < 0 END))
  ));

  IF coalesce((p_options->>'include_expenses')::boolean, false) THEN
    v_content := v_content || jsonb_build_object('expenses', (
      SELECT jsonb_build_object(
        'items', coalesce(jsonb_agg(jsonb_strip_nulls(jsonb_build_object(
          'date', nullif(left(coalesce(nullif(e.j->>'expense_date', ''), e.j->>'date', ''), 10), ''),
          'description', coalesce(nullif(e.j->>'description', ''), nullif(e.j->>'vendor', ''), nullif(e.j->>'name', ''), 'Expense'),
          'vendor', CASE WHEN nullif(e.j->>'description', '') IS NOT NULL THEN nullif(e.j->>'vendor', '') END,
          'category', coalesce((SELECT n.label FROM (VALUES
              ('salaries', 'Salaries'), ('per_diems', 'Per Diems'), ('accommodation', 'Accommodation'),
              ('airfares_ground_transport', 'Airfares & Ground Transport'), ('bus_expenses', 'Bus and Trucking Expenses'),
              ('production_expenses', 'Production Expenses'), ('production_rehearsal_expenses', 'Production Rehearsal Expenses'),
              ('misc_expenses', 'Misc Expenses')) AS n(key, label) WHERE n.key = e.j->>'category'), nullif(e.j->>'category', '')),
          'amount', tourvane_internal.share_money_text(tourvane_internal.share_amount(e.j->'amount')),
          'paid', CASE WHEN nullif(e.j->>'original_currency', '') IS NOT NULL AND upper(e.j->>'original_currency') <> 'GBP'
                       THEN tourvane_internal.share_money_text(tourvane_internal.share_amount(e.j->'original_amount'),
                                                               e.j->>'original_currency') END
        )) ORDER BY coalesce(nullif(e.j->>'expense_date', ''), e.j->>'date', '') DESC, e.j->>'created_at' DESC), '[]'::jsonb),
        'total', tourvane_internal.share_money_text(coalesce(sum(tourvane_internal.share_amount(e.j->'amount')), 0)))
      FROM (SELECT to_jsonb(x) AS j FROM public.expenses x WHERE x.tour_id = p_tour_id) e));
  END IF;

  IF coalesce((p_options->>'include_cash_tracker')::boolean, false) THEN
    v_content := v_content || jsonb_build_object('cash', (
      WITH home AS (
        SELECT upper(coalesce(nullif(v_tour->>'budget_currency', ''), 'GBP')) AS currency,
               tourvane_internal.share_amount(v_tour->'starting_cash') AS amount
      ), entries AS (
        SELECT to_jsonb(x) AS j FROM public.cash_entries x WHERE x.tour_id = p_tour_id
      ), spent AS (
        SELECT CASE WHEN nullif(e.j->>'original_currency', '') IS NOT NULL AND jsonb_typeof(e.j->'original_amount') IN ('number', 'string')
                    THEN upper(e.j->>'original_currency') ELSE upper(coalesce(nullif(e.j->>'currency', ''), 'GBP')) END AS currency,
               CASE WHEN nullif(e.j->>'original_currency', '') IS NOT NULL AND jsonb_typeof(e.j->'original_amount') IN ('number', 'string')
                    THEN tourvane_internal.share_amount(e.j->'original_amount') ELSE tourvane_internal.share_amount(e.j->'amount') END AS amount
        FROM (SELECT to_jsonb(x) AS j FROM public.expenses x WHERE x.tour_id = p_tour_id) e
        WHERE e.j->>'payment_method' = 'cash'
      ), moves AS (
        SELECT currency, amount FROM home
        UNION ALL SELECT upper(coalesce(nullif(j->>'currency', ''), 'GBP')), tourvane_internal.share_amount(j->'amount') FROM entries
        UNION ALL SELECT currency, -amount FROM spent
      ), balances AS (
        SELECT currency, sum(amount) AS amount FROM moves GROUP BY currency HAVING abs(sum(amount)) > 0.001
      )
      SELECT jsonb_build_object(
        'starting', (SELECT tourvane_internal.share_money_text(amount, currency) FROM home),
        'entries', coalesce((SELECT jsonb_agg(jsonb_build_object(
            'date', left(coalesce(j->>'date', ''), 10),
            'description', coalesce(j->>'description', ''),
            'amount', tourvane_internal.share_money_text(tourvane_internal.share_amount(j->'amount'), coalesce(nullif(j->>'currency', ''), 'GBP')))
            ORDER BY j->>'date', j->>'created_at') FROM entries), '[]'::jsonb),
        'cash_expenses', coalesce((SELECT jsonb_agg(tourvane_internal.share_money_text(s.amount, s.currency) ORDER BY s.currency)
                                   FROM (SELECT currency, sum(amount) AS amount FROM spent GROUP BY currency) s), '[]'::jsonb),
        'on_hand', coalesce((SELECT jsonb_agg(tourvane_internal.share_money_text(amount, currency) ORDER BY currency) FROM balances), '[]'::jsonb))));
  END IF;
  RETURN v_content;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.budget_share_content(text,text,jsonb) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.budget_share_content(text,text,jsonb) TO service_role;

CREATE OR REPLACE FUNCTION tourvane.can_admin_tour(p_tour_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 4
$function$;
REVOKE ALL ON FUNCTION tourvane.can_admin_tour(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.can_admin_tour(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.can_edit_artist(p_artist_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin', 'editor') OR tourvane.is_super_admin()
$function$;
REVOKE ALL ON FUNCTION tourvane.can_edit_artist(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.can_edit_artist(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.can_edit_tour(p_tour_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 3
$function$;
REVOKE ALL ON FUNCTION tourvane.can_edit_tour(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.can_edit_tour(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.can_manage_artist(p_artist_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin') OR tourvane.is_super_admin()
$function$;
REVOKE ALL ON FUNCTION tourvane.can_manage_artist(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.can_manage_artist(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.can_view_tour(p_tour_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 1
$function$;
REVOKE ALL ON FUNCTION tourvane.can_view_tour(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.can_view_tour(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.grant_role(p_permission_level text)
 RETURNS text
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT CASE WHEN lower(btrim(p_permission_level)) = 'editor' THEN 'editor' ELSE 'viewer' END
$function$;
REVOKE ALL ON FUNCTION tourvane.grant_role(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.grant_role(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_artist_member(p_artist_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.artist_role(p_artist_id) IS NOT NULL OR tourvane.is_privileged()
$function$;
REVOKE ALL ON FUNCTION tourvane.is_artist_member(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_artist_member(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_member_of_managed_tour_artist(p_tour_id text, p_user_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 4
     AND EXISTS (SELECT 1 FROM public.tours t JOIN public.artist_members m ON m.artist_id = t.artist_id
                 WHERE t.id = p_tour_id AND m.user_id = p_user_id)
$function$;
REVOKE ALL ON FUNCTION tourvane.is_member_of_managed_tour_artist(text,text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_member_of_managed_tour_artist(text,text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.live_artist_named(p_name text)
 RETURNS text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name) LIMIT 1
$function$;
REVOKE ALL ON FUNCTION tourvane.live_artist_named(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.live_artist_named(text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.member_artist(p_member_id text)
 RETURNS text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT artist_id FROM public.artist_members WHERE id = p_member_id
$function$;
REVOKE ALL ON FUNCTION tourvane.member_artist(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.member_artist(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_artist_ids()
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = tourvane.my_email()
  UNION
  SELECT m.artist_id FROM public.artist_members m
  WHERE m.user_id = tourvane.my_id()
    AND (m.role = 'admin'
         OR EXISTS (SELECT 1 FROM public.user_module_access u WHERE u.artist_member_id = m.id AND u.module = 'merch'))
  UNION
  SELECT a.id FROM public.artists a WHERE tourvane.is_super_admin()
$function$;
REVOKE ALL ON FUNCTION tourvane.merch_artist_ids() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.merch_artist_ids() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_item_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT i.id FROM public.merch_items i
  WHERE CASE WHEN i.tour_id IS NOT NULL THEN i.tour_id IN (SELECT tourvane.tour_ids_at(p_level))
             WHEN i.artist_id IS NOT NULL THEN i.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(i.created_by) OR (SELECT tourvane.is_super_admin()) END
$function$;
REVOKE ALL ON FUNCTION tourvane.merch_item_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.merch_item_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_tour_date_ids()
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
$function$;
REVOKE ALL ON FUNCTION tourvane.merch_tour_date_ids() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.merch_tour_date_ids() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_tour_ids()
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_key text := format(E'%s\t%s\t%s\t%s', (SELECT e.epoch FROM tourvane_internal.access_epoch e), tourvane.my_id(),
                        tourvane.my_email(), current_setting('tourvane.super_admin_emails', true));
  v_cached text := current_setting('tourvane.reach_merch', true);
  v_answer text;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RETURN;
  END IF;
  IF left(v_cached, length(v_key) + 1) = v_key || E'\n' THEN
    v_answer := substr(v_cached, length(v_key) + 2);
  ELSE
    v_answer := CASE WHEN tourvane.is_super_admin() THEN '*' ELSE tourvane_internal.merch_tour_ids_looked_up()::text END;
    PERFORM set_config('tourvane.reach_merch', v_key || E'\n' || v_answer, false);
  END IF;
  IF v_answer = '*' THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
  ELSE
    RETURN QUERY SELECT r.id FROM tourvane.tour_ids_at(1) AS r(id) WHERE r.id = ANY (v_answer::text[]);
  END IF;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.merch_tour_ids() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.merch_tour_ids() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_writable_item_ids()
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT i.id FROM public.merch_items i WHERE i.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
  UNION
  SELECT i.id FROM public.merch_items i WHERE i.tour_id IS NULL AND i.artist_id = ANY (ARRAY(SELECT tourvane.merch_artist_ids()))
$function$;
REVOKE ALL ON FUNCTION tourvane.merch_writable_item_ids() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.merch_writable_item_ids() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.money_budget_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT b.id FROM public.budgets b WHERE b.tour_id = ANY (ARRAY(SELECT tourvane.money_tour_ids_at(p_level)))
$function$;
REVOKE ALL ON FUNCTION tourvane.money_budget_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.money_budget_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.money_tour_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_ids text[] := tourvane.money_tour_ids_kept(p_level);
  v_id text;
BEGIN
  IF v_ids IS NULL THEN
    RETURN QUERY SELECT tourvane.tour_ids_at(p_level);
    RETURN;
  END IF;
  FOREACH v_id IN ARRAY v_ids LOOP
    RETURN NEXT v_id;
  END LOOP;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.money_tour_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.money_tour_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.parent_reached_by(p_column text, p_id text, p_level integer)
 RETURNS boolean
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_answer boolean;
BEGIN
  IF p_column = 'tour_id' THEN
    RETURN tourvane.tour_reached(p_id, p_level);
  ELSIF p_column = 'tour_date_id' THEN
    RETURN tourvane.tour_date_reached(p_id, p_level);
  END IF;
  EXECUTE format('SELECT %s FROM (SELECT $1 AS %I) r', tourvane_internal.parent_reached(p_column, p_level), p_column)
    INTO v_answer USING p_id;
  RETURN v_answer;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.parent_reached_by(text,text,integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.parent_reached_by(text,text,integer) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.record_was_deleted(p_table text, p_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM tourvane_internal.deleted_records d WHERE d.table_name = p_table AND d.record_id = p_id)
$function$;
REVOKE ALL ON FUNCTION tourvane.record_was_deleted(text,text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.record_was_deleted(text,text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.rider_pack_artist(p_pack_id text)
 RETURNS text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT artist_id FROM public.rider_packs WHERE id = p_pack_id
$function$;
REVOKE ALL ON FUNCTION tourvane.rider_pack_artist(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.rider_pack_artist(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.rider_pack_home_reached(p_artist_id text, p_artist_name text, p_tour_id text, p_created_by text, p_level integer)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT CASE
    WHEN p_artist_id IS NOT NULL THEN p_artist_id IN (SELECT tourvane.artist_ids_at(p_level))
    WHEN tourvane.artist_key(p_artist_name) IS NOT NULL THEN tourvane.artist_key(p_artist_name) IN (SELECT tourvane.artist_keys_at(p_level))
    WHEN p_tour_id IS NOT NULL THEN p_tour_id IN (SELECT tourvane.tour_ids_at(p_level))
    ELSE coalesce(p_created_by = tourvane.my_id() OR lower(p_created_by) = tourvane.my_email(), false)
  END
$function$;
REVOKE ALL ON FUNCTION tourvane.rider_pack_home_reached(text,text,text,text,integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.rider_pack_home_reached(text,text,text,text,integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.rider_pack_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
BEGIN
  IF tourvane.tour_platform_level() >= p_level THEN
    RETURN QUERY SELECT p.id FROM public.rider_packs p;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT p.id FROM public.rider_packs p WHERE p.artist_id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) = ANY (ARRAY(SELECT tourvane.artist_keys_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL
      AND p.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL AND p.tour_id IS NULL
      AND (p.created_by = v_me OR lower(p.created_by) = v_email);
END
$function$;
REVOKE ALL ON FUNCTION tourvane.rider_pack_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.rider_pack_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.selected_users_admit(p_visible_user_ids jsonb, p_home_column text, p_home_id text)
 RETURNS boolean
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  RETURN coalesce(tourvane.lists_my_id(p_visible_user_ids), false)
      OR tourvane.is_super_admin()
      OR (p_home_column IS NOT NULL AND coalesce(tourvane.parent_reached_by(p_home_column, p_home_id, 3), false));
END
$function$;
REVOKE ALL ON FUNCTION tourvane.selected_users_admit(jsonb,text,text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.selected_users_admit(jsonb,text,text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.task_template_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT t.id FROM public.task_templates t
  WHERE CASE WHEN t.artist_id IS NOT NULL THEN t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(t.created_by) OR (SELECT tourvane.is_super_admin()) END
$function$;
REVOKE ALL ON FUNCTION tourvane.task_template_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.task_template_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_audience(p_tour_id text)
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  WITH t AS (
    SELECT id, artist_id, artist_name, organisation_id, created_by, assigned_users FROM public.tours WHERE id = p_tour_id
  ), artist AS (
    SELECT a.id, a.owner_email FROM public.artists a, t WHERE a.id = t.artist_id
  )
  SELECT u.id::text FROM auth.users u
  WHERE u.id::text IN (SELECT tm.user_id FROM public.tour_members tm WHERE tm.tour_id = p_tour_id)
     OR u.id::text IN (SELECT m.user_id FROM public.artist_members m WHERE m.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(ap.user_email)) FROM public.artist_permissions ap
                           WHERE ap.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(owner_email)) FROM artist)
     OR u.id::text IN (SELECT created_by FROM t) OR lower(u.email) IN (SELECT lower(created_by) FROM t)
     OR u.id::text IN (SELECT om.user_id FROM public.organisation_members om, t
                       WHERE om.organisation_id = t.organisation_id AND om.org_role = 'org_admin')
     OR lower(u.email) IN (SELECT lower(btrim(x)) FROM t, jsonb_array_elements_text(
                             CASE WHEN jsonb_typeof(t.assigned_users) = 'array' THEN t.assigned_users ELSE '[]'::jsonb END) x)
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_audience(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_audience(text) TO service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_date_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  IF tourvane.tour_platform_level() >= p_level THEN
    RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id IN (SELECT t.id FROM public.tours t);
    RETURN;
  END IF;
  RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)));
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_date_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_date_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_date_reached(p_tour_date_id text, p_level integer)
 RETURNS boolean
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN EXISTS (SELECT 1 FROM public.tour_dates d JOIN public.tours t ON t.id = d.tour_id WHERE d.id = p_tour_date_id);
  END IF;
  RETURN EXISTS (SELECT 1 FROM public.tour_dates d WHERE d.id = p_tour_date_id AND d.tour_id = ANY (v_tours));
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_date_reached(text,integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_date_reached(text,integer) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_editor_ids(p_tour_id text)
 RETURNS SETOF text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  saved text := current_setting('request.jwt.claims', true);
  saved_sub text := current_setting('request.jwt.claim.sub', true);
  person record;
BEGIN
  FOR person IN SELECT u.id::text AS id, lower(u.email) AS email FROM auth.users u
                WHERE u.id::text IN (SELECT tourvane.tour_audience(p_tour_id)) LOOP
    PERFORM set_config('request.jwt.claims',
                       jsonb_build_object('sub', person.id, 'email', person.email, 'role', 'authenticated')::text, true);
    PERFORM set_config('request.jwt.claim.sub', '', true);
    IF tourvane.tour_level(p_tour_id) >= 3 THEN
      RETURN NEXT person.id;
    END IF;
  END LOOP;
  PERFORM set_config('request.jwt.claims', coalesce(saved, ''), true);
  PERFORM set_config('request.jwt.claim.sub', coalesce(saved_sub, ''), true);
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_editor_ids(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_editor_ids(text) TO service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_exists(p_tour_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.tours t WHERE t.id = p_tour_id)
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_exists(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_exists(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level integer)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_ids text[] := tourvane.tour_ids_kept(p_level);
  v_id text;
BEGIN
  IF v_ids IS NULL THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
    RETURN;
  END IF;
  FOREACH v_id IN ARRAY v_ids LOOP
    RETURN NEXT v_id;
  END LOOP;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_ids_at(integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_ids_at(integer) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_level(p_tour_id text)
 RETURNS integer
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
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
  IF tourvane.is_platform_admin() THEN RETURN 4; END IF;
  IF t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) IS NULL AND tourvane.is_me(t.created_by) THEN level := 4; END IF;
  SELECT tm.tour_role INTO member_role FROM public.tour_members tm WHERE tm.tour_id = p_tour_id AND tm.user_id = tourvane.my_id() LIMIT 1;
  level := greatest(level, CASE member_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF t.organisation_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.organisation_members om
      WHERE om.organisation_id = t.organisation_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin') THEN
    level := greatest(level, 3);
  END IF;
  artist := tourvane.artist_role(t.artist_id);
  level := greatest(level, CASE artist WHEN 'owner' THEN 4 WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF level = 0 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users) THEN level := 1; END IF;
  IF level = 0 AND tourvane.is_privileged() THEN level := 1; END IF;
  RETURN level;
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_level(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_level(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_member_level(p_role text)
 RETURNS integer
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_member_level(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_member_level(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_platform_level()
 RETURNS integer
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  IF tourvane.is_platform_admin() THEN
    RETURN 4;
  END IF;
  RETURN tourvane.platform_level();
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_platform_level() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_platform_level() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_reached(p_tour_id text, p_level integer)
 RETURNS boolean
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN tourvane.tour_exists(p_tour_id);
  END IF;
  RETURN p_tour_id = ANY (v_tours);
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_reached(text,integer) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_reached(text,integer) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.tour_viewer_ids(p_tour_id text)
 RETURNS SETOF text
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  v_claims text := current_setting('request.jwt.claims', true);
  v_sub text := current_setting('request.jwt.claim.sub', true);
  v_user record;
  v_level int;
BEGIN
  FOR v_user IN
    SELECT u.id::text AS id, lower(u.email) AS email FROM auth.users u
    WHERE u.id::text IN (SELECT tourvane.tour_audience(p_tour_id)) ORDER BY u.id
  LOOP
    PERFORM set_config('request.jwt.claims',
                       jsonb_build_object('sub', v_user.id, 'email', v_user.email, 'role', 'authenticated')::text, true);
    PERFORM set_config('request.jwt.claim.sub', v_user.id, true);
    v_level := tourvane.tour_level(p_tour_id);
    IF v_level >= 1 THEN
      RETURN NEXT v_user.id;
    END IF;
  END LOOP;
  PERFORM set_config('request.jwt.claims', coalesce(v_claims, ''), true);
  PERFORM set_config('request.jwt.claim.sub', coalesce(v_sub, ''), true);
END
$function$;
REVOKE ALL ON FUNCTION tourvane.tour_viewer_ids(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.tour_viewer_ids(text) TO service_role;

CREATE OR REPLACE FUNCTION tourvane_internal.grant_lists(p_email text)
 RETURNS jsonb
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  WITH g AS (
    SELECT ap.artist_id, btrim(ap.artist_name) AS artist_name, tourvane.artist_key(ap.artist_name) AS artist_key, ap.permission_level
    FROM public.artist_permissions ap
    WHERE p_email IS NOT NULL AND lower(btrim(ap.user_email)) = lower(btrim(p_email))
  ), t AS (
    SELECT tr.id, bool_or(g.permission_level = 'editor') AS editable
    FROM public.tours tr JOIN g ON tr.artist_id = g.artist_id OR tourvane.artist_key(tr.artist_name) = g.artist_key
    GROUP BY tr.id
  )
  SELECT jsonb_build_object(
    'assigned_artist_names', coalesce((SELECT jsonb_agg(DISTINCT artist_name) FROM g WHERE coalesce(artist_name, '') <> ''), '[]'),
    'accessible_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t), '[]'),
    'editable_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t WHERE editable), '[]'))
$function$;
REVOKE ALL ON FUNCTION tourvane_internal.grant_lists(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;

CREATE OR REPLACE FUNCTION tourvane_internal.grants_changed()
 RETURNS trigger
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM tourvane_internal.refresh_grant_lists(OLD.user_email);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND (TG_OP = 'INSERT' OR lower(btrim(NEW.user_email)) IS DISTINCT FROM lower(btrim(OLD.user_email))
                                         OR to_jsonb(NEW) IS DISTINCT FROM to_jsonb(OLD)) THEN
    PERFORM tourvane_internal.refresh_grant_lists(NEW.user_email);
  END IF;
  RETURN NULL;
END
$function$;

CREATE OR REPLACE FUNCTION tourvane_internal.refresh_grant_lists(p_email text)
 RETURNS void
 LANGUAGE plpgsql
 SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
DECLARE
  lists jsonb;
BEGIN
  IF p_email IS NULL OR btrim(p_email) = '' THEN
    RETURN;
  END IF;
  lists := tourvane_internal.grant_lists(p_email);
  UPDATE public.profiles p
     SET assigned_artist_names = lists -> 'assigned_artist_names',
         accessible_tour_ids = lists -> 'accessible_tour_ids',
         editable_tour_ids = lists -> 'editable_tour_ids'
   WHERE lower(btrim(p.email)) = lower(btrim(p_email))
     AND (p.assigned_artist_names, p.accessible_tour_ids, p.editable_tour_ids) IS DISTINCT FROM
         (lists -> 'assigned_artist_names', lists -> 'accessible_tour_ids', lists -> 'editable_tour_ids');
END
$function$;
REVOKE ALL ON FUNCTION tourvane_internal.refresh_grant_lists(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
