-- Change notifications for realtime subscribers. Every public table with an
-- `id` column gets a row trigger that, on commit, notifies the channel
-- tourvane_changes with the table, the kind of change and the row's id; the
-- server reads the row again as each subscriber. A delete also carries the old
-- row (when small) so that subscription filters can be tested against it.
CREATE SCHEMA IF NOT EXISTS realtime;

CREATE FUNCTION realtime.notify_change() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  payload jsonb := jsonb_build_object(
    'schema', TG_TABLE_SCHEMA, 'table', TG_TABLE_NAME, 'type', TG_OP,
    'at', to_char(now() AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.MS"Z"'));
  old_row jsonb;
BEGIN
  IF TG_OP = 'DELETE' THEN
    old_row := to_jsonb(OLD);
    payload := payload || jsonb_build_object('id', old_row ->> 'id');
    IF octet_length(old_row::text) < 6000 THEN
      payload := payload || jsonb_build_object('old', old_row);
    END IF;
  ELSE
    payload := payload || jsonb_build_object('id', to_jsonb(NEW) ->> 'id');
  END IF;
  PERFORM pg_notify('tourvane_changes', payload::text);
  RETURN NULL;
END
$$;

-- Adds the trigger to one table when it has an id column and none yet.
CREATE FUNCTION realtime.track_table(target regclass) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF NOT EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'id' AND NOT attisdropped) THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = target AND tgname = 'tourvane_realtime_changes') THEN
    RETURN;
  END IF;
  EXECUTE format('CREATE TRIGGER tourvane_realtime_changes AFTER INSERT OR UPDATE OR DELETE ON %s '
                 'FOR EACH ROW EXECUTE FUNCTION realtime.notify_change()', target);
END
$$;

-- Tables that never reach a subscriber.
CREATE FUNCTION realtime.untracked(target regclass) RETURNS boolean LANGUAGE sql IMMUTABLE AS $$
  SELECT target::text IN ('mail_outbox', 'public.mail_outbox')
$$;

DO $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') LOOP
    IF NOT realtime.untracked(t) THEN
      PERFORM realtime.track_table(t);
    END IF;
  END LOOP;
END
$$;

-- Tables created later (by any migration) are tracked as they appear.
CREATE FUNCTION realtime.track_new_tables() RETURNS event_trigger LANGUAGE plpgsql AS $$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag = 'CREATE TABLE' AND schema_name = 'public' LOOP
    IF NOT realtime.untracked(command.objid::regclass) THEN
      PERFORM realtime.track_table(command.objid::regclass);
    END IF;
  END LOOP;
END
$$;

CREATE EVENT TRIGGER tourvane_realtime_track_new_tables ON ddl_command_end
  WHEN TAG IN ('CREATE TABLE') EXECUTE FUNCTION realtime.track_new_tables();
