-- The public advance form: a promoter holding a request's token opens and
-- answers it without an account. Anonymous callers reach no advance table;
-- every read and write goes through these procedures, keyed by the token,
-- so one token reaches exactly its own request.

-- A request by its token, locked for the caller's transaction; nothing for
-- an unknown token.
CREATE FUNCTION tourvane.advance_request_by_token(p_token text) RETURNS public.advance_requests
LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT r FROM public.advance_requests r
  WHERE p_token IS NOT NULL AND btrim(p_token) <> '' AND r.token = p_token
  FOR UPDATE
$$;

-- Why a token cannot be used right now, or NULL when it can: 'invalid_link',
-- 'link_expired' or 'already_submitted'. Used by the procedures below and by
-- the server's upload and message functions.
CREATE FUNCTION tourvane.advance_token_refusal(r public.advance_requests) RETURNS text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN r.id IS NULL THEN 'invalid_link'
    WHEN EXISTS (SELECT 1 FROM public.advance_responses s WHERE s.advance_request_id = r.id) THEN 'already_submitted'
    WHEN r.expires_at IS NOT NULL AND r.expires_at < now() THEN 'link_expired'
  END
$$;

-- The template a request's form shows: the one the address names, else the
-- request's own, each only when it belongs to the request's tour; else the
-- tour's active template of the request's category.
CREATE FUNCTION tourvane_internal.advance_form_template(r public.advance_requests, p_template_id text)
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
CREATE FUNCTION public.open_advance_form(p_token text, p_template_id text DEFAULT NULL) RETURNS jsonb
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
CREATE FUNCTION public.submit_advance_form(p_token text, p_response_data text) RETURNS jsonb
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

GRANT EXECUTE ON FUNCTION public.open_advance_form(text, text) TO anon, authenticated;
GRANT EXECUTE ON FUNCTION public.submit_advance_form(text, text) TO anon, authenticated;
-- The server's upload and message functions check tokens with the same two helpers.
REVOKE EXECUTE ON FUNCTION tourvane.advance_request_by_token(text) FROM PUBLIC, anon, authenticated;
REVOKE EXECUTE ON FUNCTION tourvane.advance_token_refusal(public.advance_requests) FROM PUBLIC, anon, authenticated;
GRANT EXECUTE ON FUNCTION tourvane.advance_request_by_token(text) TO service_role;
GRANT EXECUTE ON FUNCTION tourvane.advance_token_refusal(public.advance_requests) TO service_role;
REVOKE EXECUTE ON FUNCTION tourvane_internal.advance_form_template(public.advance_requests, text) FROM PUBLIC;

-- The users who may edit a tour, as the tour's own checks decide for each of
-- the people tied to it. For the server only (notify-advance-response).
CREATE FUNCTION tourvane.tour_editor_ids(p_tour_id text) RETURNS SETOF text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  saved text := current_setting('request.jwt.claims', true);
  saved_sub text := current_setting('request.jwt.claim.sub', true);
  person record;
BEGIN
  FOR person IN SELECT u.id::text AS id, lower(u.email) AS email FROM auth.users u
                WHERE u.id::text IN (SELECT tourvane.tour_audience(p_tour_id)) LOOP
    PERFORM set_config('request.jwt.claims',
                       jsonb_build_object('sub', person.id, 'email', person.email, 'role', 'authenticated')::text, true);
    PERFORM set_config('request.jwt.claim.sub', '', true);
    IF tourvane.tour_level(p_tour_id) >= 3 THEN
      RETURN NEXT person.id;
    END IF;
  END LOOP;
  PERFORM set_config('request.jwt.claims', coalesce(saved, ''), true);
  PERFORM set_config('request.jwt.claim.sub', coalesce(saved_sub, ''), true);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane.tour_editor_ids(text) FROM PUBLIC, anon, authenticated;
GRANT EXECUTE ON FUNCTION tourvane.tour_editor_ids(text) TO service_role;

-- How far the caller reaches a tour (0 none, 1 view, 2 comment, 3 edit, 4 manage): the Advance page
-- offers its editing controls from level 3, as the tour's own policies decide.
CREATE FUNCTION public.my_tour_level(p_tour_id text) RETURNS int
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.tour_level(p_tour_id)
$$;
GRANT EXECUTE ON FUNCTION public.my_tour_level(text) TO authenticated;
