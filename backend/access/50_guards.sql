-- Row triggers that keep writes within what the policies cannot say alone:
-- memberships name another person only through an invitation they claim,
-- placement keys change only with the agreement of both parents, profiles'
-- privileges stay the server's, ids are UUIDs, deleted records stay deleted.
--
-- Applied after the migrations whenever its text changed (see 10_caller.sql).

-- A new access request is the caller's own and unresolved: the requester is the caller's e-mail and it
-- starts "pending". Only the artist's managers resolve it; the server's own writes keep what they send.
CREATE OR REPLACE FUNCTION tourvane_internal.access_request_from_caller()
 RETURNS trigger LANGUAGE plpgsql SET search_path TO 'pg_catalog' AS $function$
BEGIN
  IF current_user IN ('authenticated', 'anon') THEN
    NEW.requester_user_email := tourvane.my_email();
    NEW.status := 'pending';
    NEW.resolved_at := NULL;
    NEW.resolved_by_user_email := NULL;
  END IF;
  RETURN NEW;
END
$function$;

-- An artist's owner e-mail and name (tours and crew find their artist by it) change only by the owner or a
-- super administrator.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_artist_keys()
 RETURNS trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- A membership is changed by the managers of its artist or tour (also to another they manage); anyone
-- else only claims an invitation to their own e-mail (42501 otherwise).
CREATE OR REPLACE FUNCTION tourvane_internal.guard_membership_claim()
 RETURNS trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- A membership names another person's user id only when the server or a super administrator writes it,
-- or, on a tour, when that person already belongs to the tour's artist (42501 otherwise).
CREATE OR REPLACE FUNCTION tourvane_internal.guard_membership_user()
 RETURNS trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- A new message carries its writer's e-mail and no answer; a reader changes its status, an administrator
-- also answers a support message; nothing else of a message changes.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_message()
 RETURNS trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- Nobody but a super administrator (or the server) sets a profile's platform role or status, or its id
-- and e-mail.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_profile_privileges()
 RETURNS trigger LANGUAGE plpgsql AS $function$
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
$function$;

-- A pack moves to another artist or tour only by someone who edits it through its artist and edits where it
-- goes (or a super administrator).
CREATE OR REPLACE FUNCTION tourvane_internal.guard_rider_pack_keys()
 RETURNS trigger LANGUAGE plpgsql AS $function$
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF NEW.artist_id IS NOT DISTINCT FROM OLD.artist_id
     AND tourvane.artist_key(NEW.artist_name) IS NOT DISTINCT FROM tourvane.artist_key(OLD.artist_name)
     AND NEW.tour_id IS NOT DISTINCT FROM OLD.tour_id THEN
    RETURN NEW;
  END IF;
  IF NOT tourvane.rider_pack_home_reached(OLD.artist_id, OLD.artist_name, OLD.tour_id, OLD.created_by, 3)
     OR (NEW.artist_id IS DISTINCT FROM OLD.artist_id AND NEW.artist_id IS NOT NULL
         AND NEW.artist_id NOT IN (SELECT tourvane.artist_ids_at(3)))
     OR (tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name)
         AND tourvane.artist_key(NEW.artist_name) IS NOT NULL
         AND tourvane.artist_key(NEW.artist_name) NOT IN (SELECT tourvane.artist_keys_at(3)))
     OR (NEW.tour_id IS DISTINCT FROM OLD.tour_id AND NEW.tour_id IS NOT NULL
         AND NEW.tour_id NOT IN (SELECT tourvane.tour_ids_at(3))) THEN
    RAISE EXCEPTION 'only the editors of both artists or tours move a rider pack' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$function$;

-- A tour moves to another artist only by the managers of both (the artist it leaves judged by its
-- artist_id); only its managers change its organisation or assigned users.
CREATE OR REPLACE FUNCTION tourvane_internal.guard_tour_keys()
 RETURNS trigger LANGUAGE plpgsql AS $function$
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF NEW.id IS DISTINCT FROM OLD.id THEN
    RAISE EXCEPTION 'the id of a tour does not change' USING ERRCODE = '42501';
  END IF;
  IF NEW.artist_id IS DISTINCT FROM OLD.artist_id
     OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name) THEN
    IF coalesce(tourvane.artist_role(OLD.artist_id) IN ('owner', 'admin'),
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
$function$;

-- An invitation names only an artist the writer manages: accepting turns it into a grant of that artist,
-- so an invitation naming someone else's artist would be a way in.
CREATE OR REPLACE FUNCTION tourvane_internal.invitation_artist_managed(p_artist_id text, p_artist_name text)
 RETURNS boolean LANGUAGE sql STABLE AS $function$
  SELECT (p_artist_id IS NULL OR p_artist_id IN (SELECT tourvane.artist_ids_at(4)))
     AND (tourvane.artist_key(p_artist_name) IS NULL OR tourvane.artist_key(p_artist_name) IN (SELECT tourvane.artist_keys_at(4)))
$function$;

-- A writer admitted by the merch module alone changes only the merch columns of a row (updated_at rides
-- along). Runs as the caller: current_user tells the server's own writes apart.
CREATE OR REPLACE FUNCTION tourvane_internal.keep_merch_writers_to_their_columns()
 RETURNS trigger LANGUAGE plpgsql SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_tour text := to_jsonb(OLD) ->> CASE WHEN TG_TABLE_NAME = 'tours' THEN 'id' ELSE 'tour_id' END;
  v_allowed text[] := TG_ARGV;
  v_changed text[];
BEGIN
  IF current_user <> 'authenticated' OR tourvane.is_super_admin()
     OR v_tour IN (SELECT tourvane.tour_ids_at(3)) THEN
    RETURN NEW;
  END IF;
  v_changed := ARRAY(
    SELECT n.key FROM jsonb_each(to_jsonb(NEW)) n JOIN jsonb_each(to_jsonb(OLD)) o USING (key)
    WHERE n.value IS DISTINCT FROM o.value AND n.key <> ALL (v_allowed || ARRAY['updated_at']));
  IF cardinality(v_changed) > 0 THEN
    RAISE EXCEPTION 'only the merch fields of this record may be changed here (not %)', array_to_string(v_changed, ', ')
      USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$function$;

-- Each pair of arguments is a column and the table whose record it names; the record must exist and carry
-- the row's own tour_id (23503 otherwise).
CREATE OR REPLACE FUNCTION tourvane_internal.keep_references_in_tour()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  new_row jsonb := to_jsonb(NEW);
  old_row jsonb := CASE WHEN TG_OP = 'UPDATE' THEN to_jsonb(OLD) END;
  named text;
  named_tour text;
  found_it boolean;
BEGIN
  FOR i IN 0 .. TG_NARGS / 2 - 1 LOOP
    named := new_row ->> TG_ARGV[2 * i];
    CONTINUE WHEN named IS NULL;
    CONTINUE WHEN TG_OP = 'UPDATE' AND named IS NOT DISTINCT FROM old_row ->> TG_ARGV[2 * i]
                  AND new_row -> 'tour_id' IS NOT DISTINCT FROM old_row -> 'tour_id';
    EXECUTE format('SELECT true, tour_id::text FROM public.%I WHERE id = $1', TG_ARGV[2 * i + 1])
      INTO found_it, named_tour USING named;
    IF found_it IS NOT TRUE OR named_tour IS DISTINCT FROM new_row ->> 'tour_id' THEN
      RAISE EXCEPTION '%.% must name a record of % in the same tour', TG_TABLE_NAME, TG_ARGV[2 * i], TG_ARGV[2 * i + 1]
        USING ERRCODE = '23503';
    END IF;
  END LOOP;
  RETURN NEW;
END
$function$;

-- Whether the caller could read a logged (deleted) record: its table's read rules on its logged columns,
-- else the caller's own membership of it deleted in the same transaction, else its parent's log entry of
-- the same or a later transaction (a tour deleted before its artist is still announced to the artist's
-- people once the artist is gone too).
CREATE OR REPLACE FUNCTION tourvane_internal.logged_record_readable(p_table text, p_image jsonb, p_xid xid8, p_depth integer DEFAULT 0)
 RETURNS boolean LANGUAGE plpgsql STABLE SET search_path TO 'pg_catalog' AS $function$
DECLARE
  target regclass := to_regclass(format('public.%I', p_table));
  readable boolean;
  key text;
  parent_table text;
  parent record;
BEGIN
  IF target IS NULL THEN
    RETURN false;
  END IF;
  EXECUTE format('SELECT EXISTS (SELECT 1 FROM jsonb_populate_record(NULL::%s, $1) AS %I WHERE %s)',
                 target, p_table, tourvane_internal.read_condition(target))
    INTO readable USING p_image;
  IF readable OR p_depth >= 4 THEN
    RETURN readable;
  END IF;
  IF p_table IN ('artists', 'tours') AND EXISTS (
       SELECT 1 FROM tourvane_internal.deleted_records m
       WHERE m.table_name = CASE p_table WHEN 'artists' THEN 'artist_members' ELSE 'tour_members' END
         AND m.deleted_xid = p_xid
         AND m.row_image ->> CASE p_table WHEN 'artists' THEN 'artist_id' ELSE 'tour_id' END = p_image ->> 'id'
         AND m.row_image ->> 'user_id' = tourvane.my_id()) THEN
    RETURN true;
  END IF;
  -- The row's own parent: the first placement key it sets.
  FOREACH key IN ARRAY coalesce(tourvane_internal.parents_of(p_table), '{}') LOOP
    CONTINUE WHEN coalesce(p_image ->> key, '') = '';
    parent_table := tourvane_internal.parent_table_of(key);
    IF parent_table IS NOT NULL THEN
      FOR parent IN SELECT l.row_image, l.deleted_xid FROM tourvane_internal.deleted_records l
                    WHERE l.table_name = parent_table AND l.record_id = p_image ->> key AND l.deleted_xid >= p_xid LOOP
        IF tourvane_internal.logged_record_readable(parent_table, parent.row_image, parent.deleted_xid, p_depth + 1) THEN
          RETURN true;
        END IF;
      END LOOP;
    END IF;
    EXIT;
  END LOOP;
  RETURN false;
END
$function$;

-- The pending invitation addressed to the caller, locked for the answer; anything else is
-- "invitation_not_found" so that strangers learn nothing about other people's invitations.
CREATE OR REPLACE FUNCTION tourvane_internal.pending_invitation_for_caller(p_invitation_id text)
 RETURNS invitations LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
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
$function$;

-- A travel leg's vehicle rows follow the leg's tour.
CREATE OR REPLACE FUNCTION tourvane_internal.place_leg_vehicle()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  leg_tour text;
  fleet_tour text;
  fleet_found boolean;
BEGIN
  SELECT tour_id INTO leg_tour FROM public.tourvane_travel_info WHERE id = NEW.travel_info_id;
  IF FOUND THEN
    NEW.tour_id := leg_tour;
  END IF;
  SELECT tour_id, true INTO fleet_tour, fleet_found FROM public.tour_fleet WHERE id = NEW.tour_fleet_id;
  IF fleet_found AND fleet_tour IS DISTINCT FROM NEW.tour_id THEN
    RAISE EXCEPTION 'the fleet vehicle and the leg must belong to the same tour' USING ERRCODE = '42501';
  END IF;
  RETURN NEW;
END
$function$;

-- A tour written with an artist_name and no artist_id is placed with the one live artist of that name.
CREATE OR REPLACE FUNCTION tourvane_internal.place_tour_by_artist_name()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
BEGIN
  IF NEW.artist_id IS NULL AND tourvane.artist_key(NEW.artist_name) IS NOT NULL
     AND (TG_OP = 'INSERT' OR tourvane.artist_key(NEW.artist_name) IS DISTINCT FROM tourvane.artist_key(OLD.artist_name)) THEN
    NEW.artist_id := tourvane.live_artist_named(NEW.artist_name);
  END IF;
  RETURN NEW;
END
$function$;

-- A create of a record that was deleted is a replay of the create that made it (same id, same creation
-- time): refused with 410, so that the delete stands.
CREATE OR REPLACE FUNCTION tourvane_internal.refuse_deleted_create()
 RETURNS trigger LANGUAGE plpgsql SECURITY DEFINER SET search_path TO 'pg_catalog' AS $function$
DECLARE
  created jsonb := to_jsonb(NEW) -> 'created_at';
BEGIN
  IF created IS NOT NULL AND created <> 'null'::jsonb AND EXISTS (
       SELECT 1 FROM tourvane_internal.deleted_records d
       WHERE d.table_name = TG_TABLE_NAME AND d.record_id = to_jsonb(NEW) ->> 'id'
         AND tourvane_internal.same_stored_instant(d.row_image -> 'created_at', created)) THEN
    RAISE EXCEPTION 'record %/% was deleted', TG_TABLE_NAME, to_jsonb(NEW) ->> 'id'
      USING ERRCODE = 'PT410', HINT = 'It was deleted after it was created; it is not created again.';
  END IF;
  RETURN NEW;
END
$function$;

-- A client does not create an artist or tour under the id of a deleted one (410): the rows it left behind
-- would open to the new one.
CREATE OR REPLACE FUNCTION tourvane_internal.refuse_deleted_parent_id()
 RETURNS trigger LANGUAGE plpgsql AS $function$
BEGIN
  IF current_user NOT IN ('authenticated', 'anon') OR tourvane.is_super_admin() THEN
    RETURN NEW;
  END IF;
  IF tourvane.record_was_deleted(TG_TABLE_NAME, NEW.id) THEN
    RAISE EXCEPTION 'record %/% was deleted', TG_TABLE_NAME, NEW.id
      USING ERRCODE = 'PT410', HINT = 'The id of a deleted record is not used again.';
  END IF;
  RETURN NEW;
END
$function$;

-- Adds the UUID id check to one table when it has a text id and lacks the check.
CREATE OR REPLACE FUNCTION tourvane_internal.require_uuid_ids(p_table regclass)
 RETURNS void LANGUAGE plpgsql SET search_path TO 'pg_catalog' AS $function$
DECLARE
  v_constraint text := left(p_table::text, 50) || '_id_is_uuid';
BEGIN
  v_constraint := replace(v_constraint, 'public.', '');
  IF NOT EXISTS (SELECT 1 FROM pg_attribute a
                 WHERE a.attrelid = p_table AND a.attname = 'id' AND NOT a.attisdropped
                   AND a.atttypid IN ('text'::regtype, 'varchar'::regtype)) THEN
    RETURN;
  END IF;
  IF EXISTS (SELECT 1 FROM pg_constraint c WHERE c.conrelid = p_table AND c.conname = v_constraint) THEN
    RETURN;
  END IF;
  EXECUTE format('ALTER TABLE %s ADD CONSTRAINT %I CHECK (id ~* %L) NOT VALID',
                 p_table, v_constraint, '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$');
END
$function$;

-- Tables created later (by any migration) get the UUID id check as they appear.
CREATE OR REPLACE FUNCTION tourvane_internal.require_uuid_ids_of_new_tables()
 RETURNS event_trigger LANGUAGE plpgsql AS $function$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT * FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag = 'CREATE TABLE' AND schema_name = 'public' AND object_type = 'table' LOOP
    PERFORM tourvane_internal.require_uuid_ids(command.objid::regclass);
  END LOOP;
END
$function$;

-- Who may call them: each routine is closed to every role, then opened to the roles named (NULL:
-- nobody but the owner; the definer functions that need it call it).
SELECT tourvane_internal.open_routines(NULL,
  'tourvane_internal.keep_references_in_tour()', 'tourvane_internal.pending_invitation_for_caller(text)');
