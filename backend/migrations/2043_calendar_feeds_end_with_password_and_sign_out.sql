-- Calendar feed links end when their owner changes the password (any way the
-- password is set) or signs out everywhere (the auth server deletes them with
-- the sessions, as tourvane_auth); the owner may also end them at any time
-- through calendar-feed-token {revoke: true}.
CREATE FUNCTION tourvane_internal.end_calendar_feeds_on_new_password() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  DELETE FROM public.calendar_feed_tokens WHERE user_id = NEW.id::text;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.end_calendar_feeds_on_new_password() FROM PUBLIC;
CREATE TRIGGER end_calendar_feeds_on_new_password AFTER UPDATE OF encrypted_password ON auth.users
  FOR EACH ROW WHEN (OLD.encrypted_password IS DISTINCT FROM NEW.encrypted_password)
  EXECUTE FUNCTION tourvane_internal.end_calendar_feeds_on_new_password();

GRANT SELECT, DELETE ON public.calendar_feed_tokens TO tourvane_auth;
