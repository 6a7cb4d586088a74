-- Read-only share links of a scenario's budget (rows of share_links, kind
-- "budget"): the page's figures are worked out here, in numeric, by the
-- budget's own money rules (lines of a scenario, the actual of a line,
-- contingency), so a recipient sees the same pounds and pence as the budget
-- page.

-- The cash a link's cash tracker lists (the road's own migration adds the same).
ALTER TABLE public.cash_entries
  ADD COLUMN IF NOT EXISTS date text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS amount numeric,
  ADD COLUMN IF NOT EXISTS currency text;

-- A number stored in a row (numeric or text), 0 when missing or unreadable.
CREATE OR REPLACE FUNCTION tourvane_internal.share_amount(p_value jsonb) RETURNS numeric
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN jsonb_typeof(p_value) = 'number' THEN (p_value #>> '{}')::numeric
    WHEN jsonb_typeof(p_value) = 'string' AND btrim(p_value #>> '{}') ~ '^-?[0-9]+(\.[0-9]+)?$'
      THEN btrim(p_value #>> '{}')::numeric
    ELSE 0 END
$$;

-- Money as the budget page writes it: rounded to the cent (half away from
-- zero), en-GB grouping, the currency's sign or its code. -1234.5 GBP → "-£1,234.50".
CREATE OR REPLACE FUNCTION tourvane_internal.share_money_text(p_amount numeric, p_currency text DEFAULT 'GBP')
RETURNS text LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE WHEN round(p_amount, 2) < 0 THEN '-' ELSE '' END
    || CASE upper(coalesce(nullif(p_currency, ''), 'GBP'))
         WHEN 'GBP' THEN '£' WHEN 'USD' THEN '$' WHEN 'EUR' THEN '€'
         ELSE upper(p_currency) || ' ' END
    || btrim(to_char(abs(round(p_amount, 2)), 'FM999,999,999,999,999,990.00'))
$$;

-- A variance: "+£0.00" when 0 or more, else "-£20.00".
CREATE OR REPLACE FUNCTION tourvane_internal.share_variance_text(p_amount numeric) RETURNS text
LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE WHEN round(p_amount, 2) >= 0 THEN '+' ELSE '' END || tourvane_internal.share_money_text(p_amount)
$$;

-- What a budget share link shows of one scenario of a tour (no scenario: the
-- records without one, with the tour's own settings), as the page draws it:
-- {tour_name, artist_name, scenario_name, notes, categories: [{key, label,
-- budgeted, actual, variance, over, lines: [{label, detail, budgeted, actual,
-- variance, over, notes, adjustments: [{amount, note}]}]}], totals, expenses,
-- cash}. Hidden parts are left out, not merely not drawn: a locked link stores
-- this answer. NULL when the tour or the scenario is gone. For the server only.
CREATE OR REPLACE FUNCTION tourvane.budget_share_content(p_tour_id text, p_scenario_id text, p_options jsonb)
RETURNS jsonb LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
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
$$;
REVOKE EXECUTE ON FUNCTION tourvane.budget_share_content(text, text, jsonb) FROM PUBLIC, anon, authenticated;
GRANT EXECUTE ON FUNCTION tourvane.budget_share_content(text, text, jsonb) TO service_role;
