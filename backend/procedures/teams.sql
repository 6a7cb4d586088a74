-- Answering a team invitation, and the profiles of an artist's members.
-- The one current definition of each function below: change it here, never in a migration.

-- Accepting: the grant of the invited artist (the invited level and modules,
-- assigned by the inviter's e-mail), the team membership, the acceptance time
-- (accepted_at from the invitations page, accepted_date from the join link),
-- the caller's notifications about the artist marked read and the inviter told.
CREATE OR REPLACE FUNCTION public.accept_team_invitation(p_invitation_id text, p_source text) RETURNS text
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

-- Declining: the caller's own pending invitation is marked declined and its inviter told.
CREATE OR REPLACE FUNCTION public.decline_team_invitation(p_invitation_id text) RETURNS text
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

-- Profiles of an artist's members, for members of that artist only.
CREATE OR REPLACE FUNCTION public.get_artist_member_profiles(p_artist_id text)
RETURNS TABLE (user_id text, email text, full_name text)
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF NOT tourvane.is_artist_member(p_artist_id) THEN
    RAISE EXCEPTION 'Not a member of this artist' USING ERRCODE = '42501';
  END IF;
  RETURN QUERY
    SELECT p.id, p.email, p.full_name
    FROM public.artist_members m JOIN public.profiles p ON p.id = m.user_id
    WHERE m.artist_id = p_artist_id
    ORDER BY p.email;
END
$$;

REVOKE EXECUTE ON FUNCTION public.accept_team_invitation(text, text), public.decline_team_invitation(text),
  public.get_artist_member_profiles(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.accept_team_invitation(text, text), public.decline_team_invitation(text),
  public.get_artist_member_profiles(text) TO authenticated, service_role;
