-- Stored files: which folder an object belongs to (a UUID in a fixed
-- position of a known prefix), who reaches a folder, who may write it, the
-- address columns that name a stored object (checked on write), and signed
-- upload addresses.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- Whether a bucket's objects may be read by anyone ("attachments", "venue-specs").
CREATE OR REPLACE FUNCTION storage.bucket_is_public(bucket text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT coalesce((SELECT b.public FROM storage.buckets b WHERE b.id = bucket), false)
$function$;

-- The tours and artists a row belongs to, as the folders of its files.
CREATE OR REPLACE FUNCTION storage.file_row_folders(p_table text, p_row jsonb)
 RETURNS text[] LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT coalesce(array_agg(DISTINCT f) FILTER (WHERE f IS NOT NULL), '{}')
  FROM unnest(ARRAY[
    CASE WHEN p_table = 'artists' THEN p_row ->> 'id' END,
    p_row ->> 'tour_id',
    p_row ->> 'artist_id',
    (SELECT d.tour_id FROM public.tour_dates d WHERE d.id = p_row ->> 'tour_date_id'),
    (SELECT p.tour_id FROM public.rider_packs p WHERE p.id = p_row ->> 'rider_pack_id'),
    (SELECT p.artist_id FROM public.rider_packs p WHERE p.id = p_row ->> 'rider_pack_id')
  ]) AS f
$function$;

-- Whether a tour or an artist of that id exists, whoever can see it.
CREATE OR REPLACE FUNCTION storage.folder_record_exists(p_id text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT p_id IS NOT NULL
     AND (EXISTS (SELECT 1 FROM public.tours t WHERE t.id = p_id)
          OR EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_id))
$function$;

-- Records a signed upload address made by the signed-in caller, whose right to
-- store the object the server has just tried; addresses expired for a day go.
CREATE OR REPLACE FUNCTION storage.make_upload_address(p_token text, p_bucket text, p_name text, p_upsert boolean, p_seconds integer)
 RETURNS void LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_me text := auth.uid()::text;
BEGIN
  IF v_me IS NULL OR p_seconds IS NULL OR p_seconds <= 0 OR length(coalesce(p_token, '')) < 32 THEN
    RAISE EXCEPTION 'an upload address needs a signed-in user, a token and a lifetime' USING ERRCODE = '42501';
  END IF;
  DELETE FROM tourvane_internal.upload_addresses WHERE expires_at < now() - interval '1 day';
  INSERT INTO tourvane_internal.upload_addresses (token_hash, bucket_id, name, owner, upsert, claims, expires_at)
  VALUES (sha256(convert_to(p_token, 'UTF8')), p_bucket, p_name, v_me, p_upsert,
          current_setting('request.jwt.claims', true)::jsonb, now() + make_interval(secs => p_seconds));
END
$function$;

-- The caller may change the files of an object's folder: it names no record, or one the caller edits.
CREATE OR REPLACE FUNCTION storage.may_write_folder(p_bucket text, p_name text)
 RETURNS boolean LANGUAGE sql STABLE SET search_path TO 'pg_catalog' AS $function$
  SELECT f.id IS NULL OR NOT storage.folder_record_exists(f.id) OR storage.reaches_folder(f.id, 3)
      OR coalesce(tourvane.is_super_admin(), false)
  FROM (SELECT storage.object_folder(p_bucket, p_name) AS id) f
$function$;

-- Everyone opens venue files from the server's own address: types a browser would run (HTML,
-- scripts, SVG and other XML documents) are stored as plain bytes. Runs before the policies judge the type.
CREATE OR REPLACE FUNCTION storage.neutralise_venue_spec_type()
 RETURNS trigger LANGUAGE plpgsql AS $function$
DECLARE
  base text := lower(btrim(split_part(coalesce(NEW.content_type, ''), ';', 1)));
BEGIN
  IF NEW.bucket_id = 'venue-specs'
     AND (base LIKE '%html%' OR base LIKE '%script%' OR base LIKE '%+xml' OR base IN ('text/xml', 'application/xml')
          OR base = '') THEN
    NEW.content_type := 'application/octet-stream';
  END IF;
  RETURN NEW;
END
$function$;

-- The id in the record place of an object's name (uploads/<id>/…, attachments/advance-attachments/<id>/…),
-- or null when the name has none.
CREATE OR REPLACE FUNCTION storage.object_folder(p_bucket text, p_name text)
 RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path TO 'pg_catalog' AS $function$
  SELECT CASE
    WHEN p_bucket = 'uploads' AND p_name ~* '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/.'
      THEN split_part(p_name, '/', 1)
    WHEN p_bucket = 'attachments'
         AND p_name ~* '^advance-attachments/[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/.'
      THEN split_part(p_name, '/', 2)
    ELSE NULL
  END
$function$;

-- Whether an object exists, and its uploader, whoever can see it.
CREATE OR REPLACE FUNCTION storage.object_uploader(p_bucket text, p_name text, OUT found boolean, OUT uploader text)
 RETURNS record LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT count(*) > 0, max(o.owner) FROM storage.objects o WHERE o.bucket_id = p_bucket AND o.name = p_name
$function$;

-- Text with %XX escapes decoded (UTF-8); text that does not decode stays as it is.
CREATE OR REPLACE FUNCTION storage.percent_decoded(p_text text)
 RETURNS text LANGUAGE plpgsql IMMUTABLE PARALLEL SAFE SET search_path TO 'pg_catalog' AS $function$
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
$function$;

-- Whether the caller reaches the record of a folder at the level (1 reads, 3 edits).
CREATE OR REPLACE FUNCTION storage.reaches_folder(p_id text, p_level integer)
 RETURNS boolean LANGUAGE sql STABLE SET search_path TO 'pg_catalog' AS $function$
  SELECT p_id IS NOT NULL
     AND (p_id IN (SELECT tourvane.tour_ids_at(p_level)) OR p_id IN (SELECT tourvane.artist_ids_at(p_level)))
$function$;

-- The object a stored-file reference names, as bucket + "/" + path, or null: the public, authenticated and
-- signed object addresses, and bare paths inside the "uploads" bucket.
CREATE OR REPLACE FUNCTION storage.referenced_object(p_reference text)
 RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE SET search_path TO 'pg_catalog' AS $function$
  SELECT CASE
    WHEN p_reference IS NULL OR btrim(p_reference) = '' THEN NULL
    WHEN p_reference ~ '/storage/v1/object/(public|authenticated|sign)/[^/?#]+/[^?#]+' THEN
      (SELECT storage.percent_decoded(m[1]) || '/' || storage.percent_decoded(m[2])
       FROM regexp_match(p_reference, '/storage/v1/object/(?:public|authenticated|sign)/([^/?#]+)/([^?#]+)') AS m)
    WHEN position('://' IN p_reference) = 0 AND left(p_reference, 1) <> '/'
         AND p_reference NOT LIKE 'blob:%' AND p_reference NOT LIKE 'data:%' THEN 'uploads/' || p_reference
    ELSE NULL
  END
$function$;

-- Spends the caller's own unexpired address of that object, in the transaction
-- that stores the object under the caller: a failed upload leaves it unused,
-- and of two uploads at once one stores.
CREATE OR REPLACE FUNCTION storage.use_upload_address(p_token text, p_bucket text, p_name text)
 RETURNS boolean LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  UPDATE tourvane_internal.upload_addresses a SET used_at = now()
  WHERE a.token_hash = sha256(convert_to(p_token, 'UTF8')) AND a.bucket_id = p_bucket AND a.name = p_name
    AND a.owner = auth.uid()::text AND a.used_at IS NULL AND a.expires_at > now();
  IF NOT FOUND THEN
    RAISE EXCEPTION 'The upload address has expired or was used already' USING ERRCODE = 'TVU01';
  END IF;
  RETURN true;
END
$function$;

-- Venue files live under an existing venue's folder. Day-sheet users store PDFs; super administrators
-- also pictures, office documents, text and CSV.
CREATE OR REPLACE FUNCTION storage.venue_spec_allowed(p_name text, p_content_type text)
 RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT p_name ~ '^[^/]+/[^/]+$'
     AND EXISTS (SELECT 1 FROM public.venues v WHERE v.id = split_part(p_name, '/', 1))
     AND (base = 'application/pdf'
          OR (coalesce(tourvane.is_super_admin(), false)
              AND (base LIKE 'image/%' OR base IN ('application/msword',
                     'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'application/vnd.ms-excel',
                     'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'text/plain', 'text/csv',
                     'application/octet-stream'))))
  FROM (SELECT lower(btrim(split_part(coalesce(p_content_type, ''), ';', 1))) AS base) t
$function$;

-- Writes the read rule of stored objects from the registered columns (one indexed lookup each, in a
-- table read with the caller's own row rules, so only readers of a referring record pass), and the write check.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_file_references()
 RETURNS void LANGUAGE plpgsql AS $function$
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
$function$;

-- The check of one registered column (TG_ARGV[0]); runs with the writer's own row rules, so "may read"
-- is what the writer reads. A stored file must be one the writer reads (uploaded by them, in the row's own
-- folder, or named by another record of the row's tour or artist); a file not stored yet only an address in
-- the row's own folder.
CREATE OR REPLACE FUNCTION tourvane_internal.check_file_reference()
 RETURNS trigger LANGUAGE plpgsql SET search_path TO 'pg_catalog' AS $function$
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
    -- A file not stored yet may be named only in the folder of the row's own tour or artist, where only
    -- its editors store files: an address anywhere else could be claimed before its owner uploads there.
    IF v_folder IS NOT NULL AND v_folder = ANY (v_folders) THEN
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
$function$;

-- The statement that counts the records naming an object ($1) in every registered column.
CREATE OR REPLACE FUNCTION storage.records_naming_statement()
 RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT 'SELECT 0::bigint' || coalesce(string_agg(
           format(' + (SELECT count(*) FROM public.%I r WHERE storage.referenced_object(r.%I) = $1)', table_name, column_name),
           '' ORDER BY table_name, column_name), '')
  FROM tourvane_internal.file_references
$function$;

-- The records that name an object, counted in every registered column with the caller's own row rules
-- (records_naming_all: every one of them).
CREATE OR REPLACE FUNCTION storage.records_naming(p_object text)
 RETURNS bigint LANGUAGE plpgsql STABLE SET search_path TO 'pg_catalog' AS $function$
DECLARE
  total bigint;
BEGIN
  EXECUTE storage.records_naming_statement() INTO total USING p_object;
  RETURN total;
END
$function$;

-- Every record that names an object, whoever can read it.
CREATE OR REPLACE FUNCTION storage.records_naming_all(p_object text)
 RETURNS bigint LANGUAGE sql STABLE SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
  SELECT storage.records_naming(p_object)
$function$;

-- A new object under an address that records the uploader cannot read name already is refused: those
-- records were written before the file existed (or after an earlier file there was removed), and
-- their readers would read the new file. Replacing a stored object keeps its records.
CREATE OR REPLACE FUNCTION storage.refuse_address_named_by_others()
 RETURNS trigger LANGUAGE plpgsql SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_object text := NEW.bucket_id || '/' || NEW.name;
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') OR coalesce(tourvane.is_super_admin(), false)
     OR (SELECT u.found FROM storage.object_uploader(NEW.bucket_id, NEW.name) AS u) THEN
    RETURN NEW;
  END IF;
  IF storage.records_naming_all(v_object) > storage.records_naming(v_object) THEN
    RAISE EXCEPTION 'This file address is named by records of another account; store the file under a new name'
      USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$function$;

DROP TRIGGER IF EXISTS refuse_address_named_by_others ON storage.objects;
CREATE TRIGGER refuse_address_named_by_others BEFORE INSERT ON storage.objects
  FOR EACH ROW EXECUTE FUNCTION storage.refuse_address_named_by_others();

-- Who may call them: each routine is closed to every role, then opened to the roles named (NULL:
-- nobody but the owner; the definer functions that need it call it).
SELECT tourvane_internal.open_routines('PUBLIC, anon, authenticated, service_role',
  'storage.bucket_is_public(text)', 'storage.object_folder(text,text)');
SELECT tourvane_internal.open_routines('authenticated, service_role',
  'storage.file_row_folders(text,jsonb)', 'storage.folder_record_exists(text)',
  'storage.object_uploader(text,text)', 'storage.venue_spec_allowed(text,text)',
  'storage.records_naming(text)', 'storage.records_naming_all(text)', 'storage.records_naming_statement()');
SELECT tourvane_internal.open_routines('PUBLIC, authenticated, service_role',
  'storage.may_write_folder(text,text)', 'storage.percent_decoded(text)',
  'storage.reaches_folder(text,integer)', 'storage.referenced_object(text)');
SELECT tourvane_internal.open_routines('authenticated',
  'storage.make_upload_address(text,text,text,boolean,integer)', 'storage.use_upload_address(text,text,text)');
