-- Who reaches the day sheet's contacts, notes, attachments, venue details and
-- guest list. Every row belongs to a tour and a show date (home: the first of
-- tour_id, tour_date_id it names); being a row's creator opens nothing.
--
-- Contacts and venue details: the tour's editors read every row; its other
-- viewers read rows for everyone (mode "everyone", empty, or a venue-detail
-- row hiding the directory's card, "canonical_hidden") and rows listing their
-- user id. Editors write.
--
-- Notes: editors read and write every note. Other viewers read approved notes
-- (status empty or "approved") visible to them and their own pending notes
-- (submitted_by their e-mail address); they add only pending notes for
-- everyone under their own address and delete only those.
--
-- Attachments and guest entries: a non-empty visible_to (e-mail addresses)
-- limits reading to the listed users, whatever their role. Editors write
-- attachments. Any viewer adds a guest under their own address as "pending";
-- approvers (the tour's administrators, profile-role administrators: level 4)
-- add, change and delete any entry; the requester changes their own entry
-- while it is pending (it stays pending) and deletes it. A write the writer
-- cannot read back still succeeds (the server writes without reading back).
--
-- Guest-list limits: the tour's viewers read them, its editors write them.

-- ---------------------------------------------------------------- conditions
-- Whether a list of e-mail addresses admits the caller: empty or absent admits everyone.
CREATE OR REPLACE FUNCTION tourvane.admits_my_email(p_emails jsonb) RETURNS boolean LANGUAGE sql STABLE AS $$
  SELECT p_emails IS NULL OR jsonb_typeof(p_emails) <> 'array' OR jsonb_array_length(p_emails) = 0
      OR tourvane.lists_my_email(p_emails)
$$;
GRANT EXECUTE ON FUNCTION tourvane.admits_my_email(jsonb) TO authenticated, service_role;

-- Whether a column holds the caller's e-mail address (any letter case).
CREATE OR REPLACE FUNCTION tourvane_internal.is_my_email_expr(p_column text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT format('coalesce(lower(btrim(%I)) = (SELECT tourvane.my_email()), false)', p_column)
$$;

-- ---------------------------------------------------------------- policies
CREATE OR REPLACE FUNCTION tourvane_internal.apply_day_sheet_section_policies() RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  parents text[] := ARRAY['tour_id', 'tour_date_id'];
  viewer text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 1);
  editor text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 3);
  approver text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 4);
  super_admin text := '(SELECT tourvane.is_super_admin())';
  parents_seen text := tourvane_internal.parents_visible(ARRAY['tour_id', 'tour_date_id']);
  for_everyone_or_me text := '(coalesce(visibility_mode, '''') IN ('''', ''everyone'', ''canonical_hidden'') OR tourvane.lists_my_id(visible_user_ids))';
  approved text := '(coalesce(status, '''') IN ('''', ''approved''))';
  my_pending_note text := format('(status = ''pending'' AND %s)', tourvane_internal.is_my_email_expr('submitted_by'));
  my_guest text := tourvane_internal.is_my_email_expr('requested_by');
  t text;
  existing record;
  edit_all text;
BEGIN
  FOREACH t IN ARRAY ARRAY['tourvane_contacts', 'tourvane_venue_details', 'tourvane_notes', 'tourvane_attachments',
                           'guest_list_entries'] LOOP
    FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = format('public.%I', t)::regclass LOOP
      EXECUTE format('DROP POLICY %I ON public.%I', existing.polname, t);
    END LOOP;
  END LOOP;

  -- Contacts and venue details.
  FOREACH t IN ARRAY ARRAY['tourvane_contacts', 'tourvane_venue_details'] LOOP
    edit_all := format('(%s OR (%s AND %s))', super_admin, editor, parents_seen);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s OR %s OR (%s AND %s))',
                   t || '_read', t, super_admin, editor, viewer, for_everyone_or_me);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', t || '_insert', t, edit_all);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s OR %s) WITH CHECK (%s)',
                   t || '_update', t, super_admin, editor, edit_all);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR %s)', t || '_delete', t, super_admin, editor);
  END LOOP;

  -- Notes.
  t := 'tourvane_notes';
  edit_all := format('(%s OR (%s AND %s))', super_admin, editor, parents_seen);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s OR %s OR (%s AND ((%s AND %s) OR %s)))',
                 t || '_read', t, super_admin, editor, viewer, approved, for_everyone_or_me, my_pending_note);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s OR (%s AND %s AND %s '
                 'AND coalesce(visibility_mode, ''everyone'') = ''everyone'' '
                 'AND (visible_user_ids IS NULL OR visible_user_ids = ''[]''::jsonb OR visible_user_ids = ''null''::jsonb)))',
                 t || '_insert', t, edit_all, viewer, parents_seen, my_pending_note);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s OR %s) WITH CHECK (%s)',
                 t || '_update', t, super_admin, editor, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR %s OR (%s AND %s))',
                 t || '_delete', t, super_admin, editor, viewer, my_pending_note);

  -- Attachments: the listed users only, no role reads past visible_to.
  t := 'tourvane_attachments';
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING ((%s OR %s) AND tourvane.admits_my_email(visible_to))',
                 t || '_read', t, super_admin, viewer);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', t || '_insert', t, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s OR %s) WITH CHECK (%s)',
                 t || '_update', t, super_admin, editor, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR %s)', t || '_delete', t, super_admin, editor);

  -- Guest entries.
  t := 'guest_list_entries';
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING ((%s OR %s) AND tourvane.admits_my_email(visible_to))',
                 t || '_read', t, super_admin, viewer);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s OR (%s AND %s) '
                 'OR (%s AND %s AND %s AND status = ''pending''))',
                 t || '_insert', t, super_admin, approver, parents_seen, viewer, parents_seen, my_guest);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s OR %s OR (%s AND %s AND status = ''pending'')) '
                 'WITH CHECK (%s OR (%s AND %s) OR (%s AND %s AND %s AND status = ''pending''))',
                 t || '_update', t, super_admin, approver, viewer, my_guest,
                 super_admin, approver, parents_seen, viewer, parents_seen, my_guest);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR %s OR (%s AND %s))',
                 t || '_delete', t, super_admin, approver, viewer, my_guest);
END
$$;

SELECT tourvane_internal.apply_day_sheet_section_policies();

-- The declarations say what the policies above do on a row for everyone
-- (no visibility list, no status, no requester).
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id,tour_date_id}', read_rule = 'parent:view super_admin',
    insert_rule = 'parent:edit super_admin', update_rule = 'parent:edit super_admin', delete_rule = 'parent:edit super_admin'
WHERE table_name IN ('tourvane_contacts', 'tourvane_venue_details', 'tourvane_notes', 'tourvane_attachments');
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{tour_id,tour_date_id}', read_rule = 'parent:view super_admin',
    insert_rule = 'parent:manage super_admin', update_rule = 'parent:manage super_admin', delete_rule = 'parent:manage super_admin'
WHERE table_name = 'guest_list_entries';

UPDATE tourvane_internal.access_rules
SET read_rule = 'parent:view super_admin', insert_rule = 'parent:edit super_admin',
    update_rule = 'parent:edit super_admin', delete_rule = 'parent:edit super_admin'
WHERE table_name = 'guest_list_limits';
SELECT tourvane_internal.apply_access_rule('guest_list_limits');

-- ---------------------------------------------------------------- stored files of attachments
-- Whoever reads an attachment row reads (and signs) the object it names.
INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES ('tourvane_attachments', 'file_url')
ON CONFLICT DO NOTHING;
SELECT tourvane_internal.apply_file_references();

-- An attachment names only a stored object its writer uploaded or one another
-- attachment of the same tour names already; anything else would let a row
-- open someone else's file to the whole tour. Addresses that name no stored
-- object (outside links, a device's local address while its upload waits)
-- pass. The server itself (no caller) writes freely.
CREATE OR REPLACE FUNCTION tourvane_internal.check_attachment_object() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_object text := storage.referenced_object(NEW.file_url);
  v_me text := tourvane.my_id();
BEGIN
  IF v_object IS NULL OR v_me IS NULL OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF TG_OP = 'UPDATE' AND storage.referenced_object(OLD.file_url) IS NOT DISTINCT FROM v_object
     AND OLD.tour_id IS NOT DISTINCT FROM NEW.tour_id THEN
    RETURN NEW;
  END IF;
  IF EXISTS (SELECT 1 FROM storage.objects o
             WHERE o.bucket_id = split_part(v_object, '/', 1)
               AND o.name = substr(v_object, length(split_part(v_object, '/', 1)) + 2) AND o.owner = v_me) THEN
    RETURN NEW;
  END IF;
  IF NEW.tour_id IS NOT NULL AND EXISTS (SELECT 1 FROM public.tourvane_attachments a
             WHERE storage.referenced_object(a.file_url) = v_object AND a.tour_id = NEW.tour_id AND a.id <> NEW.id) THEN
    RETURN NEW;
  END IF;
  RAISE EXCEPTION 'An attachment can only name a file you uploaded or one already attached in this tour'
    USING ERRCODE = '42501';
END
$$;
CREATE TRIGGER check_attachment_object BEFORE INSERT OR UPDATE OF file_url, tour_id ON public.tourvane_attachments
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.check_attachment_object();
