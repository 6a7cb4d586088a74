-- Riders: the fields of the rider records, who writes them, the children that
-- go with a deleted pack, and who reads the files they refer to.
--
-- Rider rows are written by exactly the rider page's editors: the artist's
-- owner, its admins and editors (memberships), per-e-mail grants with
-- permission level "editor", profile role "admin" (platform administrators)
-- and super administrators. Everyone else who reads the artist reads them.

-- ---------------------------------------------------------------- fields
ALTER TABLE public.rider_packs
  ADD COLUMN IF NOT EXISTS artist_name text,
  ADD COLUMN IF NOT EXISTS tour_id text,
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS type text,
  ADD COLUMN IF NOT EXISTS version text,
  ADD COLUMN IF NOT EXISTS version_name text,
  ADD COLUMN IF NOT EXISTS is_artist_default boolean,
  ADD COLUMN IF NOT EXISTS is_tour_default boolean,
  ADD COLUMN IF NOT EXISTS is_current boolean,
  ADD COLUMN IF NOT EXISTS tm_contact text,
  ADD COLUMN IF NOT EXISTS foh_contact text,
  ADD COLUMN IF NOT EXISTS monitor_contact text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS channel_notes text,
  ADD COLUMN IF NOT EXISTS custom_backline_categories jsonb,
  ADD COLUMN IF NOT EXISTS party_custom_columns jsonb,
  ADD COLUMN IF NOT EXISTS pdf_url text,
  ADD COLUMN IF NOT EXISTS updated_by text;
CREATE INDEX IF NOT EXISTS rider_packs_artist_key_idx ON public.rider_packs (tourvane.artist_key(artist_name));
CREATE INDEX IF NOT EXISTS rider_packs_tour_id_idx ON public.rider_packs (tour_id);

ALTER TABLE public.rider_stage_plots
  ADD COLUMN IF NOT EXISTS stage_width text,
  ADD COLUMN IF NOT EXISTS stage_depth text,
  ADD COLUMN IF NOT EXISTS orientation text,
  ADD COLUMN IF NOT EXISTS canvas_json jsonb,
  ADD COLUMN IF NOT EXISTS thumbnail_url text;

ALTER TABLE public.rider_channels
  ADD COLUMN IF NOT EXISTS channel_number integer,
  ADD COLUMN IF NOT EXISTS source_name text,
  ADD COLUMN IF NOT EXISTS mic_di text,
  ADD COLUMN IF NOT EXISTS stand text,
  ADD COLUMN IF NOT EXISTS phantom boolean,
  ADD COLUMN IF NOT EXISTS insert text,
  ADD COLUMN IF NOT EXISTS notes text,
  ADD COLUMN IF NOT EXISTS linked_plot_object_id text;

ALTER TABLE public.rider_backline
  ADD COLUMN IF NOT EXISTS category text,
  ADD COLUMN IF NOT EXISTS item text,
  ADD COLUMN IF NOT EXISTS qty integer,
  ADD COLUMN IF NOT EXISTS provided_by text,
  ADD COLUMN IF NOT EXISTS notes text;

ALTER TABLE public.rider_hospitality
  ADD COLUMN IF NOT EXISTS text_requirements text,
  ADD COLUMN IF NOT EXISTS accommodation text,
  ADD COLUMN IF NOT EXISTS dietary_notes text,
  ADD COLUMN IF NOT EXISTS buyout_policy text,
  ADD COLUMN IF NOT EXISTS catering_pdf_url text;

ALTER TABLE public.rider_attachments
  ADD COLUMN IF NOT EXISTS file_name text,
  ADD COLUMN IF NOT EXISTS file_type text,
  ADD COLUMN IF NOT EXISTS uploaded_by text,
  ADD COLUMN IF NOT EXISTS category text;

ALTER TABLE public.rider_custom_sections
  ADD COLUMN IF NOT EXISTS title text,
  ADD COLUMN IF NOT EXISTS body text;

ALTER TABLE public.rider_party_members
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS role text,
  ADD COLUMN IF NOT EXISTS custom_fields jsonb;

-- ---------------------------------------------------------------- packs reached
-- A pack belongs to its artist (by id, else by name), else to its tour, else
-- to its creator. Platform administrators edit every pack, as the rider page
-- lets them (tour_platform_level: 4 for them and super administrators).
CREATE OR REPLACE FUNCTION tourvane.rider_pack_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_me text := tourvane.my_id();
  v_email text := tourvane.my_email();
BEGIN
  IF tourvane.tour_platform_level() >= p_level THEN
    RETURN QUERY SELECT p.id FROM public.rider_packs p;
    RETURN;
  END IF;
  RETURN QUERY
    SELECT p.id FROM public.rider_packs p WHERE p.artist_id = ANY (ARRAY(SELECT tourvane.artist_ids_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) = ANY (ARRAY(SELECT tourvane.artist_keys_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL
      AND p.tour_id = ANY (ARRAY(SELECT tourvane.tour_ids_at(p_level)))
    UNION
    SELECT p.id FROM public.rider_packs p
    WHERE p.artist_id IS NULL AND tourvane.artist_key(p.artist_name) IS NULL AND p.tour_id IS NULL
      AND (p.created_by = v_me OR lower(p.created_by) = v_email);
END
$$;

-- Whether the caller reaches a pack's own parent at a level, judged on the
-- row's values (so that it also holds for a row being inserted). The set
-- helpers are uncorrelated subqueries: each runs once per statement.
CREATE FUNCTION tourvane_internal.rider_pack_home_condition(p_level int) RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT format('(CASE WHEN artist_id IS NOT NULL THEN artist_id IN (SELECT tourvane.artist_ids_at(%1$s)) '
                'WHEN tourvane.artist_key(artist_name) IS NOT NULL THEN tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(%1$s)) '
                'WHEN tour_id IS NOT NULL THEN tour_id IN (SELECT tourvane.tour_ids_at(%1$s)) '
                'ELSE %2$s END)', p_level, tourvane_internal.names_me('created_by'))
$$;

-- Every parent a written pack names is one the writer sees.
CREATE FUNCTION tourvane_internal.rider_pack_parents_visible() RETURNS text LANGUAGE sql IMMUTABLE AS $$
  SELECT '((artist_id IS NULL OR artist_id IN (SELECT tourvane.artist_ids_at(1))) '
      || 'AND (tourvane.artist_key(artist_name) IS NULL OR tourvane.artist_key(artist_name) IN (SELECT tourvane.artist_keys_at(1))) '
      || 'AND (tour_id IS NULL OR tour_id IN (SELECT tourvane.tour_ids_at(1))))'
$$;

-- ---------------------------------------------------------------- rider_packs
UPDATE tourvane_internal.access_rules
SET written = 'by_hand', parents = '{artist_id,artist_name,tour_id}',
    read_rule = 'parent:view creator super_admin',
    insert_rule = 'parent:edit creator platform_admin super_admin',
    update_rule = 'parent:edit creator platform_admin super_admin',
    delete_rule = 'parent:edit creator platform_admin super_admin',
    key_rule = 'parent:edit super_admin'
WHERE table_name = 'rider_packs';

DO $$
DECLARE
  existing record;
  editors text := format('((SELECT tourvane.is_super_admin()) OR (SELECT tourvane.is_platform_admin()) OR %s)',
                         tourvane_internal.rider_pack_home_condition(3));
  written text := format('(%s AND %s)', editors, tourvane_internal.rider_pack_parents_visible());
BEGIN
  FOR existing IN SELECT polname FROM pg_policy WHERE polrelid = 'public.rider_packs'::regclass LOOP
    EXECUTE format('DROP POLICY %I ON public.rider_packs', existing.polname);
  END LOOP;
  EXECUTE format('CREATE POLICY rider_packs_read ON public.rider_packs FOR SELECT TO authenticated USING ((SELECT tourvane.is_super_admin()) OR %s)',
                 tourvane_internal.rider_pack_home_condition(1));
  EXECUTE format('CREATE POLICY rider_packs_insert ON public.rider_packs FOR INSERT TO authenticated WITH CHECK (%s)', written);
  EXECUTE format('CREATE POLICY rider_packs_update ON public.rider_packs FOR UPDATE TO authenticated USING (%s) WITH CHECK (%s)', editors, written);
  EXECUTE format('CREATE POLICY rider_packs_delete ON public.rider_packs FOR DELETE TO authenticated USING (%s)', editors);
END
$$;

-- The single-row form of the home condition, for the key guard below.
CREATE FUNCTION tourvane.rider_pack_home_reached(p_artist_id text, p_artist_name text, p_tour_id text, p_created_by text, p_level int)
RETURNS boolean LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT CASE
    WHEN p_artist_id IS NOT NULL THEN p_artist_id IN (SELECT tourvane.artist_ids_at(p_level))
    WHEN tourvane.artist_key(p_artist_name) IS NOT NULL THEN tourvane.artist_key(p_artist_name) IN (SELECT tourvane.artist_keys_at(p_level))
    WHEN p_tour_id IS NOT NULL THEN p_tour_id IN (SELECT tourvane.tour_ids_at(p_level))
    ELSE coalesce(p_created_by = tourvane.my_id() OR lower(p_created_by) = tourvane.my_email(), false)
  END
$$;
GRANT EXECUTE ON FUNCTION tourvane.rider_pack_home_reached(text, text, text, text, int) TO authenticated, service_role;

-- A pack moves to another artist or tour only by someone who edits it through
-- its artist and edits where it goes (or a super administrator): editing every
-- pack as a platform administrator does not move packs between tenants.
CREATE FUNCTION tourvane_internal.guard_rider_pack_keys() RETURNS trigger LANGUAGE plpgsql AS $$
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
$$;
CREATE TRIGGER guard_rider_pack_keys BEFORE UPDATE ON public.rider_packs
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.guard_rider_pack_keys();

-- The children follow the pack's reach (rider_pack_ids_at, above).
SELECT tourvane_internal.apply_access_rule(table_name) FROM tourvane_internal.access_rules
WHERE table_name IN ('rider_stage_plots', 'rider_channels', 'rider_hospitality', 'rider_backline', 'rider_attachments',
                     'rider_comments', 'rider_assets', 'rider_custom_sections', 'rider_party_members')
ORDER BY table_name;

-- ---------------------------------------------------------------- children of a deleted pack
-- Deleting a pack (unlinking a tour) deletes its records too: left behind they
-- would name a pack nobody reaches, so nobody could read or remove them.
CREATE FUNCTION tourvane_internal.delete_rider_pack_children() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  DELETE FROM public.rider_stage_plots WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_channels WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_hospitality WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_backline WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_attachments WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_comments WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_assets WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_custom_sections WHERE rider_pack_id = OLD.id;
  DELETE FROM public.rider_party_members WHERE rider_pack_id = OLD.id;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.delete_rider_pack_children() FROM PUBLIC;
CREATE TRIGGER delete_rider_pack_children AFTER DELETE ON public.rider_packs
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.delete_rider_pack_children();
