-- Who the caller is: their id and e-mail from the request's claims, whether a
-- value names them, and the platform-wide roles (super administrator,
-- platform administrator, developer, support, organisation roles).
--
-- The current definitions: the server applies every file of backend/access
-- after the versioned migrations, in name order and in one transaction,
-- whenever the text of any of them changed. Change a function here, never in
-- a migration; a migration keeps tables, columns, indexes and data moves.

CREATE OR REPLACE FUNCTION tourvane.admits_my_email(p_emails jsonb)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT p_emails IS NULL OR jsonb_typeof(p_emails) <> 'array' OR jsonb_array_length(p_emails) = 0
      OR tourvane.lists_my_email(p_emails)
$function$;
REVOKE ALL ON FUNCTION tourvane.admits_my_email(jsonb) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.admits_my_email(jsonb) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.colleague_ids()
 RETURNS SETOF text
 LANGUAGE sql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT m.user_id FROM public.artist_members m WHERE m.user_id IS NOT NULL AND m.artist_id IN (SELECT tourvane.artist_ids_at(1))
  UNION
  SELECT tm.user_id FROM public.tour_members tm WHERE tm.user_id IS NOT NULL AND tm.tour_id IN (SELECT tourvane.tour_ids_at(1))
$function$;
REVOKE ALL ON FUNCTION tourvane.colleague_ids() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.colleague_ids() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.email_keys(p_emails jsonb)
 RETURNS text[]
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT CASE WHEN jsonb_typeof(p_emails) = 'array'
              THEN ARRAY(SELECT lower(trim(e)) FROM jsonb_array_elements_text(p_emails) AS e)
              ELSE '{}'::text[] END
$function$;
REVOKE ALL ON FUNCTION tourvane.email_keys(jsonb) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.email_keys(jsonb) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.invited_to_team(p_team_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT p_team_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.invitations i
    WHERE i.team_id = p_team_id AND tourvane.is_my_address(i.invited_email))
$function$;
REVOKE ALL ON FUNCTION tourvane.invited_to_team(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.invited_to_team(text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_developer()
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'developer')
$function$;
REVOKE ALL ON FUNCTION tourvane.is_developer() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_developer() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_me(who text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT who IS NOT NULL AND (who = tourvane.my_id() OR lower(who) = tourvane.my_email())
$function$;
REVOKE ALL ON FUNCTION tourvane.is_me(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_me(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_my_address(p_email text)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT p_email IS NOT NULL AND tourvane.my_email() IS NOT NULL AND lower(btrim(p_email)) = tourvane.my_email()
$function$;
REVOKE ALL ON FUNCTION tourvane.is_my_address(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_my_address(text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_org_admin(p_org_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om
    WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin')
$function$;
REVOKE ALL ON FUNCTION tourvane.is_org_admin(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_org_admin(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_org_member(p_org_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id())
$function$;
REVOKE ALL ON FUNCTION tourvane.is_org_member(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_org_member(text) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_platform_admin()
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$function$;
REVOKE ALL ON FUNCTION tourvane.is_platform_admin() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_platform_admin() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_privileged()
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT tourvane.platform_level() >= 1
$function$;
REVOKE ALL ON FUNCTION tourvane.is_privileged() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_privileged() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_super_admin()
 RETURNS boolean
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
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
REVOKE ALL ON FUNCTION tourvane.is_super_admin() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_super_admin() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.is_support_admin()
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT tourvane.is_super_admin()
    OR EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$function$;
REVOKE ALL ON FUNCTION tourvane.is_support_admin() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.is_support_admin() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.lists_my_email(p_emails jsonb)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT tourvane.email_keys(p_emails) @> ARRAY[(SELECT tourvane.my_email())]
$function$;
REVOKE ALL ON FUNCTION tourvane.lists_my_email(jsonb) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.lists_my_email(jsonb) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.lists_my_id(p_ids jsonb)
 RETURNS boolean
 LANGUAGE sql
 STABLE
AS $function$
  SELECT jsonb_typeof(p_ids) = 'array' AND (SELECT tourvane.my_id()) IS NOT NULL
    AND EXISTS (SELECT 1 FROM jsonb_array_elements_text(p_ids) e WHERE e = (SELECT tourvane.my_id()))
$function$;
REVOKE ALL ON FUNCTION tourvane.lists_my_id(jsonb) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.lists_my_id(jsonb) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.my_email()
 RETURNS text
 LANGUAGE sql
 STABLE
AS $function$
  SELECT lower(auth.email())
$function$;
REVOKE ALL ON FUNCTION tourvane.my_email() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.my_email() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.my_id()
 RETURNS text
 LANGUAGE sql
 STABLE
AS $function$
  SELECT auth.uid()::text
$function$;
REVOKE ALL ON FUNCTION tourvane.my_id() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.my_id() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.my_organisation_ids(p_admins_only boolean)
 RETURNS SETOF text
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER ROWS 10
 SET search_path TO 'pg_catalog'
AS $function$
BEGIN
  RETURN QUERY SELECT om.organisation_id FROM public.organisation_members om
    WHERE om.user_id = tourvane.my_id() AND (NOT p_admins_only OR om.org_role = 'org_admin');
END
$function$;
REVOKE ALL ON FUNCTION tourvane.my_organisation_ids(boolean) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.my_organisation_ids(boolean) TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.organisation_admin_level()
 RETURNS integer
 LANGUAGE sql
 IMMUTABLE PARALLEL SAFE
AS $function$
  SELECT 3
$function$;
REVOKE ALL ON FUNCTION tourvane.organisation_admin_level() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.organisation_admin_level() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.owns_team(p_team_id text)
 RETURNS boolean
 LANGUAGE sql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
  SELECT p_team_id IS NOT NULL AND tourvane.my_id() IS NOT NULL
     AND EXISTS (SELECT 1 FROM public.teams t WHERE t.id = p_team_id AND t.owner_user_id = tourvane.my_id())
$function$;
REVOKE ALL ON FUNCTION tourvane.owns_team(text) FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.owns_team(text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.platform_level()
 RETURNS integer
 LANGUAGE plpgsql
 STABLE SECURITY DEFINER
 SET search_path TO 'pg_catalog'
AS $function$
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
REVOKE ALL ON FUNCTION tourvane.platform_level() FROM PUBLIC, anon, authenticated, service_role, authenticator;
GRANT EXECUTE ON FUNCTION tourvane.platform_level() TO PUBLIC, authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane_internal.require_super_admin()
 RETURNS void
 LANGUAGE plpgsql
 STABLE
AS $function$
BEGIN
  IF NOT coalesce(tourvane.is_super_admin(), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
END
$function$;
