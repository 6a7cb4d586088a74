-- Row-level access. Request roles see rows only through these policies;
-- anonymous callers get no policy at all and so see nothing. The helpers are
-- SECURITY DEFINER so policies can consult membership tables without
-- recursing into those tables' own policies.

CREATE SCHEMA tourvane;
GRANT USAGE ON SCHEMA tourvane TO anon, authenticated, service_role;
ALTER DEFAULT PRIVILEGES IN SCHEMA tourvane REVOKE EXECUTE ON FUNCTIONS FROM PUBLIC;
ALTER DEFAULT PRIVILEGES IN SCHEMA tourvane GRANT EXECUTE ON FUNCTIONS TO authenticated, service_role;

CREATE FUNCTION tourvane.my_id() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT auth.uid()::text
$$;
CREATE FUNCTION tourvane.my_email() RETURNS text LANGUAGE sql STABLE AS $$
  SELECT lower(auth.email())
$$;
-- A created_by value names the caller when it holds the caller's id or e-mail.
CREATE FUNCTION tourvane.is_me(who text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT who IS NOT NULL AND (who = tourvane.my_id() OR lower(who) = tourvane.my_email())
$$;

-- Super administrators: e-mails from the server's setting (passed per
-- transaction as tourvane.super_admin_emails) or a user_roles row.
CREATE FUNCTION tourvane.is_super_admin() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.my_email() IS NOT NULL AND (
    tourvane.my_email() = ANY (string_to_array(lower(coalesce(current_setting('tourvane.super_admin_emails', true), '')), ','))
    OR EXISTS (SELECT 1 FROM public.user_roles r WHERE lower(r.email) = tourvane.my_email() AND r.role = 'super_admin'))
$$;

-- Privileged users see every artist and tour: super administrators and
-- profiles with the platform role "admin" or "developer".
CREATE FUNCTION tourvane.is_privileged() RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT tourvane.is_super_admin()
    OR EXISTS (SELECT 1 FROM public.profiles p WHERE p.id = tourvane.my_id() AND p.role IN ('admin', 'developer'))
$$;

-- The caller's role on an artist: owner, admin, editor, viewer or null.
CREATE FUNCTION tourvane.artist_role(p_artist_id text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN p_artist_id IS NULL OR tourvane.my_id() IS NULL THEN NULL
    WHEN EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id AND lower(a.owner_email) = tourvane.my_email()) THEN 'owner'
    ELSE coalesce(
      (SELECT min(m.role) FROM public.artist_members m WHERE m.artist_id = p_artist_id AND m.user_id = tourvane.my_id()),
      (SELECT 'viewer' FROM public.artist_permissions ap WHERE ap.artist_id = p_artist_id AND lower(ap.user_email) = tourvane.my_email() LIMIT 1))
  END
$$;

CREATE FUNCTION tourvane.is_artist_member(p_artist_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.artist_role(p_artist_id) IS NOT NULL OR tourvane.is_privileged()
$$;
CREATE FUNCTION tourvane.can_edit_artist(p_artist_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin', 'editor') OR tourvane.is_super_admin()
$$;
CREATE FUNCTION tourvane.can_manage_artist(p_artist_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.artist_role(p_artist_id) IN ('owner', 'admin') OR tourvane.is_super_admin()
$$;

-- Artists named by a tour or crew row through artist_name.
CREATE FUNCTION tourvane.artist_ids_named(p_name text) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.id FROM public.artists a WHERE a.name = p_name
$$;
CREATE FUNCTION tourvane.best_artist_role(p_artist_id text, p_artist_name text) RETURNS text LANGUAGE sql STABLE AS $$
  SELECT r FROM (
    SELECT tourvane.artist_role(p_artist_id) AS r
    UNION ALL SELECT tourvane.artist_role(id) FROM tourvane.artist_ids_named(p_artist_name) AS id
  ) roles WHERE r IS NOT NULL
  ORDER BY array_position(ARRAY['owner', 'admin', 'editor', 'viewer'], r) LIMIT 1
$$;

-- The caller's standing on a tour: view, comment, edit or admin (or null).
CREATE FUNCTION tourvane.tour_level(p_tour_id text) RETURNS int LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t record;
  level int := 0;
  member_role text;
  artist text;
BEGIN
  IF p_tour_id IS NULL OR tourvane.my_id() IS NULL THEN RETURN 0; END IF;
  IF tourvane.is_super_admin() THEN RETURN 4; END IF;
  SELECT id, artist_id, artist_name, organisation_id, created_by INTO t FROM public.tours WHERE id = p_tour_id;
  IF NOT FOUND THEN RETURN 0; END IF;
  IF tourvane.is_me(t.created_by) THEN level := 4; END IF;
  SELECT tm.tour_role INTO member_role FROM public.tour_members tm WHERE tm.tour_id = p_tour_id AND tm.user_id = tourvane.my_id() LIMIT 1;
  level := greatest(level, CASE member_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF t.organisation_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.organisation_members om
      WHERE om.organisation_id = t.organisation_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin') THEN
    level := greatest(level, 3);
  END IF;
  artist := tourvane.best_artist_role(t.artist_id, t.artist_name);
  level := greatest(level, CASE artist WHEN 'owner' THEN 4 WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'viewer' THEN 1 ELSE 0 END);
  IF level = 0 AND tourvane.is_privileged() THEN level := 1; END IF;
  RETURN level;
END
$$;
CREATE FUNCTION tourvane.can_view_tour(p_tour_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.tour_level(p_tour_id) >= 1
$$;
CREATE FUNCTION tourvane.can_edit_tour(p_tour_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.tour_level(p_tour_id) >= 3
$$;
CREATE FUNCTION tourvane.can_admin_tour(p_tour_id text) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT tourvane.tour_level(p_tour_id) >= 4
$$;

CREATE FUNCTION tourvane.rider_pack_artist(p_pack_id text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT artist_id FROM public.rider_packs WHERE id = p_pack_id
$$;
CREATE FUNCTION tourvane.member_artist(p_member_id text) RETURNS text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT artist_id FROM public.artist_members WHERE id = p_member_id
$$;
CREATE FUNCTION tourvane.is_org_admin(p_org_id text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om
    WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id() AND om.org_role = 'org_admin')
$$;
CREATE FUNCTION tourvane.is_org_member(p_org_id text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.organisation_members om WHERE om.organisation_id = p_org_id AND om.user_id = tourvane.my_id())
$$;
-- Set-returning forms of the same questions. Policies test a row's key
-- against these sets (`tour_id IN (SELECT tourvane.tour_ids_at(1))`), which
-- PostgreSQL evaluates once per statement instead of once per row.
-- Levels: 1 view, 2 comment, 3 edit, 4 administer. Artist roles map to
-- viewer 1, editor 3, admin and owner 4; tour roles viewer 1, commenter 2,
-- editor 3, admin 4; an organisation administrator edits (3).
CREATE FUNCTION tourvane.artist_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.id FROM public.artists a
  WHERE (SELECT tourvane.is_super_admin()) OR (p_level <= 1 AND (SELECT tourvane.is_privileged()))
     OR lower(a.owner_email) = (SELECT tourvane.my_email())
  UNION
  SELECT m.artist_id FROM public.artist_members m
  WHERE m.user_id = (SELECT tourvane.my_id()) AND CASE m.role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 ELSE 1 END >= p_level
  UNION
  SELECT ap.artist_id FROM public.artist_permissions ap
  WHERE p_level <= 1 AND lower(ap.user_email) = (SELECT tourvane.my_email())
$$;
CREATE FUNCTION tourvane.artist_names_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.name FROM public.artists a WHERE a.id IN (SELECT tourvane.artist_ids_at(p_level))
$$;
CREATE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT t.id FROM public.tours t
  WHERE (SELECT tourvane.is_super_admin())
     OR (p_level <= 1 AND (SELECT tourvane.is_privileged()))
     OR tourvane.is_me(t.created_by)
     OR t.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
     OR t.artist_name IN (SELECT tourvane.artist_names_at(p_level))
     OR t.id IN (SELECT tm.tour_id FROM public.tour_members tm WHERE tm.user_id = (SELECT tourvane.my_id())
                   AND CASE tm.tour_role WHEN 'admin' THEN 4 WHEN 'editor' THEN 3 WHEN 'commenter' THEN 2 ELSE 1 END >= p_level)
     OR (p_level <= 3 AND t.organisation_id IN (SELECT om.organisation_id FROM public.organisation_members om
                   WHERE om.user_id = (SELECT tourvane.my_id()) AND om.org_role = 'org_admin'))
$$;
CREATE FUNCTION tourvane.rider_pack_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT p.id FROM public.rider_packs p WHERE p.artist_id IN (SELECT tourvane.artist_ids_at(p_level)) OR tourvane.is_me(p.created_by)
$$;
CREATE FUNCTION tourvane.artist_member_ids_at(p_level int) RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT m.id FROM public.artist_members m WHERE m.artist_id IN (SELECT tourvane.artist_ids_at(p_level))
$$;
-- Users who share an artist or a tour with the caller may see each other's profile.
CREATE FUNCTION tourvane.colleague_ids() RETURNS SETOF text LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT m.user_id FROM public.artist_members m WHERE m.user_id IS NOT NULL AND m.artist_id IN (SELECT tourvane.artist_ids_at(1))
  UNION
  SELECT tm.user_id FROM public.tour_members tm WHERE tm.user_id IS NOT NULL AND tm.tour_id IN (SELECT tourvane.tour_ids_at(1))
$$;

-- ---------------------------------------------------------------- profiles
CREATE POLICY profiles_read ON public.profiles FOR SELECT TO authenticated
  USING (id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_privileged()) OR id IN (SELECT tourvane.colleague_ids()));
CREATE POLICY profiles_insert ON public.profiles FOR INSERT TO authenticated
  WITH CHECK (id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY profiles_update ON public.profiles FOR UPDATE TO authenticated
  USING (id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY profiles_delete ON public.profiles FOR DELETE TO authenticated USING ((SELECT tourvane.is_super_admin()));

-- A user edits their own profile but not its platform role or e-mail (the
-- e-mail follows the account); only super administrators change roles.
CREATE FUNCTION tourvane_internal.guard_profile_privileges() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'INSERT' THEN
    IF coalesce(NEW.role, 'user') <> 'user' THEN
      RAISE EXCEPTION 'permission denied to set the role of a profile' USING ERRCODE = '42501';
    END IF;
    RETURN NEW;
  END IF;
  IF NEW.role IS DISTINCT FROM OLD.role THEN
    RAISE EXCEPTION 'permission denied to change the role of a profile' USING ERRCODE = '42501';
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id OR NEW.email IS DISTINCT FROM OLD.email THEN
    RAISE EXCEPTION 'permission denied to change the id or e-mail of a profile' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER guard_profile_privileges BEFORE INSERT OR UPDATE ON public.profiles
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_profile_privileges();

-- ---------------------------------------------------------------- user_roles
CREATE POLICY user_roles_read ON public.user_roles FOR SELECT TO authenticated
  USING (lower(email) = (SELECT tourvane.my_email()) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY user_roles_write ON public.user_roles FOR ALL TO authenticated
  USING ((SELECT tourvane.is_super_admin())) WITH CHECK ((SELECT tourvane.is_super_admin()));

-- Policies also test the row itself where a new row must be readable at once:
-- the set helpers read the state before the statement and do not see a row
-- inserted by the same statement (INSERT ... RETURNING).

-- ---------------------------------------------------------------- artists
CREATE POLICY artists_read ON public.artists FOR SELECT TO authenticated
  USING (lower(owner_email) = (SELECT tourvane.my_email()) OR id IN (SELECT tourvane.artist_ids_at(1)) OR tourvane.is_me(created_by));
CREATE POLICY artists_insert ON public.artists FOR INSERT TO authenticated
  WITH CHECK (lower(owner_email) = (SELECT tourvane.my_email()) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY artists_update ON public.artists FOR UPDATE TO authenticated
  USING (id IN (SELECT tourvane.artist_ids_at(3)))
  WITH CHECK (id IN (SELECT tourvane.artist_ids_at(3)) OR lower(owner_email) = (SELECT tourvane.my_email()));
CREATE POLICY artists_delete ON public.artists FOR DELETE TO authenticated
  USING (lower(owner_email) = (SELECT tourvane.my_email()) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- artist_members
CREATE POLICY artist_members_read ON public.artist_members FOR SELECT TO authenticated
  USING (artist_id IN (SELECT tourvane.artist_ids_at(1)) OR user_id = (SELECT tourvane.my_id())
    OR lower(invited_email) = (SELECT tourvane.my_email()));
CREATE POLICY artist_members_insert ON public.artist_members FOR INSERT TO authenticated
  WITH CHECK (artist_id IN (SELECT tourvane.artist_ids_at(4)));
-- Managers change memberships; an invited user claims their own invitation.
CREATE POLICY artist_members_update ON public.artist_members FOR UPDATE TO authenticated
  USING (artist_id IN (SELECT tourvane.artist_ids_at(4)) OR (user_id IS NULL AND lower(invited_email) = (SELECT tourvane.my_email())))
  WITH CHECK (artist_id IN (SELECT tourvane.artist_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));
CREATE POLICY artist_members_delete ON public.artist_members FOR DELETE TO authenticated
  USING (artist_id IN (SELECT tourvane.artist_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));

-- ---------------------------------------------------------------- user_module_access
CREATE POLICY user_module_access_read ON public.user_module_access FOR SELECT TO authenticated
  USING (artist_member_id IN (SELECT tourvane.artist_member_ids_at(1)));
CREATE POLICY user_module_access_write ON public.user_module_access FOR ALL TO authenticated
  USING (artist_member_id IN (SELECT tourvane.artist_member_ids_at(4)))
  WITH CHECK (artist_member_id IN (SELECT tourvane.artist_member_ids_at(4)));

-- ---------------------------------------------------------------- tours
CREATE POLICY tours_read ON public.tours FOR SELECT TO authenticated
  USING (id IN (SELECT tourvane.tour_ids_at(1)) OR artist_id IN (SELECT tourvane.artist_ids_at(1))
    OR artist_name IN (SELECT tourvane.artist_names_at(1)) OR tourvane.is_me(created_by));
CREATE POLICY tours_insert ON public.tours FOR INSERT TO authenticated
  WITH CHECK ((SELECT tourvane.is_super_admin())
    OR artist_id IN (SELECT tourvane.artist_ids_at(4)) OR artist_name IN (SELECT tourvane.artist_names_at(4))
    OR (artist_id IS NULL AND artist_name IS NULL AND tourvane.is_me(created_by)));
CREATE POLICY tours_update ON public.tours FOR UPDATE TO authenticated
  USING (id IN (SELECT tourvane.tour_ids_at(3)))
  WITH CHECK (id IN (SELECT tourvane.tour_ids_at(3)) OR artist_id IN (SELECT tourvane.artist_ids_at(3))
    OR artist_name IN (SELECT tourvane.artist_names_at(3)));
CREATE POLICY tours_delete ON public.tours FOR DELETE TO authenticated
  USING ((SELECT tourvane.is_super_admin()) OR artist_id IN (SELECT tourvane.artist_ids_at(4))
    OR artist_name IN (SELECT tourvane.artist_names_at(4)) OR tourvane.is_me(created_by));

-- ---------------------------------------------------------------- tour_members
CREATE POLICY tour_members_read ON public.tour_members FOR SELECT TO authenticated
  USING (tour_id IN (SELECT tourvane.tour_ids_at(1)) OR user_id = (SELECT tourvane.my_id())
    OR lower(invited_email) = (SELECT tourvane.my_email()));
CREATE POLICY tour_members_insert ON public.tour_members FOR INSERT TO authenticated
  WITH CHECK (tour_id IN (SELECT tourvane.tour_ids_at(4)));
CREATE POLICY tour_members_update ON public.tour_members FOR UPDATE TO authenticated
  USING (tour_id IN (SELECT tourvane.tour_ids_at(4)) OR (user_id IS NULL AND lower(invited_email) = (SELECT tourvane.my_email())))
  WITH CHECK (tour_id IN (SELECT tourvane.tour_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));
CREATE POLICY tour_members_delete ON public.tour_members FOR DELETE TO authenticated
  USING (tour_id IN (SELECT tourvane.tour_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));

-- ---------------------------------------------------------------- organisations
CREATE POLICY organisations_read ON public.organisations FOR SELECT TO authenticated
  USING (tourvane.is_org_member(id) OR (SELECT tourvane.is_super_admin()) OR tourvane.is_me(created_by));
CREATE POLICY organisations_write ON public.organisations FOR ALL TO authenticated
  USING (tourvane.is_org_admin(id) OR (SELECT tourvane.is_super_admin()) OR tourvane.is_me(created_by))
  WITH CHECK (tourvane.is_org_admin(id) OR (SELECT tourvane.is_super_admin()) OR tourvane.is_me(created_by));
CREATE POLICY organisation_members_read ON public.organisation_members FOR SELECT TO authenticated
  USING (user_id = (SELECT tourvane.my_id()) OR tourvane.is_org_admin(organisation_id) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY organisation_members_write ON public.organisation_members FOR ALL TO authenticated
  USING (tourvane.is_org_admin(organisation_id) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (tourvane.is_org_admin(organisation_id) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- rows owned by one user
CREATE POLICY notifications_own ON public.notifications FOR ALL TO authenticated
  USING (user_id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (user_id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()));
-- Inviting someone tells them with a notification, so any signed-in user may
-- add one for another user (but not read or change it).
CREATE POLICY notifications_send ON public.notifications FOR INSERT TO authenticated WITH CHECK (user_id IS NOT NULL);
CREATE POLICY device_push_tokens_own ON public.device_push_tokens FOR ALL TO authenticated
  USING (user_id = (SELECT tourvane.my_id())) WITH CHECK (user_id = (SELECT tourvane.my_id()));
CREATE POLICY pending_oauth_authorizations_own ON public.pending_oauth_authorizations FOR ALL TO authenticated
  USING (user_id = (SELECT tourvane.my_id())) WITH CHECK (user_id = (SELECT tourvane.my_id()));
CREATE POLICY email_connections_own ON public.email_connections FOR ALL TO authenticated
  USING (user_id = (SELECT tourvane.my_id())) WITH CHECK (user_id = (SELECT tourvane.my_id()));
CREATE POLICY personal_events_own ON public.personal_events FOR ALL TO authenticated
  USING (user_id = (SELECT tourvane.my_id()) OR tourvane.is_me(created_by))
  WITH CHECK (user_id = (SELECT tourvane.my_id()) OR tourvane.is_me(created_by));

-- ---------------------------------------------------------------- shared directories
CREATE POLICY venues_read ON public.venues FOR SELECT TO authenticated USING (true);
CREATE POLICY venues_write ON public.venues FOR ALL TO authenticated
  USING (tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY global_venue_details_read ON public.global_venue_details FOR SELECT TO authenticated USING (true);
CREATE POLICY global_venue_details_write ON public.global_venue_details FOR ALL TO authenticated
  USING (tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK (tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY rider_templates_read ON public.rider_templates FOR SELECT TO authenticated
  USING (is_system_template OR tourvane.is_me(created_by) OR artist_id IN (SELECT tourvane.artist_ids_at(1)));
CREATE POLICY rider_templates_write ON public.rider_templates FOR ALL TO authenticated
  USING (tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin()))
  WITH CHECK ((tourvane.is_me(created_by) AND NOT is_system_template) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- every other table
-- One default per table, chosen by the columns that tie a row to its owner:
-- a tour (tour_id: viewers read, editors write), a rider pack (rider_pack_id)
-- or an artist (artist_id, artist_name: members read, owners, admins and
-- editors write), and always the user who created it (created_by) and super
-- administrators.
DO $$
DECLARE
  tbl text;
  has_tour boolean; has_pack boolean; has_artist boolean; has_artist_name boolean;
  view_expr text; edit_expr text;
BEGIN
  FOR tbl IN
    SELECT c.relname FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = 'public' AND c.relkind = 'r'
      AND NOT EXISTS (SELECT 1 FROM pg_policy p WHERE p.polrelid = c.oid)
      AND c.relname <> 'mail_outbox'
    ORDER BY c.relname
  LOOP
    SELECT bool_or(attname = 'tour_id'), bool_or(attname = 'rider_pack_id'), bool_or(attname = 'artist_id'), bool_or(attname = 'artist_name')
      INTO has_tour, has_pack, has_artist, has_artist_name
      FROM pg_attribute WHERE attrelid = format('public.%I', tbl)::regclass AND attnum > 0 AND NOT attisdropped;
    view_expr := 'tourvane.is_me(created_by) OR (SELECT tourvane.is_super_admin())';
    edit_expr := view_expr;
    IF has_tour THEN
      view_expr := view_expr || ' OR tour_id IN (SELECT tourvane.tour_ids_at(1))';
      edit_expr := edit_expr || ' OR tour_id IN (SELECT tourvane.tour_ids_at(3))';
    END IF;
    IF has_pack THEN
      view_expr := view_expr || ' OR rider_pack_id IN (SELECT tourvane.rider_pack_ids_at(1))';
      edit_expr := edit_expr || ' OR rider_pack_id IN (SELECT tourvane.rider_pack_ids_at(3))';
    END IF;
    IF has_artist THEN
      view_expr := view_expr || ' OR artist_id IN (SELECT tourvane.artist_ids_at(1))';
      edit_expr := edit_expr || ' OR artist_id IN (SELECT tourvane.artist_ids_at(3))';
    END IF;
    IF has_artist_name THEN
      view_expr := view_expr || ' OR artist_name IN (SELECT tourvane.artist_names_at(1))';
      edit_expr := edit_expr || ' OR artist_name IN (SELECT tourvane.artist_names_at(3))';
    END IF;
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s)', tbl || '_read', tbl, view_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', tbl || '_insert', tbl, edit_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', tbl || '_update', tbl, edit_expr, edit_expr);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)', tbl || '_delete', tbl, edit_expr);
  END LOOP;
END
$$;

-- ---------------------------------------------------------------- procedures
-- Profiles of an artist's members, for members of that artist only.
CREATE FUNCTION public.get_artist_member_profiles(p_artist_id text)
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
REVOKE EXECUTE ON FUNCTION public.get_artist_member_profiles(text) FROM PUBLIC, anon;
GRANT EXECUTE ON FUNCTION public.get_artist_member_profiles(text) TO authenticated, service_role;
