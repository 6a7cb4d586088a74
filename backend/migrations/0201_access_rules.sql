-- Who reaches what, part two: one declaration per table of schema public, and
-- the row rules written from it.
--
-- A declaration names the table's placement keys (`parents`: null means every
-- placement key the table has, in the order tour_id, tour_date_id, item_id,
-- rider_pack_id, template_id, task_template_id, artist_member_id, artist_id,
-- artist_name), the column naming the user a row belongs to (`owner_column`),
-- a flag column marking rows shared with every signed-in user and published by
-- super administrators only (`shared_flag`), and who may read, insert, update
-- and delete. Each of those is a list of alternatives:
--   parent:view|comment|edit|manage  the caller's level on the row's parent
--   self:view|edit|manage            the caller's level on the row itself (artists, tours)
--   creator                          the row names no parent and the caller created it
--   author                           the caller created it (requests addressed to a parent)
--   owner                            the owner column names the caller (id or e-mail)
--   invitee                          an invitation (invited_email) addressed to the caller
--   colleague                        a user sharing an artist or tour with the caller
--   signed_in, privileged, super_admin, nobody
-- A written row must name parents the writer can at least see. `key_rule`
-- (when set) is who else must agree to a change of a placement or owner key,
-- judged on the row before the change. `written` says
-- whether the policies are generated from the declaration ("generated"), kept
-- by hand in this file ("by_hand", still checked by the access matrix test), or
-- absent because only the server reaches the table ("server_only").
--
-- A new table of schema public gets row-level security at once and no policy,
-- so nobody but the server reaches it until a migration declares it:
--   INSERT INTO tourvane_internal.access_rules (...) VALUES (...);
--   SELECT tourvane_internal.apply_access_rule('the_table');

CREATE TABLE tourvane_internal.access_rules (
  table_name text PRIMARY KEY,
  written text NOT NULL DEFAULT 'generated' CHECK (written IN ('generated', 'by_hand', 'server_only')),
  parents text[],
  owner_column text,
  shared_flag text,
  read_rule text NOT NULL DEFAULT 'nobody',
  insert_rule text NOT NULL DEFAULT 'nobody',
  update_rule text NOT NULL DEFAULT 'nobody',
  delete_rule text NOT NULL DEFAULT 'nobody',
  key_rule text
);

-- ---------------------------------------------------------------- expression builders
CREATE FUNCTION tourvane_internal.placement_keys() RETURNS text[] LANGUAGE sql IMMUTABLE AS $$
  SELECT ARRAY['tour_id', 'tour_date_id', 'item_id', 'rider_pack_id', 'template_id', 'task_template_id',
               'artist_member_id', 'artist_id', 'artist_name']
$$;

CREATE FUNCTION tourvane_internal.level_number(p_name text) RETURNS int LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_name WHEN 'view' THEN 1 WHEN 'comment' THEN 2 WHEN 'edit' THEN 3 WHEN 'manage' THEN 4 END
$$;

-- The parents a declared table's rows are placed by.
CREATE FUNCTION tourvane_internal.parents_of(p_table text) RETURNS text[] LANGUAGE sql STABLE AS $$
  SELECT coalesce(r.parents, ARRAY(
    SELECT key FROM unnest(tourvane_internal.placement_keys()) WITH ORDINALITY AS k(key, position)
    WHERE EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = format('public.%I', p_table)::regclass
                    AND a.attname = k.key AND a.attnum > 0 AND NOT a.attisdropped)
    ORDER BY position))
  FROM tourvane_internal.access_rules r WHERE r.table_name = p_table
$$;

CREATE FUNCTION tourvane_internal.names_parent(p_column text) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE p_column WHEN 'artist_name' THEN 'tourvane.artist_key(artist_name) IS NOT NULL'
                       ELSE format('%I IS NOT NULL', p_column) END
$$;

-- Whether the row's parent in one column is reached by the caller at a level.
CREATE FUNCTION tourvane_internal.parent_reached(p_column text, p_level int) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  helper text := CASE p_column
    WHEN 'tour_id' THEN 'tour_ids_at' WHEN 'tour_date_id' THEN 'tour_date_ids_at'
    WHEN 'item_id' THEN 'merch_item_ids_at' WHEN 'rider_pack_id' THEN 'rider_pack_ids_at'
    WHEN 'template_id' THEN 'task_template_ids_at' WHEN 'task_template_id' THEN 'task_template_ids_at'
    WHEN 'artist_member_id' THEN 'artist_member_ids_at' WHEN 'artist_id' THEN 'artist_ids_at' END;
BEGIN
  IF p_column = 'artist_name' THEN
    RETURN format('tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(%s))', p_level);
  END IF;
  IF helper IS NULL THEN
    RAISE EXCEPTION 'no parent is reached through column %', p_column;
  END IF;
  RETURN format('%I IN (SELECT tourvane.%I(%s))', p_column, helper, p_level);
END
$$;

-- The row's own parent (the first placement key set) reached at a level.
CREATE FUNCTION tourvane_internal.home_reached(p_parents text[], p_level int) RETURNS text LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  expr text := '';
  col text;
BEGIN
  IF coalesce(array_length(p_parents, 1), 0) = 0 THEN
    RETURN 'false';
  END IF;
  FOREACH col IN ARRAY p_parents LOOP
    expr := expr || format(' WHEN %s THEN %s', tourvane_internal.names_parent(col), tourvane_internal.parent_reached(col, p_level));
  END LOOP;
  RETURN '(CASE' || expr || ' ELSE false END)';
END
$$;

CREATE FUNCTION tourvane_internal.names_no_parent(p_parents text[]) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce((SELECT string_agg('NOT ' || tourvane_internal.names_parent(col), ' AND ') FROM unnest(p_parents) AS col), 'true')
$$;

-- Every parent a written row names is one the writer can see.
CREATE FUNCTION tourvane_internal.parents_visible(p_parents text[]) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT coalesce((SELECT string_agg(format('(NOT %s OR %s)', tourvane_internal.names_parent(col),
                                            tourvane_internal.parent_reached(col, 1)), ' AND ')
                   FROM unnest(p_parents) AS col), 'true')
$$;

-- The condition of one rule (a list of alternatives) of a declared table.
CREATE FUNCTION tourvane_internal.rule_condition(r tourvane_internal.access_rules, p_rule text, p_write boolean)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  parents text[] := tourvane_internal.parents_of(r.table_name);
  alternatives text[] := '{}';
  token text;
  part text;
BEGIN
  FOREACH token IN ARRAY regexp_split_to_array(btrim(p_rule), '\s+') LOOP
    part := CASE
      WHEN token LIKE 'parent:%' THEN
        tourvane_internal.home_reached(parents, tourvane_internal.level_number(substr(token, 8)))
      WHEN token = 'creator' THEN
        format('(%s AND tourvane.is_me(created_by))', tourvane_internal.names_no_parent(parents))
      WHEN token = 'author' THEN 'tourvane.is_me(created_by)'
      WHEN token = 'owner' THEN
        CASE WHEN r.owner_column = 'created_by' THEN 'tourvane.is_me(created_by)'
             ELSE format('tourvane.is_me(coalesce(%I::text, created_by))', r.owner_column) END
      WHEN token = 'signed_in' THEN 'true'
      WHEN token = 'privileged' THEN '(SELECT tourvane.is_privileged())'
      WHEN token = 'super_admin' THEN '(SELECT tourvane.is_super_admin())'
      WHEN token = 'nobody' THEN 'false'
    END;
    IF part IS NULL OR (token LIKE 'parent:%' AND tourvane_internal.level_number(substr(token, 8)) IS NULL) THEN
      RAISE EXCEPTION 'access rule of %: "%" cannot be generated', r.table_name, token;
    END IF;
    alternatives := alternatives || part;
  END LOOP;
  part := '(' || array_to_string(alternatives, ' OR ') || ')';
  IF p_write AND p_rule !~ '(^|\s)author(\s|$)' THEN
    part := format('(%s AND %s)', part, tourvane_internal.parents_visible(parents));
  END IF;
  RETURN part;
END
$$;

-- (Re)writes the policies of one declared table from its declaration.
CREATE FUNCTION tourvane_internal.apply_access_rule(p_table text) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
  r tourvane_internal.access_rules;
  target regclass := format('public.%I', p_table)::regclass;
  parents text[];
  existing record;
  read_expr text;
  editor_expr text;
BEGIN
  SELECT * INTO r FROM tourvane_internal.access_rules WHERE table_name = p_table;
  IF NOT FOUND THEN
    RAISE EXCEPTION 'no access rule is declared for table %', p_table;
  END IF;
  PERFORM tourvane_internal.guard_table(target);
  IF r.written = 'by_hand' THEN
    RETURN;
  END IF;
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = target LOOP
    EXECUTE format('DROP POLICY %I ON %s', existing.polname, target);
  END LOOP;
  IF r.written = 'server_only' THEN
    RETURN;
  END IF;
  parents := tourvane_internal.parents_of(p_table);

  read_expr := tourvane_internal.rule_condition(r, r.read_rule, false);
  IF r.shared_flag IS NOT NULL THEN
    read_expr := format('(%s OR coalesce(%I, false))', read_expr, r.shared_flag);
  END IF;
  EXECUTE format('CREATE POLICY %I ON %s FOR SELECT TO authenticated USING (%s)', p_table || '_read', target, read_expr);
  EXECUTE format('CREATE POLICY %I ON %s FOR INSERT TO authenticated WITH CHECK (%s)', p_table || '_insert', target,
                 tourvane_internal.rule_condition(r, r.insert_rule, true));
  EXECUTE format('CREATE POLICY %I ON %s FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', p_table || '_update', target,
                 tourvane_internal.rule_condition(r, r.update_rule, false), tourvane_internal.rule_condition(r, r.update_rule, true));
  EXECUTE format('CREATE POLICY %I ON %s FOR DELETE TO authenticated USING (%s)', p_table || '_delete', target,
                 tourvane_internal.rule_condition(r, r.delete_rule, false));

  -- Shared rows (system templates) are published, changed and removed by super administrators only.
  IF r.shared_flag IS NOT NULL THEN
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR INSERT TO authenticated WITH CHECK (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))',
                   p_table || '_shared_insert', target, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR UPDATE TO authenticated USING (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin())) '
                   'WITH CHECK (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))', p_table || '_shared_update', target, r.shared_flag, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR DELETE TO authenticated USING (NOT coalesce(%I, false) OR (SELECT tourvane.is_super_admin()))',
                   p_table || '_shared_delete', target, r.shared_flag);
  END IF;

  -- Day-sheet records shown to selected users only: those users, and whoever edits the parent.
  IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visibility_mode' AND NOT attisdropped)
     AND EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visible_user_ids' AND NOT attisdropped) THEN
    editor_expr := tourvane_internal.home_reached(parents, 3);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR SELECT TO authenticated USING ('
                   'visibility_mode IS DISTINCT FROM ''selected_users'' OR tourvane.lists_my_id(visible_user_ids) OR %s '
                   'OR (SELECT tourvane.is_super_admin()))', p_table || '_selected_users', target, editor_expr);
  END IF;
END
$$;

-- A declared table that gains a column (a placement key, a visibility list)
-- gets its policies written again; a new table gets the row guards.
CREATE FUNCTION tourvane_internal.guard_new_tables() RETURNS event_trigger LANGUAGE plpgsql AS $$
DECLARE
  command record;
  name text;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag IN ('CREATE TABLE', 'ALTER TABLE') AND schema_name = 'public' AND object_type = 'table' LOOP
    PERFORM tourvane_internal.guard_table(command.objid::regclass);
    SELECT relname INTO name FROM pg_class WHERE oid = command.objid;
    IF command.command_tag = 'ALTER TABLE'
       AND EXISTS (SELECT 1 FROM tourvane_internal.access_rules WHERE table_name = name AND written = 'generated') THEN
      PERFORM tourvane_internal.apply_access_rule(name);
    END IF;
  END LOOP;
END
$$;
CREATE EVENT TRIGGER tourvane_guard_new_tables ON ddl_command_end
  WHEN TAG IN ('CREATE TABLE', 'ALTER TABLE') EXECUTE FUNCTION tourvane_internal.guard_new_tables();

-- ---------------------------------------------------------------- declarations
-- Records of a tour, a show date, an artist or a rider pack: viewers read,
-- editors write; a record naming no parent is its creator's.
INSERT INTO tourvane_internal.access_rules (table_name, read_rule, insert_rule, update_rule, delete_rule)
SELECT t, 'parent:view creator super_admin', 'parent:edit creator super_admin', 'parent:edit creator super_admin', 'parent:edit creator super_admin'
FROM unnest(ARRAY[
  'tour_dates', 'expenses', 'income', 'budgets', 'budget_items', 'budget_allocations', 'salary_line_items',
  'accommodation_line_items', 'bus_expense_items', 'manual_actuals', 'actual_adjustments', 'cash_entries', 'travel_plans',
  'advance_contact_groups', 'advance_requests', 'custom_budget_categories', 'budget_notes', 'tourvane_venue_details',
  'tourvane_travel_info', 'tourvane_schedule_items', 'tourvane_contacts', 'tourvane_attachments', 'tourvane_notes',
  'accommodations', 'guest_list_entries', 'guest_list_limits', 'day_type_overrides', 'tour_fleet', 'travel_leg_vehicles',
  'tourvane_tasks', 'rapid_budgets', 'budget_snapshots', 'funding_sources', 'comments', 'messages', 'advance_allocations',
  'advance_email_threads', 'advance_email_messages', 'advance_tourvane_mappings', 'advance_messages', 'advance_bookings',
  'merch_items', 'merch_prices', 'merch_stock', 'merch_sales_uploads', 'merch_sales', 'merch_stock_movements',
  'merch_concessions', 'merch_seller_fees', 'merch_cash_receipts', 'advance_responses', 'tourvane_day_sheet_templates',
  'crew_members', 'artist_contacts', 'artist_vehicles', 'rider_packs', 'advance_form_templates', 'task_templates',
  'task_template_items', 'rider_stage_plots', 'rider_channels', 'rider_hospitality', 'rider_backline',
  'rider_attachments', 'rider_comments', 'rider_assets', 'rider_custom_sections', 'rider_party_members',
  'teams', 'team_members', 'invitations'
]) AS t;

-- Templates an artist keeps, plus system templates every signed-in user reads.
INSERT INTO tourvane_internal.access_rules (table_name, shared_flag, read_rule, insert_rule, update_rule, delete_rule)
SELECT t, 'is_system_template', 'parent:view creator super_admin', 'parent:edit creator super_admin',
       'parent:edit creator super_admin', 'parent:edit creator super_admin'
FROM unnest(ARRAY['rider_templates', 'budget_templates']) AS t;

-- Which modules a tour is listed in: read by its viewers, set by its managers.
INSERT INTO tourvane_internal.access_rules (table_name, read_rule, insert_rule, update_rule, delete_rule) VALUES
  ('tour_module_links', 'parent:view super_admin', 'parent:manage super_admin', 'parent:manage super_admin', 'parent:manage super_admin'),
-- Module grants of an artist's members: read by the artist's members, set by its owner and admins.
  ('user_module_access', 'parent:view super_admin', 'parent:manage super_admin', 'parent:manage super_admin', 'parent:manage super_admin'),
-- Someone asking an artist for access: the requester and the artist's managers read it, the managers answer it.
  ('artist_access_requests', 'parent:manage author super_admin', 'author super_admin', 'parent:manage super_admin', 'parent:manage author super_admin'),
-- Directory entries every signed-in user reads; their creator keeps them.
  ('venues', 'signed_in', 'creator super_admin', 'creator super_admin', 'creator super_admin'),
  ('global_venue_details', 'signed_in', 'creator super_admin', 'creator super_admin', 'creator super_admin');

-- Per-e-mail grants of an artist: the grantee and the artist's members read them, its managers write them.
INSERT INTO tourvane_internal.access_rules (table_name, owner_column, read_rule, insert_rule, update_rule, delete_rule) VALUES
  ('artist_permissions', 'user_email', 'parent:view owner super_admin', 'parent:manage super_admin', 'parent:manage super_admin', 'parent:manage super_admin');

-- Rows of one user only. A notification for someone else is written by the server.
INSERT INTO tourvane_internal.access_rules (table_name, owner_column, read_rule, insert_rule, update_rule, delete_rule) VALUES
  ('notifications', 'user_id', 'owner super_admin', 'owner super_admin', 'owner super_admin', 'owner super_admin'),
  ('device_push_tokens', 'user_id', 'owner', 'owner', 'owner', 'owner'),
  ('pending_oauth_authorizations', 'user_id', 'owner', 'owner', 'owner', 'owner'),
  ('email_connections', 'user_id', 'owner', 'owner', 'owner', 'owner'),
  ('personal_events', 'user_id', 'owner', 'owner', 'owner', 'owner'),
-- A to-do is its creator's alone, whichever tour or artist it names.
  ('tasks', 'created_by', 'owner', 'owner', 'owner', 'owner');

-- Only the server.
INSERT INTO tourvane_internal.access_rules (table_name, written) VALUES ('mail_outbox', 'server_only');

-- Written by hand below; the declaration states what the policies do.
INSERT INTO tourvane_internal.access_rules (table_name, written, parents, owner_column, read_rule, insert_rule, update_rule, delete_rule, key_rule) VALUES
  ('profiles', 'by_hand', '{}', 'id', 'owner colleague privileged super_admin', 'owner super_admin', 'owner super_admin', 'super_admin', NULL),
  ('user_roles', 'by_hand', '{}', 'email', 'owner super_admin', 'super_admin', 'super_admin', 'super_admin', NULL),
  ('artists', 'by_hand', '{}', 'owner_email', 'self:view', 'owner super_admin', 'self:edit', 'owner super_admin', 'owner super_admin'),
  ('tours', 'by_hand', '{artist_id,artist_name}', NULL, 'self:view', 'parent:manage creator super_admin', 'self:edit', 'parent:manage creator super_admin', 'parent:manage super_admin'),
  ('artist_members', 'by_hand', '{artist_id}', 'user_id', 'parent:view owner invitee', 'parent:manage', 'parent:manage', 'parent:manage owner', NULL),
  ('tour_members', 'by_hand', '{tour_id}', 'user_id', 'parent:view owner invitee', 'parent:manage', 'parent:manage', 'parent:manage owner', NULL),
  ('organisations', 'by_hand', '{}', NULL, 'creator super_admin', 'creator super_admin', 'creator super_admin', 'creator super_admin', NULL),
  ('organisation_members', 'by_hand', '{}', 'user_id', 'owner super_admin', 'super_admin', 'super_admin', 'super_admin', NULL);

SELECT tourvane_internal.apply_access_rule(table_name) FROM tourvane_internal.access_rules ORDER BY table_name;

-- ---------------------------------------------------------------- artists
DROP POLICY artists_read ON public.artists;
DROP POLICY artists_insert ON public.artists;
DROP POLICY artists_update ON public.artists;
DROP POLICY artists_delete ON public.artists;
CREATE POLICY artists_read ON public.artists FOR SELECT TO authenticated
  USING (lower(owner_email) = (SELECT tourvane.my_email()) OR id IN (SELECT tourvane.artist_ids_at(1)));
CREATE POLICY artists_insert ON public.artists FOR INSERT TO authenticated
  WITH CHECK (lower(owner_email) = (SELECT tourvane.my_email()) OR (SELECT tourvane.is_super_admin()));
CREATE POLICY artists_update ON public.artists FOR UPDATE TO authenticated
  USING (id IN (SELECT tourvane.artist_ids_at(3))) WITH CHECK (id IN (SELECT tourvane.artist_ids_at(3)));
CREATE POLICY artists_delete ON public.artists FOR DELETE TO authenticated
  USING (lower(owner_email) = (SELECT tourvane.my_email()) OR (SELECT tourvane.is_super_admin()));

-- The owner's e-mail and the name (tours and crew find their artist by it)
-- change only by the owner or a super administrator.
CREATE FUNCTION tourvane_internal.guard_artist_keys() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF (lower(NEW.owner_email) IS DISTINCT FROM lower(OLD.owner_email)
      OR tourvane.artist_key(NEW.name) IS DISTINCT FROM tourvane.artist_key(OLD.name))
     AND lower(OLD.owner_email) IS DISTINCT FROM tourvane.my_email() THEN
    RAISE EXCEPTION 'only the owner changes the owner or the name of an artist' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER guard_artist_keys BEFORE UPDATE ON public.artists
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_artist_keys();

-- ---------------------------------------------------------------- tours
DROP POLICY tours_read ON public.tours;
DROP POLICY tours_read_assigned ON public.tours;
DROP POLICY tours_insert ON public.tours;
DROP POLICY tours_update ON public.tours;
DROP POLICY tours_delete ON public.tours;
-- The set helpers do not see a row inserted by the same statement, so the
-- read rule also tests the row's own artist (INSERT ... RETURNING).
CREATE POLICY tours_read ON public.tours FOR SELECT TO authenticated
  USING (id IN (SELECT tourvane.tour_ids_at(1)) OR (SELECT tourvane.is_super_admin())
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(1))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(1))
            ELSE tourvane.is_me(created_by) END);
-- A tour is created for an artist its creator manages (every artist key it
-- names), or for no artist at all. An artist id that names no artist is left
-- to the foreign key, which refuses it with its own error.
CREATE FUNCTION tourvane.artist_exists(p_artist_id text) RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.artists a WHERE a.id = p_artist_id)
$$;
CREATE POLICY tours_insert ON public.tours FOR INSERT TO authenticated
  WITH CHECK ((SELECT tourvane.is_super_admin())
    OR ((artist_id IS NOT NULL OR tourvane.artist_key(artist_name) IS NOT NULL)
        AND (artist_id IS NULL OR artist_id IN (SELECT tourvane.artist_ids_at(4)) OR NOT tourvane.artist_exists(artist_id))
        AND (tourvane.artist_key(artist_name) IS NULL OR tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))))
    OR (artist_id IS NULL AND tourvane.artist_key(artist_name) IS NULL AND tourvane.is_me(created_by)));
CREATE POLICY tours_update ON public.tours FOR UPDATE TO authenticated
  USING (id IN (SELECT tourvane.tour_ids_at(3))) WITH CHECK (id IN (SELECT tourvane.tour_ids_at(3)));
CREATE POLICY tours_delete ON public.tours FOR DELETE TO authenticated
  USING ((SELECT tourvane.is_super_admin())
    OR CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(4))
            WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(4))
            ELSE tourvane.is_me(created_by) END);

-- A tour moves to another artist or organisation, or gains e-mail grants,
-- only by someone who manages it and, for an artist, both artists.
CREATE FUNCTION tourvane_internal.guard_tour_keys() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id THEN
    RAISE EXCEPTION 'the id of a tour does not change' USING ERRCODE = '42501';
  END IF;
  IF NEW.artist_id IS DISTINCT FROM OLD.artist_id
     OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name) THEN
    IF coalesce(tourvane.best_artist_role(OLD.artist_id, OLD.artist_name) IN ('owner', 'admin'),
                OLD.artist_id IS NULL AND tourvane.artist_key(OLD.artist_name) IS NULL AND tourvane.is_me(OLD.created_by)) IS NOT TRUE
       OR (NEW.artist_id IS NOT NULL AND tourvane.artist_role(NEW.artist_id) IS DISTINCT FROM 'owner' AND tourvane.artist_role(NEW.artist_id) IS DISTINCT FROM 'admin')
       OR (tourvane.artist_key(NEW.artist_name) IS NOT NULL
           AND tourvane.best_artist_role(NULL, NEW.artist_name) IS DISTINCT FROM 'owner'
           AND tourvane.best_artist_role(NULL, NEW.artist_name) IS DISTINCT FROM 'admin') THEN
      RAISE EXCEPTION 'only the managers of both artists move a tour to another artist' USING ERRCODE = '42501';
    END IF;
  END IF;
  IF (NEW.organisation_id IS DISTINCT FROM OLD.organisation_id OR NEW.assigned_users IS DISTINCT FROM OLD.assigned_users)
     AND tourvane.tour_level(OLD.id) < 4 THEN
    RAISE EXCEPTION 'only the managers of a tour change who it is shared with' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER guard_tour_keys BEFORE UPDATE ON public.tours
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_tour_keys();

-- ---------------------------------------------------------------- memberships
-- Managers of the artist or tour write memberships; the invited user claims
-- an invitation addressed to their e-mail (user id set to their own, the
-- invitation cleared, nothing else changed) and may leave.
DROP POLICY artist_members_update ON public.artist_members;
CREATE POLICY artist_members_update ON public.artist_members FOR UPDATE TO authenticated
  USING (artist_id IN (SELECT tourvane.artist_ids_at(4)) OR (user_id IS NULL AND lower(invited_email) = (SELECT tourvane.my_email())))
  WITH CHECK (artist_id IN (SELECT tourvane.artist_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));
DROP POLICY tour_members_update ON public.tour_members;
CREATE POLICY tour_members_update ON public.tour_members FOR UPDATE TO authenticated
  USING (tour_id IN (SELECT tourvane.tour_ids_at(4)) OR (user_id IS NULL AND lower(invited_email) = (SELECT tourvane.my_email())))
  WITH CHECK (tour_id IN (SELECT tourvane.tour_ids_at(4)) OR user_id = (SELECT tourvane.my_id()));

CREATE FUNCTION tourvane_internal.guard_membership_claim() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
  old_row jsonb := to_jsonb(OLD);
  new_row jsonb := to_jsonb(NEW);
  claimed jsonb;
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  -- A manager of the membership's artist or tour changes it, also to another
  -- artist or tour they manage.
  IF TG_TABLE_NAME = 'artist_members' THEN
    IF coalesce(tourvane.artist_role(old_row ->> 'artist_id') IN ('owner', 'admin')
                AND tourvane.artist_role(new_row ->> 'artist_id') IN ('owner', 'admin'), false) THEN
      RETURN NEW;
    END IF;
  ELSIF tourvane.tour_level(old_row ->> 'tour_id') >= 4 AND tourvane.tour_level(new_row ->> 'tour_id') >= 4 THEN
    RETURN NEW;
  END IF;
  -- Anyone else only claims an invitation to their own e-mail; everything
  -- else stays as it was.
  claimed := old_row || jsonb_build_object('user_id', tourvane.my_id(), 'updated_at', new_row -> 'updated_at');
  IF old_row ->> 'user_id' IS NOT NULL OR lower(old_row ->> 'invited_email') IS DISTINCT FROM tourvane.my_email()
     OR new_row - 'invited_email' IS DISTINCT FROM claimed - 'invited_email'
     OR (new_row ->> 'invited_email' IS NOT NULL AND lower(new_row ->> 'invited_email') IS DISTINCT FROM tourvane.my_email()) THEN
    RAISE EXCEPTION 'only the managers change a membership; an invited user only claims it' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;
CREATE TRIGGER guard_membership_claim BEFORE UPDATE ON public.artist_members
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_membership_claim();
CREATE TRIGGER guard_membership_claim BEFORE UPDATE ON public.tour_members
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_membership_claim();

-- ---------------------------------------------------------------- notifications
-- Links lead into the application (a route starting with one "/") or to an https address.
ALTER TABLE public.notifications ADD CONSTRAINT notifications_link_safe
  CHECK (link IS NULL OR link = '' OR link ~ '^/([^/\\]|$)' OR link ~* '^https://[^/\\[:space:]]') NOT VALID;

-- Adding an existing user to an artist tells them: the server writes the notification.
CREATE FUNCTION tourvane_internal.notify_artist_invitation() RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  artist_name text;
BEGIN
  IF NEW.user_id IS NULL OR NEW.user_id IS NOT DISTINCT FROM tourvane.my_id() THEN
    RETURN NULL;
  END IF;
  SELECT a.name INTO artist_name FROM public.artists a WHERE a.id = NEW.artist_id;
  INSERT INTO public.notifications (id, user_id, title, message, link, is_read, created_by)
  VALUES (gen_random_uuid()::text, NEW.user_id, 'Artist Invitation',
          'You''ve been invited to join "' || coalesce(nullif(artist_name, ''), 'an artist') || '" as ' || NEW.role,
          '/', false, tourvane.my_id());
  RETURN NULL;
END
$$;
CREATE TRIGGER notify_artist_invitation AFTER INSERT ON public.artist_members
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.notify_artist_invitation();

-- ---------------------------------------------------------------- profiles
-- Nobody but a super administrator (or the server) sets a profile's platform
-- role or status, or its id and e-mail.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_profile_privileges() RETURNS trigger LANGUAGE plpgsql AS $$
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
  IF NEW.role IS DISTINCT FROM OLD.role OR to_jsonb(NEW) -> 'status' IS DISTINCT FROM to_jsonb(OLD) -> 'status' THEN
    RAISE EXCEPTION 'permission denied to change the role of a profile' USING ERRCODE = '42501';
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id OR NEW.email IS DISTINCT FROM OLD.email THEN
    RAISE EXCEPTION 'permission denied to change the id or e-mail of a profile' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$$;

-- ---------------------------------------------------------------- the declarations, for the access matrix test
-- Every base table of schema public with its columns and its declaration
-- (null when it has none). Server side only.
CREATE FUNCTION public.access_rule_report() RETURNS jsonb LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT jsonb_build_object(
    'tables', (SELECT jsonb_agg(jsonb_build_object(
        'table', c.relname,
        'row_security', c.relrowsecurity,
        'columns', (SELECT jsonb_agg(jsonb_build_object('name', a.attname, 'type', format_type(a.atttypid, a.atttypmod),
                                                        'not_null', a.attnotnull, 'has_default', a.atthasdef) ORDER BY a.attnum)
                    FROM pg_attribute a WHERE a.attrelid = c.oid AND a.attnum > 0 AND NOT a.attisdropped),
        'rule', (SELECT to_jsonb(r) || jsonb_build_object('parents', to_jsonb(tourvane_internal.parents_of(r.table_name)))
                 FROM tourvane_internal.access_rules r WHERE r.table_name = c.relname)) ORDER BY c.relname)
      FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace
      WHERE n.nspname = 'public' AND c.relkind IN ('r', 'p')),
    'placement_keys', to_jsonb(tourvane_internal.placement_keys()),
    'anon_procedures', (SELECT coalesce(jsonb_agg(p.proname ORDER BY p.proname), '[]') FROM pg_proc p
      JOIN pg_namespace n ON n.oid = p.pronamespace
      WHERE n.nspname = 'public' AND has_function_privilege('anon', p.oid, 'EXECUTE')))
$$;
REVOKE EXECUTE ON FUNCTION public.access_rule_report() FROM authenticated;
GRANT EXECUTE ON FUNCTION public.access_rule_report() TO service_role;
