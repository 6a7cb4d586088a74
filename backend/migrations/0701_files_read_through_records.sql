-- Stored files read through the records that refer to them. A file that a
-- record names (an attachment's address, a logo) is read and signed by
-- everyone who may read that record, whatever folder it was stored in;
-- the uploader keeps reaching it as before. Strangers, who read no such
-- record, reach nothing.
--
-- A column that holds stored-file references is registered once:
--   INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES ('t', 'c');
--   SELECT tourvane_internal.apply_file_references();
-- which indexes the column by the object it names and writes the storage
-- read rule again with every registered column.

CREATE TABLE IF NOT EXISTS tourvane_internal.file_references (
  table_name text NOT NULL,
  column_name text NOT NULL,
  PRIMARY KEY (table_name, column_name)
);

-- Text with %XX escapes decoded (UTF-8); text that does not decode stays as it is.
CREATE OR REPLACE FUNCTION storage.percent_decoded(p_text text) RETURNS text
LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog AS $$
DECLARE
  bytes bytea := '';
  i int := 1;
  n int := length(p_text);
  c text;
BEGIN
  IF p_text IS NULL OR position('%' IN p_text) = 0 THEN
    RETURN p_text;
  END IF;
  WHILE i <= n LOOP
    c := substr(p_text, i, 1);
    IF c = '%' AND substr(p_text, i + 1, 2) ~ '^[0-9A-Fa-f]{2}$' THEN
      bytes := bytes || decode(substr(p_text, i + 1, 2), 'hex');
      i := i + 3;
    ELSE
      bytes := bytes || convert_to(c, 'UTF8');
      i := i + 1;
    END IF;
  END LOOP;
  RETURN convert_from(bytes, 'UTF8');
EXCEPTION WHEN others THEN
  RETURN p_text;
END
$$;

-- The object a stored-file reference names, as bucket + "/" + path, or null:
-- the public, authenticated and signed object addresses, and bare paths
-- inside the "uploads" bucket (no scheme, no leading "/").
CREATE OR REPLACE FUNCTION storage.referenced_object(p_reference text) RETURNS text
LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN p_reference IS NULL OR btrim(p_reference) = '' THEN NULL
    WHEN p_reference ~ '/storage/v1/object/(public|authenticated|sign)/[^/?#]+/[^?#]+' THEN
      (SELECT storage.percent_decoded(m[1]) || '/' || storage.percent_decoded(m[2])
       FROM regexp_match(p_reference, '/storage/v1/object/(?:public|authenticated|sign)/([^/?#]+)/([^?#]+)') AS m)
    WHEN position('://' IN p_reference) = 0 AND left(p_reference, 1) <> '/'
         AND p_reference NOT LIKE 'blob:%' AND p_reference NOT LIKE 'data:%' THEN 'uploads/' || p_reference
    ELSE NULL
  END
$$;
GRANT EXECUTE ON FUNCTION storage.percent_decoded(text) TO authenticated, service_role;
GRANT EXECUTE ON FUNCTION storage.referenced_object(text) TO authenticated, service_role;

-- Writes the read rule of stored objects from the registered columns. Each
-- test is an indexed lookup in a table read with the caller's own row rules,
-- so only readers of a referring record pass it.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_file_references() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  ref record;
  tests text[] := '{}';
BEGIN
  FOR ref IN SELECT table_name, column_name FROM tourvane_internal.file_references ORDER BY table_name, column_name LOOP
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON public.%I (storage.referenced_object(%I))',
                   left(ref.table_name || '_' || ref.column_name || '_object_idx', 63), ref.table_name, ref.column_name);
    tests := tests || format('EXISTS (SELECT 1 FROM public.%I r WHERE storage.referenced_object(r.%I) = objects.bucket_id || ''/'' || objects.name)',
                             ref.table_name, ref.column_name);
  END LOOP;
  DROP POLICY IF EXISTS objects_referenced_read ON storage.objects;
  IF array_length(tests, 1) > 0 THEN
    EXECUTE format('CREATE POLICY objects_referenced_read ON storage.objects FOR SELECT TO authenticated USING (%s)',
                   array_to_string(tests, ' OR '));
  END IF;
END
$$;

INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES
  ('rider_attachments', 'file_url'),
  ('rider_hospitality', 'catering_pdf_url'),
  ('rider_packs', 'pdf_url'),
  ('rider_stage_plots', 'thumbnail_url'),
  ('rider_stage_plots', 'image_url'),
  ('artists', 'logo_url')
ON CONFLICT DO NOTHING;
SELECT tourvane_internal.apply_file_references();
