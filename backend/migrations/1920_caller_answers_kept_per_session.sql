-- The caller's super administrator flag is kept per database session like the
-- tours' reach (0291), and both are keyed without parsing the claims.
--
-- Every policy asks `(SELECT tourvane.is_super_admin())` before anything
-- else, some twice a statement (a permissive and a restrictive policy), and
-- then the cached tours. The flag's own lookup (the claims parsed for the
-- e-mail, the server's list of e-mails split, the user_roles row looked up)
-- cost as much as reading a cached reach; both together about as much as a
-- small read itself.
--
-- The key of a kept answer is now the access epoch and the request's settings
-- as given: the subject, the claims' text and the server's list of super
-- administrators. The caller's id and e-mail are functions of the first two,
-- so an answer is reused only for the same caller, as before; a new token
-- (new claims text) computes it once more. The flag depends on user_roles and
-- the list of e-mails, both part of the key (user_roles moves the epoch).

-- The key a session's kept answers are checked against. Not SECURITY DEFINER:
-- only the access helpers call it, with their own search path.
CREATE OR REPLACE FUNCTION tourvane_internal.reach_key() RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN pg_catalog.format('%s %L %L %L', (SELECT e.epoch FROM tourvane_internal.access_epoch e),
                           pg_catalog.current_setting('request.jwt.claim.sub', true),
                           pg_catalog.current_setting('request.jwt.claims', true),
                           pg_catalog.current_setting('tourvane.super_admin_emails', true));
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.reach_key() FROM PUBLIC;

-- The flag itself: an e-mail from the server's setting or a user_roles row.
CREATE OR REPLACE FUNCTION tourvane_internal.super_admin_looked_up() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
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
REVOKE EXECUTE ON FUNCTION tourvane_internal.super_admin_looked_up() FROM PUBLIC;

-- The kept form: tourvane.reach_super_admin holds the key and 't' or 'f'.
CREATE OR REPLACE FUNCTION tourvane.is_super_admin() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_key text := tourvane_internal.reach_key();
  v_cached text := current_setting('tourvane.reach_super_admin', true);
  v_answer boolean;
BEGIN
  IF v_cached = v_key || E'\nt' THEN
    RETURN true;
  ELSIF v_cached = v_key || E'\nf' THEN
    RETURN false;
  END IF;
  v_answer := tourvane_internal.super_admin_looked_up();
  PERFORM set_config('tourvane.reach_super_admin', v_key || CASE WHEN v_answer THEN E'\nt' ELSE E'\nf' END, false);
  RETURN v_answer;
END
$$;

-- The tours' reach (0291, with the platform levels of 0400) with the same key.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_setting text := 'tourvane.reach_tours_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_cached text := current_setting(v_setting, true);
  v_answer text;
  v_id text;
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
    RETURN;
  END IF;
  -- A few ids: handed back one by one, without running a query for them.
  FOREACH v_id IN ARRAY v_answer::text[] LOOP
    RETURN NEXT v_id;
  END LOOP;
END
$$;
