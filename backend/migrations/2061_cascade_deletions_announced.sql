-- Records deleted together with their parent (a tour deleted with its show
-- dates, budgets and day sheets: a cascade) are answered by `deleted_since`
-- to those who could read them before the delete. Judged on its own logged
-- columns such a record is readable by nobody, since the parent that gave
-- access is gone; so a logged record that its own read rules refuse is
-- judged on its parent instead, when the parent was deleted by the same
-- transaction (and that parent, in turn, on its own parent).
--
-- Also: a cursor older than what the log's pruning removed is refused
-- (`deletion_log_cursor_too_old`, status 410); the device then synchronises
-- in full.

-- The table a placement key names its parent in (tourvane_internal.parent_reached).
CREATE FUNCTION tourvane_internal.parent_table_of(p_column text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_column
    WHEN 'tour_id' THEN 'tours' WHEN 'tour_date_id' THEN 'tour_dates' WHEN 'item_id' THEN 'merch_items'
    WHEN 'rider_pack_id' THEN 'rider_packs' WHEN 'template_id' THEN 'task_templates'
    WHEN 'task_template_id' THEN 'task_templates' WHEN 'artist_member_id' THEN 'artist_members'
    WHEN 'artist_id' THEN 'artists' END
$$;

-- Whether the caller could read a logged record: its table's read rules on its
-- logged columns, else its parent's log entry of the same transaction.
CREATE FUNCTION tourvane_internal.logged_record_readable(p_table text, p_image jsonb, p_xid xid8, p_depth int DEFAULT 0)
RETURNS boolean LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  target regclass := to_regclass(format('public.%I', p_table));
  readable boolean;
  key text;
  parent_table text;
  parent jsonb;
BEGIN
  IF target IS NULL THEN
    RETURN false;
  END IF;
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::%s, $1) AS %I WHERE %s)',
                 target, p_table, tourvane_internal.read_condition(target))
    INTO readable USING p_image;
  IF readable OR p_depth >= 4 THEN
    RETURN readable;
  END IF;
  -- The row's own parent: the first placement key it sets.
  FOREACH key IN ARRAY coalesce(tourvane_internal.parents_of(p_table), '{}') LOOP
    CONTINUE WHEN coalesce(p_image ->> key, '') = '';
    parent_table := tourvane_internal.parent_table_of(key);
    IF parent_table IS NOT NULL THEN
      FOR parent IN SELECT l.row_image FROM tourvane_internal.deleted_records l
                    WHERE l.table_name = parent_table AND l.record_id = p_image ->> key AND l.deleted_xid = p_xid LOOP
        IF tourvane_internal.logged_record_readable(parent_table, parent, p_xid, p_depth + 1) THEN
          RETURN true;
        END IF;
      END LOOP;
    END IF;
    EXIT;
  END LOOP;
  RETURN false;
END
$$;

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
    -- Rows the caller reads by their own logged columns, and rows deleted with
    -- their parent (another log entry of the same transaction) judged on it.
    EXECUTE format(
      'SELECT coalesce(jsonb_agg(DISTINCT l.record_id), ''[]''::jsonb) FROM tourvane_internal.deleted_records l '
      'WHERE l.table_name = $1 AND l.deleted_xid >= $2 AND l.deleted_xid < $3 '
      'AND (EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::%s, l.row_image) AS %I WHERE %s) '
      '  OR (EXISTS (SELECT 1 FROM tourvane_internal.deleted_records p WHERE p.deleted_xid = l.deleted_xid AND p.seq <> l.seq) '
      '      AND tourvane_internal.logged_record_readable($1, l.row_image, l.deleted_xid)))',
      target, p_table, tourvane_internal.read_condition(target))
    INTO ids USING p_table, p_after::xid8, horizon;
  END IF;
  RETURN jsonb_build_object('cursor', horizon::text, 'ids', ids);
END
$$;
REVOKE EXECUTE ON FUNCTION public.deleted_since(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.deleted_since(text, text) TO authenticated;
CREATE INDEX deleted_records_by_xid ON tourvane_internal.deleted_records (deleted_xid);
