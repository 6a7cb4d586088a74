-- The ids deleted since a cursor that the caller could read.
-- The one current definition of each function below: change it here, never in a migration.

-- {cursor, ids}: the ids of a table deleted since the cursor that the caller could read were the rows
-- still there (judged on their logged columns, or on a parent deleted with them or later), and the cursor
-- to ask with next; without p_after only the cursor of now.
CREATE OR REPLACE FUNCTION public.deleted_since(p_table text, p_after text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  target regclass := to_regclass(format('public.%I', p_table));
  horizon xid8 := pg_snapshot_xmin(pg_current_snapshot());
  ids jsonb := '[]'::jsonb;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  IF target IS NULL THEN
    RAISE EXCEPTION 'Could not find the table public.%', p_table USING ERRCODE = '42P01';
  END IF;
  IF p_after IS NOT NULL THEN
    IF tourvane_internal.deletion_cursor_too_old(p_after::xid8) THEN
      RAISE EXCEPTION 'deletion_log_cursor_too_old'
        USING ERRCODE = 'PT410', HINT = 'Deletions after this cursor were pruned from the log: synchronise in full and start a new cursor.';
    END IF;
    -- Rows the caller reads by their own logged columns, and rows whose parent
    -- was deleted with them or after them (another log entry of the same or a
    -- later transaction) judged on it.
    EXECUTE format(
      'SELECT coalesce(jsonb_agg(DISTINCT l.record_id), ''[]''::jsonb) FROM tourvane_internal.deleted_records l '
      'WHERE l.table_name = $1 AND l.deleted_xid >= $2 AND l.deleted_xid < $3 '
      'AND (EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::%s, l.row_image) AS %I WHERE %s) '
      '  OR (EXISTS (SELECT 1 FROM tourvane_internal.deleted_records p WHERE p.deleted_xid >= l.deleted_xid AND p.seq <> l.seq) '
      '      AND tourvane_internal.logged_record_readable($1, l.row_image, l.deleted_xid)))',
      target, p_table, tourvane_internal.read_condition(target))
    INTO ids USING p_table, p_after::xid8, horizon;
  END IF;
  RETURN jsonb_build_object('cursor', horizon::text, 'ids', ids);
END
$$;

REVOKE EXECUTE ON FUNCTION public.deleted_since(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.deleted_since(text, text) TO authenticated;
