-- Sign-in links for clients that prove they asked for them: a client sends a
-- code challenge with its request, the link then ends at the client's address
-- with a one-time code, and only the client holding the verifier exchanges the
-- code for a session. Codes and e-mail tokens are kept as SHA-256 digests.
CREATE TABLE auth.flow_states (
  id uuid PRIMARY KEY,
  -- The digest of the e-mail link's token until the link is opened.
  email_token_hash text UNIQUE,
  code_challenge text NOT NULL,
  code_challenge_method text NOT NULL CHECK (code_challenge_method IN ('s256', 'plain')),
  authentication_method text NOT NULL,
  user_id uuid REFERENCES auth.users (id) ON DELETE CASCADE,
  -- The digest of the code handed to the client once the link is opened.
  auth_code_hash text UNIQUE,
  code_issued_at timestamptz,
  created_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX flow_states_created_idx ON auth.flow_states (created_at);
GRANT SELECT, INSERT, UPDATE, DELETE ON auth.flow_states TO tourvane_auth;

-- An account banned until a moment signs in again only after it.
ALTER TABLE auth.users ADD COLUMN banned_until timestamptz;

-- The user object of the auth protocol, with the ban.
CREATE OR REPLACE FUNCTION auth.user_json(u auth.users) RETURNS jsonb LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object(
    'id', u.id, 'aud', 'authenticated', 'role', 'authenticated', 'email', u.email, 'phone', '',
    'email_confirmed_at', auth.iso(u.email_confirmed_at), 'confirmed_at', auth.iso(u.email_confirmed_at),
    'confirmation_sent_at', auth.iso(u.confirmation_sent_at), 'recovery_sent_at', auth.iso(u.recovery_sent_at),
    'new_email', u.email_change, 'email_change_sent_at', auth.iso(u.email_change_sent_at),
    'last_sign_in_at', auth.iso(u.last_sign_in_at),
    'app_metadata', u.raw_app_meta_data, 'user_metadata', u.raw_user_meta_data,
    'identities', jsonb_build_array(jsonb_build_object(
      'identity_id', u.id, 'id', u.id, 'user_id', u.id, 'provider', 'email', 'email', u.email,
      'identity_data', jsonb_build_object('sub', u.id, 'email', u.email, 'email_verified', u.email_confirmed_at IS NOT NULL, 'phone_verified', false),
      'last_sign_in_at', auth.iso(u.last_sign_in_at), 'created_at', auth.iso(u.created_at), 'updated_at', auth.iso(u.updated_at))),
    'banned_until', auth.iso(u.banned_until),
    'created_at', auth.iso(u.created_at), 'updated_at', auth.iso(u.updated_at), 'is_anonymous', false)
$$;
GRANT DELETE ON public.profiles TO tourvane_auth;
