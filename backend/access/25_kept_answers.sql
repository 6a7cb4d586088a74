-- Kept answers: a database session keeps the caller's answers (super
-- administrator or not, the tours reached per level, the money tours) in
-- session settings, keyed by `tourvane.caller_key()`: the access epoch, the
-- caller's id and claims, and the configured super administrator addresses.
--
-- Invalidation rule: every write that can change anyone's reach moves the
-- epoch (trigger `advance_access_epoch` on insert, update and delete of
-- profiles, user_roles, artists, artist_members, user_module_access,
-- organisation_members, tours, tour_members and artist_permissions), so the
-- next statement of every session computes its answers again. A new table
-- that decides reach gets the same triggers in its migration, and
-- backend/tests/features/access-reach-changes.test.mjs gets a route for it.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- The access epoch, readable by signed-in callers (a number, not a secret): the kept answers' readers
-- compare it with the key they were kept under.
CREATE OR REPLACE VIEW tourvane.access_epoch AS
SELECT e.epoch
   FROM tourvane_internal.access_epoch e;
REVOKE ALL ON tourvane.access_epoch FROM PUBLIC;
GRANT SELECT ON tourvane.access_epoch TO authenticated, service_role;

-- The key of the caller's kept answers, as the statement sees the epoch: the epoch, the byte lengths of
-- the subject, the claims' text and the list of super administrators, then those texts.
CREATE OR REPLACE FUNCTION tourvane.caller_key()
 RETURNS SETOF text LANGUAGE sql STABLE ROWS 1 AS $function$
  SELECT pg_catalog.concat(e.epoch, ' ', pg_catalog.octet_length(s.sub), ' ', pg_catalog.octet_length(s.claims), ' ',
                           pg_catalog.octet_length(s.admins), ' ', s.sub, s.claims, s.admins)
  FROM tourvane.access_epoch e,
       (SELECT pg_catalog.current_setting('request.jwt.claim.sub', true), pg_catalog.current_setting('request.jwt.claims', true),
               pg_catalog.current_setting('tourvane.super_admin_emails', true)) AS s(sub, claims, admins)
$function$;

-- The reader of the kept money reach at a level (an array, NULL for every tour), written into the
-- statement by the planner; computes and keeps it again only when the key moved.
CREATE OR REPLACE FUNCTION tourvane.kept_money_tour_ids(p_level integer)
 RETURNS SETOF text[] LANGUAGE sql STABLE ROWS 1 AS $function$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.money_tour_ids_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_money_' || p_level, true)) AS s(kept)
$function$;

-- The reader of the kept row reach at a level: NULL for a super administrator (every row), else the tours
-- reached (an empty array for callers who reach every tour).
CREATE OR REPLACE FUNCTION tourvane.kept_row_reach(p_level integer)
 RETURNS SETOF text[] LANGUAGE sql STABLE ROWS 1 AS $function$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.row_reach_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_row_' || p_level, true)) AS s(kept)
$function$;

-- The reader of the kept super administrator flag, written into the statement by the planner; policies
-- test it first.
CREATE OR REPLACE FUNCTION tourvane.kept_super_admin()
 RETURNS SETOF boolean LANGUAGE sql STABLE ROWS 1 AS $function$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN pg_catalog.split_part(s.kept, E'\n', 1) = 't'
              ELSE tourvane.is_super_admin() END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_super_admin', true)) AS s(kept)
$function$;

-- The reader of the kept tour reach at a level (an array, NULL for every tour).
CREATE OR REPLACE FUNCTION tourvane.kept_tour_ids(p_level integer)
 RETURNS SETOF text[] LANGUAGE sql STABLE ROWS 1 AS $function$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.tour_ids_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_tours_' || p_level, true)) AS s(kept)
$function$;

-- Computes and keeps the money reach at a level: the tours reached that pass the module test, as an
-- array (NULL for every tour: super administrators and platform administrators).
CREATE OR REPLACE FUNCTION tourvane.money_tour_ids_kept(p_level integer)
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_setting text := 'tourvane.reach_money_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
  v_tours text[];
BEGIN
  IF v_answer IS NULL THEN
    IF tourvane.my_id() IS NULL THEN
      v_answer := '{}';
    ELSIF tourvane.is_super_admin() OR tourvane.is_platform_admin() THEN
      v_answer := '*';
    ELSE
      v_tours := tourvane.tour_ids_kept(p_level);
      v_answer := ARRAY(SELECT m.id FROM unnest(tourvane_internal.money_tour_ids_looked_up()) AS m(id)
                        WHERE v_tours IS NULL OR m.id = ANY (v_tours))::text;
    END IF;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$function$;

-- Computes and keeps the row reach at a level, as the array's text or '*' (a super administrator: every row).
CREATE OR REPLACE FUNCTION tourvane.row_reach_kept(p_level integer)
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_setting text := 'tourvane.reach_row_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane.is_super_admin() THEN '*'
                     ELSE coalesce(array_remove(tourvane.tour_ids_kept(p_level), '')::text, '{}') END;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$function$;

-- Computes and keeps the tours reached at a level as an array, NULL for every tour; kept as the array's
-- text or '*'.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_kept(p_level integer)
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_setting text := 'tourvane.reach_tours_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane.tour_platform_level() >= p_level THEN '*'
                     ELSE tourvane_internal.tour_ids_looked_up(p_level)::text END;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$function$;

-- Moves the access epoch (statement trigger of every reach-deciding table): every kept answer is
-- computed again by the next statement that reads it.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_access_epoch()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  UPDATE tourvane_internal.access_epoch SET epoch = nextval('tourvane_internal.access_epoch_seq');
  RETURN NULL;
END
$function$;

-- A kept setting's answer when it was kept under this key, else NULL. The setting holds the answer, a
-- newline and the key; an answer holding a newline is never taken for a kept one.
CREATE OR REPLACE FUNCTION tourvane_internal.kept_answer(p_kept text, p_key text)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT CASE WHEN p_kept = pg_catalog.split_part(p_kept, E'\n', 1) || E'\n' || p_key
              THEN pg_catalog.split_part(p_kept, E'\n', 1) END
$function$;

-- The merch module test itself, uncached: the tours of the artists whose merch the caller may write (by
-- artist_id, or by name for tours without one).
CREATE OR REPLACE FUNCTION tourvane_internal.merch_tour_ids_looked_up()
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_artists text[] := ARRAY(SELECT tourvane.merch_artist_ids());
BEGIN
  -- By artist_id alone: a tour whose artist is gone is no tour of a later artist of the same name.
  RETURN ARRAY(SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists));
END
$function$;

-- The money module test itself, uncached: tours of artists the caller owns or administers, or whose
-- membership carries a money module, or that a per-e-mail grant names, and tours the caller created or is
-- assigned to (cut to the tour reach by the caller).
CREATE OR REPLACE FUNCTION tourvane_internal.money_tour_ids_looked_up()
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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
$function$;

-- The key the definer functions keep answers under (the same formula as caller_key). Not SECURITY
-- DEFINER: only the access helpers call it, with their own search path.
CREATE OR REPLACE FUNCTION tourvane_internal.reach_key()
 RETURNS text LANGUAGE plpgsql STABLE AS $function$
BEGIN
  RETURN (SELECT k.key FROM tourvane.caller_key() AS k(key));
END
$function$;

-- The super administrator flag itself: an e-mail of the server's setting or a user_roles row.
CREATE OR REPLACE FUNCTION tourvane_internal.super_admin_looked_up()
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_email text := tourvane.my_email();
BEGIN
  IF v_email IS NULL THEN
    RETURN false;
  END IF;
  RETURN v_email = ANY (string_to_array(lower(coalesce(current_setting('tourvane.super_admin_emails', true), '')), ','))
      OR EXISTS (SELECT 1 FROM public.user_roles r WHERE lower(r.email) = v_email AND r.role = 'super_admin');
END
$function$;

-- The tours' reach itself, uncached: the artist's people (by artist_id), tour members, creators,
-- organisation administrators and assigned users, each an indexed lookup.
CREATE OR REPLACE FUNCTION tourvane_internal.tour_ids_looked_up(p_level integer)
 RETURNS text[] LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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
$function$;

-- Who may call them: each routine is closed to every role, then opened to the roles named (NULL:
-- nobody but the owner; the definer functions that need it call it).
SELECT tourvane_internal.open_routines('PUBLIC, authenticated, service_role',
  'tourvane.caller_key()', 'tourvane.kept_money_tour_ids(integer)', 'tourvane.kept_super_admin()',
  'tourvane.kept_tour_ids(integer)', 'tourvane.money_tour_ids_kept(integer)',
  'tourvane.tour_ids_kept(integer)');
SELECT tourvane_internal.open_routines('authenticated, service_role',
  'tourvane.kept_row_reach(integer)', 'tourvane.row_reach_kept(integer)');
SELECT tourvane_internal.open_routines(NULL,
  'tourvane_internal.advance_access_epoch()', 'tourvane_internal.kept_answer(text,text)',
  'tourvane_internal.merch_tour_ids_looked_up()', 'tourvane_internal.money_tour_ids_looked_up()',
  'tourvane_internal.reach_key()', 'tourvane_internal.super_admin_looked_up()',
  'tourvane_internal.tour_ids_looked_up(integer)');
