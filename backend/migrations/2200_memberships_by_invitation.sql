-- A membership names another person only with their consent. A manager adds
-- someone by inviting their e-mail (a membership without a user); the
-- invitee claims it with their own account. Naming a user id directly is left
-- to the server (and the procedures it runs), to super administrators, and to
-- the caller naming themself. A tour may also name a member of its own
-- artist: they joined that artist and the tour is part of it.

-- Whether a user belongs to the artist of a tour the caller manages (nobody
-- else learns who belongs where).
CREATE OR REPLACE FUNCTION tourvane.is_member_of_managed_tour_artist(p_tour_id text, p_user_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.tour_level(p_tour_id) >= 4
     AND EXISTS (SELECT 1 FROM public.tours t JOIN public.artist_members m ON m.artist_id = t.artist_id
                 WHERE t.id = p_tour_id AND m.user_id = p_user_id)
$$;
REVOKE EXECUTE ON FUNCTION tourvane.is_member_of_managed_tour_artist(text, text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION tourvane.is_member_of_managed_tour_artist(text, text) TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane_internal.guard_membership_user() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') OR NEW.user_id IS NULL
     OR NEW.user_id IS NOT DISTINCT FROM tourvane.my_id()
     OR (TG_OP = 'UPDATE' AND NEW.user_id IS NOT DISTINCT FROM OLD.user_id)
     OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF TG_TABLE_NAME = 'tour_members' THEN
    IF tourvane.is_member_of_managed_tour_artist(to_jsonb(NEW) ->> 'tour_id', NEW.user_id) THEN
      RETURN NEW;
    END IF;
  END IF;
  RAISE EXCEPTION 'a person joins through an invitation to their e-mail that they accept'
    USING ERRCODE = '42501';
END
$$;

DROP TRIGGER IF EXISTS guard_membership_user ON public.artist_members;
CREATE TRIGGER guard_membership_user BEFORE INSERT OR UPDATE OF user_id ON public.artist_members
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_membership_user();
DROP TRIGGER IF EXISTS guard_membership_user ON public.tour_members;
CREATE TRIGGER guard_membership_user BEFORE INSERT OR UPDATE OF user_id ON public.tour_members
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_membership_user();
