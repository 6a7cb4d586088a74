-- Reach: which artists, tours, show dates, merchandise, rider packs and task
-- templates a caller reaches, and at which level (1 view, 2 comment, 3 edit,
-- 4 manage). A tour is reached through its artist (`artist_id`: membership,
-- ownership, per-e-mail grants), its own members, its assigned users, and
-- the platform roles; money rows (budget lines, expenses, cash) need a money
-- module besides (`money_tour_ids_at`).
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- An advance request by its token, locked for the caller's transaction; nothing for an unknown
-- token. The public form's holder of a link reaches one request this way, for the server only.
CREATE OR REPLACE FUNCTION tourvane.advance_request_by_token(p_token text)
 RETURNS advance_requests LANGUAGE sql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT r FROM public.advance_requests r
  WHERE p_token IS NOT NULL AND btrim(p_token) <> '' AND r.token = p_token
  FOR UPDATE
$function$;

-- Why a token cannot be used right now, or NULL when it can: 'invalid_link', 'link_expired' or
-- 'already_submitted'. For the server's upload and message functions.
CREATE OR REPLACE FUNCTION tourvane.advance_token_refusal(r advance_requests)
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT CASE
    WHEN r.id IS NULL THEN 'invalid_link'
    WHEN EXISTS (SELECT 1 FROM public.advance_responses s WHERE s.advance_request_id = r.id) THEN 'already_submitted'
    WHEN r.expires_at IS NOT NULL AND r.expires_at < now() THEN 'link_expired'
  END
$function$;

-- Whether an artist of that id exists, whoever can see it: a tour naming an unknown artist id is left
-- to the foreign key, which refuses it with its own error.
CREATE OR REPLACE FUNCTION tourvane.artist_exists(p_artist_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id)
$function$;

-- The level a per-e-mail grant on an artist gives: "editor" edits (3), every grant reads (1).
CREATE OR REPLACE FUNCTION tourvane.artist_grant_level(p_permission_level text)
 RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT CASE tourvane.grant_role(p_permission_level) WHEN 'editor' THEN 3 ELSE 1 END
$function$;

-- The artists the caller reaches at a level (1 view, 2 comment, 3 edit, 4 administer): owned (4),
-- through a membership (admin 4, editor 3, viewer 1) or a per-e-mail grant; every artist at the platform
-- level. Policies test a row's key against the set, evaluated once per statement.
CREATE OR REPLACE FUNCTION tourvane.artist_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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

-- The artists a tour or crew row names through artist_name (trimmed, without case).
CREATE OR REPLACE FUNCTION tourvane.artist_ids_named(p_name text)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name)
$function$;

-- An artist name as compared: trimmed, without case; NULL for an empty name.
CREATE OR REPLACE FUNCTION tourvane.artist_key(p_name text)
 RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT nullif(lower(btrim(p_name)), '')
$function$;

-- Keys (tourvane.artist_key) of the artists the caller reaches at a level: rows placed by
-- artist_name follow the one artist of that name.
CREATE OR REPLACE FUNCTION tourvane.artist_keys_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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

-- The artist memberships of the artists the caller reaches at a level (rows placed by artist_member_id).
CREATE OR REPLACE FUNCTION tourvane.artist_member_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT m.id FROM public.artist_members m WHERE m.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
$function$;

-- The level an artist membership's role gives: admin 4, editor 3, anything else 1.
CREATE OR REPLACE FUNCTION tourvane.artist_member_level(p_role text)
 RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 ELSE 1 END
$function$;

-- The names of the artists the caller reaches at a level.
CREATE OR REPLACE FUNCTION tourvane.artist_names_at(p_level integer)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT a.name FROM public.artists a WHERE a.id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level)))
$function$;

-- The caller's role on an artist: owner, admin, editor, viewer or null; the best of ownership, the
-- membership and the per-e-mail grants.
CREATE OR REPLACE FUNCTION tourvane.artist_role(p_artist_id text)
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- Being listed in a tour's assigned_users: viewer (1).
CREATE OR REPLACE FUNCTION tourvane.assigned_user_level()
 RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT 1
$function$;

-- The caller's role on the artist a tour or crew row belongs to: its artist_id when set, else the
-- artist its artist_name names.
CREATE OR REPLACE FUNCTION tourvane.best_artist_role(p_artist_id text, p_artist_name text)
 RETURNS text LANGUAGE sql STABLE AS $function$
  SELECT CASE WHEN p_artist_id IS NOT NULL THEN tourvane.artist_role(p_artist_id)
              ELSE (SELECT tourvane.artist_role(named) FROM tourvane.artist_ids_named(p_artist_name) AS named LIMIT 1) END
$function$;

-- What a budget share link shows of one scenario of a tour (no scenario: the records without one,
-- with the tour's own settings), as the page draws it. Hidden parts are left out, not merely not drawn: a
-- locked link stores this answer. NULL when the tour or the scenario is gone. For the server only.
CREATE OR REPLACE FUNCTION tourvane.budget_share_content(p_tour_id text, p_scenario_id text, p_options jsonb)
 RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- The caller administers the tour (level 4): owners and admins of its artist, its admins, platform
-- administrators and super administrators.
CREATE OR REPLACE FUNCTION tourvane.can_admin_tour(p_tour_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 4
$function$;

-- The caller edits the artist: its owner, admins and editors (membership or "editor" grant), and super
-- administrators.
CREATE OR REPLACE FUNCTION tourvane.can_edit_artist(p_artist_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin', 'editor') OR tourvane.is_super_admin()
$function$;

-- The caller edits the tour (level 3 or more).
CREATE OR REPLACE FUNCTION tourvane.can_edit_tour(p_tour_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 3
$function$;

-- The caller manages the artist: its owner and admins, and super administrators.
CREATE OR REPLACE FUNCTION tourvane.can_manage_artist(p_artist_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin') OR tourvane.is_super_admin()
$function$;

-- The caller views the tour (any level).
CREATE OR REPLACE FUNCTION tourvane.can_view_tour(p_tour_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 1
$function$;

-- The role a per-e-mail grant gives: "editor" edits, anything else views.
CREATE OR REPLACE FUNCTION tourvane.grant_role(p_permission_level text)
 RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT CASE WHEN lower(btrim(p_permission_level)) = 'editor' THEN 'editor' ELSE 'viewer' END
$function$;

-- The caller belongs to the artist in any role, or is privileged.
CREATE OR REPLACE FUNCTION tourvane.is_artist_member(p_artist_id text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.artist_role(p_artist_id) IS NOT NULL OR tourvane.is_privileged()
$function$;

-- Whether a user belongs to the artist of a tour the caller manages (nobody else learns who
-- belongs where): such a user may be added to the tour by its managers.
CREATE OR REPLACE FUNCTION tourvane.is_member_of_managed_tour_artist(p_tour_id text, p_user_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT tourvane.tour_level(p_tour_id) >= 4
     AND EXISTS (SELECT 1 FROM public.tours t JOIN public.artist_members m ON m.artist_id = t.artist_id
                 WHERE t.id = p_tour_id AND m.user_id = p_user_id)
$function$;

-- The one live artist of a name: a tour written with artist_name alone is placed with it.
CREATE OR REPLACE FUNCTION tourvane.live_artist_named(p_name text)
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name) LIMIT 1
$function$;

-- The artist of an artist membership, whoever can see it.
CREATE OR REPLACE FUNCTION tourvane.member_artist(p_member_id text)
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT artist_id FROM public.artist_members WHERE id = p_member_id
$function$;

-- The artists whose merch the caller may write: owned, administered, or with the merch module.
CREATE OR REPLACE FUNCTION tourvane.merch_artist_ids()
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = tourvane.my_email()
  UNION
  SELECT m.artist_id FROM public.artist_members m
  WHERE m.user_id = tourvane.my_id()
    AND (m.role = 'admin'
         OR EXISTS (SELECT 1 FROM public.user_module_access u WHERE u.artist_member_id = m.id AND u.module = 'merch'))
  UNION
  SELECT a.id FROM public.artists a WHERE tourvane.is_super_admin()
$function$;

-- The merch items the caller reaches at a level: through their tour, else their artist, else their creator
-- (and super administrators).
CREATE OR REPLACE FUNCTION tourvane.merch_item_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT i.id FROM public.merch_items i
  WHERE CASE WHEN i.tour_id IS NOT NULL THEN i.tour_id IN (SELECT tourvane.tour_ids_at(p_level))
             WHEN i.artist_id IS NOT NULL THEN i.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(i.created_by) OR (SELECT tourvane.is_super_admin()) END
$function$;

-- The show dates of the tours whose merch the caller may write.
CREATE OR REPLACE FUNCTION tourvane.merch_tour_date_ids()
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
$function$;

-- The tours whose merch the caller may write: reached tours whose module test passes. Kept per
-- session like the tours' reach, keyed by the access epoch.
CREATE OR REPLACE FUNCTION tourvane.merch_tour_ids()
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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

-- The merch items the caller may write: those of a tour the module admits the caller for, and those
-- of no tour whose artist does.
CREATE OR REPLACE FUNCTION tourvane.merch_writable_item_ids()
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT i.id FROM public.merch_items i WHERE i.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
  UNION
  SELECT i.id FROM public.merch_items i WHERE i.tour_id IS NULL AND i.artist_id = ANY (ARRAY(SELECT tourvane.merch_artist_ids()))
$function$;

-- The scenarios of the tours whose money the caller reaches at a level, for rows that reach their
-- tour through a scenario.
CREATE OR REPLACE FUNCTION tourvane.money_budget_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT b.id FROM public.budgets b WHERE b.tour_id = ANY (ARRAY(SELECT tourvane.money_tour_ids_at(p_level)))
$function$;

-- The tours whose money the caller reaches at a level (1 view, 2 comment, 3 edit, 4 manage): the
-- tours reached at that level that pass the money module test (owners and admins of the artist, a
-- membership or grant carrying a money module, the tours' creators and assigned users).
CREATE OR REPLACE FUNCTION tourvane.money_tour_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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

-- Whether the parent a row names in one placement column is reached at a level (the terms of
-- tourvane_internal.parent_reached for one value); a tour through tour_reached.
CREATE OR REPLACE FUNCTION tourvane.parent_reached_by(p_column text, p_id text, p_level integer)
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- Whether an artist or tour of that id was deleted: rows placed by it outlive it, so its id is not
-- taken again by a client (410); the server and super administrators may still restore one.
CREATE OR REPLACE FUNCTION tourvane.record_was_deleted(p_table text, p_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM tourvane_internal.deleted_records d WHERE d.table_name = p_table AND d.record_id = p_id)
$function$;

-- The artist of a rider pack, whoever can see it.
CREATE OR REPLACE FUNCTION tourvane.rider_pack_artist(p_pack_id text)
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT artist_id FROM public.rider_packs WHERE id = p_pack_id
$function$;

-- Whether the caller reaches a pack's own parent at a level: its artist (by id; a pack naming its artist
-- by name alone reaches nobody), else its tour, else its creator. The single-row form, for the key guard.
CREATE OR REPLACE FUNCTION tourvane.rider_pack_home_reached(p_artist_id text, p_artist_name text, p_tour_id text, p_created_by text, p_level integer)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT CASE
    WHEN p_artist_id IS NOT NULL THEN p_artist_id IN (SELECT tourvane.artist_ids_at(p_level))
    WHEN tourvane.artist_key(p_artist_name) IS NOT NULL THEN false
    WHEN p_tour_id IS NOT NULL THEN p_tour_id IN (SELECT tourvane.tour_ids_at(p_level))
    ELSE coalesce(p_created_by = tourvane.my_id() OR lower(p_created_by) = tourvane.my_email(), false)
  END
$function$;

-- The rider packs the caller reaches at a level: a pack belongs to its artist (by id), else to its tour,
-- else to its creator. Platform administrators edit every pack, as the rider page lets them.
CREATE OR REPLACE FUNCTION tourvane.rider_pack_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL
      AND p.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL AND p.tour_id IS NULL
      AND (p.created_by = v_me OR lower(p.created_by) = v_email);
END
$function$;

-- Whether a row shown to selected users admits the caller: listed, a super administrator, or an
-- editor (level 3) of the row's own parent (named by its column, NULL when the row names none).
CREATE OR REPLACE FUNCTION tourvane.selected_users_admit(p_visible_user_ids jsonb, p_home_column text, p_home_id text)
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  RETURN coalesce(tourvane.lists_my_id(p_visible_user_ids), false)
      OR tourvane.is_super_admin()
      OR (p_home_column IS NOT NULL AND coalesce(tourvane.parent_reached_by(p_home_column, p_home_id, 3), false));
END
$function$;

-- The task templates the caller reaches at a level: through their artist, else their creator (and
-- super administrators).
CREATE OR REPLACE FUNCTION tourvane.task_template_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT t.id FROM public.task_templates t
  WHERE CASE WHEN t.artist_id IS NOT NULL THEN t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(t.created_by) OR (SELECT tourvane.is_super_admin()) END
$function$;

-- The users a tour's push messages reach: its members, the people of its artist, per-e-mail
-- grantees, its creator, its organisation's administrators and assigned users. Platform roles that see
-- every tour are no audience. For the server only.
CREATE OR REPLACE FUNCTION tourvane.tour_audience(p_tour_id text)
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- The show dates of the tours the caller reaches at a level.
CREATE OR REPLACE FUNCTION tourvane.tour_date_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
BEGIN
  IF tourvane.tour_platform_level() >= p_level THEN
    RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id IN (SELECT t.id FROM public.tours t);
    RETURN;
  END IF;
  RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)));
END
$function$;

-- Whether a show date is reached at a level: its tour is among the tours reached, or, for callers who
-- reach every tour, exists. Asked row by row, for rows placed by a show date alone.
CREATE OR REPLACE FUNCTION tourvane.tour_date_reached(p_tour_date_id text, p_level integer)
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN EXISTS (SELECT 1 FROM public.tour_dates d JOIN public.tours t ON t.id = d.tour_id WHERE d.id = p_tour_date_id);
  END IF;
  RETURN EXISTS (SELECT 1 FROM public.tour_dates d WHERE d.id = p_tour_date_id AND d.tour_id = ANY (v_tours));
END
$function$;

-- The users who may edit a tour, as the tour's own checks decide for each of the people tied to it.
-- For the server only (advance responses are announced to them).
CREATE OR REPLACE FUNCTION tourvane.tour_editor_ids(p_tour_id text)
 RETURNS SETOF text LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- Whether a tour of that id exists, whoever can see it: policies ask it for callers who reach every
-- tour (their kept reach is NULL).
CREATE OR REPLACE FUNCTION tourvane.tour_exists(p_tour_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.tours t WHERE t.id = p_tour_id)
$function$;

-- The tours the caller reaches at a level (1 view, 2 comment, 3 edit, 4 administer), from the kept
-- answer (tour_ids_kept): every tour when it is NULL.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level integer)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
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

-- The caller's level on one tour, the single-tour form of tour_ids_at: the best of the artist's role
-- (by artist_id only), membership, creator, organisation administrator, assigned user and platform level.
CREATE OR REPLACE FUNCTION tourvane.tour_level(p_tour_id text)
 RETURNS integer LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- The level a tour membership's role gives: admin 4, editor 3, commenter 2, viewer 1.
CREATE OR REPLACE FUNCTION tourvane.tour_member_level(p_role text)
 RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END
$function$;

-- The level at which the caller reaches every tour: platform administrators and super
-- administrators administer them all (their reach over artists is platform_level()).
CREATE OR REPLACE FUNCTION tourvane.tour_platform_level()
 RETURNS integer LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  IF tourvane.is_platform_admin() THEN
    RETURN 4;
  END IF;
  RETURN tourvane.platform_level();
END
$function$;

-- Whether a tour is reached at a level: among the tours reached, or, for callers who reach every tour,
-- existing. Asked only for rows the kept row reach did not admit.
CREATE OR REPLACE FUNCTION tourvane.tour_reached(p_tour_id text, p_level integer)
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN tourvane.tour_exists(p_tour_id);
  END IF;
  RETURN p_tour_id = ANY (v_tours);
END
$function$;

-- Everyone who can view a tour: the users tied to it, each kept only when the tour's level computed as
-- that user is at least "viewer". Platform roles that see every tour are no audience. For the server only.
CREATE OR REPLACE FUNCTION tourvane.tour_viewer_ids(p_tour_id text)
 RETURNS SETOF text LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- The lists a profile derives from the grants of its address: the granted artists' names, the tours of
-- those artists, and the tours of editor grants.
CREATE OR REPLACE FUNCTION tourvane_internal.grant_lists(p_email text)
 RETURNS jsonb LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  WITH g AS (
    SELECT ap.artist_id, btrim(ap.artist_name) AS artist_name, tourvane.artist_key(ap.artist_name) AS artist_key, ap.permission_level
    FROM public.artist_permissions ap
    WHERE p_email IS NOT NULL AND lower(btrim(ap.user_email)) = lower(btrim(p_email))
  ), t AS (
    SELECT tr.id, bool_or(g.permission_level = 'editor') AS editable
    FROM public.tours tr JOIN g ON tr.artist_id = g.artist_id
    GROUP BY tr.id
  )
  SELECT jsonb_build_object(
    'assigned_artist_names', coalesce((SELECT jsonb_agg(DISTINCT artist_name) FROM g WHERE coalesce(artist_name, '') <> ''), '[]'),
    'accessible_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t), '[]'),
    'editable_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t WHERE editable), '[]'))
$function$;

-- After a per-e-mail grant changes, the profiles of the addresses it named get their lists again.
CREATE OR REPLACE FUNCTION tourvane_internal.grants_changed()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- Writes the grant lists (grant_lists) into the profile of one address when they changed.
CREATE OR REPLACE FUNCTION tourvane_internal.refresh_grant_lists(p_email text)
 RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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

-- Who may call them: each routine is closed to every role, then opened to the roles named (NULL:
-- nobody but the owner; the definer functions that need it call it).
SELECT tourvane_internal.open_routines('service_role',
  'tourvane.advance_request_by_token(text)', 'tourvane.advance_token_refusal(advance_requests)',
  'tourvane.budget_share_content(text,text,jsonb)', 'tourvane.tour_audience(text)',
  'tourvane.tour_editor_ids(text)', 'tourvane.tour_viewer_ids(text)');
SELECT tourvane_internal.open_routines('PUBLIC, authenticated, service_role',
  'tourvane.artist_exists(text)', 'tourvane.artist_grant_level(text)', 'tourvane.artist_ids_at(integer)',
  'tourvane.artist_ids_named(text)', 'tourvane.artist_keys_at(integer)',
  'tourvane.artist_member_ids_at(integer)', 'tourvane.artist_member_level(text)',
  'tourvane.artist_names_at(integer)', 'tourvane.artist_role(text)', 'tourvane.assigned_user_level()',
  'tourvane.best_artist_role(text,text)', 'tourvane.can_admin_tour(text)', 'tourvane.can_edit_artist(text)',
  'tourvane.can_edit_tour(text)', 'tourvane.can_manage_artist(text)', 'tourvane.can_view_tour(text)',
  'tourvane.grant_role(text)', 'tourvane.is_artist_member(text)', 'tourvane.member_artist(text)',
  'tourvane.merch_artist_ids()', 'tourvane.merch_item_ids_at(integer)', 'tourvane.merch_tour_date_ids()',
  'tourvane.merch_tour_ids()', 'tourvane.merch_writable_item_ids()', 'tourvane.money_budget_ids_at(integer)',
  'tourvane.money_tour_ids_at(integer)', 'tourvane.rider_pack_artist(text)',
  'tourvane.rider_pack_home_reached(text,text,text,text,integer)', 'tourvane.rider_pack_ids_at(integer)',
  'tourvane.task_template_ids_at(integer)', 'tourvane.tour_date_ids_at(integer)',
  'tourvane.tour_exists(text)', 'tourvane.tour_ids_at(integer)', 'tourvane.tour_level(text)',
  'tourvane.tour_member_level(text)', 'tourvane.tour_platform_level()');
SELECT tourvane_internal.open_routines('PUBLIC, authenticated, service_role, anon',
  'tourvane.artist_key(text)');
SELECT tourvane_internal.open_routines('authenticated, service_role',
  'tourvane.is_member_of_managed_tour_artist(text,text)', 'tourvane.live_artist_named(text)',
  'tourvane.parent_reached_by(text,text,integer)', 'tourvane.record_was_deleted(text,text)',
  'tourvane.selected_users_admit(jsonb,text,text)', 'tourvane.tour_date_reached(text,integer)',
  'tourvane.tour_reached(text,integer)');
SELECT tourvane_internal.open_routines(NULL,
  'tourvane_internal.grant_lists(text)', 'tourvane_internal.refresh_grant_lists(text)');
