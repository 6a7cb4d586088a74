-- Copying a promoter's answers into the day sheet of their show date: the
-- times become schedule items of the day and the address the show date's.
-- The caller must edit the response's tour, and a chosen day must be one of
-- that tour's show dates.

-- Which answer goes where: the label (of either question set), the field
-- name the page shows, and the schedule item's title (NULL: the address).
CREATE FUNCTION tourvane_internal.advance_answer_targets() RETURNS TABLE (label text, field text, item_title text)
LANGUAGE sql IMMUTABLE AS $$
  VALUES ('Venue Address', 'venue_address', NULL),
         ('Tourvane Time', 'load_in_time', 'Load In'),
         ('Load In Time', 'load_in_time', 'Load In'),
         ('Sound Check Time', 'soundcheck_time', 'Soundcheck'),
         ('Doors Open Time', 'doors_time', 'Doors'),
         ('Stage Time', 'stage_time', 'Stage'),
         ('Curfew', 'curfew_time', 'Curfew')
$$;

-- Answers {needs_manual_selection, available_days} when the response's show
-- date is not one of the tour's and no day was chosen; {needs_confirmation,
-- existing_values, updates, tourvane_day_id} when values would be replaced
-- without p_confirm_overwrite; else writes and answers {success, venue_id,
-- tour_id, updated_fields, debug}.
CREATE FUNCTION public.copy_advance_response(p_response_id text, p_confirm_overwrite boolean DEFAULT false,
                                             p_manual_day_id text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  response public.advance_responses;
  answers jsonb;
  day public.tour_dates;
  updates jsonb := '{}'::jsonb;
  existing jsonb := '{}'::jsonb;
  target record;
  value text;
  current text;
  written int := 0;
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

  FOR target IN SELECT * FROM tourvane_internal.advance_answer_targets() LOOP
    value := nullif(btrim(answers ->> target.label), '');
    CONTINUE WHEN value IS NULL OR updates ? target.field;
    updates := updates || jsonb_build_object(target.field, value);
    IF target.item_title IS NULL THEN
      current := nullif(btrim(day.address), '');
    ELSE
      SELECT nullif(btrim(coalesce(s.start_time, s.time)), '') INTO current FROM public.tourvane_schedule_items s
      WHERE s.venue_id = day.id AND s.title = target.item_title ORDER BY s.created_at LIMIT 1;
    END IF;
    IF current IS NOT NULL AND current <> value THEN
      existing := existing || jsonb_build_object(target.field, jsonb_build_object('current', current, 'new', value));
    END IF;
  END LOOP;

  IF existing <> '{}'::jsonb AND NOT coalesce(p_confirm_overwrite, false) THEN
    RETURN jsonb_build_object('needs_confirmation', true, 'existing_values', existing, 'updates', updates,
                              'tourvane_day_id', day.id);
  END IF;

  FOR target IN SELECT DISTINCT ON (t.field) t.* FROM tourvane_internal.advance_answer_targets() t
                WHERE updates ? t.field ORDER BY t.field LOOP
    value := updates ->> target.field;
    IF target.item_title IS NULL THEN
      UPDATE public.tour_dates SET address = value WHERE id = day.id;
    ELSE
      UPDATE public.tourvane_schedule_items SET start_time = value
      WHERE id = (SELECT s.id FROM public.tourvane_schedule_items s WHERE s.venue_id = day.id AND s.title = target.item_title
                  ORDER BY s.created_at LIMIT 1);
      IF NOT FOUND THEN
        INSERT INTO public.tourvane_schedule_items (id, tour_id, venue_id, title, start_time, item_type, date_offset,
                                                    visibility_mode, visible_user_ids, created_by)
        VALUES (gen_random_uuid()::text, response.tour_id, day.id, target.item_title, value, 'show', 'day_of',
                'everyone', '[]'::jsonb, tourvane.my_id());
      END IF;
    END IF;
    written := written + 1;
  END LOOP;

  RETURN jsonb_build_object('success', true, 'venue_id', day.id, 'tour_id', response.tour_id, 'updated_fields', written,
    'debug', jsonb_build_object('form_fields_found', (SELECT coalesce(jsonb_agg(k), '[]'::jsonb) FROM jsonb_object_keys(answers) k),
                                'answers_data', answers));
END
$$;
GRANT EXECUTE ON FUNCTION public.copy_advance_response(text, boolean, text) TO authenticated;
