-- The tours a caller reaches, kept per database session between statements.
--
-- Finding them costs a few index lookups (0290), about as much as a small
-- read itself; the server's pooled connections ask the same question for the
-- same users again and again. A session keeps the last answer per level
-- together with the access epoch it was computed at, and uses it while the
-- epoch is unchanged and the caller is the same.
--
-- The epoch changes, in the same transaction, with every change that can
-- change anybody's reach: tours (their placement, creator, organisation and
-- assigned users), artists (owner and name), memberships, per-e-mail grants,
-- organisation memberships, super administrator rows and platform roles. It
-- is a row read under the statement's snapshot, so a cached answer is used
-- only by statements that see no committed change since it was computed; its
-- values come from a sequence and never repeat, so an answer computed inside
-- a transaction that rolled back never matches again.
--
-- The answer lives in a session setting: whoever can run SQL in the session
-- can already set the request's claims, so it opens nothing new.

CREATE SEQUENCE IF NOT EXISTS tourvane_internal.access_epoch_seq;
CREATE TABLE IF NOT EXISTS tourvane_internal.access_epoch (
  single boolean PRIMARY KEY DEFAULT true CHECK (single),
  epoch bigint NOT NULL
);
INSERT INTO tourvane_internal.access_epoch (epoch) VALUES (nextval('tourvane_internal.access_epoch_seq'))
ON CONFLICT (single) DO NOTHING;

CREATE OR REPLACE FUNCTION tourvane_internal.advance_access_epoch() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  UPDATE tourvane_internal.access_epoch SET epoch = nextval('tourvane_internal.access_epoch_seq');
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.advance_access_epoch() FROM PUBLIC;

-- Statement-level triggers: rows added or removed, or the columns that decide
-- reach updated.
DO $$
DECLARE
  target record;
BEGIN
  FOR target IN SELECT * FROM (VALUES
      ('tours', 'artist_id, artist_name, created_by, organisation_id, assigned_users, id'),
      ('artists', 'owner_email, name, id'),
      ('artist_members', 'artist_id, user_id, role'),
      ('artist_permissions', 'artist_id, user_email, permission_level'),
      ('tour_members', 'tour_id, user_id, tour_role'),
      ('organisation_members', 'organisation_id, user_id, org_role'),
      ('user_roles', 'email, role'),
      ('profiles', 'id, role')
    ) AS t(tbl, cols)
  LOOP
    EXECUTE format('DROP TRIGGER IF EXISTS advance_access_epoch ON public.%I', target.tbl);
    EXECUTE format('DROP TRIGGER IF EXISTS advance_access_epoch_on_update ON public.%I', target.tbl);
    EXECUTE format('CREATE TRIGGER advance_access_epoch AFTER INSERT OR DELETE OR TRUNCATE ON public.%I '
                   'FOR EACH STATEMENT EXECUTE FUNCTION tourvane_internal.advance_access_epoch()', target.tbl);
    EXECUTE format('CREATE TRIGGER advance_access_epoch_on_update AFTER UPDATE OF %s ON public.%I '
                   'FOR EACH STATEMENT EXECUTE FUNCTION tourvane_internal.advance_access_epoch()', target.cols, target.tbl);
  END LOOP;
END
$$;

-- The lookup itself (0290), uncached.
CREATE OR REPLACE FUNCTION tourvane_internal.tour_ids_looked_up(p_level int) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
  v_artists text[];
  v_artist_keys text[];
BEGIN
  v_artists := ARRAY(SELECT tourvane.artist_ids_at(p_level));
  v_artist_keys := ARRAY(SELECT tourvane.artist_key(a.name) FROM public.artists a
                         WHERE a.id = ANY (v_artists) AND tourvane.artist_key(a.name) IS NOT NULL);
  RETURN ARRAY(
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.artist_key(t.artist_name) = ANY (v_artist_keys) AND t.artist_id IS NULL
    UNION
    SELECT t.id FROM public.tours t
    WHERE (t.created_by = v_me OR lower(t.created_by) = v_email)
      AND t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) IS NULL
    UNION
    SELECT tm.tour_id FROM public.tour_members tm
    WHERE tm.user_id = v_me AND tourvane.tour_member_level(tm.tour_role) >= p_level
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.organisation_admin_level() >= p_level
      AND t.organisation_id IN (SELECT om.organisation_id FROM public.organisation_members om
                                WHERE om.user_id = v_me AND om.org_role = 'org_admin')
    UNION
    SELECT t.id FROM public.tours t
    WHERE tourvane.assigned_user_level() >= p_level AND tourvane.email_keys(t.assigned_users) @> ARRAY[v_email]);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.tour_ids_looked_up(int) FROM PUBLIC;

-- The cached form: the setting tourvane.reach_tours_<level> holds the key
-- (epoch, caller, super administrator setting) and the answer, '*' for every tour.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_setting text := 'tourvane.reach_tours_' || p_level;
  v_key text := format(E'%s\t%s\t%s\t%s', (SELECT e.epoch FROM tourvane_internal.access_epoch e), tourvane.my_id(),
                        tourvane.my_email(), current_setting('tourvane.super_admin_emails', true));
  v_cached text := current_setting(v_setting, true);
  v_answer text;
BEGIN
  IF left(v_cached, length(v_key) + 1) = v_key || E'\n' THEN
    v_answer := substr(v_cached, length(v_key) + 2);
  ELSE
    v_answer := CASE WHEN tourvane.platform_level() >= p_level THEN '*'
                     ELSE tourvane_internal.tour_ids_looked_up(p_level)::text END;
    PERFORM set_config(v_setting, v_key || E'\n' || v_answer, false);
  END IF;
  IF v_answer = '*' THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
  ELSE
    RETURN QUERY SELECT unnest(v_answer::text[]);
  END IF;
END
$$;
