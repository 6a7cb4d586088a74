-- A batch of conditional row updates in one call: the outbound queue of a
-- device sends all its queued edits of one table together. Each row is
-- updated only while it is still at the version the edit was based on, and
-- each answers its own outcome:
--   'updated'   with the row as written,
--   'unchanged' when no row matched (gone, moved to another version, or not
--               writable by the caller: row security decides, as for any
--               update of the caller's),
--   'refused'   with the database's code, message and details (a unique or
--               foreign key, a row rule, a column the table does not have).
-- A refused row changes nothing and does not stop the rows after it. The
-- function runs as its caller (SECURITY INVOKER): privileges and row
-- security apply exactly as to a plain update.
--
-- p_rows: [{ "id": text, "changes": {column: value, ...},
--            "version": {"from": instant, "before": instant} | {"null": true} | absent }]

CREATE FUNCTION public.apply_row_updates(p_table text, p_rows jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY INVOKER SET search_path = pg_catalog AS $$
DECLARE
  target regclass := to_regclass(format('public.%I', p_table));
  item jsonb;
  changes jsonb;
  version jsonb;
  columns text[];
  unknown text;
  condition text;
  written jsonb;
  answers jsonb := '[]'::jsonb;
  problem_code text;
  problem_message text;
  problem_details text;
BEGIN
  IF target IS NULL THEN
    RAISE EXCEPTION 'Could not find the table public.%', p_table USING ERRCODE = '42P01';
  END IF;
  IF jsonb_typeof(p_rows) IS DISTINCT FROM 'array' THEN
    RAISE EXCEPTION 'p_rows must be an array of row updates' USING ERRCODE = '22023';
  END IF;
  IF jsonb_array_length(p_rows) > 1000 THEN
    RAISE EXCEPTION 'at most 1000 row updates per call' USING ERRCODE = '54000';
  END IF;
  FOR item IN SELECT value FROM jsonb_array_elements(p_rows) LOOP
    changes := item -> 'changes';
    version := item -> 'version';
    IF jsonb_typeof(item -> 'id') IS DISTINCT FROM 'string' OR jsonb_typeof(changes) IS DISTINCT FROM 'object' THEN
      answers := answers || jsonb_build_array(jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '22023',
        'message', 'a row update names its id (text) and its changes (an object)'));
      CONTINUE;
    END IF;
    SELECT array_agg(key ORDER BY key) INTO columns FROM jsonb_object_keys(changes) AS key;
    SELECT key INTO unknown FROM unnest(coalesce(columns, '{}')) AS key
      WHERE NOT EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = target AND a.attname = key AND a.attnum > 0 AND NOT a.attisdropped)
      LIMIT 1;
    IF unknown IS NOT NULL THEN
      answers := answers || jsonb_build_array(jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '42703',
        'message', format('column "%s" of relation "%s" does not exist', unknown, p_table)));
      CONTINUE;
    END IF;
    IF coalesce(cardinality(columns), 0) = 0 THEN
      answers := answers || jsonb_build_array(jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '22023',
        'message', 'a row update changes at least one column'));
      CONTINUE;
    END IF;
    condition := CASE
      WHEN version IS NULL OR jsonb_typeof(version) = 'null' THEN ''
      WHEN (version ->> 'null')::boolean IS TRUE THEN ' AND t.updated_at IS NULL'
      ELSE format(' AND t.updated_at >= %L::timestamptz AND t.updated_at < %L::timestamptz', version ->> 'from', version ->> 'before')
    END;
    BEGIN
      EXECUTE format('UPDATE public.%I AS t SET (%s) = (SELECT %s FROM jsonb_populate_record(NULL::public.%I, $1) AS r) '
                     'WHERE t.id = %L%s RETURNING to_jsonb(t)',
                     p_table,
                     (SELECT string_agg(format('%I', c), ', ') FROM unnest(columns) AS c),
                     (SELECT string_agg(format('r.%I', c), ', ') FROM unnest(columns) AS c),
                     p_table, item ->> 'id', condition)
        INTO written USING changes;
      answers := answers || jsonb_build_array(CASE WHEN written IS NULL
        THEN jsonb_build_object('id', item -> 'id', 'outcome', 'unchanged')
        ELSE jsonb_build_object('id', item -> 'id', 'outcome', 'updated', 'row', written) END);
    EXCEPTION WHEN OTHERS THEN
      GET STACKED DIAGNOSTICS problem_code = RETURNED_SQLSTATE, problem_message = MESSAGE_TEXT, problem_details = PG_EXCEPTION_DETAIL;
      answers := answers || jsonb_build_array(jsonb_build_object('id', item -> 'id', 'outcome', 'refused',
        'code', problem_code, 'message', problem_message, 'details', nullif(problem_details, '')));
    END;
  END LOOP;
  RETURN answers;
END
$$;

REVOKE EXECUTE ON FUNCTION public.apply_row_updates(text, jsonb) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.apply_row_updates(text, jsonb) TO authenticated, service_role;
