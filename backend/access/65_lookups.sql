-- Who may look a person up by e-mail, and who may rename an artist.
-- The one current definition of each function below: change it here, never in a migration.

-- find_user_id_by_email no longer tells whether an address has an account.
-- It answers the id only of the people the caller already works with: the
-- caller, users who share an artist or a tour with the caller (whose profiles
-- the caller reads anyway), and the members of the artists of the tours the
-- caller administers. Anyone else, with an account or without, gets null,
-- and is added through an invitation to their e-mail that they claim with
-- their own account.
CREATE OR REPLACE FUNCTION public.find_user_id_by_email(p_email text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_id text;
BEGIN
  IF tourvane.my_id() IS NULL OR NOT EXISTS (SELECT 1 FROM tourvane.tour_ids_at(4)) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  SELECT u.id::text INTO v_id FROM auth.users u WHERE lower(u.email) = lower(btrim(coalesce(p_email, ''))) LIMIT 1;
  IF v_id IS NULL THEN
    RETURN NULL;
  END IF;
  IF v_id = tourvane.my_id()
     OR v_id IN (SELECT tourvane.colleague_ids())
     OR EXISTS (SELECT 1 FROM public.artist_members m JOIN public.tours t ON t.artist_id = m.artist_id
                WHERE m.user_id = v_id AND t.id IN (SELECT tourvane.tour_ids_at(4))) THEN
    RETURN v_id;
  END IF;
  RETURN NULL;
END
$$;

-- As in 0301, but a rename reaches only the tours of this artist (by id) and
-- the crew placed by it: tours left by an earlier artist of the old name keep
-- their name, and are never placed with the renamed artist.
CREATE OR REPLACE FUNCTION public.rename_artist(p_artist_id text, p_new_name text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  new_name text := btrim(coalesce(p_new_name, ''));
  old_key text;
BEGIN
  SELECT lower(btrim(a.name)) INTO old_key FROM public.artists a WHERE a.id = p_artist_id FOR UPDATE;
  -- The helper answers null, not false, for someone without any role.
  IF NOT FOUND OR NOT coalesce(tourvane.can_manage_artist(p_artist_id), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  IF new_name = '' THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  -- One rename at a time decides whether a name is free.
  PERFORM pg_advisory_xact_lock(hashtext('tourvane.artist_names'));
  IF EXISTS (SELECT 1 FROM public.artists a WHERE a.id <> p_artist_id AND lower(btrim(a.name)) = lower(new_name)) THEN
    RAISE EXCEPTION 'name_taken' USING ERRCODE = '23505';
  END IF;
  UPDATE public.artists SET name = new_name, updated_at = now() WHERE id = p_artist_id;
  IF old_key IS NOT NULL AND old_key <> '' THEN
    UPDATE public.tours SET artist_name = new_name, updated_at = now() WHERE artist_id = p_artist_id;
    UPDATE public.crew_members SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR (artist_id IS NULL AND lower(btrim(artist_name)) = old_key);
    UPDATE public.artist_permissions SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.artist_access_requests SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.invitations SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
  END IF;
  RETURN new_name;
END
$$;

REVOKE EXECUTE ON FUNCTION public.rename_artist(text, text), public.find_user_id_by_email(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.rename_artist(text, text), public.find_user_id_by_email(text) TO authenticated, service_role;
