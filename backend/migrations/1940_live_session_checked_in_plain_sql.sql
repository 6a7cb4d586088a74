-- The statement that opens every request's transaction checks the caller's
-- session with a plain lookup instead of auth.require_live_session(claims):
-- the server has verified the token and passes the session id and subject as
-- parameters of their own (UUIDs checked in the server, NULL otherwise), so
-- the database neither parses the claims nor matches them against patterns.
-- The lookup runs while the connection is still the login role, which may read
-- only these two columns; auth.require_live_session stays for other callers.
GRANT SELECT (id, user_id) ON auth.sessions TO authenticator;

-- Raised only when a signed-in caller's session is missing (SQLSTATE PT401,
-- answered as 401). Volatile: never evaluated while planning.
CREATE FUNCTION auth.session_missing() RETURNS boolean
LANGUAGE plpgsql VOLATILE SET search_path = pg_catalog AS $$
BEGIN
  RAISE EXCEPTION USING ERRCODE = 'PT401',
    MESSAGE = 'Session from session_id claim in JWT does not exist';
END
$$;

REVOKE ALL ON FUNCTION auth.session_missing() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION auth.session_missing()
  TO authenticator, anon, authenticated, service_role, tourvane_auth;
