-- Who reaches what, part one: the levels the row rules ask about.
--
-- A row belongs to at most one parent: the first of its placement keys that is
-- set (tour, show date, merchandise item, rider pack, task template, artist by
-- id, artist by name). Its creator reaches it only while it names no parent.
-- An artist name names the one artist of that name (trimmed, without case).

-- ---------------------------------------------------------------- procedures
-- Procedures of schema public are not callable by anonymous callers unless
-- the migration that creates one grants it on purpose, after creating it (a
-- CREATE OR REPLACE takes the grant away again). PostgreSQL's own default
-- lets PUBLIC execute every new function, so each new one is closed as it
-- is created.
ALTER DEFAULT PRIVILEGES IN SCHEMA public REVOKE EXECUTE ON FUNCTIONS FROM anon;
REVOKE EXECUTE ON ALL FUNCTIONS IN SCHEMA public FROM PUBLIC, anon;

CREATE FUNCTION tourvane_internal.close_new_procedures() RETURNS event_trigger LANGUAGE plpgsql AS $$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE schema_name = 'public' AND object_type IN ('function', 'procedure') LOOP
    EXECUTE format('REVOKE EXECUTE ON ROUTINE %s FROM PUBLIC, anon', command.objid::regprocedure);
  END LOOP;
END
$$;
CREATE EVENT TRIGGER tourvane_close_new_procedures ON ddl_command_end
  WHEN TAG IN ('CREATE FUNCTION', 'CREATE PROCEDURE') EXECUTE FUNCTION tourvane_internal.close_new_procedures();

-- ---------------------------------------------------------------- artist names
CREATE FUNCTION tourvane.artist_key(p_name text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT nullif(lower(btrim(p_name)), '')
$$;
GRANT EXECUTE ON FUNCTION tourvane.artist_key(text) TO anon, authenticated, service_role;

-- Names were not unique before: later artists of a taken name get a number.
WITH ranked AS (
  SELECT id, row_number() OVER (PARTITION BY tourvane.artist_key(name) ORDER BY created_at, id) AS n
  FROM public.artists WHERE tourvane.artist_key(name) IS NOT NULL
)
UPDATE public.artists a SET name = btrim(a.name) || ' (' || r.n || ')'
FROM ranked r WHERE a.id = r.id AND r.n > 1;
CREATE UNIQUE INDEX artists_name_unique_idx ON public.artists (tourvane.artist_key(name));
CREATE INDEX tours_artist_key_idx ON public.tours (tourvane.artist_key(artist_name));
CREATE INDEX crew_members_artist_key_idx ON public.crew_members (tourvane.artist_key(artist_name));

CREATE OR REPLACE FUNCTION tourvane.artist_ids_named(p_name text) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name)
$$;

-- The caller's role on the artist a tour or crew row belongs to: its artist_id
-- when set, else the artist its artist_name names.
CREATE OR REPLACE FUNCTION tourvane.best_artist_role(p_artist_id text, p_artist_name text) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT CASE WHEN p_artist_id IS NOT NULL THEN tourvane.artist_role(p_artist_id)
              ELSE (SELECT tourvane.artist_role(named) FROM tourvane.artist_ids_named(p_artist_name) AS named LIMIT 1) END
$$;

-- Keys (tourvane.artist_key) of the artists the caller reaches at a level.
CREATE FUNCTION tourvane.artist_keys_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.artist_key(a.name) FROM public.artists a
  WHERE a.id IN (SELECT tourvane.artist_ids_at(p_level)) AND tourvane.artist_key(a.name) IS NOT NULL
$$;

-- ---------------------------------------------------------------- tours
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t.id FROM public.tours t
  WHERE (SELECT tourvane.is_super_admin())
     OR (p_level <= 1 AND (SELECT tourvane.is_privileged()))
     OR (p_level <= 1 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users))
     OR CASE WHEN t.artist_id IS NOT NULL THEN t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             WHEN tourvane.artist_key(t.artist_name) IS NOT NULL
               THEN tourvane.artist_key(t.artist_name) IN (SELECT tourvane.artist_keys_at(p_level))
             ELSE tourvane.is_me(t.created_by) END
     OR t.id IN (SELECT tm.tour_id FROM public.tour_members tm WHERE tm.user_id = (SELECT tourvane.my_id())
                   AND CASE tm.tour_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END >= p_level)
     OR (p_level <= 3 AND t.organisation_id IN (SELECT om.organisation_id FROM public.organisation_members om
                   WHERE om.user_id = (SELECT tourvane.my_id()) AND om.org_role = 'org_admin'))
$$;

-- The single-tour form agrees with the set form.
CREATE OR REPLACE FUNCTION tourvane.tour_level(p_tour_id text) RETURNS int LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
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
  IF t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) IS NULL AND tourvane.is_me(t.created_by) THEN level := 4; END IF;
  SELECT tm.tour_role INTO member_role FROM public.tour_members tm WHERE tm.tour_id = p_tour_id AND tm.user_id = tourvane.my_id() LIMIT 1;
  level := greatest(level, CASE member_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF t.organisation_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.organisation_members om
      WHERE om.organisation_id = t.organisation_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin') THEN
    level := greatest(level, 3);
  END IF;
  artist := tourvane.best_artist_role(t.artist_id, t.artist_name);
  level := greatest(level, CASE artist WHEN 'owner' THEN 4 WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF level = 0 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users) THEN level := 1; END IF;
  IF level = 0 AND tourvane.is_privileged() THEN level := 1; END IF;
  RETURN level;
END
$$;

-- ---------------------------------------------------------------- other parents
CREATE OR REPLACE FUNCTION tourvane.rider_pack_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p.id FROM public.rider_packs p
  WHERE CASE WHEN p.artist_id IS NOT NULL THEN p.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(p.created_by) OR (SELECT tourvane.is_super_admin()) END
$$;
CREATE OR REPLACE FUNCTION tourvane.merch_item_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT i.id FROM public.merch_items i
  WHERE CASE WHEN i.tour_id IS NOT NULL THEN i.tour_id IN (SELECT tourvane.tour_ids_at(p_level))
             WHEN i.artist_id IS NOT NULL THEN i.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(i.created_by) OR (SELECT tourvane.is_super_admin()) END
$$;
CREATE OR REPLACE FUNCTION tourvane.task_template_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t.id FROM public.task_templates t
  WHERE CASE WHEN t.artist_id IS NOT NULL THEN t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
             ELSE tourvane.is_me(t.created_by) OR (SELECT tourvane.is_super_admin()) END
$$;

-- Whether a jsonb list of user ids holds the caller's id.
CREATE FUNCTION tourvane.lists_my_id(p_ids jsonb) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT jsonb_typeof(p_ids) = 'array' AND (SELECT tourvane.my_id()) IS NOT NULL
    AND EXISTS (SELECT 1 FROM jsonb_array_elements_text(p_ids) e WHERE e = (SELECT tourvane.my_id()))
$$;

-- ---------------------------------------------------------------- created_by
-- A request's rows carry the caller as their creator whatever the client sent;
-- an update keeps the creator. Server-side work (service role) writes its own.
CREATE FUNCTION tourvane_internal.fill_created_by() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.created_by := auth.uid()::text;
  ELSE
    NEW.created_by := OLD.created_by;
  END IF;
  RETURN NEW;
END
$$;

-- Puts the row guards on one public table: row-level security on, and the
-- creator filled by the server when the table has a created_by column.
CREATE FUNCTION tourvane_internal.guard_table(target regclass) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
  IF NOT (SELECT relrowsecurity FROM pg_class WHERE oid = target) THEN
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', target);
  END IF;
  IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'created_by' AND NOT attisdropped)
     AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = target AND tgname = 'fill_created_by') THEN
    EXECUTE format('CREATE TRIGGER fill_created_by BEFORE INSERT OR UPDATE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_created_by()', target);
  END IF;
END
$$;

DO $$
DECLARE
  t regclass;
BEGIN
  FOR t IN SELECT c.oid::regclass FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p') LOOP
    PERFORM tourvane_internal.guard_table(t);
  END LOOP;
END
$$;
