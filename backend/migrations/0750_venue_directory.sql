-- The venue directory: one shared list of real venues that everyone reads,
-- also without signing in. Signed-in users seed new records; records change
-- only through the procedures below (super administrators' edits and
-- approvals, shared documents and nearby places appended one at a time).
-- Public submissions wait in venue_submissions, which no client role reaches.

-- ---------------------------------------------------------------- records
ALTER TABLE public.venues
  ADD COLUMN IF NOT EXISTS region text,
  ADD COLUMN IF NOT EXISTS postcode text,
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS website text,
  ADD COLUMN IF NOT EXISTS google_maps_url text,
  ADD COLUMN IF NOT EXISTS venue_type text,
  ADD COLUMN IF NOT EXISTS capacity integer,
  ADD COLUMN IF NOT EXISTS cap_band text,
  ADD COLUMN IF NOT EXISTS capacity_notes text,
  ADD COLUMN IF NOT EXISTS age_restriction text,
  ADD COLUMN IF NOT EXISTS parking_info text,
  ADD COLUMN IF NOT EXISTS wifi_info text,
  ADD COLUMN IF NOT EXISTS loading_dock_info text,
  ADD COLUMN IF NOT EXISTS stage_dimensions text,
  ADD COLUMN IF NOT EXISTS curfew text,
  ADD COLUMN IF NOT EXISTS quiet_hours text,
  ADD COLUMN IF NOT EXISTS freight_elevator text,
  ADD COLUMN IF NOT EXISTS power_info text,
  ADD COLUMN IF NOT EXISTS pa_system text,
  ADD COLUMN IF NOT EXISTS console text,
  ADD COLUMN IF NOT EXISTS monitor_system text,
  ADD COLUMN IF NOT EXISTS backline_available text,
  ADD COLUMN IF NOT EXISTS patch_info text,
  ADD COLUMN IF NOT EXISTS tech_specs_url text,
  ADD COLUMN IF NOT EXISTS production_office_phone text,
  ADD COLUMN IF NOT EXISTS box_office_phone text,
  ADD COLUMN IF NOT EXISTS accessibility_url text,
  ADD COLUMN IF NOT EXISTS accessibility_notes text,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS spec_pdf_urls jsonb DEFAULT '[]'::jsonb,
  ADD COLUMN IF NOT EXISTS nearby_places jsonb DEFAULT '[]'::jsonb,
  ADD COLUMN IF NOT EXISTS nearby_places_fetched_at timestamptz;

-- Two day sheets seeding the same venue at once: the second insert fails
-- with 23505, which the seeders count as success.
CREATE UNIQUE INDEX IF NOT EXISTS venues_google_place_id_key ON public.venues (google_place_id)
  WHERE google_place_id IS NOT NULL;
CREATE UNIQUE INDEX IF NOT EXISTS venues_name_city_country_key
  ON public.venues (lower(btrim(name)), lower(btrim(city)), coalesce(upper(btrim(country)), ''));
CREATE INDEX IF NOT EXISTS venues_name_idx ON public.venues (name);

-- ---------------------------------------------------------------- field lists
-- The directory fields of the public submission form.
CREATE FUNCTION tourvane_internal.venue_form_fields() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['name', 'city', 'country', 'region', 'postcode', 'address', 'venue_type', 'capacity', 'cap_band',
               'capacity_notes', 'age_restriction', 'phone', 'website', 'production_office_phone', 'box_office_phone',
               'loading_dock_info', 'parking_info', 'wifi_info', 'freight_elevator', 'curfew', 'quiet_hours',
               'stage_dimensions', 'power_info', 'pa_system', 'console', 'monitor_system', 'backline_available',
               'patch_info', 'tech_specs_url', 'accessibility_url', 'accessibility_notes']
$$;

-- The fields of the administrators' editor (the form's, the place id, the
-- map link and the position).
CREATE FUNCTION tourvane_internal.venue_editor_fields() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT tourvane_internal.venue_form_fields() || ARRAY['google_place_id', 'google_maps_url', 'latitude', 'longitude']
$$;

-- The category keys of nearby places.
CREATE FUNCTION tourvane_internal.nearby_categories() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['food', 'coffee', 'grocery', 'pharmacy', 'parking', 'atm', 'hospital', 'music_shop', 'laundry',
               'train_station']
$$;

-- A whole number from text as people write it: thousands separators (commas,
-- blanks) are dropped, "1,200" is 1200; any other text is null.
CREATE FUNCTION tourvane_internal.whole_number(p_text text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN cleaned ~ '^[0-9]{1,9}$' THEN cleaned::integer END
  FROM (SELECT regexp_replace(coalesce(p_text, ''), '[,\s]', '', 'g') AS cleaned) c
$$;

-- One field's value as the directory stores it: trimmed text, empty as null,
-- the capacity a whole number and the position decimal numbers.
CREATE FUNCTION tourvane_internal.venue_field_value(p_field text, p_value jsonb) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE
    WHEN t IS NULL THEN 'null'::jsonb
    WHEN p_field = 'capacity' THEN coalesce(to_jsonb(tourvane_internal.whole_number(t)), 'null'::jsonb)
    WHEN p_field IN ('latitude', 'longitude') THEN
      CASE WHEN t ~ '^-?[0-9]{1,3}(\.[0-9]{1,12})?$' THEN to_jsonb(t::numeric) ELSE 'null'::jsonb END
    ELSE to_jsonb(t)
  END
  FROM (SELECT nullif(btrim(CASE jsonb_typeof(p_value) WHEN 'string' THEN p_value #>> '{}'
                                                       WHEN 'number' THEN p_value #>> '{}' END), '') AS t) v
$$;

-- The allowed fields of an object, as stored values; other keys are dropped
-- and no statement is ever built from a key.
CREATE FUNCTION tourvane_internal.venue_values(p_data jsonb, p_fields text[]) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(jsonb_object_agg(e.key, tourvane_internal.venue_field_value(e.key, e.value)), '{}'::jsonb)
  FROM jsonb_each(CASE WHEN jsonb_typeof(p_data) = 'object' THEN p_data ELSE '{}'::jsonb END) e
  WHERE e.key = ANY (p_fields)
$$;

-- A record's fields as text, the way the form shows them.
CREATE FUNCTION tourvane_internal.venue_texts(p_venue public.venues, p_fields text[]) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT coalesce(jsonb_object_agg(f, to_jsonb(p_venue) ->> f), '{}'::jsonb) FROM unnest(p_fields) f
$$;

-- Writes stored values into a record by name (jsonb_populate_record), so
-- the record type, not a key, decides which column a value lands in.
CREATE FUNCTION tourvane_internal.write_venue(p_venue_id text, p_values jsonb) RETURNS public.venues
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v public.venues;
BEGIN
  SELECT * INTO v FROM public.venues WHERE id = p_venue_id FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  v := jsonb_populate_record(v, p_values);
  UPDATE public.venues SET
    name = v.name, city = v.city, country = v.country, region = v.region, postcode = v.postcode,
    google_place_id = v.google_place_id, address = v.address, phone = v.phone, website = v.website,
    google_maps_url = v.google_maps_url, venue_type = v.venue_type, capacity = v.capacity, cap_band = v.cap_band,
    capacity_notes = v.capacity_notes, age_restriction = v.age_restriction, parking_info = v.parking_info,
    wifi_info = v.wifi_info, loading_dock_info = v.loading_dock_info, stage_dimensions = v.stage_dimensions,
    curfew = v.curfew, quiet_hours = v.quiet_hours, freight_elevator = v.freight_elevator, power_info = v.power_info,
    pa_system = v.pa_system, console = v.console, monitor_system = v.monitor_system,
    backline_available = v.backline_available, patch_info = v.patch_info, tech_specs_url = v.tech_specs_url,
    production_office_phone = v.production_office_phone, box_office_phone = v.box_office_phone,
    accessibility_url = v.accessibility_url, accessibility_notes = v.accessibility_notes,
    latitude = v.latitude, longitude = v.longitude, updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  RETURN v;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.write_venue(text, jsonb) FROM PUBLIC;

-- ---------------------------------------------------------------- access
-- Everyone reads, also without signing in; signed-in users seed; changes
-- and deletions go through the procedures only.
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{}', read_rule = 'everyone', insert_rule = 'signed_in',
    update_rule = 'nobody', delete_rule = 'nobody'
WHERE table_name = 'venues';
DROP POLICY IF EXISTS venues_read ON public.venues;
DROP POLICY IF EXISTS venues_insert ON public.venues;
DROP POLICY IF EXISTS venues_update ON public.venues;
DROP POLICY IF EXISTS venues_delete ON public.venues;
DROP POLICY IF EXISTS venues_write ON public.venues;
CREATE POLICY venues_read ON public.venues FOR SELECT TO anon, authenticated USING (true);
CREATE POLICY venues_insert ON public.venues FOR INSERT TO authenticated WITH CHECK (true);

-- A seeded record names its seeder (filled by fill_created_by, which runs
-- after this trigger) and starts without shared documents or nearby places.
CREATE FUNCTION tourvane_internal.check_venue_seed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' THEN
    RETURN NEW;
  END IF;
  IF NEW.created_by IS NOT NULL AND NOT tourvane.is_me(NEW.created_by) THEN
    RAISE EXCEPTION 'a venue is seeded in the caller''s own name' USING ERRCODE = '42501';
  END IF;
  IF coalesce(NEW.spec_pdf_urls, '[]'::jsonb) <> '[]'::jsonb
     OR coalesce(NEW.nearby_places, '[]'::jsonb) <> '[]'::jsonb
     OR NEW.nearby_places_fetched_at IS NOT NULL THEN
    RAISE EXCEPTION 'shared documents and nearby places are added through their procedures' USING ERRCODE = '42501';
  END IF;
  NEW.spec_pdf_urls := '[]'::jsonb;
  NEW.nearby_places := '[]'::jsonb;
  RETURN NEW;
END
$$;
CREATE TRIGGER check_venue_seed BEFORE INSERT ON public.venues
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.check_venue_seed();

-- ---------------------------------------------------------------- submissions
CREATE TABLE public.venue_submissions (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  kind text NOT NULL CHECK (kind IN ('new_venue', 'edit_proposal')),
  venue_id text,
  proposed_data jsonb NOT NULL DEFAULT '{}'::jsonb,
  -- The record's texts when an edit was proposed: approval applies only what the submitter changed.
  base_data jsonb,
  submitter_email text NOT NULL CHECK (position('@' IN submitter_email) > 0),
  submitter_name text,
  submitter_relationship text,
  submitter_notes text,
  status text NOT NULL DEFAULT 'pending' CHECK (status IN ('pending', 'approved', 'rejected')),
  review_notes text,
  reviewed_by text,
  reviewed_at timestamptz,
  -- The confirmation secret is mailed once and kept only as its SHA-256.
  verification_hash text,
  verification_expires_at timestamptz,
  verification_mailed_at timestamptz,
  verified_at timestamptz
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.venue_submissions
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
CREATE UNIQUE INDEX venue_submissions_verification_key ON public.venue_submissions (verification_hash)
  WHERE verification_hash IS NOT NULL;
CREATE INDEX venue_submissions_queue_idx ON public.venue_submissions (status, created_at DESC)
  WHERE verified_at IS NOT NULL;
REVOKE ALL ON public.venue_submissions FROM anon, authenticated;
INSERT INTO tourvane_internal.access_rules (table_name, written) VALUES ('venue_submissions', 'server_only');
SELECT tourvane_internal.apply_access_rule('venue_submissions');

-- A submission as the moderation page reads it (never its secret).
CREATE FUNCTION tourvane_internal.venue_submission_json(s public.venue_submissions) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', s.id, 'kind', s.kind, 'venue_id', s.venue_id, 'proposed_data', s.proposed_data,
    'base_data', s.base_data, 'submitter_email', s.submitter_email, 'submitter_name', s.submitter_name,
    'submitter_relationship', s.submitter_relationship, 'submitter_notes', s.submitter_notes, 'status', s.status,
    'created_at', auth.iso(s.created_at), 'review_notes', s.review_notes, 'verified_at', auth.iso(s.verified_at))
$$;

CREATE FUNCTION tourvane_internal.require_super_admin() RETURNS void LANGUAGE plpgsql STABLE AS $$
BEGIN
  IF NOT coalesce(tourvane.is_super_admin(), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
END
$$;

-- Anyone proposes a new venue or an edit. The answer is only the
-- submission's id: the confirmation secret goes to the submitter's address
-- (send-venue-submission-verification), never to the client that submitted.
CREATE FUNCTION public.public_submit_venue(p_kind text, p_venue_id text, p_proposed_data jsonb, p_submitter_email text,
                                           p_submitter_name text DEFAULT NULL, p_submitter_relationship text DEFAULT NULL,
                                           p_submitter_notes text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  email text := btrim(coalesce(p_submitter_email, ''));
  proposed jsonb;
  v public.venues;
  base jsonb;
  new_id text;
BEGIN
  IF p_kind IS NULL OR p_kind NOT IN ('new_venue', 'edit_proposal') THEN
    RAISE EXCEPTION 'invalid_kind' USING ERRCODE = '22023';
  END IF;
  IF position('@' IN email) = 0 OR length(email) > 320 THEN
    RAISE EXCEPTION 'email_required' USING ERRCODE = '22023';
  END IF;
  -- Only the form's fields, as non-empty trimmed texts.
  SELECT coalesce(jsonb_object_agg(e.key, to_jsonb(btrim(e.value #>> '{}'))), '{}'::jsonb) INTO proposed
  FROM jsonb_each(CASE WHEN jsonb_typeof(p_proposed_data) = 'object' THEN p_proposed_data ELSE '{}'::jsonb END) e
  WHERE e.key = ANY (tourvane_internal.venue_form_fields())
    AND jsonb_typeof(e.value) IN ('string', 'number') AND btrim(e.value #>> '{}') <> '';
  IF p_kind = 'new_venue' THEN
    IF NOT (proposed ? 'name' AND proposed ? 'city') THEN
      RAISE EXCEPTION 'name_and_city_required' USING ERRCODE = '22023';
    END IF;
  ELSE
    SELECT * INTO v FROM public.venues WHERE id = p_venue_id;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
    END IF;
    base := tourvane_internal.venue_texts(v, tourvane_internal.venue_form_fields());
  END IF;
  INSERT INTO public.venue_submissions (kind, venue_id, proposed_data, base_data, submitter_email, submitter_name,
                                        submitter_relationship, submitter_notes)
  VALUES (p_kind, CASE WHEN p_kind = 'edit_proposal' THEN p_venue_id END, proposed, base, email,
          nullif(btrim(p_submitter_name), ''), nullif(btrim(p_submitter_relationship), ''),
          nullif(btrim(p_submitter_notes), ''))
  RETURNING id INTO new_id;
  RETURN jsonb_build_object('id', new_id);
END
$$;

-- The mailed secret confirms its submission once, within its lifetime.
CREATE FUNCTION public.public_verify_venue_submission(p_token text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  s public.venue_submissions;
BEGIN
  UPDATE public.venue_submissions
  SET verified_at = now(), verification_hash = NULL, updated_at = now()
  WHERE p_token IS NOT NULL AND verification_hash = encode(sha256(convert_to(p_token, 'UTF8')), 'hex')
    AND verified_at IS NULL AND verification_expires_at > now()
  RETURNING * INTO s;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'submission_not_found' USING ERRCODE = 'P0002';
  END IF;
  RETURN jsonb_build_object('id', s.id, 'kind', s.kind, 'venue_id', s.venue_id);
END
$$;
GRANT EXECUTE ON FUNCTION public.public_submit_venue(text, text, jsonb, text, text, text, text) TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.public_verify_venue_submission(text) TO anon, authenticated;

-- The moderation queue: confirmed submissions of one status, newest first.
CREATE FUNCTION public.admin_list_venue_submissions(p_status text DEFAULT 'pending') RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  RETURN (SELECT coalesce(jsonb_agg(tourvane_internal.venue_submission_json(s) ORDER BY s.created_at DESC), '[]'::jsonb)
          FROM public.venue_submissions s
          WHERE s.verified_at IS NOT NULL AND (p_status IS NULL OR s.status = p_status));
END
$$;

CREATE FUNCTION tourvane_internal.pending_venue_submission(p_submission_id text) RETURNS public.venue_submissions
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  s public.venue_submissions;
BEGIN
  SELECT * INTO s FROM public.venue_submissions WHERE id = p_submission_id AND verified_at IS NOT NULL FOR UPDATE;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'submission_not_found' USING ERRCODE = 'P0002';
  END IF;
  IF s.status <> 'pending' THEN
    RAISE EXCEPTION 'submission_not_pending' USING ERRCODE = '22023';
  END IF;
  RETURN s;
END
$$;

-- Approving a new venue creates the record; approving an edit applies the
-- fields whose proposed text differs from the record as it stood when the
-- edit was proposed, so untouched fields and later edits stay.
CREATE FUNCTION public.admin_approve_venue_submission(p_submission_id text, p_notes text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  s public.venue_submissions;
  changed jsonb;
  v public.venues;
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  s := tourvane_internal.pending_venue_submission(p_submission_id);
  IF s.kind = 'new_venue' THEN
    v := jsonb_populate_record(NULL::public.venues,
           tourvane_internal.venue_values(s.proposed_data, tourvane_internal.venue_form_fields())
           || jsonb_build_object('id', gen_random_uuid()::text, 'spec_pdf_urls', '[]'::jsonb, 'nearby_places', '[]'::jsonb));
    v.created_at := now();
    v.updated_at := now();
    BEGIN
      INSERT INTO public.venues SELECT v.*;
    EXCEPTION WHEN unique_violation THEN
      RAISE EXCEPTION 'venue_exists: a directory record of that name and city exists' USING ERRCODE = '23505';
    END;
  ELSE
    SELECT coalesce(jsonb_object_agg(e.key, e.value), '{}'::jsonb) INTO changed
    FROM jsonb_each(s.proposed_data) e
    WHERE e.key = ANY (tourvane_internal.venue_form_fields())
      AND btrim(e.value #>> '{}') IS DISTINCT FROM btrim(coalesce(s.base_data, '{}'::jsonb) ->> e.key);
    v := tourvane_internal.write_venue(s.venue_id, tourvane_internal.venue_values(changed, tourvane_internal.venue_form_fields()));
  END IF;
  UPDATE public.venue_submissions
  SET status = 'approved', review_notes = nullif(btrim(p_notes), ''), reviewed_by = tourvane.my_id(),
      reviewed_at = now(), updated_at = now()
  WHERE id = s.id;
  RETURN to_jsonb(v);
END
$$;

CREATE FUNCTION public.admin_reject_venue_submission(p_submission_id text, p_notes text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  s public.venue_submissions;
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  s := tourvane_internal.pending_venue_submission(p_submission_id);
  UPDATE public.venue_submissions
  SET status = 'rejected', review_notes = nullif(btrim(p_notes), ''), reviewed_by = tourvane.my_id(),
      reviewed_at = now(), updated_at = now()
  WHERE id = s.id RETURNING * INTO s;
  RETURN tourvane_internal.venue_submission_json(s);
END
$$;

-- ---------------------------------------------------------------- administrators' edits
CREATE FUNCTION public.admin_update_venue(p_venue_id text, p_patch jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  BEGIN
    RETURN to_jsonb(tourvane_internal.write_venue(p_venue_id,
                      tourvane_internal.venue_values(p_patch, tourvane_internal.venue_editor_fields())));
  EXCEPTION WHEN unique_violation THEN
    RAISE EXCEPTION 'venue_exists: another directory record has that name and city or place id' USING ERRCODE = '23505';
  END;
END
$$;

CREATE FUNCTION public.admin_delete_venue(p_venue_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  DELETE FROM public.venues WHERE id = p_venue_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- ---------------------------------------------------------------- shared documents
-- The public address of an object in "venue-specs" under a venue's folder,
-- on this server (the origin the caller's token was issued by). Answers the
-- object's name, or null for any other address.
CREATE FUNCTION tourvane_internal.venue_spec_object(p_venue_id text, p_url text) RETURNS text
LANGUAGE plpgsql STABLE SET search_path = pg_catalog AS $$
DECLARE
  origin text := regexp_replace(coalesce(auth.jwt() ->> 'iss', ''), '/auth/v1$', '');
  prefix text := origin || '/storage/v1/object/public/venue-specs/' || p_venue_id || '/';
  file text;
BEGIN
  IF origin !~ '^https?://[^/?#@\s]+$' OR p_venue_id IS NULL OR p_url IS NULL OR left(p_url, length(prefix)) <> prefix THEN
    RETURN NULL;
  END IF;
  file := substr(p_url, length(prefix) + 1);
  IF file !~ '^[A-Za-z0-9._-]+$' OR file IN ('.', '..') THEN
    RETURN NULL;
  END IF;
  RETURN p_venue_id || '/' || file;
END
$$;

-- Appends one shared document (atomically) once its file is stored under the
-- venue's folder; any other address is refused.
CREATE FUNCTION public.append_venue_spec_pdf(p_venue_id text, p_url text, p_filename text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  object_name text := tourvane_internal.venue_spec_object(p_venue_id, p_url);
  v public.venues;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501';
  END IF;
  IF NOT EXISTS (SELECT 1 FROM public.venues WHERE id = p_venue_id) THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  IF object_name IS NULL
     OR NOT EXISTS (SELECT 1 FROM storage.objects o WHERE o.bucket_id = 'venue-specs' AND o.name = object_name) THEN
    RAISE EXCEPTION 'invalid_url: only files stored in venue-specs under this venue are shared' USING ERRCODE = '22023';
  END IF;
  UPDATE public.venues
  SET spec_pdf_urls = coalesce(spec_pdf_urls, '[]'::jsonb) || jsonb_build_array(jsonb_build_object(
        'url', p_url, 'filename', coalesce(nullif(btrim(p_filename), ''), 'Venue spec.pdf'),
        'uploaded_at', auth.iso(now()), 'uploaded_by', tourvane.my_id())),
      updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  RETURN to_jsonb(v);
END
$$;

CREATE FUNCTION public.admin_remove_venue_spec_pdf(p_venue_id text, p_url text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v public.venues;
  object_name text;
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  UPDATE public.venues
  SET spec_pdf_urls = coalesce((SELECT jsonb_agg(e ORDER BY n) FROM jsonb_array_elements(spec_pdf_urls) WITH ORDINALITY AS d(e, n)
                                WHERE e ->> 'url' IS DISTINCT FROM p_url), '[]'::jsonb),
      updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  object_name := tourvane_internal.venue_spec_object(p_venue_id, p_url);
  IF object_name IS NOT NULL THEN
    DELETE FROM storage.objects WHERE bucket_id = 'venue-specs' AND name = object_name;
  END IF;
  RETURN to_jsonb(v);
END
$$;

-- ---------------------------------------------------------------- nearby places
CREATE FUNCTION public.append_venue_nearby_place(p_venue_id text, p_place jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  place_name text := nullif(btrim(p_place ->> 'name'), '');
  category text := p_place ->> 'category';
  v public.venues;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501';
  END IF;
  IF jsonb_typeof(p_place) IS DISTINCT FROM 'object' OR place_name IS NULL THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  IF category IS NULL OR NOT (category = ANY (tourvane_internal.nearby_categories())) THEN
    RAISE EXCEPTION 'invalid_category' USING ERRCODE = '22023';
  END IF;
  UPDATE public.venues
  SET nearby_places = coalesce(nearby_places, '[]'::jsonb) || jsonb_build_array(jsonb_build_object(
        'id', 'user-' || gen_random_uuid()::text, 'name', place_name,
        'address', nullif(btrim(p_place ->> 'address'), ''), 'lat', NULL, 'lng', NULL, 'category', category,
        'distance_m', NULL, 'rating', NULL, 'source', 'user', 'notes', nullif(btrim(p_place ->> 'notes'), ''),
        'added_by', tourvane.my_id())),
      updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  RETURN to_jsonb(v);
END
$$;

-- ---------------------------------------------------------------- storage "venue-specs"
-- Files live under an existing venue's folder. Day-sheet users store PDFs;
-- super administrators also pictures, office documents, text and CSV.
CREATE FUNCTION storage.venue_spec_allowed(p_name text, p_content_type text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p_name ~ '^[^/]+/[^/]+$'
     AND EXISTS (SELECT 1 FROM public.venues v WHERE v.id = split_part(p_name, '/', 1))
     AND (base = 'application/pdf'
          OR (coalesce(tourvane.is_super_admin(), false)
              AND (base LIKE 'image/%' OR base IN ('application/msword',
                     'application/vnd.openxmlformats-officedocument.wordprocessingml.document', 'application/vnd.ms-excel',
                     'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', 'text/plain', 'text/csv',
                     'application/octet-stream'))))
  FROM (SELECT lower(btrim(split_part(coalesce(p_content_type, ''), ';', 1))) AS base) t
$$;
REVOKE EXECUTE ON FUNCTION storage.venue_spec_allowed(text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION storage.venue_spec_allowed(text, text) TO authenticated, service_role;

CREATE POLICY objects_venue_specs_insert ON storage.objects AS RESTRICTIVE FOR INSERT TO authenticated
  WITH CHECK (bucket_id <> 'venue-specs' OR storage.venue_spec_allowed(name, content_type));
CREATE POLICY objects_venue_specs_update ON storage.objects AS RESTRICTIVE FOR UPDATE TO authenticated
  USING (true) WITH CHECK (bucket_id <> 'venue-specs' OR storage.venue_spec_allowed(name, content_type));

-- Everyone opens these files from the server's own address: types a browser
-- would run (HTML, scripts, SVG and other XML documents) are stored as plain
-- bytes. Runs before the policies above judge the type.
CREATE FUNCTION storage.neutralise_venue_spec_type() RETURNS trigger LANGUAGE plpgsql AS $$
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
$$;
CREATE TRIGGER neutralise_venue_spec_type BEFORE INSERT OR UPDATE ON storage.objects
  FOR EACH ROW EXECUTE FUNCTION storage.neutralise_venue_spec_type();

-- ---------------------------------------------------------------- the shared lookup cache
ALTER TABLE public.global_venue_details
  ADD COLUMN IF NOT EXISTS place_type text NOT NULL DEFAULT 'venue',
  ADD COLUMN IF NOT EXISTS address text,
  ADD COLUMN IF NOT EXISTS phone text,
  ADD COLUMN IF NOT EXISTS website text,
  ADD COLUMN IF NOT EXISTS google_place_id text,
  ADD COLUMN IF NOT EXISTS google_maps_url text,
  ADD COLUMN IF NOT EXISTS latitude numeric,
  ADD COLUMN IF NOT EXISTS longitude numeric,
  ADD COLUMN IF NOT EXISTS source text;
CREATE UNIQUE INDEX IF NOT EXISTS global_venue_details_lookup_key ON public.global_venue_details
  (lower(btrim(venue_name)), lower(btrim(city)), coalesce(upper(btrim(country)), ''), place_type);
