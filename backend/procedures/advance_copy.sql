-- Copying a promoter's advance answers into the show day's records (venue, contacts, schedule, notes).
-- The one current definition of each function below: change it here, never in a migration.

-- Which answer goes where: the question's label (of either question set), the
-- field name the page shows, the kind of record and its place in it:
--   schedule: the item's title (and its type in place2);
--   address:  the show date's own address;
--   venue:    a column of the day's venue details;
--   contact:  a column of the day's contact whose role is place2;
--   note:     a note of the section `place`.
-- One row a label.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_answer_targets()
  RETURNS TABLE (label text, field text, kind text, place text, place2 text)
LANGUAGE sql IMMUTABLE AS $$
  VALUES ('Venue Address', 'venue_address', 'address', NULL, NULL),
         ('Tourvane Time', 'load_in_time', 'schedule', 'Load In', 'tourvane'),
         ('Load In Time', 'load_in_time', 'schedule', 'Load In', 'tourvane'),
         ('Sound Check Time', 'soundcheck_time', 'schedule', 'Soundcheck', 'soundcheck'),
         ('Doors Open Time', 'doors_time', 'schedule', 'Doors', 'doors'),
         ('Stage Time', 'stage_time', 'schedule', 'Stage', 'headline'),
         ('Curfew', 'curfew_time', 'schedule', 'Curfew', 'curfew'),
         ('Venue Contact Name', 'venue_contact_name', 'contact', 'name', 'Venue Contact'),
         ('Venue Contact Email', 'venue_contact_email', 'contact', 'email', 'Venue Contact'),
         ('Venue Contact Phone', 'venue_contact_phone', 'contact', 'phone', 'Venue Contact'),
         ('Production Manager Name', 'production_manager_name', 'contact', 'name', 'Production Manager'),
         ('Production Manager Email', 'production_manager_email', 'contact', 'email', 'Production Manager'),
         ('Production Manager Phone', 'production_manager_phone', 'contact', 'phone', 'Production Manager'),
         ('Hospitality Contact Name', 'hospitality_contact_name', 'contact', 'name', 'Hospitality Contact'),
         ('Hospitality Contact Email', 'hospitality_contact_email', 'contact', 'email', 'Hospitality Contact'),
         ('Hospitality Contact Phone', 'hospitality_contact_phone', 'contact', 'phone', 'Hospitality Contact'),
         ('Stage Dimensions', 'stage_dimensions', 'venue', 'stage_dimensions', NULL),
         ('Stage Dimensions (W x D x H)', 'stage_dimensions', 'venue', 'stage_dimensions', NULL),
         ('Power Available', 'power_info', 'venue', 'power_info', NULL),
         ('Parking Available?', 'parking_info', 'venue', 'parking_info', NULL),
         ('PA System Details', 'pa_system_details', 'note', 'production', NULL),
         ('Lighting Rig Details', 'lighting_rig_details', 'note', 'production', NULL),
         ('Backline Available', 'backline_available', 'note', 'stage', NULL),
         ('Crew Catering Provided?', 'crew_catering_provided', 'note', 'catering', NULL),
         ('Production Notes', 'production_notes', 'note', 'production', NULL),
         ('Dressing Room Details', 'dressing_room_details', 'note', 'green_room', NULL),
         ('Catering Details', 'catering_details', 'note', 'catering', NULL),
         ('Catering Provided', 'catering_provided', 'note', 'catering', NULL),
         ('Guest List Allocation', 'guest_list_allocation', 'note', 'guest_tickets', NULL),
         ('VIP/Press Area Available?', 'vip_press_area_available', 'note', 'guest_tickets', NULL),
         ('Security Arrangements', 'security_arrangements', 'note', 'general', NULL),
         ('Hospitality Notes', 'hospitality_notes', 'note', 'green_room', NULL),
         ('Additional Notes', 'additional_notes', 'note', 'general', NULL)
$$;

-- A text with HTML's special characters escaped.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_html_text(p_text text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(replace(replace(replace(p_text, '&', '&amp;'), '<', '&lt;'), '>', '&gt;'), '"', '&quot;')
$$;

-- The note that holds one answer: its label in bold, then the answer, both
-- with HTML's special characters escaped; a note is the answer's when it
-- starts with the label's part.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_answer_note_start(p_label text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT '<p><strong>' || tourvane_internal.advance_html_text(p_label) || ':</strong> '
$$;

-- The whole note of one answer.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_answer_note(p_label text, p_value text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT tourvane_internal.advance_answer_note_start(p_label) || tourvane_internal.advance_html_text(p_value) || '</p>'
$$;

-- The answer a note holds, as the page shows it.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_note_answer(p_label text, p_content text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT replace(replace(replace(replace(
           regexp_replace(substr(p_content, length(tourvane_internal.advance_answer_note_start(p_label)) + 1), '</p>$', ''),
           '&quot;', '"'), '&gt;', '>'), '&lt;', '<'), '&amp;', '&')
$$;

-- The day's note holding the answer to a label in a section, if any.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_answer_note_id(p_day text, p_section text, p_label text) RETURNS text
LANGUAGE sql STABLE AS $$
  SELECT n.id FROM public.tourvane_notes n
  WHERE n.venue_id = p_day AND n.section = p_section
    AND starts_with(n.content, tourvane_internal.advance_answer_note_start(p_label))
  ORDER BY n.created_at LIMIT 1
$$;

-- Every answer of a response with its target; text answers of questions the
-- table does not name become notes of the form's own section.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_answer_places(p_answers jsonb, p_category text)
  RETURNS TABLE (label text, value text, field text, kind text, place text, place2 text)
LANGUAGE sql STABLE AS $$
  SELECT a.key, btrim(a.value #>> '{}'),
         coalesce(t.field, 'note_' || trim(BOTH '_' FROM regexp_replace(lower(a.key), '[^a-z0-9]+', '_', 'g'))),
         coalesce(t.kind, 'note'),
         coalesce(t.place, CASE p_category WHEN 'production' THEN 'production' WHEN 'hospitality' THEN 'green_room'
                                           ELSE 'general' END),
         t.place2
  FROM jsonb_each(p_answers) a
  LEFT JOIN tourvane_internal.advance_answer_targets() t ON t.label = a.key
  WHERE jsonb_typeof(a.value) IN ('string', 'number') AND btrim(a.value #>> '{}') <> ''
$$;

-- Whether a text is a clock time a time of day can hold: "7:05", "19:30", not "24:30" or "12:75".
CREATE OR REPLACE FUNCTION tourvane_internal.advance_is_clock_time(p_text text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce(p_text ~ '^([01]?[0-9]|2[0-3]):[0-5][0-9]$', false)
$$;

-- An item's end moved by as much as its start moves; unchanged when any of
-- the three is not a clock time.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_moved_end(p_start text, p_end text, p_new_start text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN tourvane_internal.advance_is_clock_time(p_start) AND tourvane_internal.advance_is_clock_time(p_end)
                   AND tourvane_internal.advance_is_clock_time(p_new_start)
              THEN to_char(p_end::time + (p_new_start::time - p_start::time), 'HH24:MI')
              ELSE p_end END
$$;

-- A title as it is compared with an item's name: its letters and digits, in lower case.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_title_key(p_title text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(lower(coalesce(p_title, '')), '[^[:alnum:]]+', '', 'g')
$$;

-- The day's items that a copied time of one type may change, earliest first:
-- the items of that type, else general items whose title is the item's name
-- (p_name; these are guesses).
CREATE OR REPLACE FUNCTION tourvane_internal.advance_schedule_candidates(p_day text, p_type text, p_name text)
  RETURNS TABLE (id text, title text, start_time text, end_time text, guess boolean)
LANGUAGE sql STABLE AS $$
  WITH day_items AS (
    SELECT s.* FROM public.tourvane_schedule_items s
    WHERE s.venue_id = p_day AND coalesce(s.date_offset, 'day_of') = 'day_of'
  ), typed AS (
    SELECT *, false AS guess FROM day_items WHERE item_type = p_type
  ), named AS (
    SELECT *, true AS guess FROM day_items
    WHERE coalesce(nullif(item_type, ''), 'general') = 'general'
      AND tourvane_internal.advance_title_key(title) = tourvane_internal.advance_title_key(p_name)
      AND tourvane_internal.advance_title_key(p_name) <> ''
  ), found AS (
    SELECT * FROM typed
    UNION ALL
    SELECT * FROM named WHERE NOT EXISTS (SELECT 1 FROM typed)
  )
  SELECT f.id, f.title, nullif(btrim(coalesce(f.start_time, f.time)), ''), nullif(btrim(f.end_time), ''), f.guess
  FROM found f
  ORDER BY nullif(btrim(coalesce(f.start_time, f.time)), '') NULLS LAST, f.created_at, f.id
$$;

-- Answers {needs_manual_selection, available_days} when the response's show
-- date is not one of the tour's and no day was chosen; {needs_confirmation,
-- existing_values, updates, tourvane_day_id} when values would be replaced
-- without p_confirm_overwrite; else writes and answers {success, venue_id,
-- tour_id, updated_fields, unchanged_fields, debug}.
CREATE OR REPLACE FUNCTION public.copy_advance_response(p_response_id text, p_confirm_overwrite boolean DEFAULT false,
                                             p_manual_day_id text DEFAULT NULL,
                                             p_schedule_items jsonb DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  response public.advance_responses;
  answers jsonb;
  day public.tour_dates;
  updates jsonb := '{}'::jsonb;
  existing jsonb := '{}'::jsonb;
  places jsonb := '[]'::jsonb;
  target record;
  current text;
  question jsonb;
  candidates jsonb;
  picked jsonb;
  row_id text;
  written int := 0;
  unchanged int := 0;
BEGIN
  SELECT * INTO response FROM public.advance_responses WHERE id = p_response_id;
  IF NOT FOUND OR NOT coalesce(tourvane.can_edit_tour(response.tour_id), false) THEN
    RAISE EXCEPTION 'response_not_found_or_not_editable' USING ERRCODE = '42501';
  END IF;
  BEGIN
    answers := response.response_data::jsonb;
  EXCEPTION WHEN others THEN
    answers := '{}'::jsonb;
  END;
  IF jsonb_typeof(answers) IS DISTINCT FROM 'object' THEN answers := '{}'::jsonb; END IF;

  IF nullif(p_manual_day_id, '') IS NOT NULL THEN
    SELECT * INTO day FROM public.tour_dates WHERE id = p_manual_day_id AND tour_id = response.tour_id;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'manual_day_not_of_this_tour' USING ERRCODE = '22023';
    END IF;
  ELSE
    SELECT * INTO day FROM public.tour_dates WHERE id = response.venue_id AND tour_id = response.tour_id;
    IF NOT FOUND THEN
      RETURN jsonb_build_object('needs_manual_selection', true, 'available_days', coalesce((
        SELECT jsonb_agg(jsonb_build_object('id', d.id, 'venue_name', d.name, 'city', d.city, 'date', d.date) ORDER BY d.date)
        FROM public.tour_dates d WHERE d.tour_id = response.tour_id), '[]'::jsonb));
    END IF;
  END IF;

  -- What the day sheet holds now for each answer; the first answer of a field wins.
  FOR target IN SELECT DISTINCT ON (p.field) p.* FROM tourvane_internal.advance_answer_places(answers, response.category) p
                ORDER BY p.field, p.label LOOP
    question := NULL;
    picked := NULL;
    IF target.kind = 'schedule' THEN
      SELECT coalesce(jsonb_agg(to_jsonb(c)), '[]'::jsonb) INTO candidates
      FROM tourvane_internal.advance_schedule_candidates(day.id, target.place2, target.place) c;
      IF EXISTS (SELECT 1 FROM jsonb_array_elements(candidates) c WHERE c ->> 'start_time' IS NOT DISTINCT FROM target.value) THEN
        unchanged := unchanged + 1;
        CONTINUE;
      END IF;
      -- The caller's pick among several, else the first; "new" adds an item beside them.
      IF p_schedule_items ->> target.field = 'new' THEN
        picked := NULL;
      ELSE
        SELECT c INTO picked FROM jsonb_array_elements(candidates) c
        WHERE c ->> 'id' = p_schedule_items ->> target.field;
        picked := coalesce(picked, candidates -> 0);
      END IF;
      current := picked ->> 'start_time';
      IF picked IS NOT NULL THEN
        question := jsonb_build_object('item', picked ->> 'title');
        IF jsonb_array_length(candidates) > 1 THEN
          question := question || jsonb_build_object('choices', (SELECT jsonb_agg(c - 'guess') FROM jsonb_array_elements(candidates) c));
        END IF;
        IF (picked ->> 'guess')::boolean THEN
          question := question || jsonb_build_object('guess', true);
        END IF;
      END IF;
    ELSE
      current := CASE target.kind
        WHEN 'address' THEN day.address
        WHEN 'venue' THEN (SELECT to_jsonb(v) ->> target.place FROM public.tourvane_venue_details v
                           WHERE v.venue_id = day.id AND v.visibility_mode IS DISTINCT FROM 'canonical_hidden'
                           ORDER BY v.created_at LIMIT 1)
        WHEN 'contact' THEN (SELECT to_jsonb(c) ->> target.place FROM public.tourvane_contacts c
                             WHERE c.venue_id = day.id AND c.role = target.place2 ORDER BY c.created_at LIMIT 1)
        ELSE (SELECT tourvane_internal.advance_note_answer(target.label, n.content) FROM public.tourvane_notes n
              WHERE n.id = tourvane_internal.advance_answer_note_id(day.id, target.place, target.label))
      END;
      current := nullif(btrim(current), '');
      IF current IS NOT DISTINCT FROM target.value THEN
        unchanged := unchanged + 1;
        CONTINUE;
      END IF;
    END IF;
    places := places || jsonb_build_array(to_jsonb(target) || jsonb_build_object('item_id', picked ->> 'id'));
    updates := updates || jsonb_build_object(target.field, target.value);
    IF current IS NOT NULL OR question ? 'choices' OR question ? 'guess' THEN
      existing := existing || jsonb_build_object(target.field,
        jsonb_build_object('current', current, 'new', target.value) || coalesce(question, '{}'::jsonb));
    END IF;
  END LOOP;

  IF existing <> '{}'::jsonb AND NOT coalesce(p_confirm_overwrite, false) THEN
    RETURN jsonb_build_object('needs_confirmation', true, 'existing_values', existing, 'updates', updates,
                              'tourvane_day_id', day.id);
  END IF;

  FOR target IN SELECT * FROM jsonb_to_recordset(places)
                  AS p(label text, value text, field text, kind text, place text, place2 text, item_id text) ORDER BY p.field LOOP
    IF target.kind = 'address' THEN
      UPDATE public.tour_dates SET address = target.value WHERE id = day.id;
    ELSIF target.kind = 'schedule' THEN
      IF target.item_id IS NOT NULL THEN
        UPDATE public.tourvane_schedule_items s
        SET end_time = tourvane_internal.advance_moved_end(coalesce(s.start_time, s.time), s.end_time, target.value),
            start_time = target.value, time = target.value
        WHERE s.id = target.item_id;
      ELSE
        INSERT INTO public.tourvane_schedule_items (id, tour_id, venue_id, tour_date_id, title, start_time, time, item_type,
                                                    date_offset, visibility_mode, visible_user_ids, created_by)
        VALUES (gen_random_uuid()::text, response.tour_id, day.id, day.id, target.place, target.value, target.value,
                target.place2, 'day_of', 'everyone', '[]'::jsonb, tourvane.my_id());
      END IF;
    ELSIF target.kind = 'venue' THEN
      SELECT v.id INTO row_id FROM public.tourvane_venue_details v
      WHERE v.venue_id = day.id AND v.visibility_mode IS DISTINCT FROM 'canonical_hidden' ORDER BY v.created_at LIMIT 1;
      IF row_id IS NULL THEN
        row_id := gen_random_uuid()::text;
        INSERT INTO public.tourvane_venue_details (id, tour_id, venue_id, tour_date_id, venue_type, visibility_mode,
                                                   visible_user_ids, created_by)
        VALUES (row_id, response.tour_id, day.id, day.id, 'other', 'everyone', '[]'::jsonb, tourvane.my_id());
      END IF;
      EXECUTE format('UPDATE public.tourvane_venue_details SET %I = $1 WHERE id = $2', target.place)
        USING target.value, row_id;
    ELSIF target.kind = 'contact' THEN
      SELECT c.id INTO row_id FROM public.tourvane_contacts c
      WHERE c.venue_id = day.id AND c.role = target.place2 ORDER BY c.created_at LIMIT 1;
      IF row_id IS NULL THEN
        row_id := gen_random_uuid()::text;
        INSERT INTO public.tourvane_contacts (id, tour_id, venue_id, tour_date_id, name, role, visibility_mode,
                                              visible_user_ids, created_by)
        VALUES (row_id, response.tour_id, day.id, day.id, target.place2, target.place2, 'everyone', '[]'::jsonb,
                tourvane.my_id());
      END IF;
      EXECUTE format('UPDATE public.tourvane_contacts SET %I = $1 WHERE id = $2', target.place)
        USING target.value, row_id;
    ELSE
      UPDATE public.tourvane_notes SET content = tourvane_internal.advance_answer_note(target.label, target.value)
      WHERE id = tourvane_internal.advance_answer_note_id(day.id, target.place, target.label);
      IF NOT FOUND THEN
        INSERT INTO public.tourvane_notes (id, tour_id, venue_id, tour_date_id, section, content, status, sort_order,
                                           visibility_mode, visible_user_ids, created_by)
        VALUES (gen_random_uuid()::text, response.tour_id, day.id, day.id, target.place,
                tourvane_internal.advance_answer_note(target.label, target.value), 'approved',
                (SELECT count(*) FROM public.tourvane_notes n WHERE n.venue_id = day.id AND n.section = target.place),
                'everyone', '[]'::jsonb, tourvane.my_id());
      END IF;
    END IF;
    row_id := NULL;
    written := written + 1;
  END LOOP;

  RETURN jsonb_build_object('success', true, 'venue_id', day.id, 'tour_id', response.tour_id, 'updated_fields', written,
    'unchanged_fields', unchanged,
    'debug', jsonb_build_object('form_fields_found', (SELECT coalesce(jsonb_agg(k), '[]'::jsonb) FROM jsonb_object_keys(answers) k),
                                'answers_data', answers));
END
$$;

GRANT EXECUTE ON FUNCTION public.copy_advance_response(text, boolean, text, jsonb) TO authenticated;
