-- Who the caller is: their id and e-mail from the request's claims, whether a
-- value names them, and the platform-wide roles (super administrator,
-- platform administrator, developer, support, organisation roles).
--
-- The current definitions: the server applies every file of backend/access
-- after the versioned migrations, in name order and in one transaction,
-- whenever the text of any of them changed. Change a function here, never in
-- a migration; a migration keeps tables, columns, indexes and data moves.

-- Whether a list of e-mail addresses admits the caller: an empty or absent list admits everyone.
CREATE OR REPLACE FUNCTION tourvane.admits_my_email(p_emails jsonb)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT p_emails IS NULL OR jsonb_typeof(p_emails) <> 'array' OR jsonb_array_length(p_emails) = 0
      OR tourvane.lists_my_email(p_emails)
$function$;

-- The users who share an artist or a tour with the caller: they may see each other's profile.
CREATE OR REPLACE FUNCTION tourvane.colleague_ids()
 RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
  SELECT m.user_id FROM public.artist_members m WHERE m.user_id IS NOT NULL AND m.artist_id IN (SELECT tourvane.artist_ids_at(1))
  UNION
  SELECT tm.user_id FROM public.tour_members tm WHERE tm.user_id IS NOT NULL AND tm.tour_id IN (SELECT tourvane.tour_ids_at(1))
$function$;

-- The e-mails of a jsonb list as compared (trimmed, without case); empty for anything but a list.
-- Indexed on tours, so the tours listing the caller are found without reading the others.
CREATE OR REPLACE FUNCTION tourvane.email_keys(p_emails jsonb)
 RETURNS text[] LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT CASE WHEN jsonb_typeof(p_emails) = 'array'
              THEN ARRAY(SELECT lower(trim(e)) FROM jsonb_array_elements_text(p_emails) AS e)
              ELSE '{}'::text[] END
$function$;

-- Whether an invitation addressed to the caller names the team (the join page shows its name).
CREATE OR REPLACE FUNCTION tourvane.invited_to_team(p_team_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT p_team_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.invitations i
    WHERE i.team_id = p_team_id AND tourvane.is_my_address(i.invited_email))
$function$;

-- The caller's profile has the platform role "developer" (reads every artist and tour).
CREATE OR REPLACE FUNCTION tourvane.is_developer()
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'developer')
$function$;

-- A created_by value names the caller when it holds the caller's id or e-mail.
CREATE OR REPLACE FUNCTION tourvane.is_me(who text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT who IS NOT NULL AND (who = tourvane.my_id() OR lower(who) = tourvane.my_email())
$function$;

-- Whether an address is the caller's; addresses are compared trimmed and without case everywhere.
CREATE OR REPLACE FUNCTION tourvane.is_my_address(p_email text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT p_email IS NOT NULL AND tourvane.my_email() IS NOT NULL AND lower(btrim(p_email)) = tourvane.my_email()
$function$;

-- The caller administers the organisation (an "org_admin" membership): they edit its tours.
CREATE OR REPLACE FUNCTION tourvane.is_org_admin(p_org_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om
    WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin')
$function$;

-- The caller is a member of the organisation.
CREATE OR REPLACE FUNCTION tourvane.is_org_member(p_org_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id())
$function$;

-- The caller's profile has the platform role "admin": reads every artist and tour and
-- administers every tour (set only by super administrators).
CREATE OR REPLACE FUNCTION tourvane.is_platform_admin()
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$function$;

-- Privileged users see every artist and tour: super administrators and profiles with the
-- platform role "admin" or "developer".
CREATE OR REPLACE FUNCTION tourvane.is_privileged()
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT tourvane.platform_level() >= 1
$function$;

-- The caller is a super administrator (an e-mail of the server's setting super_admin_emails or a
-- user_roles row "super_admin"); the answer is kept per session (25_kept_answers.sql).
CREATE OR REPLACE FUNCTION tourvane.is_super_admin()
 RETURNS boolean LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting('tourvane.reach_super_admin', true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane_internal.super_admin_looked_up() THEN 't' ELSE 'f' END;
    PERFORM set_config('tourvane.reach_super_admin', v_answer || E'\n' || v_key, false);
  END IF;
  RETURN v_answer = 't';
END
$function$;

-- Administrators of the support inbox: profile role "admin" or a super administrator.
CREATE OR REPLACE FUNCTION tourvane.is_support_admin()
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT tourvane.is_super_admin()
    OR EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$function$;

-- Whether a jsonb list of e-mail addresses (any letter case) holds the caller's: a tour's
-- assigned_users view it.
CREATE OR REPLACE FUNCTION tourvane.lists_my_email(p_emails jsonb)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT tourvane.email_keys(p_emails) @> ARRAY[(SELECT tourvane.my_email())]
$function$;

-- Whether a jsonb list of user ids holds the caller's id.
CREATE OR REPLACE FUNCTION tourvane.lists_my_id(p_ids jsonb)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT jsonb_typeof(p_ids) = 'array' AND (SELECT tourvane.my_id()) IS NOT NULL
    AND EXISTS (SELECT 1 FROM jsonb_array_elements_text(p_ids) e WHERE e = (SELECT tourvane.my_id()))
$function$;

-- The caller's e-mail, lower-cased, from the request's claims; NULL for the server and anonymous callers.
CREATE OR REPLACE FUNCTION tourvane.my_email()
 RETURNS text LANGUAGE sql STABLE AS $function$
  SELECT lower(auth.email())
$function$;

-- The caller's user id from the request's claims; NULL for the server and anonymous callers.
CREATE OR REPLACE FUNCTION tourvane.my_id()
 RETURNS text LANGUAGE sql STABLE AS $function$
  SELECT auth.uid()::text
$function$;

-- The organisations the caller is a member of; with p_admins_only, only those the caller administers.
CREATE OR REPLACE FUNCTION tourvane.my_organisation_ids(p_admins_only boolean)
 RETURNS SETOF text LANGUAGE plpgsql STABLE SECURITY DEFINER ROWS 10 SET search_path TO 'pg_catalog' AS $function$
BEGIN
  RETURN QUERY SELECT om.organisation_id FROM public.organisation_members om
    WHERE om.user_id = tourvane.my_id() AND (NOT p_admins_only OR om.org_role = 'org_admin');
END
$function$;

-- The level an organisation administrator has on the organisation's tours: they edit them.
CREATE OR REPLACE FUNCTION tourvane.organisation_admin_level()
 RETURNS integer LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $function$
  SELECT 3
$function$;

-- The caller owns the team: its owner alone manages its members and invitations.
CREATE OR REPLACE FUNCTION tourvane.owns_team(p_team_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT p_team_id IS NOT NULL AND tourvane.my_id() IS NOT NULL
     AND EXISTS (SELECT 1 FROM public.teams t WHERE t.id = p_team_id AND t.owner_user_id = tourvane.my_id())
$function$;

-- The level at which the caller reaches every artist and tour: super administrators administer all
-- of them, privileged users (platform role "admin" or "developer") read all of them, anyone else 0.
CREATE OR REPLACE FUNCTION tourvane.platform_level()
 RETURNS integer LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  IF tourvane.is_super_admin() THEN
    RETURN 4;
  END IF;
  IF EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role IN ('admin', 'developer')) THEN
    RETURN 1;
  END IF;
  RETURN 0;
END
$function$;

-- Refuses (42501) a caller who is not a super administrator: procedures for them alone call it first.
CREATE OR REPLACE FUNCTION tourvane_internal.require_super_admin()
 RETURNS void LANGUAGE plpgsql STABLE AS $function$
BEGIN
  IF NOT coalesce(tourvane.is_super_admin(), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
END
$function$;

-- Closes routines to every role, then opens them to p_roles (NULL: to nobody but the owner). Every file
-- here says at its end who may call its routines through it.
CREATE OR REPLACE FUNCTION tourvane_internal.open_routines(p_roles text, VARIADIC p_routines regprocedure[])
 RETURNS void LANGUAGE plpgsql AS $function$
DECLARE
  routine regprocedure;
BEGIN
  FOREACH routine IN ARRAY p_routines LOOP
    EXECUTE format('REVOKE ALL ON FUNCTION %s FROM PUBLIC, anon, authenticated, service_role, authenticator', routine);
    IF p_roles IS NOT NULL THEN
      EXECUTE format('GRANT EXECUTE ON FUNCTION %s TO %s', routine, p_roles);
    END IF;
  END LOOP;
END
$function$;

-- Who may call them: each routine is closed to every role, then opened to the roles named (NULL:
-- nobody but the owner; the definer functions that need it call it).
SELECT tourvane_internal.open_routines('PUBLIC, authenticated, service_role',
  'tourvane.admits_my_email(jsonb)', 'tourvane.colleague_ids()', 'tourvane.email_keys(jsonb)',
  'tourvane.is_me(text)', 'tourvane.is_org_admin(text)', 'tourvane.is_org_member(text)',
  'tourvane.is_platform_admin()', 'tourvane.is_privileged()', 'tourvane.is_super_admin()',
  'tourvane.lists_my_email(jsonb)', 'tourvane.lists_my_id(jsonb)', 'tourvane.my_email()', 'tourvane.my_id()',
  'tourvane.my_organisation_ids(boolean)', 'tourvane.organisation_admin_level()',
  'tourvane.platform_level()');
SELECT tourvane_internal.open_routines('authenticated, service_role',
  'tourvane.invited_to_team(text)', 'tourvane.is_developer()', 'tourvane.is_my_address(text)',
  'tourvane.is_support_admin()', 'tourvane.owns_team(text)');
SELECT tourvane_internal.open_routines(NULL, 'tourvane_internal.open_routines(text,regprocedure[])');
