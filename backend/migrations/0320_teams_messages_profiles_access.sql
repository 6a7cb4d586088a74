-- Who reaches teams, their members and invitations, support messages and
-- other users' profiles; the profile lists derived from grants kept by the
-- server. Every table here is declared "by_hand": the declaration states what
-- the policies below do, for the access matrix test.
--   team_owner      the caller owns the team the row names (teams.owner_user_id)
--   recipient       the row is addressed to the caller's e-mail
--   support_inbox   the row is addressed to "admin" and the caller is an administrator

-- ---------------------------------------------------------------- helpers
CREATE FUNCTION tourvane.owns_team(p_team_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p_team_id IS NOT NULL AND tourvane.my_id() IS NOT NULL
     AND EXISTS (SELECT 1 FROM public.teams t WHERE t.id = p_team_id AND t.owner_user_id = tourvane.my_id())
$$;

-- Addresses are compared trimmed and without case everywhere.
CREATE FUNCTION tourvane.is_my_address(p_email text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT p_email IS NOT NULL AND tourvane.my_email() IS NOT NULL AND lower(btrim(p_email)) = tourvane.my_email()
$$;

-- The team an invitation addressed to the caller names (the join page shows its name).
CREATE FUNCTION tourvane.invited_to_team(p_team_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p_team_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.invitations i
    WHERE i.team_id = p_team_id AND tourvane.is_my_address(i.invited_email))
$$;

-- Administrators of the support inbox: profile role "admin" or a super administrator.
CREATE FUNCTION tourvane.is_support_admin() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.is_super_admin()
    OR EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'admin')
$$;

CREATE FUNCTION tourvane.is_developer() RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role = 'developer')
$$;

REVOKE EXECUTE ON FUNCTION tourvane.owns_team(text), tourvane.invited_to_team(text), tourvane.is_support_admin(),
  tourvane.is_developer(), tourvane.is_my_address(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION tourvane.owns_team(text), tourvane.invited_to_team(text), tourvane.is_support_admin(),
  tourvane.is_developer(), tourvane.is_my_address(text) TO authenticated, service_role;

-- Drops the policies a table had, before it gets its hand-written ones.
CREATE FUNCTION tourvane_internal.drop_policies(p_table text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  existing record;
BEGIN
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = format('public.%I', p_table)::regclass LOOP
    EXECUTE format('DROP POLICY %I ON public.%I', existing.polname, p_table);
  END LOOP;
END
$$;

-- ---------------------------------------------------------------- declarations
UPDATE tourvane_internal.access_rules SET written = 'by_hand', parents = '{}', owner_column = 'owner_user_id',
    read_rule = 'owner invitee super_admin', insert_rule = 'owner super_admin',
    update_rule = 'owner super_admin', delete_rule = 'owner super_admin'
  WHERE table_name = 'teams';
UPDATE tourvane_internal.access_rules SET written = 'by_hand', parents = '{}', owner_column = 'user_id',
    read_rule = 'team_owner owner super_admin', insert_rule = 'team_owner super_admin',
    update_rule = 'team_owner super_admin', delete_rule = 'team_owner owner super_admin'
  WHERE table_name = 'team_members';
UPDATE tourvane_internal.access_rules SET written = 'by_hand', parents = NULL, owner_column = 'invited_email',
    read_rule = 'team_owner parent:manage owner super_admin', insert_rule = 'team_owner parent:manage super_admin',
    update_rule = 'team_owner parent:manage super_admin', delete_rule = 'team_owner parent:manage super_admin'
  WHERE table_name = 'invitations';
UPDATE tourvane_internal.access_rules SET written = 'by_hand', parents = '{tour_id}', owner_column = 'sender_email',
    read_rule = 'owner recipient support_inbox', insert_rule = 'signed_in',
    update_rule = 'recipient support_inbox', delete_rule = 'recipient support_inbox'
  WHERE table_name = 'messages';
UPDATE tourvane_internal.access_rules SET update_rule = 'owner privileged super_admin'
  WHERE table_name = 'profiles';
SELECT tourvane_internal.drop_policies(t) FROM unnest(ARRAY['teams', 'team_members', 'invitations', 'messages']) AS t;

-- ---------------------------------------------------------------- teams
CREATE POLICY teams_read ON public.teams FOR SELECT TO authenticated
  USING (tourvane.is_me(coalesce(owner_user_id, created_by)) OR tourvane.invited_to_team(id) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY teams_insert ON public.teams FOR INSERT TO authenticated
  WITH CHECK (tourvane.is_me(coalesce(owner_user_id, created_by)) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY teams_update ON public.teams FOR UPDATE TO authenticated
  USING (tourvane.is_me(coalesce(owner_user_id, created_by)) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (tourvane.is_me(coalesce(owner_user_id, created_by)) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY teams_delete ON public.teams FOR DELETE TO authenticated
  USING (tourvane.is_me(coalesce(owner_user_id, created_by)) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- team_members
-- The team's owner writes memberships (joining goes through the invitation
-- procedures); a member reads and leaves their own.
CREATE POLICY team_members_read ON public.team_members FOR SELECT TO authenticated
  USING (tourvane.owns_team(team_id) OR tourvane.is_me(coalesce(user_id, created_by)) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY team_members_insert ON public.team_members FOR INSERT TO authenticated
  WITH CHECK (tourvane.owns_team(team_id) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY team_members_update ON public.team_members FOR UPDATE TO authenticated
  USING (tourvane.owns_team(team_id) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (tourvane.owns_team(team_id) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY team_members_delete ON public.team_members FOR DELETE TO authenticated
  USING (tourvane.owns_team(team_id) OR tourvane.is_me(coalesce(user_id, created_by)) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- invitations
-- Read by the team's owner, the managers of the artist it names and the
-- address it invites. A team's invitation is written by the team's owner,
-- an invitation to an artist alone by the artist's managers; either way only
-- for an artist the writer manages: accepting turns the invitation into a
-- grant of that artist, so an invitation naming someone else's artist would
-- be a way in.
CREATE FUNCTION tourvane_internal.invitation_artist_managed(p_artist_id text, p_artist_name text) RETURNS boolean
LANGUAGE sql STABLE AS $$
  SELECT (p_artist_id IS NULL OR p_artist_id IN (SELECT tourvane.artist_ids_at(4)))
     AND (tourvane.artist_key(p_artist_name) IS NULL OR tourvane.artist_key(p_artist_name) IN (SELECT tourvane.artist_keys_at(4)))
$$;

DO $$
DECLARE
  managers text := tourvane_internal.home_reached(tourvane_internal.parents_of('invitations'), 4);
  writer text := '(((CASE WHEN team_id IS NULL THEN artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL'
                 ' ELSE tourvane.owns_team(team_id) END) AND tourvane_internal.invitation_artist_managed(artist_id, artist_name))'
                 ' OR (SELECT tourvane.is_super_admin()))';
  holder text := format('(CASE WHEN team_id IS NULL THEN %s ELSE tourvane.owns_team(team_id) END OR (SELECT tourvane.is_super_admin()))', managers);
BEGIN
  EXECUTE format('CREATE POLICY invitations_read ON public.invitations FOR SELECT TO authenticated USING ('
                 'tourvane.owns_team(team_id) OR %s OR tourvane.is_my_address(invited_email) OR (SELECT tourvane.is_super_admin()))',
                 managers);
  EXECUTE format('CREATE POLICY invitations_insert ON public.invitations FOR INSERT TO authenticated WITH CHECK (%s)', writer);
  EXECUTE format('CREATE POLICY invitations_update ON public.invitations FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                 holder, writer);
  EXECUTE format('CREATE POLICY invitations_delete ON public.invitations FOR DELETE TO authenticated USING (%s)', holder);
END
$$;

-- Inviting an address that already has a profile tells that user in the app:
-- a notification for someone else is the server's to write.
CREATE FUNCTION tourvane_internal.notify_invited_user() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  invited_id text;
BEGIN
  SELECT p.id INTO invited_id FROM public.profiles p
   WHERE lower(btrim(p.email)) = lower(btrim(NEW.invited_email)) LIMIT 1;
  IF invited_id IS NULL OR invited_id IS NOT DISTINCT FROM tourvane.my_id() OR NEW.status IS DISTINCT FROM 'pending' THEN
    RETURN NULL;
  END IF;
  INSERT INTO public.notifications (id, created_by, user_id, title, message, link, is_read)
    VALUES (gen_random_uuid()::text, tourvane.my_id(), invited_id, 'Artist Access Invitation',
      coalesce(nullif(btrim(NEW.invited_by_name), ''), 'Someone') || ' has invited you to access '
        || coalesce(nullif(btrim(NEW.artist_name), ''), 'a team') || ' as ' || coalesce(NEW.invited_role, 'viewer'),
      '/invites', false);
  RETURN NULL;
END
$$;
CREATE TRIGGER notify_invited_user AFTER INSERT ON public.invitations
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.notify_invited_user();

-- ---------------------------------------------------------------- messages
-- Users read what they sent or received; the support inbox ("admin") is read
-- and answered by administrators only. The server names the sender.
CREATE POLICY messages_read ON public.messages FOR SELECT TO authenticated
  USING (tourvane.is_my_address(sender_email)
    OR (recipient_email IS DISTINCT FROM 'admin' AND tourvane.is_my_address(recipient_email))
    OR (recipient_email = 'admin' AND (SELECT tourvane.is_support_admin())));
CREATE POLICY messages_insert ON public.messages FOR INSERT TO authenticated
  WITH CHECK (tour_id IS NULL OR tour_id IN (SELECT tourvane.tour_ids_at(1)));
CREATE POLICY messages_update ON public.messages FOR UPDATE TO authenticated
  USING ((recipient_email IS DISTINCT FROM 'admin' AND tourvane.is_my_address(recipient_email))
    OR (recipient_email = 'admin' AND (SELECT tourvane.is_support_admin())))
  WITH CHECK ((recipient_email IS DISTINCT FROM 'admin' AND tourvane.is_my_address(recipient_email))
    OR (recipient_email = 'admin' AND (SELECT tourvane.is_support_admin())));
CREATE POLICY messages_delete ON public.messages FOR DELETE TO authenticated
  USING ((recipient_email IS DISTINCT FROM 'admin' AND tourvane.is_my_address(recipient_email))
    OR (recipient_email = 'admin' AND (SELECT tourvane.is_support_admin())));

-- A new message carries its writer's e-mail and no answer; a reader changes
-- its status, an administrator also answers a support message; nothing else
-- of a message changes.
CREATE FUNCTION tourvane_internal.guard_message() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  changeable text[] := ARRAY['status', 'updated_at'];
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    NEW.sender_email := auth.email();
    NEW.admin_reply := NULL;
    NEW.replied_at := NULL;
    RETURN NEW;
  END IF;
  IF OLD.recipient_email = 'admin' AND tourvane.is_support_admin() THEN
    changeable := changeable || ARRAY['admin_reply', 'replied_at'];
  END IF;
  IF to_jsonb(NEW) - changeable IS DISTINCT FROM to_jsonb(OLD) - changeable THEN
    RAISE EXCEPTION 'only the status of a message changes (and an administrator''s answer)' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER guard_message BEFORE INSERT OR UPDATE ON public.messages
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_message();
CREATE INDEX IF NOT EXISTS messages_recipient_idx ON public.messages (lower(btrim(recipient_email)));
CREATE INDEX IF NOT EXISTS messages_sender_idx ON public.messages (lower(btrim(sender_email)));
CREATE INDEX IF NOT EXISTS team_members_team_idx ON public.team_members (team_id);
CREATE INDEX IF NOT EXISTS teams_owner_idx ON public.teams (owner_user_id);
CREATE INDEX IF NOT EXISTS invitations_team_idx ON public.invitations (team_id);

-- ---------------------------------------------------------------- profiles
-- The lists a profile derives from the grants of its address: the granted
-- artists' names, the tours of those artists, and the tours of editor grants.
CREATE FUNCTION tourvane_internal.grant_lists(p_email text) RETURNS jsonb
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  WITH g AS (
    SELECT ap.artist_id, btrim(ap.artist_name) AS artist_name, tourvane.artist_key(ap.artist_name) AS artist_key, ap.permission_level
    FROM public.artist_permissions ap
    WHERE p_email IS NOT NULL AND lower(btrim(ap.user_email)) = lower(btrim(p_email))
  ), t AS (
    SELECT tr.id, bool_or(g.permission_level = 'editor') AS editable
    FROM public.tours tr JOIN g ON tr.artist_id = g.artist_id OR tourvane.artist_key(tr.artist_name) = g.artist_key
    GROUP BY tr.id
  )
  SELECT jsonb_build_object(
    'assigned_artist_names', coalesce((SELECT jsonb_agg(DISTINCT artist_name) FROM g WHERE coalesce(artist_name, '') <> ''), '[]'),
    'accessible_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t), '[]'),
    'editable_tour_ids', coalesce((SELECT jsonb_agg(id ORDER BY id) FROM t WHERE editable), '[]'))
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.grant_lists(text) FROM PUBLIC, anon, authenticated;

CREATE FUNCTION tourvane_internal.refresh_grant_lists(p_email text) RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  lists jsonb;
BEGIN
  IF p_email IS NULL OR btrim(p_email) = '' THEN
    RETURN;
  END IF;
  lists := tourvane_internal.grant_lists(p_email);
  UPDATE public.profiles p
     SET assigned_artist_names = lists -> 'assigned_artist_names',
         accessible_tour_ids = lists -> 'accessible_tour_ids',
         editable_tour_ids = lists -> 'editable_tour_ids'
   WHERE lower(btrim(p.email)) = lower(btrim(p_email))
     AND (p.assigned_artist_names, p.accessible_tour_ids, p.editable_tour_ids) IS DISTINCT FROM
         (lists -> 'assigned_artist_names', lists -> 'accessible_tour_ids', lists -> 'editable_tour_ids');
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.refresh_grant_lists(text) FROM PUBLIC, anon, authenticated;

CREATE FUNCTION tourvane_internal.grants_changed() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    PERFORM tourvane_internal.refresh_grant_lists(OLD.user_email);
  END IF;
  IF TG_OP IN ('INSERT', 'UPDATE') AND (TG_OP = 'INSERT' OR lower(btrim(NEW.user_email)) IS DISTINCT FROM lower(btrim(OLD.user_email))
                                         OR to_jsonb(NEW) IS DISTINCT FROM to_jsonb(OLD)) THEN
    PERFORM tourvane_internal.refresh_grant_lists(NEW.user_email);
  END IF;
  RETURN NULL;
END
$$;
CREATE TRIGGER grants_changed AFTER INSERT OR UPDATE OR DELETE ON public.artist_permissions
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.grants_changed();

-- A user edits their own profile; administrators and developers change the
-- status of other users' profiles, developers and super administrators
-- their role; nobody but the server writes the derived lists.
CREATE POLICY profiles_manage_others ON public.profiles FOR UPDATE TO authenticated
  USING (id IS DISTINCT FROM (SELECT tourvane.my_id()) AND (SELECT tourvane.is_privileged()))
  WITH CHECK (id IS DISTINCT FROM (SELECT tourvane.my_id()) AND (SELECT tourvane.is_privileged()));

CREATE OR REPLACE FUNCTION tourvane_internal.guard_profile_privileges() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  super_admin boolean;
  others text[] := ARRAY['status', 'role', 'updated_at'];
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') THEN
    RETURN NEW;
  END IF;
  super_admin := tourvane.is_super_admin();
  IF TG_OP = 'INSERT' THEN
    IF coalesce(NEW.role, 'user') <> 'user' AND NOT super_admin THEN
      RAISE EXCEPTION 'permission denied to set the role of a profile' USING ERRCODE = '42501';
    END IF;
    -- Filled from the grants right after the insert (profile_created).
    NEW.assigned_artist_names := NULL;
    NEW.accessible_tour_ids := NULL;
    NEW.editable_tour_ids := NULL;
    RETURN NEW;
  END IF;
  NEW.assigned_artist_names := OLD.assigned_artist_names;
  NEW.accessible_tour_ids := OLD.accessible_tour_ids;
  NEW.editable_tour_ids := OLD.editable_tour_ids;
  IF (NEW.id IS DISTINCT FROM OLD.id OR NEW.email IS DISTINCT FROM OLD.email) AND NOT super_admin THEN
    RAISE EXCEPTION 'permission denied to change the id or e-mail of a profile' USING ERRCODE = '42501';
  END IF;
  IF NEW.role IS DISTINCT FROM OLD.role
     AND NOT (super_admin OR (tourvane.is_developer() AND OLD.id IS DISTINCT FROM tourvane.my_id())) THEN
    RAISE EXCEPTION 'permission denied to change the role of a profile' USING ERRCODE = '42501';
  END IF;
  IF NEW.status IS DISTINCT FROM OLD.status
     AND NOT (tourvane.is_privileged() AND OLD.id IS DISTINCT FROM tourvane.my_id()) THEN
    RAISE EXCEPTION 'permission denied to change the status of a profile' USING ERRCODE = '42501';
  END IF;
  IF OLD.id IS DISTINCT FROM tourvane.my_id() AND NOT super_admin
     AND to_jsonb(NEW) - others IS DISTINCT FROM to_jsonb(OLD) - others THEN
    RAISE EXCEPTION 'permission denied to change another user''s profile' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

-- A new profile starts with the lists of the grants its address already holds.
CREATE FUNCTION tourvane_internal.profile_created() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  PERFORM tourvane_internal.refresh_grant_lists(NEW.email);
  RETURN NULL;
END
$$;
CREATE TRIGGER profile_created AFTER INSERT ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.profile_created();

SELECT tourvane_internal.apply_access_rule(t) FROM unnest(ARRAY['teams', 'team_members', 'invitations', 'messages', 'profiles']) AS t;
