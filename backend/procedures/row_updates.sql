-- Many updates of one table in one call.
-- The one current definition of each function below: change it here, never in a migration.

-- Updates many rows of one table in one call, each only at the version it was based on and with the
-- caller's rights; answers per row 'updated' with the row, or for a row it did not write the row as the
-- caller now reads it: 'unchanged' with `row` when it is there at another version or not writable by the
-- caller, 'gone' when the caller reads no such row.
CREATE OR REPLACE FUNCTION public.apply_row_updates(p_table text, p_rows jsonb) RETURNS jsonb
LANGUAGE plpgsql VOLATILE SECURITY INVOKER SET search_path = pg_catalog AS $$
DECLARE
  target regclass := to_regclass(format('public.%I', p_table));
  id_type text;
  item jsonb;
  place integer;
  changes jsonb;
  version jsonb;
  columns text[];
  unknown text;
  condition text;
  written jsonb;
  current_row jsonb;
  answers jsonb[];
  valid_places integer[] := '{}';
  valid_keys text[] := '{}';
  group_key text;
  group_rows jsonb;
  set_list text;
  value_list text;
  answer record;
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
  SELECT format_type(a.atttypid, a.atttypmod) INTO id_type
    FROM pg_attribute a WHERE a.attrelid = target AND a.attname = 'id' AND NOT a.attisdropped;

  answers := array_fill(NULL::jsonb, ARRAY[jsonb_array_length(p_rows)]);
  -- Each row checked on its own; the valid ones noted with the columns they change.
  FOR item, place IN SELECT value, ordinality::integer FROM jsonb_array_elements(p_rows) WITH ORDINALITY LOOP
    changes := item -> 'changes';
    IF jsonb_typeof(item -> 'id') IS DISTINCT FROM 'string' OR jsonb_typeof(changes) IS DISTINCT FROM 'object' THEN
      answers[place] := jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '22023',
        'message', 'a row update names its id (text) and its changes (an object)');
      CONTINUE;
    END IF;
    SELECT array_agg(key ORDER BY key) INTO columns FROM jsonb_object_keys(changes) AS key;
    SELECT key INTO unknown FROM unnest(coalesce(columns, '{}')) AS key
      WHERE NOT EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = target AND a.attname = key AND a.attnum > 0 AND NOT a.attisdropped)
      LIMIT 1;
    IF unknown IS NOT NULL THEN
      answers[place] := jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '42703',
        'message', format('column "%s" of relation "%s" does not exist', unknown, p_table));
      CONTINUE;
    END IF;
    IF coalesce(cardinality(columns), 0) = 0 THEN
      answers[place] := jsonb_build_object('id', item -> 'id', 'outcome', 'refused', 'code', '22023',
        'message', 'a row update changes at least one column');
      CONTINUE;
    END IF;
    valid_places := valid_places || place;
    valid_keys := valid_keys || array_to_string(columns, ',');
  END LOOP;

  -- The valid rows grouped by the columns they change, in one query (a group grown row by row is copied
  -- whole each time).
  FOR group_key, group_rows IN
      SELECT v.columns, jsonb_agg((p_rows -> (v.place - 1)) || jsonb_build_object('place', v.place) ORDER BY v.place)
        FROM unnest(valid_keys, valid_places) AS v(columns, place) GROUP BY v.columns LOOP
    SELECT string_agg(format('%I', c), ', '), string_agg(format('r.%I', c), ', ')
      INTO set_list, value_list FROM unnest(string_to_array(group_key, ',')) AS c;
    -- One statement for the group, unless an id comes twice (then the rows go in their order, one by one).
    IF (SELECT count(DISTINCT g ->> 'id') FROM jsonb_array_elements(group_rows) AS g) = jsonb_array_length(group_rows) THEN
      BEGIN
        FOR answer IN EXECUTE format(
            'WITH input AS (SELECT (g ->> ''place'')::integer AS place, g ->> ''id'' AS id, g -> ''changes'' AS changes, '
            '                      g -> ''version'' AS version FROM jsonb_array_elements($1) AS g), '
            '     written AS (UPDATE public.%I AS t SET (%s) = (SELECT %s FROM jsonb_populate_record(NULL::public.%I, i.changes) AS r) '
            '                 FROM input AS i '
            '                 WHERE t.id = i.id::%s AND CASE '
            '                   WHEN i.version IS NULL OR jsonb_typeof(i.version) = ''null'' THEN true '
            '                   WHEN (i.version ->> ''null'')::boolean IS TRUE THEN t.updated_at IS NULL '
            '                   ELSE t.updated_at >= (i.version ->> ''from'')::timestamptz AND t.updated_at < (i.version ->> ''before'')::timestamptz END '
            '                 RETURNING i.place, to_jsonb(t) AS written_row) '
            'SELECT i.place, i.id, w.written_row, '
            '       CASE WHEN w.written_row IS NULL THEN (SELECT to_jsonb(c) FROM public.%I AS c WHERE c.id = i.id::%s) END AS current_row '
            'FROM input AS i LEFT JOIN written AS w ON w.place = i.place',
            p_table, set_list, value_list, p_table, id_type, p_table, id_type)
          USING group_rows LOOP
          answers[answer.place] := CASE
            WHEN answer.written_row IS NOT NULL THEN jsonb_build_object('id', answer.id, 'outcome', 'updated', 'row', answer.written_row)
            WHEN answer.current_row IS NOT NULL THEN jsonb_build_object('id', answer.id, 'outcome', 'unchanged', 'row', answer.current_row)
            ELSE jsonb_build_object('id', answer.id, 'outcome', 'gone') END;
        END LOOP;
        CONTINUE;
      EXCEPTION WHEN OTHERS THEN
        -- Refused as a whole: every row of the group again on its own, below.
        NULL;
      END;
    END IF;
    FOR item IN SELECT value FROM jsonb_array_elements(group_rows) LOOP
      place := (item ->> 'place')::integer;
      version := item -> 'version';
      condition := CASE
        WHEN version IS NULL OR jsonb_typeof(version) = 'null' THEN ''
        WHEN (version ->> 'null')::boolean IS TRUE THEN ' AND t.updated_at IS NULL'
        ELSE format(' AND t.updated_at >= %L::timestamptz AND t.updated_at < %L::timestamptz', version ->> 'from', version ->> 'before')
      END;
      BEGIN
        EXECUTE format('UPDATE public.%I AS t SET (%s) = (SELECT %s FROM jsonb_populate_record(NULL::public.%I, $1) AS r) '
                       'WHERE t.id = %L%s RETURNING to_jsonb(t)',
                       p_table, set_list, value_list, p_table, item ->> 'id', condition)
          INTO written USING item -> 'changes';
        IF written IS NOT NULL THEN
          answers[place] := jsonb_build_object('id', item -> 'id', 'outcome', 'updated', 'row', written);
        ELSE
          EXECUTE format('SELECT to_jsonb(c) FROM public.%I AS c WHERE c.id = %L', p_table, item ->> 'id') INTO current_row;
          answers[place] := CASE WHEN current_row IS NULL
            THEN jsonb_build_object('id', item -> 'id', 'outcome', 'gone')
            ELSE jsonb_build_object('id', item -> 'id', 'outcome', 'unchanged', 'row', current_row) END;
        END IF;
      EXCEPTION WHEN OTHERS THEN
        GET STACKED DIAGNOSTICS problem_code = RETURNED_SQLSTATE, problem_message = MESSAGE_TEXT, problem_details = PG_EXCEPTION_DETAIL;
        answers[place] := jsonb_build_object('id', item -> 'id', 'outcome', 'refused',
          'code', problem_code, 'message', problem_message, 'details', nullif(problem_details, ''));
      END;
    END LOOP;
  END LOOP;
  RETURN to_jsonb(answers);
END
$$;

REVOKE EXECUTE ON FUNCTION public.apply_row_updates(text, jsonb) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.apply_row_updates(text, jsonb) TO authenticated, service_role;
