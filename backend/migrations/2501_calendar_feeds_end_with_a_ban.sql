-- A ban ends the account's calendar feed links, as a new password and a
-- sign-out everywhere do: lifting the ban later does not bring them back.
CREATE FUNCTION tourvane_internal.end_calendar_feeds_on_ban() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  DELETE FROM public.calendar_feed_tokens WHERE user_id = NEW.id::text;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.end_calendar_feeds_on_ban() FROM PUBLIC;
CREATE TRIGGER end_calendar_feeds_on_ban AFTER UPDATE OF banned_until ON auth.users
  FOR EACH ROW WHEN (NEW.banned_until IS NOT NULL AND NEW.banned_until > now()
                     AND OLD.banned_until IS DISTINCT FROM NEW.banned_until)
  EXECUTE FUNCTION tourvane_internal.end_calendar_feeds_on_ban();
