-- Two tables of their own with explicit policies.

-- ---------------------------------------------------------------- push_messages
-- Every message the send-push function was asked to send, with its outcome.
-- Written only by the server; the sender and super administrators read it.
CREATE TABLE public.push_messages (
  id text PRIMARY KEY DEFAULT gen_random_uuid()::text,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  sender_user_id text NOT NULL,
  -- The tour whose audience was addressed; a record of the request, not a
  -- placement (the row belongs to its sender, not to the tour's people).
  sent_to_tour_id text,
  recipient_user_ids jsonb NOT NULL,
  title text,
  body text,
  data jsonb,
  device_count integer NOT NULL DEFAULT 0,
  accepted_count integer NOT NULL DEFAULT 0,
  outcome text NOT NULL -- no_devices, provider_missing, sent or failed
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.push_messages
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
CREATE INDEX push_messages_sender_idx ON public.push_messages (sender_user_id, created_at);
ALTER TABLE public.push_messages ENABLE ROW LEVEL SECURITY;
REVOKE INSERT, UPDATE, DELETE ON public.push_messages FROM anon, authenticated;
CREATE POLICY push_messages_read ON public.push_messages FOR SELECT TO authenticated
  USING (sender_user_id = (SELECT tourvane.my_id()) OR (SELECT tourvane.is_super_admin()));

-- ---------------------------------------------------------------- artist_bank_details
-- An artist's bank details (the page keeps one row per artist; the newest
-- counts): read and written only by the
-- artist's owner, its administrators and super administrators (artist rows
-- themselves reach every member).
CREATE TABLE public.artist_bank_details (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  artist_id text NOT NULL,
  bank_account_name text,
  bank_sort_code text,
  bank_account_number text,
  bank_iban text,
  bank_swift_bic text
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.artist_bank_details
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
CREATE INDEX artist_bank_details_artist_idx ON public.artist_bank_details (artist_id);
ALTER TABLE public.artist_bank_details ENABLE ROW LEVEL SECURITY;
REVOKE ALL ON public.artist_bank_details FROM anon;
CREATE POLICY artist_bank_details_manage ON public.artist_bank_details FOR ALL TO authenticated
  USING (artist_id IN (SELECT tourvane.artist_ids_at(4)))
  WITH CHECK (artist_id IN (SELECT tourvane.artist_ids_at(4)));

-- ---------------------------------------------------------------- push audience
-- The users a tour's push messages reach: everyone tied to the tour (its
-- members, the people of its artist by id or name, per-e-mail grants, its
-- creator, its organisation's administrators and assigned users). Platform
-- roles that see every tour are no audience. For the server only.
CREATE FUNCTION tourvane.tour_audience(p_tour_id text) RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  WITH t AS (
    SELECT id, artist_id, artist_name, organisation_id, created_by, assigned_users FROM public.tours WHERE id = p_tour_id
  ), artist AS (
    SELECT a.id, a.owner_email FROM public.artists a, t
    WHERE a.id = t.artist_id OR (t.artist_name IS NOT NULL AND lower(btrim(a.name)) = lower(btrim(t.artist_name)))
  )
  SELECT u.id::text FROM auth.users u
  WHERE u.id::text IN (SELECT tm.user_id FROM public.tour_members tm WHERE tm.tour_id = p_tour_id)
     OR u.id::text IN (SELECT m.user_id FROM public.artist_members m WHERE m.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(ap.user_email)) FROM public.artist_permissions ap
                           WHERE ap.artist_id IN (SELECT id FROM artist))
     OR lower(u.email) IN (SELECT lower(btrim(owner_email)) FROM artist)
     OR u.id::text IN (SELECT created_by FROM t) OR lower(u.email) IN (SELECT lower(created_by) FROM t)
     OR u.id::text IN (SELECT om.user_id FROM public.organisation_members om, t
                       WHERE om.organisation_id = t.organisation_id AND om.org_role = 'org_admin')
     OR lower(u.email) IN (SELECT lower(btrim(x)) FROM t, jsonb_array_elements_text(
                             CASE WHEN jsonb_typeof(t.assigned_users) = 'array' THEN t.assigned_users ELSE '[]'::jsonb END) x)
$$;
REVOKE EXECUTE ON FUNCTION tourvane.tour_audience(text) FROM PUBLIC, anon, authenticated;
GRANT EXECUTE ON FUNCTION tourvane.tour_audience(text) TO service_role;

-- ---------------------------------------------------------------- declarations
-- Where the per-table access declarations exist, both tables are declared as
-- written by hand above, so the access checks that walk every table know them.
DO $$
BEGIN
  IF to_regclass('tourvane_internal.access_rules') IS NOT NULL THEN
    INSERT INTO tourvane_internal.access_rules
        (table_name, written, parents, owner_column, read_rule, insert_rule, update_rule, delete_rule)
      VALUES
        ('artist_bank_details', 'by_hand', '{artist_id}', NULL,
         'parent:manage super_admin', 'parent:manage super_admin', 'parent:manage super_admin', 'parent:manage super_admin'),
        ('push_messages', 'by_hand', '{}', 'sender_user_id', 'owner super_admin', 'nobody', 'nobody', 'nobody');
  END IF;
END
$$;
