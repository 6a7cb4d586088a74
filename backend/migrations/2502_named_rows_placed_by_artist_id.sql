-- Rows that name their artist (crew, rider packs, rapid budgets, per-e-mail
-- grants, access requests and invitations) belong to it through artist_id
-- alone, as tours do. Until now a row written with an artist_name and no
-- artist_id was reached through the name: once its artist was deleted,
-- whoever created an artist of the same name read and changed it (crew names,
-- day rates and home addresses among them). From here on:
--
-- * a row written with an artist_name and no artist_id is placed, by the
--   server, with the one live artist of that name (when it is inserted or its
--   name changes); the writer must reach that artist as before;
-- * the read and write rules follow artist_id only (the access definitions);
-- * rows that named their artist by name only are placed now with the artist
--   of that name, unless the row is older than that artist (it was left by an
--   earlier artist of the name).

CREATE FUNCTION tourvane_internal.place_row_by_artist_name() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NEW.artist_id IS NULL AND tourvane.artist_key(NEW.artist_name) IS NOT NULL
     AND (TG_OP = 'INSERT' OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name)) THEN
    NEW.artist_id := tourvane.live_artist_named(NEW.artist_name);
  END IF;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.place_row_by_artist_name() FROM PUBLIC;

DO $placing$
DECLARE
  t text;
BEGIN
  FOREACH t IN ARRAY ARRAY['crew_members', 'rider_packs', 'rapid_budgets', 'artist_permissions',
                           'artist_access_requests', 'invitations'] LOOP
    EXECUTE format('CREATE TRIGGER place_row_by_artist_name BEFORE INSERT OR UPDATE OF artist_id, artist_name ON public.%I '
                   'FOR EACH ROW EXECUTE FUNCTION tourvane_internal.place_row_by_artist_name()', t);
    EXECUTE format('UPDATE public.%I r SET artist_id = a.id FROM public.artists a '
                   'WHERE r.artist_id IS NULL AND tourvane.artist_key(r.artist_name) IS NOT NULL '
                   '  AND tourvane.artist_key(a.name) = tourvane.artist_key(r.artist_name) '
                   '  AND (r.created_at IS NULL OR a.created_at IS NULL OR r.created_at >= a.created_at)', t);
  END LOOP;
END
$placing$;
