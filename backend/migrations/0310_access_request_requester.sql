-- A new access request is the caller's own and unresolved: whatever a client
-- sends, a signed-in caller's request names the caller's e-mail as requester
-- and starts "pending" without a resolution. Only the artist's managers
-- resolve it afterwards (the update rule). The server's own writes keep what
-- they send.
CREATE FUNCTION tourvane_internal.access_request_from_caller() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
BEGIN
  IF current_user IN ('authenticated', 'anon') THEN
    NEW.requester_user_email := tourvane.my_email();
    NEW.status := 'pending';
    NEW.resolved_at := NULL;
    NEW.resolved_by_user_email := NULL;
  END IF;
  RETURN NEW;
END
$$;

CREATE TRIGGER access_request_from_caller BEFORE INSERT ON public.artist_access_requests
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.access_request_from_caller();
