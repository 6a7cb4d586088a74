-- The venue directory: public submissions and their confirmation, and the super administrators' edits.
-- The one current definition of each function below: change it here, never in a migration.

-- A whole number from text as people write it: thousands separators (commas,
-- blanks) are dropped, "1,200" is 1200; any other text is null.
CREATE OR REPLACE FUNCTION tourvane_internal.whole_number(p_text text) RETURNS integer LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN cleaned ~ '^[0-9]{1,9}$' THEN cleaned::integer END
  FROM (SELECT regexp_replace(coalesce(p_text, ''), '[,\s]', '', 'g') AS cleaned) c
$$;

-- The category keys of nearby places.
CREATE OR REPLACE FUNCTION tourvane_internal.nearby_categories() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['food', 'coffee', 'grocery', 'pharmacy', 'parking', 'atm', 'hospital', 'music_shop', 'laundry',
               'train_station']
$$;

-- A record's fields as text, the way the form shows them.
CREATE OR REPLACE FUNCTION tourvane_internal.venue_texts(p_venue public.venues, p_fields text[]) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT coalesce(jsonb_object_agg(f, to_jsonb(p_venue) ->> f), '{}'::jsonb) FROM unnest(p_fields) f
$$;

-- The allowed fields of an object, as stored values; other keys are dropped
-- and no statement is ever built from a key.
CREATE OR REPLACE FUNCTION tourvane_internal.venue_values(p_data jsonb, p_fields text[]) RETURNS jsonb
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(jsonb_object_agg(e.key, tourvane_internal.venue_field_value(e.key, e.value)), '{}'::jsonb)
  FROM jsonb_each(CASE WHEN jsonb_typeof(p_data) = 'object' THEN p_data ELSE '{}'::jsonb END) e
  WHERE e.key = ANY (p_fields)
$$;

-- One field's value as the directory stores it: trimmed text, empty as null,
-- the capacity a whole number and the position decimal numbers.
CREATE OR REPLACE FUNCTION tourvane_internal.venue_field_value(p_field text, p_value jsonb) RETURNS jsonb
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

-- ---------------------------------------------------------------- field lists
-- The directory fields of the public submission form.
CREATE OR REPLACE FUNCTION tourvane_internal.venue_form_fields() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['name', 'city', 'country', 'region', 'postcode', 'address', 'venue_type', 'capacity', 'cap_band',
               'capacity_notes', 'age_restriction', 'phone', 'website', 'production_office_phone', 'box_office_phone',
               'loading_dock_info', 'parking_info', 'wifi_info', 'freight_elevator', 'curfew', 'quiet_hours',
               'stage_dimensions', 'power_info', 'pa_system', 'console', 'monitor_system', 'backline_available',
               'patch_info', 'tech_specs_url', 'accessibility_url', 'accessibility_notes']
$$;

-- The fields of the administrators' editor (the form's, the place id, the
-- map link and the position).
CREATE OR REPLACE FUNCTION tourvane_internal.venue_editor_fields() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT tourvane_internal.venue_form_fields() || ARRAY['google_place_id', 'google_maps_url', 'latitude', 'longitude']
$$;

-- ---------------------------------------------------------------- shared documents
-- The public address of an object in "venue-specs" under a venue's folder,
-- on this server (the origin the caller's token was issued by). Answers the
-- object's name, or null for any other address.
CREATE OR REPLACE FUNCTION tourvane_internal.venue_spec_object(p_venue_id text, p_url text) RETURNS text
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

-- A submission as the moderation page reads it (never its secret).
CREATE OR REPLACE FUNCTION tourvane_internal.venue_submission_json(s public.venue_submissions) RETURNS jsonb
LANGUAGE sql STABLE AS $$
  SELECT jsonb_build_object('id', s.id, 'kind', s.kind, 'venue_id', s.venue_id, 'proposed_data', s.proposed_data,
    'base_data', s.base_data, 'submitter_email', s.submitter_email, 'submitter_name', s.submitter_name,
    'submitter_relationship', s.submitter_relationship, 'submitter_notes', s.submitter_notes, 'status', s.status,
    'created_at', auth.iso(s.created_at), 'review_notes', s.review_notes, 'verified_at', auth.iso(s.verified_at))
$$;

-- A submission still waiting for a decision; refused otherwise.
CREATE OR REPLACE FUNCTION tourvane_internal.pending_venue_submission(p_submission_id text) RETURNS public.venue_submissions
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

-- A seeded record names its seeder (filled by fill_created_by, which runs
-- after this trigger) and starts without shared documents or nearby places.
CREATE OR REPLACE FUNCTION tourvane_internal.check_venue_seed() RETURNS trigger LANGUAGE plpgsql AS $$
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

-- Writes stored values into a record by name (jsonb_populate_record), so
-- the record type, not a key, decides which column a value lands in.
CREATE OR REPLACE FUNCTION tourvane_internal.write_venue(p_venue_id text, p_values jsonb) RETURNS public.venues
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

-- Anyone proposes a new venue or an edit. The answer is only the
-- submission's id: the confirmation secret goes to the submitter's address
-- (send-venue-submission-verification), never to the client that submitted.
CREATE OR REPLACE FUNCTION public.public_submit_venue(p_kind text, p_venue_id text, p_proposed_data jsonb, p_submitter_email text,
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
CREATE OR REPLACE FUNCTION public.public_verify_venue_submission(p_token text) RETURNS jsonb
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

-- The moderation queue: confirmed submissions of one status, newest first.
CREATE OR REPLACE FUNCTION public.admin_list_venue_submissions(p_status text DEFAULT 'pending') RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  RETURN (SELECT coalesce(jsonb_agg(tourvane_internal.venue_submission_json(s) ORDER BY s.created_at DESC), '[]'::jsonb)
          FROM public.venue_submissions s
          WHERE s.verified_at IS NOT NULL AND (p_status IS NULL OR s.status = p_status));
END
$$;

-- Approving a new venue creates the record; approving an edit applies the
-- fields whose proposed text differs from the record as it stood when the
-- edit was proposed, so untouched fields and later edits stay.
CREATE OR REPLACE FUNCTION public.admin_approve_venue_submission(p_submission_id text, p_notes text DEFAULT NULL) RETURNS jsonb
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

-- A super administrator rejects a pending submission, with an optional note.
CREATE OR REPLACE FUNCTION public.admin_reject_venue_submission(p_submission_id text, p_notes text DEFAULT NULL) RETURNS jsonb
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
CREATE OR REPLACE FUNCTION public.admin_update_venue(p_venue_id text, p_patch jsonb) RETURNS jsonb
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

-- A super administrator deletes a venue of the directory.
CREATE OR REPLACE FUNCTION public.admin_delete_venue(p_venue_id text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.require_super_admin();
  DELETE FROM public.venues WHERE id = p_venue_id;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
END
$$;

-- Appends one shared document (atomically) once its file is stored under the
-- venue's folder; any other address is refused.
CREATE OR REPLACE FUNCTION public.append_venue_spec_pdf(p_venue_id text, p_url text, p_filename text DEFAULT NULL) RETURNS jsonb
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

-- A super administrator removes a specification PDF from a venue.
CREATE OR REPLACE FUNCTION public.admin_remove_venue_spec_pdf(p_venue_id text, p_url text) RETURNS jsonb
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

-- ---------------------------------------------------------------- nearby places added by users
-- Checked and capped: a known category, a name, and short texts.
CREATE OR REPLACE FUNCTION public.append_venue_nearby_place(p_venue_id text, p_place jsonb) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  place_name text;
  category text;
  v public.venues;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501';
  END IF;
  IF jsonb_typeof(p_place) IS DISTINCT FROM 'object' THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  place_name := left(nullif(btrim(p_place ->> 'name'), ''), 120);
  category := btrim(p_place ->> 'category');
  IF place_name IS NULL THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  IF category IS NULL OR NOT (category = ANY (tourvane_internal.nearby_categories())) THEN
    RAISE EXCEPTION 'invalid_category' USING ERRCODE = '22023';
  END IF;
  UPDATE public.venues
  SET nearby_places = coalesce(nearby_places, '[]'::jsonb) || jsonb_build_array(jsonb_build_object(
        'id', 'user-' || gen_random_uuid()::text, 'name', place_name,
        'address', left(nullif(btrim(p_place ->> 'address'), ''), 300), 'lat', NULL, 'lng', NULL, 'category', category,
        'distance_m', NULL, 'rating', NULL, 'source', 'user', 'notes', left(nullif(btrim(p_place ->> 'notes'), ''), 500),
        'added_by', tourvane.my_id())),
      updated_at = now()
  WHERE id = p_venue_id RETURNING * INTO v;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'venue_not_found' USING ERRCODE = 'P0002';
  END IF;
  RETURN to_jsonb(v);
END
$$;

GRANT EXECUTE ON FUNCTION public.public_submit_venue(text, text, jsonb, text, text, text, text) TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.public_verify_venue_submission(text) TO anon, authenticated;
