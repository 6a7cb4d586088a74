-- A ban ends the account's share links (day sheets, budgets) and the storage
-- links it signed, as it ends its calendar feeds: lifting the ban brings none
-- of them back. A signed link names its signer and when it was signed; it is
-- dead when its signer was banned at or after that second.
CREATE TABLE tourvane_internal.signed_links_ended (
  user_id uuid PRIMARY KEY REFERENCES auth.users (id) ON DELETE CASCADE,
  ended_at timestamptz NOT NULL
);

CREATE FUNCTION tourvane_internal.signed_link_live(p_signer text, p_signed_at bigint) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT NOT EXISTS (SELECT 1 FROM tourvane_internal.signed_links_ended e
                     WHERE e.user_id::text = p_signer AND e.ended_at >= to_timestamp(p_signed_at))
$$;
REVOKE ALL ON FUNCTION tourvane_internal.signed_link_live(text, bigint) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.signed_link_live(text, bigint) TO service_role;

-- One trigger ends everything a ban ends: the calendar feeds' own, renamed, now ends the links too.
ALTER FUNCTION tourvane_internal.end_calendar_feeds_on_ban() RENAME TO end_links_on_ban;
ALTER TRIGGER end_calendar_feeds_on_ban ON auth.users RENAME TO end_links_on_ban;
CREATE OR REPLACE FUNCTION tourvane_internal.end_links_on_ban() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  DELETE FROM public.calendar_feed_tokens WHERE user_id = NEW.id::text;
  UPDATE public.share_links SET revoked_at = now() WHERE created_by = NEW.id::text AND revoked_at IS NULL;
  INSERT INTO tourvane_internal.signed_links_ended AS e (user_id, ended_at) VALUES (NEW.id, now())
  ON CONFLICT (user_id) DO UPDATE SET ended_at = EXCLUDED.ended_at;
  RETURN NULL;
END
$$;
