-- A tour's records go with it, whichever way the tour is deleted (the artist
-- page, the bin, the road list, the day sheet's cascade, another client):
--
-- * every row that names the tour (`tour_id`) is deleted with it by the
--   database (a foreign key that cascades), so no row can name a tour that is
--   gone, also when a row is written while the tour is being deleted;
-- * rows placed on one of the tour's show dates or merchandise items without
--   naming the tour go with it too (a show date's day sheet already goes with
--   the show date);
-- * a rider pack of the artist linked to the tour stays with its artist,
--   unlinked (a pack of the tour alone goes).
--
-- Each cascaded deletion is logged like any other, in the tour's own
-- transaction, so that `deleted_since` tells those who could read the tour.
--
-- Rows left behind by tours deleted earlier (nobody but the server could read
-- them since) are removed first. Their tour's log entry (and their show date's
-- or item's) is written again in this transaction, so that devices still
-- keeping copies of them learn that they are gone.

-- Rows of the tour that do not name it, and its rider packs: before the tour
-- row goes, while its show dates and items still say which are its own.
CREATE FUNCTION tourvane_internal.delete_tour_records() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT c.relname AS table_name, a.attname AS column_name
           FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace n ON n.oid = c.relnamespace
           WHERE n.nspname = 'public' AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
             AND a.attname IN ('tour_date_id', 'item_id')
             AND EXISTS (SELECT 1 FROM pg_attribute t2 WHERE t2.attrelid = c.oid AND t2.attname = 'tour_id' AND NOT t2.attisdropped)
           ORDER BY 1, 2 LOOP
    EXECUTE format('DELETE FROM public.%I WHERE tour_id IS NULL AND %I IN (SELECT p.id FROM public.%I p WHERE p.tour_id = $1)',
                   t.table_name, t.column_name, CASE t.column_name WHEN 'tour_date_id' THEN 'tour_dates' ELSE 'merch_items' END)
      USING OLD.id;
  END LOOP;
  DELETE FROM public.rider_packs WHERE tour_id = OLD.id AND artist_id IS NULL AND coalesce(btrim(artist_name), '') = '';
  UPDATE public.rider_packs SET tour_id = NULL, updated_at = now() WHERE tour_id = OLD.id;
  RETURN OLD;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.delete_tour_records() FROM PUBLIC;

-- Removes the rows whose tour is gone (see above); answers how many rows it
-- deleted or unlinked. The server runs it once here; tests run it again.
CREATE FUNCTION tourvane_internal.remove_records_of_deleted_tours() RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t record;
  n bigint;
  total bigint := 0;
  now_xid xid8 := pg_current_xact_id();
  entry record;
  parent_key text;
  parent_table text;
BEGIN
  -- Rows naming a tour that is gone (a show date's day sheet follows its show date by its own trigger).
  FOR t IN SELECT c.relname AS table_name
           FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace ns ON ns.oid = c.relnamespace
           WHERE ns.nspname = 'public' AND c.relkind = 'r' AND a.attname = 'tour_id' AND a.attnum > 0 AND NOT a.attisdropped
             AND c.relname NOT IN ('tours', 'rider_packs')
           ORDER BY 1 LOOP
    EXECUTE format('DELETE FROM public.%I r WHERE r.tour_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM public.tours x WHERE x.id = r.tour_id)',
                   t.table_name);
    GET DIAGNOSTICS n = ROW_COUNT;
    total := total + n;
  END LOOP;
  DELETE FROM public.rider_packs r WHERE r.tour_id IS NOT NULL AND r.artist_id IS NULL AND coalesce(btrim(r.artist_name), '') = ''
    AND NOT EXISTS (SELECT 1 FROM public.tours x WHERE x.id = r.tour_id);
  GET DIAGNOSTICS n = ROW_COUNT;
  total := total + n;
  UPDATE public.rider_packs r SET tour_id = NULL, updated_at = now()
  WHERE r.tour_id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM public.tours x WHERE x.id = r.tour_id);
  GET DIAGNOSTICS n = ROW_COUNT;
  total := total + n;

  -- Rows placed on a show date or an item (without naming a tour) that went with a tour that is gone.
  FOR t IN SELECT c.relname AS table_name, a.attname AS column_name
           FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace ns ON ns.oid = c.relnamespace
           WHERE ns.nspname = 'public' AND c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped
             AND a.attname IN ('tour_date_id', 'item_id')
             AND EXISTS (SELECT 1 FROM pg_attribute t2 WHERE t2.attrelid = c.oid AND t2.attname = 'tour_id' AND NOT t2.attisdropped)
           ORDER BY 1, 2 LOOP
    EXECUTE format(
      'DELETE FROM public.%1$I r WHERE r.tour_id IS NULL AND r.%2$I IS NOT NULL '
      'AND NOT EXISTS (SELECT 1 FROM public.%3$I p WHERE p.id = r.%2$I) '
      'AND EXISTS (SELECT 1 FROM tourvane_internal.deleted_records l WHERE l.table_name = %3$L AND l.record_id = r.%2$I '
      '            AND coalesce(l.row_image ->> ''tour_id'', '''') <> '''' '
      '            AND NOT EXISTS (SELECT 1 FROM public.tours x WHERE x.id = l.row_image ->> ''tour_id''))',
      t.table_name, t.column_name, CASE t.column_name WHEN 'tour_date_id' THEN 'tour_dates' ELSE 'merch_items' END);
    GET DIAGNOSTICS n = ROW_COUNT;
    total := total + n;
  END LOOP;

  -- Each row deleted here is announced to those who could read its parent: the parent's earlier log entry is
  -- written again in this transaction (a show date's, then its tour's).
  FOR pass IN 1..2 LOOP
    FOR entry IN SELECT l.table_name, l.row_image FROM tourvane_internal.deleted_records l WHERE l.deleted_xid = now_xid LOOP
      SELECT k INTO parent_key FROM unnest(coalesce(tourvane_internal.parents_of(entry.table_name), '{}')) WITH ORDINALITY AS u(k, i)
      WHERE coalesce(entry.row_image ->> k, '') <> '' ORDER BY i LIMIT 1;
      parent_table := tourvane_internal.parent_table_of(parent_key);
      CONTINUE WHEN parent_table IS NULL
        OR EXISTS (SELECT 1 FROM tourvane_internal.deleted_records p WHERE p.table_name = parent_table
                     AND p.record_id = entry.row_image ->> parent_key AND p.deleted_xid = now_xid);
      INSERT INTO tourvane_internal.deleted_records (table_name, record_id, row_image)
      SELECT p.table_name, p.record_id, p.row_image FROM tourvane_internal.deleted_records p
      WHERE p.table_name = parent_table AND p.record_id = entry.row_image ->> parent_key
      ORDER BY p.seq DESC LIMIT 1;
    END LOOP;
  END LOOP;
  RETURN total;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.remove_records_of_deleted_tours() FROM PUBLIC;

SELECT tourvane_internal.remove_records_of_deleted_tours();

-- A foreign key changes no table's access rule. The event trigger that writes a generated table's policies
-- again after an ALTER TABLE would write them with the generator as this point of the migrations left it (the
-- current one is applied from backend/access after the last migration), so those tables are marked otherwise
-- while their keys are added.
CREATE TEMPORARY TABLE generated_rules ON COMMIT DROP AS
  SELECT table_name FROM tourvane_internal.access_rules WHERE written = 'generated';
UPDATE tourvane_internal.access_rules SET written = 'by_hand' WHERE table_name IN (SELECT table_name FROM generated_rules);

DO $$
DECLARE
  t record;
BEGIN
  FOR t IN SELECT c.relname AS table_name
           FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid JOIN pg_namespace ns ON ns.oid = c.relnamespace
           WHERE ns.nspname = 'public' AND c.relkind = 'r' AND a.attname = 'tour_id' AND a.attnum > 0 AND NOT a.attisdropped
             AND c.relname <> 'tours'
             AND NOT EXISTS (SELECT 1 FROM pg_constraint k WHERE k.conrelid = c.oid AND k.contype = 'f'
                               AND k.confrelid = 'public.tours'::regclass)
           ORDER BY 1 LOOP
    EXECUTE format('ALTER TABLE public.%I ADD CONSTRAINT %I FOREIGN KEY (tour_id) REFERENCES public.tours (id) ON DELETE %s',
                   t.table_name, t.table_name || '_tour_id_fkey', CASE t.table_name WHEN 'rider_packs' THEN 'SET NULL' ELSE 'CASCADE' END);
  END LOOP;
END
$$;

UPDATE tourvane_internal.access_rules SET written = 'generated' WHERE table_name IN (SELECT table_name FROM generated_rules);

CREATE TRIGGER delete_tour_records BEFORE DELETE ON public.tours
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.delete_tour_records();
