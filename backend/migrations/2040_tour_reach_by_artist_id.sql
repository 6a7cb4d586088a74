-- A tour belongs to an artist through its artist_id alone.
--
-- A tour's artist_name is a copy of its artist's name for display. Deleting an
-- artist clears the artist_id of its tours (the foreign key) and deletes
-- nothing else; until now those tours were then reached by their name, so an
-- artist created later under the same name read and wrote them, money
-- included. From here on a name never opens a tour:
--
-- * A tour written with an artist_name and no artist_id is placed, by the
--   server, with the one live artist of that name (when it is inserted or its
--   name changes); the writer must manage that artist as before.
-- * The tour reach (tour_ids_looked_up, tour_level, the tours policies, the
--   money reach and the push audience) follows artist_id only. A tour whose
--   artist is gone is reached by those the tour itself admits (its members,
--   its assigned users, its organisation's administrators) and by super
--   administrators and platform roles.
-- * Tours that named their artist by name only are placed now with the artist
--   of that name, unless the tour is older than that artist (it was left by an
--   earlier artist of the name).

-- ---------------------------------------------------------------- placing by name
CREATE FUNCTION tourvane.live_artist_named(p_name text) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.id FROM public.artists a WHERE tourvane.artist_key(a.name) = tourvane.artist_key(p_name) LIMIT 1
$$;
REVOKE EXECUTE ON FUNCTION tourvane.live_artist_named(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION tourvane.live_artist_named(text) TO authenticated, service_role;

CREATE FUNCTION tourvane_internal.place_tour_by_artist_name() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.artist_id IS NULL AND tourvane.artist_key(NEW.artist_name) IS NOT NULL
     AND (TG_OP = 'INSERT' OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name)) THEN
    NEW.artist_id := tourvane.live_artist_named(NEW.artist_name);
  END IF;
  RETURN NEW;
END
$$;
-- Named to run after guard_tour_keys, which judges the move as written.
CREATE TRIGGER place_tour_by_artist_name BEFORE INSERT OR UPDATE OF artist_id, artist_name ON public.tours
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.place_tour_by_artist_name();

UPDATE public.tours t SET artist_id = a.id
FROM public.artists a
WHERE t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) IS NOT NULL
  AND tourvane.artist_key(a.name) = tourvane.artist_key(t.artist_name)
  AND (t.created_at IS NULL OR a.created_at IS NULL OR t.created_at >= a.created_at);

-- ---------------------------------------------------------------- the tour reach
-- As in 0291, without the tours found by name.
CREATE OR REPLACE FUNCTION tourvane_internal.tour_ids_looked_up(p_level int) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
  v_artists text[];
BEGIN
  v_artists := ARRAY(SELECT tourvane.artist_ids_at(p_level));
  RETURN ARRAY(
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t
    WHERE (t.created_by = v_me OR lower(t.created_by) = v_email)
      AND t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) IS NULL
    UNION
    SELECT tm.tour_id FROM public.tour_members tm
    WHERE tm.user_id = v_me AND tourvane.tour_member_level(tm.tour_role) >= p_level
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.organisation_admin_level() >= p_level
      AND t.organisation_id IN (SELECT om.organisation_id FROM public.organisation_members om
                                WHERE om.user_id = v_me AND om.org_role = 'org_admin')
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.assigned_user_level() >= p_level AND tourvane.email_keys(t.assigned_users) @> ARRAY[v_email]);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.tour_ids_looked_up(int) FROM PUBLIC;

-- As in 0601, without the tours found by name (the answer is cut to the tour
-- reach anyway).
CREATE OR REPLACE FUNCTION tourvane_internal.money_tour_ids_looked_up() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
  v_artists text[];
BEGIN
  v_artists := ARRAY(
    SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = v_email
    UNION
    SELECT m.artist_id FROM public.artist_members m
    WHERE m.user_id = v_me
      AND (m.role IN ('owner', 'admin')
           OR EXISTS (SELECT 1 FROM public.user_module_access u
                      WHERE u.artist_member_id = m.id AND u.module IN ('budgeting', 'on_the_road', 'merch')))
    UNION
    SELECT ap.artist_id FROM public.artist_permissions ap WHERE lower(ap.user_email) = v_email AND ap.artist_id IS NOT NULL);
  RETURN ARRAY(
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t WHERE t.created_by = v_me OR lower(t.created_by) = v_email
    UNION
    SELECT t.id FROM public.tours t WHERE tourvane.email_keys(t.assigned_users) @> ARRAY[v_email]);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.money_tour_ids_looked_up() FROM PUBLIC;

-- As in 0400, the artist's part by artist_id only.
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
  artist := tourvane.artist_role(t.artist_id);
  level := greatest(level, CASE artist WHEN 'owner' THEN 4 WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF level = 0 AND t.assigned_users IS NOT NULL AND tourvane.lists_my_email(t.assigned_users) THEN level := 1; END IF;
  IF level = 0 AND tourvane.is_privileged() THEN level := 1; END IF;
  RETURN level;
END
$$;

-- The tours policies: a tour naming an artist only by name is opened by no
-- name match (its own members and the other ways of tour_ids_at still reach it).
ALTER POLICY tours_read ON public.tours
  USING ((SELECT tourvane.is_super_admin()) OR id IN (SELECT tourvane.tour_ids_at(1))
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(1))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN false
            ELSE coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false) END);
ALTER POLICY tours_delete ON public.tours
  USING ((SELECT tourvane.is_super_admin()) OR (SELECT tourvane.is_platform_admin())
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(4))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN false
            ELSE coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false) END);

-- As in 0201: a tour moves to another artist only by the managers of both;
-- the artist it leaves is judged by its artist_id, never by its name.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_tour_keys() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id THEN
    RAISE EXCEPTION 'the id of a tour does not change' USING ERRCODE = '42501';
  END IF;
  IF NEW.artist_id IS DISTINCT FROM OLD.artist_id
     OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name) THEN
    IF coalesce(tourvane.artist_role(OLD.artist_id) IN ('owner', 'admin'),
                OLD.artist_id IS NULL AND tourvane.artist_key(OLD.artist_name) IS NULL AND tourvane.is_me(OLD.created_by)) IS NOT TRUE
       OR (NEW.artist_id IS NOT NULL AND tourvane.artist_role(NEW.artist_id) IS DISTINCT FROM 'owner' AND tourvane.artist_role(NEW.artist_id) IS DISTINCT FROM 'admin')
       OR (tourvane.artist_key(NEW.artist_name) IS NOT NULL
           AND tourvane.best_artist_role(NULL, NEW.artist_name) IS DISTINCT FROM 'owner'
           AND tourvane.best_artist_role(NULL, NEW.artist_name) IS DISTINCT FROM 'admin') THEN
      RAISE EXCEPTION 'only the managers of both artists move a tour to another artist' USING ERRCODE = '42501';
    END IF;
  END IF;
  IF (NEW.organisation_id IS DISTINCT FROM OLD.organisation_id OR NEW.assigned_users IS DISTINCT FROM OLD.assigned_users)
     AND tourvane.tour_level(OLD.id) < 4 THEN
    RAISE EXCEPTION 'only the managers of a tour change who it is shared with' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

-- As in 0302, the artist's people by artist_id only.
CREATE OR REPLACE FUNCTION tourvane.tour_audience(p_tour_id text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  WITH t AS (
    SELECT id, artist_id, artist_name, organisation_id, created_by, assigned_users FROM public.tours WHERE id = p_tour_id
  ), artist AS (
    SELECT a.id, a.owner_email FROM public.artists a, t WHERE a.id = t.artist_id
  )
  SELECT u.id::text FROM auth.users u
  WHERE u.id::text IN (SELECT tm.user_id FROM public.tour_members tm WHERE tm.tour_id = p_tour_id)
     OR u.id::text IN (SELECT m.user_id FROM public.artist_members m WHERE m.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(ap.user_email)) FROM public.artist_permissions ap
                           WHERE ap.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(owner_email)) FROM artist)
     OR u.id::text IN (SELECT created_by FROM t) OR lower(u.email) IN (SELECT lower(created_by) FROM t)
     OR u.id::text IN (SELECT om.user_id FROM public.organisation_members om, t
                       WHERE om.organisation_id = t.organisation_id AND om.org_role = 'org_admin')
     OR lower(u.email) IN (SELECT lower(btrim(x)) FROM t, jsonb_array_elements_text(
                             CASE WHEN jsonb_typeof(t.assigned_users) = 'array' THEN t.assigned_users ELSE '[]'::jsonb END) x)
$$;

-- As in 0301, but a rename reaches only the tours of this artist (by id) and
-- the crew placed by it: tours left by an earlier artist of the old name keep
-- their name, and are never placed with the renamed artist.
CREATE OR REPLACE FUNCTION public.rename_artist(p_artist_id text, p_new_name text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  new_name text := btrim(coalesce(p_new_name, ''));
  old_key text;
BEGIN
  SELECT lower(btrim(a.name)) INTO old_key FROM public.artists a WHERE a.id = p_artist_id FOR UPDATE;
  -- The helper answers null, not false, for someone without any role.
  IF NOT FOUND OR NOT coalesce(tourvane.can_manage_artist(p_artist_id), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  IF new_name = '' THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  -- One rename at a time decides whether a name is free.
  PERFORM pg_advisory_xact_lock(hashtext('tourvane.artist_names'));
  IF EXISTS (SELECT 1 FROM public.artists a WHERE a.id <> p_artist_id AND lower(btrim(a.name)) = lower(new_name)) THEN
    RAISE EXCEPTION 'name_taken' USING ERRCODE = '23505';
  END IF;
  UPDATE public.artists SET name = new_name, updated_at = now() WHERE id = p_artist_id;
  IF old_key IS NOT NULL AND old_key <> '' THEN
    UPDATE public.tours SET artist_name = new_name, updated_at = now() WHERE artist_id = p_artist_id;
    UPDATE public.crew_members SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR (artist_id IS NULL AND lower(btrim(artist_name)) = old_key);
    UPDATE public.artist_permissions SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.artist_access_requests SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.invitations SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
  END IF;
  RETURN new_name;
END
$$;

-- A new reach for everyone: the kept answers were computed with the name.
UPDATE tourvane_internal.access_epoch SET epoch = nextval('tourvane_internal.access_epoch_seq');
