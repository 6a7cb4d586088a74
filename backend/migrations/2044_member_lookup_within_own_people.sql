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
