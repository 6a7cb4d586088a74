-- The profile takes the name and picture an account carries in its user
-- metadata, at sign-up and whenever the metadata changes later (an account
-- that signs up before confirming its e-mail has no session to write its
-- profile with, so the metadata is the only way its name arrives).
-- "full_name" is the key the front end uses; "name" is accepted as well.

CREATE FUNCTION tourvane_internal.metadata_full_name(meta jsonb) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(nullif(btrim(meta ->> 'full_name'), ''), nullif(btrim(meta ->> 'name'), ''))
$$;
CREATE FUNCTION tourvane_internal.metadata_avatar_url(meta jsonb) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT nullif(btrim(meta ->> 'avatar_url'), '')
$$;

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

DROP TRIGGER create_profile ON auth.users;
CREATE TRIGGER create_profile AFTER INSERT OR UPDATE OF email, raw_user_meta_data ON auth.users
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.create_profile_for_user();
