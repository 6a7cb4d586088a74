-- The policy generator. `tourvane_internal.access_rules` declares each table
-- of schema public (placement keys, owner column, who reads, inserts, updates
-- and deletes; see the table's comment in backend/README.md "Who can see
-- what"); `apply_access_rule` writes a generated table's policies from it in
-- their final form: row-independent terms (super administrator, privileged,
-- signed in) first, and the kept answers (25_kept_answers.sql) read inline.
-- New tables get row-level security and no policy at once (guard_new_tables).
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- The caller is a super administrator: the kept answer, read inline.
CREATE OR REPLACE FUNCTION tourvane_internal.super_admin_term()
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT '(SELECT k.k FROM tourvane.kept_super_admin() k(k))'
$function$;

-- "A super administrator, or the caller reaches the row's parent at a level", as two terms of an OR.
-- When the row's first parent is its tour, the first term is the kept row reach (every tour for super
-- administrators, the tours reached otherwise) and the tour branch asks tour_reached; other parents keep
-- the super administrator term first.
CREATE OR REPLACE FUNCTION tourvane_internal.super_admin_or_home_reached(p_parents text[], p_level integer)
 RETURNS text LANGUAGE plpgsql IMMUTABLE AS $function$
DECLARE
  expr text := '';
  col text;
BEGIN
  IF coalesce(p_parents[1], '') <> 'tour_id' THEN
    RETURN tourvane_internal.super_admin_term() || ' OR ' || tourvane_internal.home_reached(p_parents, p_level);
  END IF;
  FOREACH col IN ARRAY p_parents[2:] LOOP
    expr := expr || format(' WHEN %s THEN %s', tourvane_internal.names_parent(col), tourvane_internal.home_branch(col, p_level));
  END LOOP;
  RETURN format('COALESCE(COALESCE(tour_id, '''') = ANY ((SELECT r.r FROM tourvane.kept_row_reach(%1$s) r(r))::text[]), true)'
                ' OR (CASE WHEN tour_id IS NOT NULL THEN tourvane.tour_reached(tour_id, %1$s)%2$s ELSE false END)', p_level, expr);
END
$function$;

-- Writes one policy of a public table: its command, the condition the rows it reads or changes meet
-- (USING) and the condition the rows it writes meet (WITH CHECK), NULL where there is none.
CREATE OR REPLACE FUNCTION tourvane_internal.write_policy(p_table text, p_name text, p_command text, p_using text,
 p_check text DEFAULT NULL, p_roles text DEFAULT 'authenticated') RETURNS void LANGUAGE plpgsql AS $function$
BEGIN
  EXECUTE format('CREATE POLICY %I ON public.%I FOR %s TO %s%s%s', p_table || '_' || p_name, p_table, p_command, p_roles,
                 CASE WHEN p_using IS NOT NULL THEN format(' USING (%s)', p_using) ELSE '' END,
                 CASE WHEN p_check IS NOT NULL THEN format(' WITH CHECK (%s)', p_check) ELSE '' END);
END
$function$;

-- (Re)writes the policies of one declared table from its declaration: one permissive policy a command
-- (none for "nobody"), the restrictive rules of shared rows and of rows shown to selected users.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_access_rule(p_table text)
 RETURNS void LANGUAGE plpgsql AS $function$
DECLARE
  r tourvane_internal.access_rules;
  target regclass := format('public.%I', p_table)::regclass;
  parents text[];
  existing record;
  c record;
  row_expr text;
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

  -- One policy a command; a command nobody may run has none.
  FOR c IN SELECT * FROM (VALUES ('read', 'SELECT', r.read_rule, true, false), ('insert', 'INSERT', r.insert_rule, false, true),
                                 ('update', 'UPDATE', r.update_rule, true, true), ('delete', 'DELETE', r.delete_rule, true, false))
             AS c(name, command, rule, using_rows, checking_rows) LOOP
    CONTINUE WHEN coalesce(btrim(c.rule), 'nobody') = 'nobody';
    row_expr := tourvane_internal.rule_condition(r, c.rule, false);
    IF c.name = 'read' AND r.shared_flag IS NOT NULL THEN
      row_expr := format('(%s OR coalesce(%I, false))', row_expr, r.shared_flag);
    END IF;
    PERFORM tourvane_internal.write_policy(p_table, c.name, c.command, CASE WHEN c.using_rows THEN row_expr END,
                                           CASE WHEN c.checking_rows THEN tourvane_internal.rule_condition(r, c.rule, true) END);
  END LOOP;

  -- Shared rows (system templates) are published, changed and removed by super administrators only.
  IF r.shared_flag IS NOT NULL THEN
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR INSERT TO authenticated WITH CHECK ((SELECT k.k FROM tourvane.kept_super_admin() k(k)) OR NOT coalesce(%I, false))',
                   p_table || '_shared_insert', target, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR UPDATE TO authenticated USING ((SELECT k.k FROM tourvane.kept_super_admin() k(k)) OR NOT coalesce(%I, false)) '
                   'WITH CHECK ((SELECT k.k FROM tourvane.kept_super_admin() k(k)) OR NOT coalesce(%I, false))', p_table || '_shared_update', target, r.shared_flag, r.shared_flag);
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR DELETE TO authenticated USING ((SELECT k.k FROM tourvane.kept_super_admin() k(k)) OR NOT coalesce(%I, false))',
                   p_table || '_shared_delete', target, r.shared_flag);
  END IF;

  -- Day-sheet records shown to selected users only: those users, and whoever edits the parent.
  IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visibility_mode' AND NOT attisdropped)
     AND EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'visible_user_ids' AND NOT attisdropped) THEN
    EXECUTE format('CREATE POLICY %I ON %s AS RESTRICTIVE FOR SELECT TO authenticated USING (%s)', p_table || '_selected_users',
                   target, tourvane_internal.selected_users_condition(parents));
  END IF;
END
$function$;

-- The day sheet's sections (contacts, venue details, notes, attachments, guest entries): viewers read
-- what is shown to everyone or to them, editors write; viewers leave pending notes and request guests.
CREATE OR REPLACE FUNCTION tourvane_internal.apply_day_sheet_section_policies()
 RETURNS void LANGUAGE plpgsql AS $function$
DECLARE
  parents text[] := ARRAY['tour_id', 'tour_date_id'];
  viewer text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 1);
  editor text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 3);
  approver text := tourvane_internal.home_reached(ARRAY['tour_id', 'tour_date_id'], 4);
  super_admin text := tourvane_internal.super_admin_term();
  sa_viewer text := tourvane_internal.super_admin_or_home_reached(ARRAY['tour_id', 'tour_date_id'], 1);
  sa_editor text := tourvane_internal.super_admin_or_home_reached(ARRAY['tour_id', 'tour_date_id'], 3);
  sa_approver text := tourvane_internal.super_admin_or_home_reached(ARRAY['tour_id', 'tour_date_id'], 4);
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
    EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s OR (%s AND %s))',
                   t || '_read', t, sa_editor, viewer, for_everyone_or_me);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', t || '_insert', t, edit_all);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                   t || '_update', t, sa_editor, edit_all);
    EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)', t || '_delete', t, sa_editor);
  END LOOP;

  -- Notes.
  t := 'tourvane_notes';
  edit_all := format('(%s OR (%s AND %s))', super_admin, editor, parents_seen);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING (%s OR (%s AND ((%s AND %s) OR %s)))',
                 t || '_read', t, sa_editor, viewer, approved, for_everyone_or_me, my_pending_note);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s OR (%s AND %s AND %s '
                 'AND coalesce(visibility_mode, ''everyone'') = ''everyone'' '
                 'AND (visible_user_ids IS NULL OR visible_user_ids = ''[]''::jsonb OR visible_user_ids = ''null''::jsonb)))',
                 t || '_insert', t, edit_all, viewer, parents_seen, my_pending_note);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                 t || '_update', t, sa_editor, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR (%s AND %s))',
                 t || '_delete', t, sa_editor, viewer, my_pending_note);

  -- Attachments: the listed users only, no role reads past visible_to.
  t := 'tourvane_attachments';
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING ((%s) AND tourvane.admits_my_email(visible_to))',
                 t || '_read', t, sa_viewer);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s)', t || '_insert', t, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)',
                 t || '_update', t, sa_editor, edit_all);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s)', t || '_delete', t, sa_editor);

  -- Guest entries.
  t := 'guest_list_entries';
  EXECUTE format('CREATE POLICY %I ON public.%I FOR SELECT TO authenticated USING ((%s) AND tourvane.admits_my_email(visible_to))',
                 t || '_read', t, sa_viewer);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR INSERT TO authenticated WITH CHECK (%s OR (%s AND %s) '
                 'OR (%s AND %s AND %s AND status = ''pending''))',
                 t || '_insert', t, super_admin, approver, parents_seen, viewer, parents_seen, my_guest);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR UPDATE TO authenticated USING (%s OR (%s AND %s AND status = ''pending'')) '
                 'WITH CHECK (%s OR (%s AND %s) OR (%s AND %s AND %s AND status = ''pending''))',
                 t || '_update', t, sa_approver, viewer, my_guest,
                 super_admin, approver, parents_seen, viewer, parents_seen, my_guest);
  EXECUTE format('CREATE POLICY %I ON public.%I FOR DELETE TO authenticated USING (%s OR (%s AND %s))',
                 t || '_delete', t, sa_approver, viewer, my_guest);
END
$function$;

-- New functions of schema public are closed to PUBLIC and anon as they appear; grants open them.
CREATE OR REPLACE FUNCTION tourvane_internal.close_new_procedures()
 RETURNS event_trigger LANGUAGE plpgsql AS $function$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE schema_name = 'public' AND object_type IN ('function', 'procedure') LOOP
    EXECUTE format('REVOKE EXECUTE ON ROUTINE %s FROM PUBLIC, anon', command.objid::regprocedure);
  END LOOP;
END
$function$;

-- Drops the policies a table had, before it gets its hand-written ones.
CREATE OR REPLACE FUNCTION tourvane_internal.drop_policies(p_table text)
 RETURNS void LANGUAGE plpgsql AS $function$
DECLARE
  existing record;
BEGIN
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = format('public.%I', p_table)::regclass LOOP
    EXECUTE format('DROP POLICY %I ON public.%I', existing.polname, p_table);
  END LOOP;
END
$function$;

-- A declared table that gains a column (a placement key, a visibility list) gets its policies written
-- again; a new table gets the row guards.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_new_tables()
 RETURNS event_trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- Puts the row guards on one public table: row-level security on, and the creator filled by the server
-- when the table has a created_by column.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_table(target regclass)
 RETURNS void LANGUAGE plpgsql AS $function$
BEGIN
  IF NOT (SELECT relrowsecurity FROM pg_class WHERE oid = target) THEN
    EXECUTE format('ALTER TABLE %s ENABLE ROW LEVEL SECURITY', target);
  END IF;
  IF EXISTS (SELECT 1 FROM pg_attribute WHERE attrelid = target AND attname = 'created_by' AND NOT attisdropped)
     AND NOT EXISTS (SELECT 1 FROM pg_trigger WHERE tgrelid = target AND tgname = 'fill_created_by') THEN
    EXECUTE format('CREATE TRIGGER fill_created_by BEFORE INSERT OR UPDATE ON %s '
                   'FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_created_by()', target);
  END IF;
END
$function$;

-- Whether the caller reaches a row through the parent its column names, for a row whose earlier
-- placement keys are empty. A row naming its artist by name alone opens to nobody: the server places a
-- named row with the one live artist of that name when it is written (artist_id), and a name left
-- without an id belongs to an artist that is gone, whoever takes the name later.
CREATE OR REPLACE FUNCTION tourvane_internal.home_branch(p_column text, p_level integer)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT CASE WHEN p_column = 'artist_name' THEN 'false' ELSE tourvane_internal.parent_reached(p_column, p_level) END
$function$;

-- The row's own parent (the first placement key set) reached at a level.
CREATE OR REPLACE FUNCTION tourvane_internal.home_reached(p_parents text[], p_level integer)
 RETURNS text LANGUAGE plpgsql IMMUTABLE AS $function$
DECLARE
  expr text := '';
  col text;
BEGIN
  IF coalesce(array_length(p_parents, 1), 0) = 0 THEN
    RETURN 'false';
  END IF;
  FOREACH col IN ARRAY p_parents LOOP
    expr := expr || format(' WHEN %s THEN %s', tourvane_internal.names_parent(col), tourvane_internal.home_branch(col, p_level));
  END LOOP;
  RETURN '(CASE' || expr || ' ELSE false END)';
END
$function$;

-- Whether a column holds the caller's e-mail address (any letter case).
CREATE OR REPLACE FUNCTION tourvane_internal.is_my_email_expr(p_column text)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('coalesce(lower(btrim(%I)) = (SELECT tourvane.my_email()), false)', p_column)
$function$;

-- A level's name in a rule token (view, comment, edit, manage) as its number.
CREATE OR REPLACE FUNCTION tourvane_internal.level_number(p_name text)
 RETURNS integer LANGUAGE sql IMMUTABLE AS $function$
  SELECT CASE p_name WHEN 'view' THEN 1 WHEN 'comment' THEN 2 WHEN 'edit' THEN 3 WHEN 'manage' THEN 4 END
$function$;

-- The "merch" token: a row's home parent (the first placement key it names) belongs to a tour the merch
-- module admits the caller for.
CREATE OR REPLACE FUNCTION tourvane_internal.merch_home_reached(p_parents text[])
 RETURNS text LANGUAGE plpgsql IMMUTABLE AS $function$
DECLARE
  expr text := '';
  col text;
  helper text;
BEGIN
  FOREACH col IN ARRAY coalesce(p_parents, '{}') LOOP
    helper := CASE col WHEN 'tour_id' THEN 'merch_tour_ids' WHEN 'tour_date_id' THEN 'merch_tour_date_ids'
                       WHEN 'item_id' THEN 'merch_writable_item_ids' WHEN 'artist_id' THEN 'merch_artist_ids' END;
    expr := expr || format(' WHEN %s THEN %s', tourvane_internal.names_parent(col),
                           CASE WHEN helper IS NULL THEN 'false' ELSE format('%I IN (SELECT tourvane.%I())', col, helper) END);
  END LOOP;
  IF expr = '' THEN
    RETURN 'false';
  END IF;
  RETURN '(CASE' || expr || ' ELSE false END)';
END
$function$;

-- The "money:<level>" token: super administrators, then the caller's kept money reach at the level holds
-- the row's tour; a row with a budget reaches its tour through it (p_via_budget), a row naming no tour is
-- its creator's (p_creator).
CREATE OR REPLACE FUNCTION tourvane_internal.money_condition(p_level integer, p_via_budget boolean, p_creator boolean DEFAULT true)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('(%s OR %s)', tourvane_internal.super_admin_term(), CASE WHEN p_via_budget OR p_creator THEN
    format('CASE%s WHEN tour_id IS NOT NULL THEN %s ELSE %s END',
           CASE WHEN p_via_budget THEN format(' WHEN budget_id IS NOT NULL THEN budget_id IN (SELECT tourvane.money_budget_ids_at(%s))', p_level) ELSE '' END,
           reach, CASE WHEN p_creator THEN 'tourvane.is_me(created_by)' ELSE 'false' END)
    ELSE reach END)
  FROM format('COALESCE(tour_id = ANY ((SELECT r.r FROM tourvane.kept_money_tour_ids(%s) r(r))::text[]), tourvane.tour_exists(tour_id))',
              p_level) AS reach
$function$;

-- Whether a column names the caller (their id or e-mail), with the caller's values computed once per
-- statement.
CREATE OR REPLACE FUNCTION tourvane_internal.names_me(p_value text)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('coalesce(%1$s = (SELECT tourvane.my_id()) OR lower(%1$s) = (SELECT tourvane.my_email()), false)', p_value)
$function$;

-- The row names none of its parents (the "creator" token holds only then).
CREATE OR REPLACE FUNCTION tourvane_internal.names_no_parent(p_parents text[])
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT coalesce((SELECT string_agg('NOT ' || tourvane_internal.names_parent(col), ' AND ') FROM unnest(p_parents) AS col), 'true')
$function$;

-- The row names a parent in that column (an artist name counts when not empty).
CREATE OR REPLACE FUNCTION tourvane_internal.names_parent(p_column text)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT CASE p_column WHEN 'artist_name' THEN 'tourvane.artist_key(artist_name) IS NOT NULL'
                       ELSE format('%I IS NOT NULL', p_column) END
$function$;

-- Whether the row's parent in one column is reached by the caller at a level.
CREATE OR REPLACE FUNCTION tourvane_internal.parent_reached(p_column text, p_level integer)
 RETURNS text LANGUAGE plpgsql IMMUTABLE AS $function$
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
  -- Tours: the caller's kept reach at the level (25_kept_answers.sql), one array
  -- compared with = ANY; NULL (every tour) leaves the answer to tour_exists.
  IF p_column = 'tour_id' THEN
    RETURN format('COALESCE(tour_id = ANY ((SELECT r.r FROM tourvane.kept_tour_ids(%s) r(r))::text[]), tourvane.tour_exists(tour_id))', p_level);
  ELSIF p_column = 'tour_date_id' THEN
    RETURN format('tourvane.tour_date_reached(tour_date_id, %s)', p_level);
  END IF;
  RETURN format('%I IN (SELECT tourvane.%I(%s))', p_column, helper, p_level);
END
$function$;

-- The table a placement key names its parent in.
CREATE OR REPLACE FUNCTION tourvane_internal.parent_table_of(p_column text)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT CASE p_column
    WHEN 'tour_id' THEN 'tours' WHEN 'tour_date_id' THEN 'tour_dates' WHEN 'item_id' THEN 'merch_items'
    WHEN 'rider_pack_id' THEN 'rider_packs' WHEN 'template_id' THEN 'task_templates'
    WHEN 'task_template_id' THEN 'task_templates' WHEN 'artist_member_id' THEN 'artist_members'
    WHEN 'artist_id' THEN 'artists' END
$function$;

-- The parents a declared table's rows are placed by: the declaration's, else the placement keys it has.
CREATE OR REPLACE FUNCTION tourvane_internal.parents_of(p_table text)
 RETURNS text[] LANGUAGE sql STABLE AS $function$
  SELECT coalesce(r.parents, ARRAY(
    SELECT key FROM unnest(tourvane_internal.placement_keys()) WITH ORDINALITY AS k(key, position)
    WHERE EXISTS (SELECT 1 FROM pg_attribute a WHERE a.attrelid = format('public.%I', p_table)::regclass
                    AND a.attname = k.key AND a.attnum > 0 AND NOT a.attisdropped)
    ORDER BY position))
  FROM tourvane_internal.access_rules r WHERE r.table_name = p_table
$function$;

-- Every parent a written row names is one the writer can see, so nobody plants a row into another tenant.
CREATE OR REPLACE FUNCTION tourvane_internal.parents_visible(p_parents text[])
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT coalesce((SELECT string_agg(format('(NOT %s OR %s)', tourvane_internal.names_parent(col),
                                            tourvane_internal.parent_reached(col, 1)), ' AND ')
                   FROM unnest(p_parents) AS col), 'true')
$function$;

-- The columns that place a row with its parent, in the order that picks its home.
CREATE OR REPLACE FUNCTION tourvane_internal.placement_keys()
 RETURNS text[] LANGUAGE sql IMMUTABLE AS $function$
  SELECT ARRAY['tour_id', 'tour_date_id', 'item_id', 'rider_pack_id', 'template_id', 'task_template_id',
               'artist_member_id', 'artist_id', 'artist_name']
$function$;

-- The condition under which the caller reads a row of the table: its read policies (permissive ones
-- joined by OR, restrictive ones by AND), as PostgreSQL holds them.
CREATE OR REPLACE FUNCTION tourvane_internal.read_condition(target regclass)
 RETURNS text LANGUAGE sql STABLE SET search_path TO 'pg_catalog' AS $function$
  WITH rules AS (
    SELECT polpermissive AS permissive, '(' || coalesce(pg_get_expr(polqual, polrelid), pg_get_expr(polwithcheck, polrelid), 'true') || ')' AS expr
    FROM pg_policy
    WHERE polrelid = target AND polcmd IN ('r', '*')
      AND (polroles = '{0}' OR 'authenticated'::regrole::oid = ANY (polroles))
  )
  SELECT '(' || coalesce((SELECT string_agg(expr, ' OR ') FROM rules WHERE permissive), 'false') || ')'
      || coalesce((SELECT ' AND ' || string_agg(expr, ' AND ') FROM rules WHERE NOT permissive), '')
$function$;

-- The columns a table's read rules look at, with its id and creation time.
CREATE OR REPLACE FUNCTION tourvane_internal.read_rule_columns(target regclass)
 RETURNS text[] LANGUAGE sql STABLE SET search_path TO 'pg_catalog' AS $function$
  SELECT ARRAY['id', 'created_at'] || coalesce(array_agg(DISTINCT a.attname::text), '{}')
  FROM pg_depend d
  JOIN pg_policy p ON d.classid = 'pg_policy'::regclass AND d.objid = p.oid
  JOIN pg_attribute a ON a.attrelid = d.refobjid AND a.attnum = d.refobjsubid
  WHERE p.polrelid = target AND d.refobjid = target AND p.polcmd IN ('r', '*')
$function$;

-- Whether the caller reaches a pack's own parent at a level, judged on the row's values (so that it also
-- holds for a row being inserted).
CREATE OR REPLACE FUNCTION tourvane_internal.rider_pack_home_condition(p_level integer)
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('(CASE WHEN artist_id IS NOT NULL THEN %s WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN %s '
                'WHEN tour_id IS NOT NULL THEN %s ELSE %s END)', tourvane_internal.parent_reached('artist_id', p_level),
                tourvane_internal.home_branch('artist_name', p_level), tourvane_internal.parent_reached('tour_id', p_level),
                tourvane_internal.names_me('created_by'))
$function$;

-- Every parent a written pack names is one the writer sees.
CREATE OR REPLACE FUNCTION tourvane_internal.rider_pack_parents_visible()
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('((artist_id IS NULL OR %s) AND (tourvane.artist_key(artist_name) IS NULL OR %s) AND (tour_id IS NULL OR %s))',
                tourvane_internal.parent_reached('artist_id', 1), tourvane_internal.parent_reached('artist_name', 1),
                tourvane_internal.parent_reached('tour_id', 1))
$function$;

-- The condition of one rule (a list of alternatives) of a declared table. Alternatives that do not depend
-- on the row come first: PostgreSQL tests the terms of an OR in the order written, and a super
-- administrator's row needs no other test.
CREATE OR REPLACE FUNCTION tourvane_internal.rule_condition(r tourvane_internal.access_rules, p_rule text, p_write boolean)
 RETURNS text LANGUAGE plpgsql STABLE AS $function$
DECLARE
  parents text[] := tourvane_internal.parents_of(r.table_name);
  alternatives text[] := '{}';
  tokens text[];
  token text;
  part text;
BEGIN
  IF p_rule ~ '(^|\s)money:' THEN
    tokens := regexp_split_to_array(btrim(p_rule), '\s+');
    IF r.parents IS DISTINCT FROM '{tour_id}' OR NOT 'super_admin' = ANY (tokens)
       OR EXISTS (SELECT 1 FROM unnest(tokens) AS t WHERE t !~ '^(money:(view|comment|edit|manage)|creator|super_admin)$') THEN
      RAISE EXCEPTION 'access rule of %: "%" cannot be generated', r.table_name, p_rule;
    END IF;
    RETURN tourvane_internal.money_condition(tourvane_internal.level_number(substring(p_rule FROM 'money:([a-z]+)')),
      r.reached_through_budget, 'creator' = ANY (tokens));
  END IF;
  tokens := ARRAY(SELECT t FROM regexp_split_to_table(btrim(p_rule), '\s+') WITH ORDINALITY AS s(t, position)
                  ORDER BY t NOT IN ('signed_in', 'super_admin', 'privileged'), position);
  FOR i IN 1 .. cardinality(tokens) LOOP
    token := tokens[i];
    IF token = 'super_admin' AND tokens[i + 1] LIKE 'parent:%' THEN
      CONTINUE; -- written with the parent's level below
    END IF;
    part := CASE
      WHEN token LIKE 'parent:%' AND tokens[i - 1] = 'super_admin' THEN
        tourvane_internal.super_admin_or_home_reached(parents, tourvane_internal.level_number(substr(token, 8)))
      WHEN token LIKE 'parent:%' THEN
        tourvane_internal.home_reached(parents, tourvane_internal.level_number(substr(token, 8)))
      WHEN token = 'merch' THEN tourvane_internal.merch_home_reached(parents)
      WHEN token = 'creator' THEN
        format('(%s AND %s)', tourvane_internal.names_no_parent(parents), tourvane_internal.names_me('created_by'))
      WHEN token = 'author' THEN tourvane_internal.names_me('created_by')
      WHEN token = 'owner' THEN
        CASE WHEN r.owner_column = 'created_by' THEN tourvane_internal.names_me('created_by')
             ELSE tourvane_internal.names_me(format('coalesce(%I::text, created_by)', r.owner_column)) END
      WHEN token = 'signed_in' THEN 'true'
      WHEN token = 'privileged' THEN '(SELECT tourvane.is_privileged())'
      WHEN token = 'super_admin' THEN tourvane_internal.super_admin_term()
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
$function$;

-- The restrictive rule of rows shown to selected users: the row's own parent is the first one set (as
-- home_reached picks it), asked row by row only for such rows.
CREATE OR REPLACE FUNCTION tourvane_internal.selected_users_condition(p_parents text[])
 RETURNS text LANGUAGE sql IMMUTABLE AS $function$
  SELECT format('(visibility_mode IS DISTINCT FROM ''selected_users'' OR tourvane.selected_users_admit(visible_user_ids, %s, %s))',
                coalesce('(CASE' || string_agg(format(' WHEN %s THEN %L', tourvane_internal.names_parent(col), col), '' ORDER BY n)
                         || ' END)', 'NULL::text'),
                coalesce('(CASE' || string_agg(format(' WHEN %s THEN %I::text', tourvane_internal.names_parent(col), col), '' ORDER BY n)
                         || ' END)', 'NULL::text'))
  FROM unnest(p_parents) WITH ORDINALITY AS p(col, n)
$function$;

