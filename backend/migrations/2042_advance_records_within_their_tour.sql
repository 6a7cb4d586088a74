-- Advance conversations stay within one tour: a thread names a request of
-- its own tour, a message a thread and a request of its own tour, and so do
-- the promoter's messages and form answers. The servers' functions look
-- threads up within the request's tour as well; this keeps the rows written
-- by anyone (a custom thread is written by the page) from naming another
-- tour's request, whose team's next reply would otherwise take that thread's
-- subject and be filed in a tour they cannot see.

-- Each pair of arguments is a column and the table of schema public whose
-- record it names; the record must exist and carry the row's own tour_id.
-- Checked when the row is written with the column set, or when it changes.
CREATE FUNCTION tourvane_internal.keep_references_in_tour() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  new_row jsonb := to_jsonb(NEW);
  old_row jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  named text;
  named_tour text;
  found_it boolean;
BEGIN
  FOR i IN 0 .. TG_NARGS / 2 - 1 LOOP
    named := new_row ->> TG_ARGV[2 * i];
    CONTINUE WHEN named IS NULL;
    CONTINUE WHEN TG_OP = 'UPDATE' AND named IS NOT DISTINCT FROM old_row ->> TG_ARGV[2 * i]
                  AND new_row -> 'tour_id' IS NOT DISTINCT FROM old_row -> 'tour_id';
    EXECUTE format('SELECT true, tour_id::text FROM public.%I WHERE id = $1', TG_ARGV[2 * i + 1])
      INTO found_it, named_tour USING named;
    IF found_it IS NOT TRUE OR named_tour IS DISTINCT FROM new_row ->> 'tour_id' THEN
      RAISE EXCEPTION '%.% must name a record of % in the same tour', TG_TABLE_NAME, TG_ARGV[2 * i], TG_ARGV[2 * i + 1]
        USING ERRCODE = '23503';
    END IF;
  END LOOP;
  RETURN NEW;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.keep_references_in_tour() FROM PUBLIC;

-- Rows written before that name another tour's record let go of it.
UPDATE public.advance_email_threads t SET advance_request_id = NULL
WHERE advance_request_id IS NOT NULL AND NOT EXISTS (
  SELECT 1 FROM public.advance_requests r WHERE r.id = t.advance_request_id AND r.tour_id IS NOT DISTINCT FROM t.tour_id)
  AND EXISTS (SELECT 1 FROM public.advance_requests r WHERE r.id = t.advance_request_id);

CREATE TRIGGER keep_references_in_tour BEFORE INSERT OR UPDATE ON public.advance_email_threads
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.keep_references_in_tour('advance_request_id', 'advance_requests');
CREATE TRIGGER keep_references_in_tour BEFORE INSERT OR UPDATE ON public.advance_email_messages
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.keep_references_in_tour(
    'thread_id', 'advance_email_threads', 'advance_request_id', 'advance_requests');
CREATE TRIGGER keep_references_in_tour BEFORE INSERT OR UPDATE ON public.advance_messages
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.keep_references_in_tour('advance_request_id', 'advance_requests');
CREATE TRIGGER keep_references_in_tour BEFORE INSERT OR UPDATE ON public.advance_responses
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.keep_references_in_tour('advance_request_id', 'advance_requests');
