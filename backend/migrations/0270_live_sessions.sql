-- An access token works only while its session exists: signing out, a
-- password change elsewhere or deleting the account ends it at once, not when
-- the token expires. The server calls auth.require_live_session with the
-- verified claims in the statement that opens every request's transaction, so
-- the check costs one primary-key lookup and no extra round trip.
--
-- Keys of other roles (anon, service_role) carry no session and pass.
-- A signed-in token without a session, or whose session is gone, fails with
-- SQLSTATE PT401, which the server answers as 401.
CREATE FUNCTION auth.require_live_session(claims text) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  parsed jsonb := coalesce(nullif(claims, ''), '{}')::jsonb;
  session_text text := parsed ->> 'session_id';
  subject_text text := parsed ->> 'sub';
BEGIN
  IF coalesce(parsed ->> 'role', '') <> 'authenticated' THEN
    RETURN true;
  END IF;
  IF session_text IS NOT NULL AND subject_text IS NOT NULL
     AND session_text ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     AND subject_text ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
     AND EXISTS (SELECT 1 FROM auth.sessions s
                 WHERE s.id = session_text::uuid AND s.user_id = subject_text::uuid) THEN
    RETURN true;
  END IF;
  RAISE EXCEPTION USING ERRCODE = 'PT401',
    MESSAGE = 'Session from session_id claim in JWT does not exist';
END
$$;

-- The opening statement is parsed while the connection is still the login
-- role, before it switches into the request's role.
GRANT USAGE ON SCHEMA auth TO authenticator;
REVOKE ALL ON FUNCTION auth.require_live_session(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.require_live_session(text)
  TO authenticator, anon, authenticated, service_role, tourvane_auth;
