-- Organisations and their memberships reach rows the way the other policies do: the caller's id, e-mail
-- and super administrator answer are evaluated once per statement, and the organisations the caller
-- belongs to (or administers) are one indexed lookup per statement, tested as a set, instead of a
-- function call per row (`is_me`, `is_org_member`, `is_org_admin`).

-- The organisations the caller is a member of; with p_admins_only, only those the caller administers.
CREATE OR REPLACE FUNCTION tourvane.my_organisation_ids(p_admins_only boolean) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
BEGIN
  RETURN QUERY SELECT om.organisation_id FROM public.organisation_members om
    WHERE om.user_id = tourvane.my_id() AND (NOT p_admins_only OR om.org_role = 'org_admin');
END
$$;

DROP POLICY IF EXISTS organisations_read ON public.organisations;
CREATE POLICY organisations_read ON public.organisations FOR SELECT TO authenticated
  USING ((SELECT tourvane.is_super_admin())
    OR id IN (SELECT tourvane.my_organisation_ids(false))
    OR created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()));

DROP POLICY IF EXISTS organisations_write ON public.organisations;
CREATE POLICY organisations_write ON public.organisations FOR ALL TO authenticated
  USING ((SELECT tourvane.is_super_admin())
    OR id IN (SELECT tourvane.my_organisation_ids(true))
    OR created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()))
  WITH CHECK ((SELECT tourvane.is_super_admin())
    OR id IN (SELECT tourvane.my_organisation_ids(true))
    OR created_by = (SELECT tourvane.my_id()) OR lower(created_by) = (SELECT tourvane.my_email()));

DROP POLICY IF EXISTS organisation_members_read ON public.organisation_members;
CREATE POLICY organisation_members_read ON public.organisation_members FOR SELECT TO authenticated
  USING (user_id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin())
    OR organisation_id IN (SELECT tourvane.my_organisation_ids(true)));

DROP POLICY IF EXISTS organisation_members_write ON public.organisation_members;
CREATE POLICY organisation_members_write ON public.organisation_members FOR ALL TO authenticated
  USING ((SELECT tourvane.is_super_admin()) OR organisation_id IN (SELECT tourvane.my_organisation_ids(true)))
  WITH CHECK ((SELECT tourvane.is_super_admin()) OR organisation_id IN (SELECT tourvane.my_organisation_ids(true)));
