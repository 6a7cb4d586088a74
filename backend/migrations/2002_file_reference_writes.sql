-- A stored-file address in a record opens the file to the record's readers,
-- so a record may name only a file its writer may read, and only one that is
-- the writer's own upload, lies in the folder of the record's own tour or
-- artist, or is named already by another record of that tour or artist.
-- Anything else is refused ("42501") for every caller but the server itself
-- and super administrators, whichever way the row is written. An address
-- that names no stored file (an outside link, a device's local address while
-- its upload waits) passes unless it points into another record's folder.
--
-- Every column registered in tourvane_internal.file_references is checked;
-- apply_file_references() installs the check along with the read rule.

-- The tours and artists a row belongs to, as the folders of its files.
CREATE FUNCTION storage.file_row_folders(p_table text, p_row jsonb) RETURNS text[]
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT coalesce(array_agg(DISTINCT f) FILTER (WHERE f IS NOT NULL), '{}')
  FROM unnest(ARRAY[
    CASE WHEN p_table = 'artists' THEN p_row ->> 'id' END,
    p_row ->> 'tour_id',
    p_row ->> 'artist_id',
    (SELECT d.tour_id FROM public.tour_dates d WHERE d.id = p_row ->> 'tour_date_id'),
    (SELECT p.tour_id FROM public.rider_packs p WHERE p.id = p_row ->> 'rider_pack_id'),
    (SELECT p.artist_id FROM public.rider_packs p WHERE p.id = p_row ->> 'rider_pack_id')
  ]) AS f
$$;
REVOKE EXECUTE ON FUNCTION storage.file_row_folders(text, jsonb) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.file_row_folders(text, jsonb) TO authenticated, service_role;

-- Whether an object exists, and its uploader, whoever can see it.
CREATE FUNCTION storage.object_uploader(p_bucket text, p_name text, OUT found boolean, OUT uploader text)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT count(*) > 0, max(o.owner) FROM storage.objects o WHERE o.bucket_id = p_bucket AND o.name = p_name
$$;
REVOKE EXECUTE ON FUNCTION storage.object_uploader(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.object_uploader(text, text) TO authenticated, service_role;

-- The check of one registered column (TG_ARGV[0]); runs with the writer's own
-- row rules, so "may read" is what the writer reads.
CREATE FUNCTION tourvane_internal.check_file_reference() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
DECLARE
  v_column text := TG_ARGV[0];
  v_object text := storage.referenced_object(to_jsonb(NEW) ->> v_column);
  v_me text := tourvane.my_id();
  v_folders text[];
  v_bucket text;
  v_name text;
  v_folder text;
  v_stored record;
  v_named boolean;
BEGIN
  IF v_object IS NULL OR v_me IS NULL OR coalesce(tourvane.is_super_admin(), false) THEN
    RETURN NEW;
  END IF;
  v_folders := storage.file_row_folders(TG_TABLE_NAME, to_jsonb(NEW));
  IF TG_OP = 'UPDATE' AND storage.referenced_object(to_jsonb(OLD) ->> v_column) IS NOT DISTINCT FROM v_object
     AND storage.file_row_folders(TG_TABLE_NAME, to_jsonb(OLD)) = v_folders THEN
    RETURN NEW;
  END IF;
  v_bucket := split_part(v_object, '/', 1);
  v_name := substr(v_object, length(v_bucket) + 2);
  v_folder := storage.object_folder(v_bucket, v_name);
  SELECT * INTO v_stored FROM storage.object_uploader(v_bucket, v_name);
  IF NOT v_stored.found THEN
    IF v_folder IS NULL OR v_folder = ANY (v_folders) THEN
      RETURN NEW;
    END IF;
  ELSIF EXISTS (SELECT 1 FROM storage.objects o WHERE o.bucket_id = v_bucket AND o.name = v_name) THEN
    IF v_stored.uploader = v_me OR v_folder = ANY (v_folders) THEN
      RETURN NEW;
    END IF;
    EXECUTE format('SELECT EXISTS (SELECT 1 FROM public.%I r WHERE storage.referenced_object(r.%I) = $1 '
                   'AND r.id IS DISTINCT FROM $2 AND storage.file_row_folders(%L, to_jsonb(r)) && $3)',
                   TG_TABLE_NAME, v_column, TG_TABLE_NAME)
      INTO v_named USING v_object, to_jsonb(NEW) ->> 'id', v_folders;
    IF v_named AND cardinality(v_folders) > 0 THEN
      RETURN NEW;
    END IF;
  END IF;
  RAISE EXCEPTION 'A file address may only name a file you uploaded or one stored for this record''s tour or artist'
    USING ERRCODE = '42501', DETAIL = format('%s.%s names %s', TG_TABLE_NAME, v_column, v_object);
END
$$;

-- The attachments' own check is part of the general one now.
DROP TRIGGER IF EXISTS check_attachment_object ON public.tourvane_attachments;
DROP FUNCTION IF EXISTS tourvane_internal.check_attachment_object();

-- As before (index and read rule per registered column), plus the write check.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_file_references() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  ref record;
  tests text[] := '{}';
  v_trigger text;
BEGIN
  FOR ref IN SELECT table_name, column_name FROM tourvane_internal.file_references ORDER BY table_name, column_name LOOP
    EXECUTE format('CREATE INDEX IF NOT EXISTS %I ON public.%I (storage.referenced_object(%I))',
                   left(ref.table_name || '_' || ref.column_name || '_object_idx', 63), ref.table_name, ref.column_name);
    tests := tests || format('EXISTS (SELECT 1 FROM public.%I r WHERE storage.referenced_object(r.%I) = objects.bucket_id || ''/'' || objects.name)',
                             ref.table_name, ref.column_name);
    v_trigger := left('check_file_reference_' || ref.column_name, 63);
    EXECUTE format('DROP TRIGGER IF EXISTS %I ON public.%I', v_trigger, ref.table_name);
    EXECUTE format('CREATE TRIGGER %I BEFORE INSERT OR UPDATE ON public.%I FOR EACH ROW '
                   'EXECUTE FUNCTION tourvane_internal.check_file_reference(%L)', v_trigger, ref.table_name, ref.column_name);
  END LOOP;
  DROP POLICY IF EXISTS objects_referenced_read ON storage.objects;
  IF array_length(tests, 1) > 0 THEN
    EXECUTE format('CREATE POLICY objects_referenced_read ON storage.objects FOR SELECT TO authenticated USING (%s)',
                   array_to_string(tests, ' OR '));
  END IF;
END
$$;
SELECT tourvane_internal.apply_file_references();
