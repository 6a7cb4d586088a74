-- Snapshots of a tour's budget, taken and restored.
-- The one current definition of each function below: change it here, never in a migration.

-- The tables a snapshot holds and a restore puts back, in restore order.
CREATE OR REPLACE FUNCTION tourvane_internal.budget_snapshot_tables() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['budgets', 'budget_items', 'salary_line_items', 'accommodation_line_items', 'bus_expense_items',
               'income', 'manual_actuals', 'actual_adjustments']
$$;

-- ---------------------------------------------------------------- create_tour_budget_snapshot
-- Whoever reads the tour's money saves a version of it. The author's e-mail
-- comes from the caller's token, never from the request.
CREATE OR REPLACE FUNCTION public.create_tour_budget_snapshot(p_tour_id text, p_change_note text DEFAULT NULL, p_is_auto boolean DEFAULT false)
RETURNS jsonb LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_content jsonb;
  v_table text;
  v_rows jsonb;
  v_currency text;
  v_row public.budget_snapshots;
BEGIN
  IF p_tour_id IS NULL OR NOT EXISTS (SELECT 1 FROM tourvane.money_tour_ids_at(1) AS r(id) WHERE r.id = p_tour_id) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  SELECT coalesce(nullif(btrim(t.budget_currency), ''), 'GBP') INTO v_currency FROM public.tours t WHERE t.id = p_tour_id;
  v_content := jsonb_build_object('scenario', jsonb_build_object('currency', v_currency));
  FOREACH v_table IN ARRAY tourvane_internal.budget_snapshot_tables() LOOP
    EXECUTE format('SELECT coalesce(jsonb_agg(to_jsonb(r) ORDER BY r.id), ''[]''::jsonb) FROM public.%I r WHERE r.tour_id = $1', v_table)
      INTO v_rows USING p_tour_id;
    v_content := v_content || jsonb_build_object(v_table, v_rows);
  END LOOP;
  INSERT INTO public.budget_snapshots (id, tour_id, created_by, created_by_email, snapshot, change_note, is_auto, created_at, updated_at)
  VALUES (gen_random_uuid()::text, p_tour_id, tourvane.my_id(), tourvane.my_email(), v_content,
          nullif(btrim(coalesce(p_change_note, '')), ''), coalesce(p_is_auto, false), clock_timestamp(), clock_timestamp())
  RETURNING * INTO v_row;
  RETURN to_jsonb(v_row);
END
$$;

-- ---------------------------------------------------------------- restore_tour_budget_snapshot
-- Whoever edits the tour's money puts a version back: first a "Pre-restore
-- backup" of the current state, then every row of the version with its own
-- id (so allocations, notes and companion lines stay linked), then the
-- tour's rows the version lacks are deleted. Every put-back row gets a fresh
-- updated_at so other devices pull it; a row that had been deleted is created
-- again, with a creation time of its own (the deletion log refuses a replay
-- of its first creation). Rows are only ever written for the
-- snapshot's own tour.
CREATE OR REPLACE FUNCTION public.restore_tour_budget_snapshot(p_snapshot_id text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_snapshot public.budget_snapshots;
  v_table text;
  v_rows jsonb;
  v_columns text;
  v_values text;
  v_updates text;
  v_backup jsonb;
  v_restored int := 0;
  v_count int;
BEGIN
  SELECT * INTO v_snapshot FROM public.budget_snapshots s WHERE s.id = p_snapshot_id;
  IF NOT FOUND OR v_snapshot.tour_id IS NULL
     OR NOT EXISTS (SELECT 1 FROM tourvane.money_tour_ids_at(3) AS r(id) WHERE r.id = v_snapshot.tour_id) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  IF jsonb_typeof(v_snapshot.snapshot) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'snapshot_empty' USING ERRCODE = '22023';
  END IF;
  -- One restore of a tour at a time.
  PERFORM pg_advisory_xact_lock(hashtext('tourvane.budget_restore'), hashtext(v_snapshot.tour_id));
  v_backup := public.create_tour_budget_snapshot(v_snapshot.tour_id, 'Pre-restore backup', false);

  FOREACH v_table IN ARRAY tourvane_internal.budget_snapshot_tables() LOOP
    v_rows := coalesce(v_snapshot.snapshot -> v_table, '[]'::jsonb);
    IF jsonb_typeof(v_rows) IS DISTINCT FROM 'array' THEN
      v_rows := '[]'::jsonb;
    END IF;
    EXECUTE format('DELETE FROM public.%I WHERE tour_id = $1 AND NOT (id = ANY ($2))', v_table)
      USING v_snapshot.tour_id, ARRAY(SELECT e ->> 'id' FROM jsonb_array_elements(v_rows) e WHERE e ->> 'id' IS NOT NULL);
    SELECT string_agg(format('%I', a.attname), ', ' ORDER BY a.attnum),
           string_agg(CASE a.attname WHEN 'tour_id' THEN '$2' WHEN 'updated_at' THEN 'now()' WHEN 'created_at' THEN 'now()'
                             ELSE format('r.%I', a.attname) END,
                      ', ' ORDER BY a.attnum),
           string_agg(format('%1$I = EXCLUDED.%1$I', a.attname), ', ' ORDER BY a.attnum) FILTER (WHERE a.attname NOT IN ('id', 'created_at'))
      INTO v_columns, v_values, v_updates
      FROM pg_attribute a
     WHERE a.attrelid = format('public.%I', v_table)::regclass AND a.attnum > 0 AND NOT a.attisdropped;
    EXECUTE format('INSERT INTO public.%1$I AS t (%2$s) SELECT %3$s FROM jsonb_populate_recordset(NULL::public.%1$I, $1) r '
                   'WHERE r.id IS NOT NULL ON CONFLICT (id) DO UPDATE SET %4$s WHERE t.tour_id = $2',
                   v_table, v_columns, v_values, v_updates)
      USING v_rows, v_snapshot.tour_id;
    GET DIAGNOSTICS v_count = ROW_COUNT;
    v_restored := v_restored + v_count;
  END LOOP;
  RETURN jsonb_build_object('tour_id', v_snapshot.tour_id, 'restored_rows', v_restored, 'backup_id', v_backup ->> 'id');
END
$$;

REVOKE EXECUTE ON FUNCTION public.create_tour_budget_snapshot(text, text, boolean), public.restore_tour_budget_snapshot(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.create_tour_budget_snapshot(text, text, boolean), public.restore_tour_budget_snapshot(text) TO authenticated, service_role;
REVOKE EXECUTE ON FUNCTION tourvane_internal.budget_snapshot_tables() FROM PUBLIC;
