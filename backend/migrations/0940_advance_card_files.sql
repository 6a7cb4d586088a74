-- Advancing: the files a date's card sends with its advance e-mail, kept per
-- category on the date's contact group (JSON lists of {filename, url, size});
-- the files themselves live in the tour's folder of the private uploads
-- bucket, so every reader of the tour reaches them.
ALTER TABLE public.advance_contact_groups
  ADD COLUMN IF NOT EXISTS general_files jsonb,
  ADD COLUMN IF NOT EXISTS production_files jsonb,
  ADD COLUMN IF NOT EXISTS hospitality_files jsonb;

-- A day-sheet attachment may also name a file kept in its own tour's folder
-- (a file received by mail in the tour's advance conversation): the whole
-- tour reads that folder already, so naming it opens nothing new.
CREATE OR REPLACE FUNCTION tourvane_internal.check_attachment_object() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_object text := storage.referenced_object(NEW.file_url);
  v_me text := tourvane.my_id();
BEGIN
  IF v_object IS NULL OR v_me IS NULL OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND storage.referenced_object(OLD.file_url) IS NOT DISTINCT FROM v_object
     AND OLD.tour_id IS NOT DISTINCT FROM NEW.tour_id THEN
    RETURN NEW;
  END IF;
  IF EXISTS (SELECT 1 FROM storage.objects o
             WHERE o.bucket_id = split_part(v_object, '/', 1)
               AND o.name = substr(v_object, length(split_part(v_object, '/', 1)) + 2) AND o.owner = v_me) THEN
    RETURN NEW;
  END IF;
  IF NEW.tour_id IS NOT NULL AND split_part(substr(v_object, length(split_part(v_object, '/', 1)) + 2), '/', 1) = NEW.tour_id THEN
    RETURN NEW;
  END IF;
  IF NEW.tour_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.tourvane_attachments a
             WHERE storage.referenced_object(a.file_url) = v_object AND a.tour_id = NEW.tour_id AND a.id <> NEW.id) THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'An attachment can only name a file you uploaded or one already attached in this tour'
    USING ERRCODE = '42501';
END
$$;
