-- An account's public form and the profile it gets at sign-up.
-- The one current definition of each function below: change it here, never in a migration.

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

-- A new account gets its profile, named and pictured from its user metadata.
CREATE OR REPLACE FUNCTION tourvane_internal.create_profile_for_user() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  new_name text := tourvane_internal.metadata_full_name(NEW.raw_user_meta_data);
  new_avatar text := tourvane_internal.metadata_avatar_url(NEW.raw_user_meta_data);
BEGIN
  IF TG_OP = 'INSERT' THEN
    INSERT INTO public.profiles (id, email, full_name, avatar_url, role)
    VALUES (NEW.id::text, NEW.email, new_name, new_avatar, 'user')
    ON CONFLICT (id) DO UPDATE SET
      full_name = coalesce(public.profiles.full_name, EXCLUDED.full_name),
      avatar_url = coalesce(public.profiles.avatar_url, EXCLUDED.avatar_url);
    RETURN NEW;
  END IF;
  IF NEW.email IS DISTINCT FROM OLD.email THEN
    UPDATE public.profiles SET email = NEW.email WHERE id = NEW.id::text;
  END IF;
  -- Only values the metadata change actually brought: a name edited on the
  -- profile itself stays until the account's metadata names someone else.
  IF new_name IS NOT NULL AND new_name IS DISTINCT FROM tourvane_internal.metadata_full_name(OLD.raw_user_meta_data) THEN
    UPDATE public.profiles SET full_name = new_name, updated_at = now() WHERE id = NEW.id::text;
  END IF;
  IF new_avatar IS NOT NULL AND new_avatar IS DISTINCT FROM tourvane_internal.metadata_avatar_url(OLD.raw_user_meta_data) THEN
    UPDATE public.profiles SET avatar_url = new_avatar, updated_at = now() WHERE id = NEW.id::text;
  END IF;
  RETURN NEW;
END
$$;

GRANT EXECUTE ON FUNCTION auth.user_json(auth.users) TO tourvane_auth;
