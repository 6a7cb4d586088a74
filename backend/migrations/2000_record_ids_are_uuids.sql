-- Record ids are UUIDs, checked by the database. Clients make them (a random
-- UUID per new record); anything else is refused on insert and update, so no
-- id can spell a word that means something elsewhere (a storage folder such
-- as "receipts"). The check is added NOT VALID: rows stored before it stay
-- readable, and change only to a valid id.
--
-- Every table of the public schema with a text `id` column gets the check,
-- and so does every such table created later.

-- Adds the check to one table when it has a text id and lacks the check.
CREATE FUNCTION tourvane_internal.require_uuid_ids(p_table regclass) RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  v_constraint text := left(p_table::text, 50) || '_id_is_uuid';
BEGIN
  v_constraint := replace(v_constraint, 'public.', '');
  IF NOT EXISTS (SELECT 1 FROM pg_attribute a
                 WHERE a.attrelid = p_table AND a.attname = 'id' AND NOT a.attisdropped
                   AND a.atttypid IN ('text'::regtype, 'varchar'::regtype)) THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conrelid = p_table AND c.conname = v_constraint) THEN
    RETURN;
  END IF;
  EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (id ~* %L) NOT VALID',
                 p_table, v_constraint, '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$');
END
$$;

DO $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') LOOP
    PERFORM tourvane_internal.require_uuid_ids(t);
  END LOOP;
END
$$;

-- Tables created later (by any migration) get the check as they appear.
CREATE FUNCTION tourvane_internal.require_uuid_ids_of_new_tables() RETURNS event_trigger
LANGUAGE plpgsql AS $$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag = 'CREATE TABLE' AND schema_name = 'public' AND object_type = 'table' LOOP
    PERFORM tourvane_internal.require_uuid_ids(command.objid::regclass);
  END LOOP;
END
$$;
CREATE EVENT TRIGGER tourvane_require_uuid_ids_of_new_tables ON ddl_command_end
  WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION tourvane_internal.require_uuid_ids_of_new_tables();

