-- Connecting a mailbox: the server alone writes the sign-in rows and the
-- connection status; a user reads (and may remove) only their own.
--
-- A pending sign-in is made by start-oauth-flow for its starter, expires
-- after 10 minutes and is filled once by deposit-oauth-code; the desktop
-- client polls its code and deletes it. email_connections carries status
-- fields only; the tokens stay sealed in tourvane_internal.mail_tokens.
UPDATE tourvane_internal.access_rules SET insert_rule = 'nobody', update_rule = 'nobody'
WHERE table_name = 'pending_oauth_authorizations';
UPDATE tourvane_internal.access_rules SET insert_rule = 'nobody', update_rule = 'nobody', delete_rule = 'nobody'
WHERE table_name = 'email_connections';
SELECT tourvane_internal.apply_access_rule(t)
FROM unnest(ARRAY['pending_oauth_authorizations', 'email_connections']) AS t;

CREATE INDEX IF NOT EXISTS pending_oauth_authorizations_expires_idx
  ON public.pending_oauth_authorizations (expires_at);

-- What the diagnostics show of the last failed connection.
ALTER TABLE tourvane_internal.mail_tokens
  ADD COLUMN IF NOT EXISTS last_error_code text,
  ADD COLUMN IF NOT EXISTS last_error_message text;

-- The server's own functions (as the service role) keep the sealed tokens;
-- no client role is granted anything here.
GRANT USAGE ON SCHEMA tourvane_internal TO service_role;
GRANT SELECT, INSERT, UPDATE, DELETE ON tourvane_internal.mail_tokens TO service_role;
