-- The public advance form a promoter opens and submits by its link, and the caller's level on a tour.
-- The one current definition of each function below: change it here, never in a migration.

-- The template a request's form shows: the one the address names, else the
-- request's own, each only when it belongs to the request's tour; else the
-- tour's active template of the request's category.
CREATE OR REPLACE FUNCTION tourvane_internal.advance_form_template(r public.advance_requests, p_template_id text)
RETURNS public.advance_form_templates
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t FROM public.advance_form_templates t
  WHERE t.tour_id = r.tour_id
    AND (t.id IN (nullif(p_template_id, ''), r.template_id)
         OR (t.name = r.category AND t.is_active IS TRUE))
  ORDER BY (t.id = nullif(p_template_id, '')) DESC NULLS LAST, (t.id = r.template_id) DESC NULLS LAST,
           t.updated_at DESC
  LIMIT 1
$$;

-- Opens the form: {state: 'invalid_link' | 'link_expired' | 'answered' | 'open', request, template}.
-- The first opening marks the request "opened".
CREATE OR REPLACE FUNCTION public.open_advance_form(p_token text, p_template_id text DEFAULT NULL) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  r public.advance_requests := tourvane.advance_request_by_token(p_token);
  refusal text := tourvane.advance_token_refusal(r);
  t public.advance_form_templates;
BEGIN
  IF refusal = 'invalid_link' THEN
    RETURN jsonb_build_object('state', 'invalid_link');
  ELSIF refusal = 'already_submitted' THEN
    RETURN jsonb_build_object('state', 'answered');
  ELSIF refusal = 'link_expired' THEN
    RETURN jsonb_build_object('state', 'link_expired');
  END IF;
  IF r.opened_at IS NULL THEN
    UPDATE public.advance_requests
    SET opened_at = now(), status = CASE WHEN status = 'submitted' THEN status ELSE 'opened' END
    WHERE id = r.id RETURNING * INTO r;
  END IF;
  t := tourvane_internal.advance_form_template(r, p_template_id);
  RETURN jsonb_build_object(
    'state', 'open',
    'request', jsonb_build_object('id', r.id, 'venue_name', r.venue_name, 'show_date', r.show_date,
                                  'category', r.category, 'status', r.status,
                                  'opened_at', auth.iso(r.opened_at), 'expires_at', auth.iso(r.expires_at)),
    'template', CASE WHEN t.id IS NULL THEN NULL ELSE
      jsonb_build_object('id', t.id, 'title', t.title, 'description', t.description,
                         'questions_json', t.questions_json) END);
END
$$;

-- Submits the form: the response takes its tour, show date and category from
-- the request, and the request becomes "submitted", in one transaction.
-- Refused (P0001 with the refusal as message) for an unknown, expired or
-- answered token. The answers come as JSON text of an object and are stored
-- as sent, so they keep the order of the form's questions.
CREATE OR REPLACE FUNCTION public.submit_advance_form(p_token text, p_response_data text) RETURNS jsonb
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  r public.advance_requests := tourvane.advance_request_by_token(p_token);
  refusal text := tourvane.advance_token_refusal(r);
  response_id text := gen_random_uuid()::text;
BEGIN
  IF refusal IS NOT NULL THEN
    RAISE EXCEPTION '%', refusal USING ERRCODE = 'P0001';
  END IF;
  BEGIN
    IF json_typeof(p_response_data::json) IS DISTINCT FROM 'object' THEN
      RAISE EXCEPTION 'answers_must_be_an_object';
    END IF;
  EXCEPTION WHEN others THEN
    RAISE EXCEPTION 'answers_must_be_an_object' USING ERRCODE = '22023';
  END;
  INSERT INTO public.advance_responses (id, advance_request_id, tour_id, venue_id, category, response_data, submitted_at)
  VALUES (response_id, r.id, r.tour_id, r.venue_id, r.category, p_response_data, now());
  UPDATE public.advance_requests SET status = 'submitted' WHERE id = r.id;
  RETURN jsonb_build_object('id', response_id, 'status', 'submitted');
END
$$;

-- How far the caller reaches a tour (0 none, 1 view, 2 comment, 3 edit, 4 manage): the Advance page
-- offers its editing controls from level 3, as the tour's own policies decide.
CREATE OR REPLACE FUNCTION public.my_tour_level(p_tour_id text) RETURNS int
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.tour_level(p_tour_id)
$$;

GRANT EXECUTE ON FUNCTION public.open_advance_form(text, text) TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.submit_advance_form(text, text) TO anon, authenticated;
REVOKE EXECUTE ON FUNCTION tourvane_internal.advance_form_template(public.advance_requests, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.my_tour_level(text) TO authenticated;
