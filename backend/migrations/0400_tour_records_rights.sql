-- Tours: the show-date fields every subsystem reads, and who edits tours.
--
-- A per-e-mail grant of an artist (artist_permissions) whose permission_level
-- is "editor" now edits that artist (level 3) and so its tours and their
-- records; any other grant still views (level 1). A profile whose platform
-- role is "admin" administers every tour (level 4): it creates tours for any
-- artist, edits them and their records, bins them and deletes them. Its
-- reach over artists themselves is unchanged (it views them).

-- ---------------------------------------------------------------- show-date fields
ALTER TABLE public.tour_dates
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS city text,
  ADD COLUMN IF NOT EXISTS country text,
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS day_type text,
  ADD COLUMN IF NOT EXISTS "order" numeric,
  ADD COLUMN IF NOT EXISTS venue_name text,
  ADD COLUMN IF NOT EXISTS venue_city text;

-- ---------------------------------------------------------------- platform administrators
CREATE FUNCTION tourvane.is_platform_admin() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$$;
GRANT EXECUTE ON FUNCTION tourvane.is_platform_admin() TO authenticated, service_role;

-- ---------------------------------------------------------------- grants with a level
-- The level a per-e-mail grant gives: "editor" edits, anything else views.
CREATE FUNCTION tourvane.grant_role(p_permission_level text) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN lower(btrim(p_permission_level)) = 'editor' THEN 'editor' ELSE 'viewer' END
$$;
GRANT EXECUTE ON FUNCTION tourvane.grant_role(text) TO authenticated, service_role;

-- The caller's role on an artist: owner, admin, editor, viewer or null; the
-- best of the membership and the per-e-mail grants.
CREATE OR REPLACE FUNCTION tourvane.artist_role(p_artist_id text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN p_artist_id IS NULL OR tourvane.my_id() IS NULL THEN NULL
    WHEN EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id AND lower(a.owner_email) = tourvane.my_email()) THEN 'owner'
    ELSE (SELECT r FROM (
            SELECT m.role AS r FROM public.artist_members m WHERE m.artist_id = p_artist_id AND m.user_id = tourvane.my_id()
            UNION ALL
            SELECT tourvane.grant_role(ap.permission_level) FROM public.artist_permissions ap
            WHERE ap.artist_id = p_artist_id AND lower(ap.user_email) = tourvane.my_email()) roles
          WHERE r IN ('admin', 'editor', 'viewer')
          ORDER BY array_position(ARRAY['admin', 'editor', 'viewer'], r) LIMIT 1)
  END
$$;

-- The level a per-e-mail grant gives in the set helpers.
CREATE OR REPLACE FUNCTION tourvane.artist_grant_level(p_permission_level text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE tourvane.grant_role(p_permission_level) WHEN 'editor' THEN 3 ELSE 1 END
$$;

-- ---------------------------------------------------------------- tours
-- The level at which the caller reaches every tour: platform administrators
-- administer them all (their reach over artists is platform_level()).
CREATE FUNCTION tourvane.tour_platform_level() RETURNS int LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF tourvane.is_platform_admin() THEN
    RETURN 4;
  END IF;
  RETURN tourvane.platform_level();
END
$$;
GRANT EXECUTE ON FUNCTION tourvane.tour_platform_level() TO authenticated, service_role;

-- The cached set of tours (as before), with the tour-wide platform level.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_setting text := 'tourvane.reach_tours_' || p_level;
  v_key text := format(E'%s\t%s\t%s\t%s', (SELECT e.epoch FROM tourvane_internal.access_epoch e), tourvane.my_id(),
                        tourvane.my_email(), current_setting('tourvane.super_admin_emails', true));
  v_cached text := current_setting(v_setting, true);
  v_answer text;
BEGIN
  IF left(v_cached, length(v_key) + 1) = v_key || E'\n' THEN
    v_answer := substr(v_cached, length(v_key) + 2);
  ELSE
    v_answer := CASE WHEN tourvane.tour_platform_level() >= p_level THEN '*'
                     ELSE tourvane_internal.tour_ids_looked_up(p_level)::text END;
    PERFORM set_config(v_setting, v_key || E'\n' || v_answer, false);
  END IF;
  IF v_answer = '*' THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
  ELSE
    RETURN QUERY SELECT unnest(v_answer::text[]);
  END IF;
END
$$;

CREATE OR REPLACE FUNCTION tourvane.tour_date_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
BEGIN
  IF tourvane.tour_platform_level() >= p_level THEN
    RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id IN (SELECT t.id FROM public.tours t);
    RETURN;
  END IF;
  RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)));
END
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
  IF tourvane.is_platform_admin() THEN RETURN 4; END IF;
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

-- Platform administrators create tours for any artist and delete any tour.
ALTER POLICY tours_insert ON public.tours
  WITH CHECK ((SELECT tourvane.is_super_admin()) OR (SELECT tourvane.is_platform_admin())
    OR ((artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL)
        AND (artist_id IS NULL OR artist_id IN (SELECT tourvane.artist_ids_at(4)) OR NOT tourvane.artist_exists(artist_id))
        AND (tourvane.artist_key(artist_name) IS NULL OR tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))))
    OR (artist_id IS NULL AND tourvane.artist_key(artist_name) IS NULL
        AND coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false)));
ALTER POLICY tours_delete ON public.tours
  USING ((SELECT tourvane.is_super_admin()) OR (SELECT tourvane.is_platform_admin())
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(4))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))
            ELSE coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false) END);

UPDATE tourvane_internal.access_rules
SET insert_rule = 'parent:manage creator platform_admin super_admin',
    update_rule = 'self:edit platform_admin',
    delete_rule = 'parent:manage creator platform_admin super_admin'
WHERE table_name = 'tours';
