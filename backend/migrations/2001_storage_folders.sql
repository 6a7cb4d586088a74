-- Which tour or artist a stored file's folder belongs to. A folder belongs to
-- a record only through a UUID in a fixed place of a known layout:
--   uploads:     "<tour or artist id>/…"                (a card's files: "<tour id>/advance-files/…")
--   attachments: "advance-attachments/<tour id>/…"
-- Every other folder ("receipts/", "tour-routing/", "booking-docs/",
-- "tourvane-docs/", "merch-sales/" …) belongs to nobody: a file there is its
-- uploader's, and opens for others only through a record that names it.
--
-- Readers of the record read (and sign) the files of its folder; its editors
-- store, replace and remove them; viewers store nothing there. Super
-- administrators reach every file.

-- The id in the record place of an object's name, or null when the name has none.
CREATE FUNCTION storage.object_folder(p_bucket text, p_name text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN p_bucket = 'uploads' AND p_name ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/.'
      THEN split_part(p_name, '/', 1)
    WHEN p_bucket = 'attachments'
         AND p_name ~* '^advance-attachments/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/.'
      THEN split_part(p_name, '/', 2)
    ELSE NULL
  END
$$;
GRANT EXECUTE ON FUNCTION storage.object_folder(text, text) TO anon, authenticated, service_role;

-- Whether a tour or an artist of that id exists, whoever can see it.
CREATE FUNCTION storage.folder_record_exists(p_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p_id IS NOT NULL
     AND (EXISTS (SELECT 1 FROM public.tours t WHERE t.id = p_id)
          OR EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_id))
$$;
REVOKE EXECUTE ON FUNCTION storage.folder_record_exists(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.folder_record_exists(text) TO authenticated, service_role;

-- Whether the caller reaches the record of a folder at the level (1 reads, 3 edits).
CREATE FUNCTION storage.reaches_folder(p_id text, p_level int) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT p_id IS NOT NULL
     AND (p_id IN (SELECT tourvane.tour_ids_at(p_level)) OR p_id IN (SELECT tourvane.artist_ids_at(p_level)))
$$;
GRANT EXECUTE ON FUNCTION storage.reaches_folder(text, int) TO authenticated, service_role;

-- The caller may change the files of an object's folder: it names no record, or one the caller edits.
CREATE FUNCTION storage.may_write_folder(p_bucket text, p_name text) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT f.id IS NULL OR NOT storage.folder_record_exists(f.id) OR storage.reaches_folder(f.id, 3)
      OR coalesce(tourvane.is_super_admin(), false)
  FROM (SELECT storage.object_folder(p_bucket, p_name) AS id) f
$$;
GRANT EXECUTE ON FUNCTION storage.may_write_folder(text, text) TO authenticated, service_role;

DROP POLICY IF EXISTS objects_parent_read ON storage.objects;
DROP POLICY IF EXISTS objects_parent_write ON storage.objects;
DROP POLICY IF EXISTS objects_parent_move ON storage.objects;
DROP FUNCTION IF EXISTS storage.names_parent(text);

CREATE POLICY objects_folder_read ON storage.objects FOR SELECT TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 1));

-- Editors of a folder's record replace and remove its files, whoever stored them.
CREATE POLICY objects_folder_editor_update ON storage.objects FOR UPDATE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3))
  WITH CHECK (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));
CREATE POLICY objects_folder_editor_delete ON storage.objects FOR DELETE TO authenticated
  USING (storage.reaches_folder(storage.object_folder(bucket_id, name), 3));

-- Nobody else stores, replaces, moves or removes a file in a record's folder (viewers included).
CREATE POLICY objects_folder_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (storage.may_write_folder(bucket_id, name));
CREATE POLICY objects_folder_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (storage.may_write_folder(bucket_id, name)) WITH CHECK (storage.may_write_folder(bucket_id, name));
CREATE POLICY objects_folder_delete ON storage.objects AS RESTRICTIVE FOR DELETE TO authenticated
  USING (storage.may_write_folder(bucket_id, name));
