-- Who reaches a stored file. An object whose path starts with the id of a
-- tour or an artist ("<tour id>/receipts/…") belongs to that tour or artist:
-- everyone who may read the tour's or artist's records may read and sign it,
-- and only someone who may read them stores a file there. Any other object
-- is its uploader's alone. Super administrators reach every object.

-- Whether a path's first segment is the id of a tour or an artist, whoever can see it.
CREATE FUNCTION storage.names_parent(p_name text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.tours t WHERE t.id = split_part(p_name, '/', 1))
      OR EXISTS (SELECT 1 FROM public.artists a WHERE a.id = split_part(p_name, '/', 1))
$$;
REVOKE EXECUTE ON FUNCTION storage.names_parent(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.names_parent(text) TO authenticated, service_role;

CREATE POLICY objects_parent_read ON storage.objects FOR SELECT TO authenticated
  USING (split_part(name, '/', 1) IN (SELECT tourvane.tour_ids_at(1))
      OR split_part(name, '/', 1) IN (SELECT tourvane.artist_ids_at(1)));

-- A file is stored under a tour or artist only by someone who reads its records.
CREATE POLICY objects_parent_write ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (NOT storage.names_parent(name)
      OR split_part(name, '/', 1) IN (SELECT tourvane.tour_ids_at(1))
      OR split_part(name, '/', 1) IN (SELECT tourvane.artist_ids_at(1)));
CREATE POLICY objects_parent_move ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (true)
  WITH CHECK (NOT storage.names_parent(name)
      OR split_part(name, '/', 1) IN (SELECT tourvane.tour_ids_at(1))
      OR split_part(name, '/', 1) IN (SELECT tourvane.artist_ids_at(1)));

CREATE POLICY objects_super_admin ON storage.objects FOR ALL TO authenticated
  USING ((SELECT tourvane.is_super_admin())) WITH CHECK ((SELECT tourvane.is_super_admin()));
