-- Row-level access at a touring company's size. Who reaches what does not
-- change here; only how the policies find it:
--
-- * The set helpers (tour_ids_at, artist_ids_at, ...) look rows up one
--   indexed condition at a time (a union of index scans) instead of testing
--   every tour or artist against all conditions together, and they are
--   PL/pgSQL so that their plans are kept for the session instead of being
--   made again for every statement that calls them.
-- * Callers that reach everything at a level (super administrators, and
--   privileged users for reading) are told apart first, once per call.
-- * The levels that roles and grants give live in the small functions below,
--   one place each; what a platform role reaches is platform_level().
-- * Policies compare a row's creator with the caller's id and e-mail computed
--   once per statement, test super administrators before anything else and
--   the tours named in a jsonb list of e-mails through an index.
-- * Set helpers are declared to return few rows (a user reaches few artists
--   and tours), so the planner probes indexes with their results.

-- ---------------------------------------------------------------- levels
-- Levels: 1 view, 2 comment, 3 edit, 4 administer.
-- An artist membership's role.
CREATE OR REPLACE FUNCTION tourvane.artist_member_level(p_role text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 ELSE 1 END
$$;
-- A per-e-mail grant on an artist (artist_permissions.permission_level): every grant reads.
CREATE OR REPLACE FUNCTION tourvane.artist_grant_level(p_permission_level text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT 1
$$;
-- A tour membership's role.
CREATE OR REPLACE FUNCTION tourvane.tour_member_level(p_role text) RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE p_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END
$$;
-- Administrators of a tour's organisation edit it.
CREATE OR REPLACE FUNCTION tourvane.organisation_admin_level() RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT 3
$$;
-- Being listed in a tour's assigned_users.
CREATE OR REPLACE FUNCTION tourvane.assigned_user_level() RETURNS int LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT 1
$$;

-- The level at which the caller reaches every artist and tour: super
-- administrators administer all of them, privileged users (platform role
-- "admin" or "developer") read all of them, anyone else 0.
CREATE OR REPLACE FUNCTION tourvane.platform_level() RETURNS int LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF tourvane.is_super_admin() THEN
    RETURN 4;
  END IF;
  IF EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role IN ('admin', 'developer')) THEN
    RETURN 1;
  END IF;
  RETURN 0;
END
$$;

-- ---------------------------------------------------------------- the caller
-- Kept as PL/pgSQL so their statements are planned once per session.
CREATE OR REPLACE FUNCTION tourvane.is_super_admin() RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_email text := tourvane.my_email();
BEGIN
  IF v_email IS NULL THEN
    RETURN false;
  END IF;
  RETURN v_email = ANY (string_to_array(lower(coalesce(current_setting('tourvane.super_admin_emails', true), '')), ','))
      OR EXISTS (SELECT 1 FROM public.user_roles r WHERE lower(r.email) = v_email AND r.role = 'super_admin');
END
$$;
CREATE INDEX IF NOT EXISTS user_roles_email_lower_idx ON public.user_roles (lower(email));

CREATE OR REPLACE FUNCTION tourvane.is_privileged() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.platform_level() >= 1
$$;

-- ---------------------------------------------------------------- assigned users
-- The e-mails of a jsonb list as compared (trimmed, without case); empty for
-- anything but a list. Indexed on tours, so the tours listing the caller are
-- found without reading the others.
CREATE OR REPLACE FUNCTION tourvane.email_keys(p_emails jsonb) RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
  SELECT CASE WHEN jsonb_typeof(p_emails) = 'array'
              THEN ARRAY(SELECT lower(trim(e)) FROM jsonb_array_elements_text(p_emails) AS e)
              ELSE '{}'::text[] END
$$;
CREATE INDEX IF NOT EXISTS tours_assigned_email_keys_idx ON public.tours USING gin (tourvane.email_keys(assigned_users));

CREATE OR REPLACE FUNCTION tourvane.lists_my_email(p_emails jsonb) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.email_keys(p_emails) @> ARRAY[(SELECT tourvane.my_email())]
$$;

-- ---------------------------------------------------------------- artists
CREATE OR REPLACE FUNCTION tourvane.artist_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT a.id FROM public.artists a;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = v_email
    UNION
    SELECT m.artist_id FROM public.artist_members m
    WHERE m.user_id = v_me AND tourvane.artist_member_level(m.role) >= p_level
    UNION
    SELECT ap.artist_id FROM public.artist_permissions ap
    WHERE lower(ap.user_email) = v_email AND tourvane.artist_grant_level(ap.permission_level) >= p_level;
END
$$;

CREATE OR REPLACE FUNCTION tourvane.artist_keys_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT tourvane.artist_key(a.name) FROM public.artists a WHERE tourvane.artist_key(a.name) IS NOT NULL;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT tourvane.artist_key(a.name) FROM public.artists a
    WHERE a.id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level))) AND tourvane.artist_key(a.name) IS NOT NULL;
END
$$;

CREATE OR REPLACE FUNCTION tourvane.artist_names_at(p_level int) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
  SELECT a.name FROM public.artists a WHERE a.id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level)))
$$;

-- ---------------------------------------------------------------- tours
-- A tour is reached through its artist (by id, else by name), its creator
-- (while it names no artist), a membership, its organisation's
-- administrators or its assigned users; each is one indexed lookup.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
  v_artists text[];
  v_artist_keys text[];
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
    RETURN;
  END IF;
  v_artists := ARRAY(SELECT tourvane.artist_ids_at(p_level));
  v_artist_keys := ARRAY(SELECT tourvane.artist_key(a.name) FROM public.artists a
                       WHERE a.id = ANY (v_artists) AND tourvane.artist_key(a.name) IS NOT NULL);
  RETURN QUERY
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.artist_key(t.artist_name) = ANY (v_artist_keys) AND t.artist_id IS NULL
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
    WHERE tourvane.assigned_user_level() >= p_level AND tourvane.email_keys(t.assigned_users) @> ARRAY[v_email];
END
$$;

-- The show dates of the tours reached at a level.
CREATE OR REPLACE FUNCTION tourvane.tour_date_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
BEGIN
  IF tourvane.platform_level() >= p_level THEN
    RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id IN (SELECT t.id FROM public.tours t);
    RETURN;
  END IF;
  RETURN QUERY SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)));
END
$$;

ALTER FUNCTION tourvane.merch_item_ids_at(int) ROWS 10;
ALTER FUNCTION tourvane.task_template_ids_at(int) ROWS 10;
ALTER FUNCTION tourvane.rider_pack_ids_at(int) ROWS 10;
ALTER FUNCTION tourvane.artist_member_ids_at(int) ROWS 10;
ALTER FUNCTION tourvane.colleague_ids() ROWS 10;

-- ---------------------------------------------------------------- generated policies
-- Whether a column names the caller (their id or e-mail), with the caller's
-- values computed once per statement.
CREATE OR REPLACE FUNCTION tourvane_internal.names_me(p_value text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT format('coalesce(%1$s = (SELECT tourvane.my_id()) OR lower(%1$s) = (SELECT tourvane.my_email()), false)', p_value)
$$;

-- Alternatives that do not depend on the row come first: PostgreSQL tests the
-- terms of an OR in the order written, and a super administrator's row needs
-- no other test.
CREATE OR REPLACE FUNCTION tourvane_internal.rule_condition(r tourvane_internal.access_rules, p_rule text, p_write boolean)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  parents text[] := tourvane_internal.parents_of(r.table_name);
  alternatives text[] := '{}';
  token text;
  part text;
BEGIN
  FOR token IN
    SELECT t FROM regexp_split_to_table(btrim(p_rule), '\s+') WITH ORDINALITY AS s(t, position)
    ORDER BY t NOT IN ('signed_in', 'super_admin', 'privileged'), position
  LOOP
    part := CASE
      WHEN token LIKE 'parent:%' THEN
        tourvane_internal.home_reached(parents, tourvane_internal.level_number(substr(token, 8)))
      WHEN token = 'creator' THEN
        format('(%s AND %s)', tourvane_internal.names_no_parent(parents), tourvane_internal.names_me('created_by'))
      WHEN token = 'author' THEN tourvane_internal.names_me('created_by')
      WHEN token = 'owner' THEN
        CASE WHEN r.owner_column = 'created_by' THEN tourvane_internal.names_me('created_by')
             ELSE tourvane_internal.names_me(format('coalesce(%I::text, created_by)', r.owner_column)) END
      WHEN token = 'signed_in' THEN 'true'
      WHEN token = 'privileged' THEN '(SELECT tourvane.is_privileged())'
      WHEN token = 'super_admin' THEN '(SELECT tourvane.is_super_admin())'
      WHEN token = 'nobody' THEN 'false'
    END;
    IF part IS NULL OR (token LIKE 'parent:%' AND tourvane_internal.level_number(substr(token, 8)) IS NULL) THEN
      RAISE EXCEPTION 'access rule of %: "%" cannot be generated', r.table_name, token;
    END IF;
    alternatives := alternatives || part;
  END LOOP;
  part := '(' || array_to_string(alternatives, ' OR ') || ')';
  IF p_write AND p_rule !~ '(^|\s)author(\s|$)' THEN
    part := format('(%s AND %s)', part, tourvane_internal.parents_visible(parents));
  END IF;
  RETURN part;
END
$$;

SELECT tourvane_internal.apply_access_rule(table_name) FROM tourvane_internal.access_rules
WHERE written = 'generated' ORDER BY table_name;

-- ---------------------------------------------------------------- tours
-- As before (0201), with the caller's values computed once per statement and
-- super administrators tested first.
DROP POLICY tours_read ON public.tours;
CREATE POLICY tours_read ON public.tours FOR SELECT TO authenticated
  USING ((SELECT tourvane.is_super_admin()) OR id IN (SELECT tourvane.tour_ids_at(1))
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(1))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(1))
            ELSE coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false) END);
DROP POLICY tours_insert ON public.tours;
CREATE POLICY tours_insert ON public.tours FOR INSERT TO authenticated
  WITH CHECK ((SELECT tourvane.is_super_admin())
    OR ((artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL)
        AND (artist_id IS NULL OR artist_id IN (SELECT tourvane.artist_ids_at(4)) OR NOT tourvane.artist_exists(artist_id))
        AND (tourvane.artist_key(artist_name) IS NULL OR tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))))
    OR (artist_id IS NULL AND tourvane.artist_key(artist_name) IS NULL
        AND coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false)));
DROP POLICY tours_delete ON public.tours;
CREATE POLICY tours_delete ON public.tours FOR DELETE TO authenticated
  USING ((SELECT tourvane.is_super_admin())
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(4))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))
            ELSE coalesce(created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()), false) END);
