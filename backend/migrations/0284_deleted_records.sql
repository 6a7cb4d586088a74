-- The deletion log: every row deleted from a table of schema public (with an
-- `id`) leaves its id, the transaction that deleted it and the fields of the
-- row that its read rules look at (nothing else of a deleted record is kept).
-- Devices learn from it which of their local copies were deleted elsewhere,
-- and a device replaying a create that already reached the backend once can no
-- longer bring back a record deleted since.
--
-- The log lives outside schema public: nobody but the server reads it. A
-- signed-in caller learns of a deletion through `deleted_since`, and only of
-- rows the caller could still read were they there: the table's own read rules
-- are judged on the row as it was, so a stranger never learns the ids of
-- someone else's deleted rows.

CREATE TABLE tourvane_internal.deleted_records (
  seq bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
  table_name text NOT NULL,
  record_id text NOT NULL,
  deleted_at timestamptz NOT NULL DEFAULT now(),
  deleted_xid xid8 NOT NULL DEFAULT pg_current_xact_id(),
  row_image jsonb NOT NULL
);
CREATE INDEX deleted_records_by_record ON tourvane_internal.deleted_records (table_name, record_id);
CREATE INDEX deleted_records_by_transaction ON tourvane_internal.deleted_records (table_name, deleted_xid);

-- The columns a table's read rules look at, with its id and creation time.
CREATE FUNCTION tourvane_internal.read_rule_columns(target regclass) RETURNS text[]
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT ARRAY['id', 'created_at'] || coalesce(array_agg(DISTINCT a.attname::text), '{}')
  FROM pg_depend d
  JOIN pg_policy p ON d.classid = 'pg_policy'::regclass AND d.objid = p.oid
  JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
  WHERE p.polrelid = target AND d.refobjid = target AND p.polcmd IN ('r', '*')
$$;

CREATE FUNCTION tourvane_internal.log_deletion() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  kept text[] := tourvane_internal.read_rule_columns(TG_RELID);
BEGIN
  INSERT INTO tourvane_internal.deleted_records (table_name, record_id, row_image)
  SELECT TG_TABLE_NAME, to_jsonb(OLD) ->> 'id', jsonb_object_agg(field.key, field.value)
  FROM jsonb_each(to_jsonb(OLD)) AS field WHERE field.key = ANY (kept);
  RETURN OLD;
END
$$;

-- Two timestamps of one record, as stored: equal instants, whatever the text.
CREATE FUNCTION tourvane_internal.same_stored_instant(a jsonb, b jsonb) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE SET search_path = pg_catalog AS $$
BEGIN
  RETURN (a #>> '{}')::timestamptz = (b #>> '{}')::timestamptz;
EXCEPTION WHEN others THEN
  RETURN a = b;
END
$$;

-- A create of a record that was deleted is a replay of the create that made
-- it (same id, same creation time): refused with status 410, so that the
-- delete stands. A new record that reuses an id has its own creation time.
CREATE FUNCTION tourvane_internal.refuse_deleted_create() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  created jsonb := to_jsonb(NEW) -> 'created_at';
BEGIN
  IF created IS NOT NULL AND created <> 'null'::jsonb AND EXISTS (
       SELECT 1 FROM tourvane_internal.deleted_records d
       WHERE d.table_name = TG_TABLE_NAME AND d.record_id = to_jsonb(NEW) ->> 'id'
         AND tourvane_internal.same_stored_instant(d.row_image -> 'created_at', created)) THEN
    RAISE EXCEPTION 'record %/% was deleted', TG_TABLE_NAME, to_jsonb(NEW) ->> 'id'
      USING ERRCODE = 'PT410', HINT = 'It was deleted after it was created; it is not created again.';
  END IF;
  RETURN NEW;
END
$$;

-- Puts the log's triggers on one table of schema public that has an id.
CREATE FUNCTION tourvane_internal.log_deletions_of(target regclass) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  has_created_at boolean := EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'created_at' AND attnum > 0 AND NOT attisdropped);
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'id' AND attnum > 0 AND NOT attisdropped) THEN
    RETURN;
  END IF;
  EXECUTE format('DROP TRIGGER IF EXISTS log_deletion ON %s', target);
  EXECUTE format('CREATE TRIGGER log_deletion AFTER DELETE ON %s FOR EACH ROW EXECUTE FUNCTION tourvane_internal.log_deletion()', target);
  EXECUTE format('DROP TRIGGER IF EXISTS refuse_deleted_create ON %s', target);
  IF has_created_at THEN
    EXECUTE format('CREATE TRIGGER refuse_deleted_create BEFORE INSERT ON %s FOR EACH ROW EXECUTE FUNCTION tourvane_internal.refuse_deleted_create()', target);
  END IF;
END
$$;

DO $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' LOOP
    PERFORM tourvane_internal.log_deletions_of(t);
  END LOOP;
END
$$;

-- Tables created later (by any migration) are logged as they appear.
CREATE FUNCTION tourvane_internal.log_deletions_of_new_tables() RETURNS event_trigger LANGUAGE plpgsql AS $$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag = 'CREATE TABLE' AND schema_name = 'public' AND object_type = 'table' LOOP
    PERFORM tourvane_internal.log_deletions_of(command.objid::regclass);
  END LOOP;
END
$$;
CREATE EVENT TRIGGER tourvane_log_deletions_of_new_tables ON ddl_command_end
  WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION tourvane_internal.log_deletions_of_new_tables();

-- The condition under which the caller reads a row of the table: its row
-- rules for reading (permissive ones joined by OR, restrictive ones by AND),
-- as PostgreSQL holds them.
CREATE FUNCTION tourvane_internal.read_condition(target regclass) RETURNS text
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  WITH rules AS (
    SELECT polpermissive AS permissive, '(' || coalesce(pg_get_expr(polqual, polrelid), pg_get_expr(polwithcheck, polrelid), 'true') || ')' AS expr
    FROM pg_policy
    WHERE polrelid = target AND polcmd IN ('r', '*')
      AND (polroles = '{0}' OR 'authenticated'::regrole::oid = ANY (polroles))
  )
  SELECT '(' || coalesce((SELECT string_agg(expr, ' OR ') FROM rules WHERE permissive), 'false') || ')'
      || coalesce((SELECT ' AND ' || string_agg(expr, ' AND ') FROM rules WHERE NOT permissive), '')
$$;

-- Ids of the table's rows deleted since `p_after` (a cursor this function
-- answered before) that the caller could read, and the cursor to ask with
-- next time. Without `p_after` it answers no ids, only the cursor of now.
-- The cursor is a transaction horizon: every deletion by a transaction older
-- than it has committed (or rolled back) before the answer was read, so a
-- deletion committed late is never skipped; one that is still running is
-- answered next time.
CREATE FUNCTION public.deleted_since(p_table text, p_after text DEFAULT NULL) RETURNS jsonb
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
    EXECUTE format(
      'SELECT coalesce(jsonb_agg(DISTINCT l.record_id), ''[]''::jsonb) FROM tourvane_internal.deleted_records l '
      'WHERE l.table_name = $1 AND l.deleted_xid >= $2 AND l.deleted_xid < $3 '
      'AND EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::%s, l.row_image) AS %I WHERE %s)',
      target, p_table, tourvane_internal.read_condition(target))
    INTO ids USING p_table, p_after::xid8, horizon;
  END IF;
  RETURN jsonb_build_object('cursor', horizon::text, 'ids', ids);
END
$$;

REVOKE EXECUTE ON FUNCTION public.deleted_since(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.deleted_since(text, text) TO authenticated;
