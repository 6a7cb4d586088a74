-- Procedures that write for more than the caller's own rows: renaming an
-- artist together with every copy of its name, answering a team invitation
-- (grant, membership and the inviter's notification in one transaction) and
-- finding a user's id by an exact address. Each checks the caller first.

-- ---------------------------------------------------------------- rename_artist
-- Owners, artist administrators and super administrators rename an artist.
-- Rows refer to the artist by name (trimmed, without case), so the copies in
-- tours, crew, grants, access requests and invitations are renamed with it;
-- every renamed row gets a new updated_at, so an edit queued offline with the
-- old name meets a newer row instead of silently restoring the old name.
-- Errors carry the codes the pages look for: not_authorised, name_required,
-- name_taken.
CREATE FUNCTION public.rename_artist(p_artist_id text, p_new_name text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  new_name text := btrim(coalesce(p_new_name, ''));
  old_key text;
BEGIN
  SELECT lower(btrim(a.name)) INTO old_key FROM public.artists a WHERE a.id = p_artist_id FOR UPDATE;
  -- The helper answers null, not false, for someone without any role.
  IF NOT FOUND OR NOT coalesce(tourvane.can_manage_artist(p_artist_id), false) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  IF new_name = '' THEN
    RAISE EXCEPTION 'name_required' USING ERRCODE = '22023';
  END IF;
  -- One rename at a time decides whether a name is free.
  PERFORM pg_advisory_xact_lock(hashtext('tourvane.artist_names'));
  IF EXISTS (SELECT 1 FROM public.artists a WHERE a.id <> p_artist_id AND lower(btrim(a.name)) = lower(new_name)) THEN
    RAISE EXCEPTION 'name_taken' USING ERRCODE = '23505';
  END IF;
  UPDATE public.artists SET name = new_name, updated_at = now() WHERE id = p_artist_id;
  IF old_key IS NOT NULL AND old_key <> '' THEN
    UPDATE public.tours SET artist_name = new_name, updated_at = now() WHERE lower(btrim(artist_name)) = old_key;
    UPDATE public.crew_members SET artist_name = new_name, updated_at = now() WHERE lower(btrim(artist_name)) = old_key;
    UPDATE public.artist_permissions SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.artist_access_requests SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
    UPDATE public.invitations SET artist_name = new_name, updated_at = now()
      WHERE artist_id = p_artist_id OR lower(btrim(artist_name)) = old_key;
  END IF;
  RETURN new_name;
END
$$;

-- ---------------------------------------------------------------- team invitations
-- The pending invitation addressed to the caller (trimmed, without case),
-- locked for the answer; anything else is "invitation_not_found" so that
-- strangers learn nothing about other people's invitations.
CREATE FUNCTION tourvane_internal.pending_invitation_for_caller(p_invitation_id text) RETURNS public.invitations
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  inv public.invitations;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RAISE EXCEPTION 'not_authenticated' USING ERRCODE = '42501';
  END IF;
  SELECT * INTO inv FROM public.invitations i WHERE i.id = p_invitation_id FOR UPDATE;
  IF NOT FOUND OR lower(btrim(coalesce(inv.invited_email, ''))) IS DISTINCT FROM tourvane.my_email() THEN
    RAISE EXCEPTION 'invitation_not_found' USING ERRCODE = 'P0002';
  END IF;
  IF inv.status IS DISTINCT FROM 'pending' THEN
    RAISE EXCEPTION 'invitation_not_pending' USING ERRCODE = '55000';
  END IF;
  RETURN inv;
END
$$;

-- Accepting: the grant of the invited artist (the invited level and modules,
-- assigned by the inviter's e-mail), the team membership, the acceptance time
-- (accepted_at from the invitations page, accepted_date from the join link),
-- the caller's notifications about the artist marked read and the inviter told.
CREATE FUNCTION public.accept_team_invitation(p_invitation_id text, p_source text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  inv public.invitations;
  me_id text := tourvane.my_id();
  me_email text := tourvane.my_email();
  me_name text;
  inviter_email text;
BEGIN
  IF p_source IS NULL OR p_source NOT IN ('invites', 'join_team') THEN
    RAISE EXCEPTION 'source must be invites or join_team' USING ERRCODE = '22023';
  END IF;
  inv := tourvane_internal.pending_invitation_for_caller(p_invitation_id);
  SELECT nullif(btrim(p.full_name), '') INTO me_name FROM public.profiles p WHERE p.id = me_id;
  SELECT lower(u.email) INTO inviter_email FROM auth.users u WHERE u.id::text = inv.invited_by_user_id;

  IF inv.artist_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM public.artist_permissions g
      WHERE g.artist_id = inv.artist_id AND lower(btrim(g.user_email)) = me_email) THEN
    INSERT INTO public.artist_permissions (id, created_by, artist_id, artist_name, user_email, user_name, user_id,
        permission_level, allowed_modules, assigned_by_email)
      VALUES (gen_random_uuid()::text, me_id, inv.artist_id, inv.artist_name, me_email, coalesce(me_name, me_email), me_id,
        coalesce(inv.invited_role, 'viewer'),
        coalesce(inv.allowed_modules, '["budgeting", "on_the_road", "tourvane"]'::jsonb), inviter_email);
  END IF;
  IF inv.team_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM public.team_members m
      WHERE m.team_id = inv.team_id AND m.user_id = me_id) THEN
    INSERT INTO public.team_members (id, created_by, team_id, user_id, user_email, member_role, invited_by_user_id, joined_date)
      VALUES (gen_random_uuid()::text, me_id, inv.team_id, me_id, me_email, coalesce(inv.invited_role, 'viewer'),
        inv.invited_by_user_id, now());
  END IF;
  UPDATE public.invitations SET status = 'accepted', updated_at = now(),
      accepted_at = CASE WHEN p_source = 'invites' THEN now() ELSE accepted_at END,
      accepted_date = CASE WHEN p_source = 'join_team' THEN now() ELSE accepted_date END
    WHERE id = inv.id;
  IF coalesce(inv.artist_name, '') <> '' THEN
    UPDATE public.notifications SET is_read = true, updated_at = now()
      WHERE user_id = me_id AND NOT is_read AND strpos(coalesce(message, ''), inv.artist_name) > 0;
  END IF;
  IF inv.invited_by_user_id IS NOT NULL THEN
    INSERT INTO public.notifications (id, created_by, user_id, title, message, link, is_read)
      VALUES (gen_random_uuid()::text, me_id, inv.invited_by_user_id,
        CASE WHEN p_source = 'invites' THEN 'Invitation Accepted' ELSE 'Invite Accepted' END,
        CASE WHEN p_source = 'invites'
          THEN coalesce(me_name, me_email) || ' accepted access to ' || coalesce(inv.artist_name, 'the team')
          ELSE me_email || ' accepted your team invite' END,
        '/user-management', false);
  END IF;
  RETURN 'accepted';
END
$$;

CREATE FUNCTION public.decline_team_invitation(p_invitation_id text) RETURNS text
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  inv public.invitations;
BEGIN
  inv := tourvane_internal.pending_invitation_for_caller(p_invitation_id);
  UPDATE public.invitations SET status = 'declined', updated_at = now() WHERE id = inv.id;
  IF inv.invited_by_user_id IS NOT NULL THEN
    INSERT INTO public.notifications (id, created_by, user_id, title, message, is_read)
      VALUES (gen_random_uuid()::text, tourvane.my_id(), inv.invited_by_user_id, 'Invite Declined',
        tourvane.my_email() || ' declined your team invite', false);
  END IF;
  RETURN 'declined';
END
$$;

-- ---------------------------------------------------------------- find_user_id_by_email
-- Adding someone to a tour needs their id; only users who administer a tour
-- may ask, and they learn only the id of the exact address (trimmed, without
-- case), never a list of users.
CREATE FUNCTION public.find_user_id_by_email(p_email text) RETURNS text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF tourvane.my_id() IS NULL OR NOT EXISTS (SELECT 1 FROM tourvane.tour_ids_at(4)) THEN
    RAISE EXCEPTION 'not_authorised' USING ERRCODE = '42501';
  END IF;
  RETURN (SELECT u.id::text FROM auth.users u WHERE lower(u.email) = lower(btrim(coalesce(p_email, ''))) LIMIT 1);
END
$$;

REVOKE EXECUTE ON FUNCTION public.rename_artist(text, text), public.accept_team_invitation(text, text),
  public.decline_team_invitation(text), public.find_user_id_by_email(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.rename_artist(text, text), public.accept_team_invitation(text, text),
  public.decline_team_invitation(text), public.find_user_id_by_email(text) TO authenticated, service_role;
REVOKE EXECUTE ON FUNCTION tourvane_internal.pending_invitation_for_caller(text) FROM PUBLIC, anon, authenticated;
