-- Merchandise: the fields of items, prices, stock, movements, sales, sales
-- uploads, concessions, seller fees and cash receipts, the show date's merch
-- fields and who may write them.
--
-- Everyone who reaches a tour reads its merch rows. Writing is for the users
-- the merch module admits for the tour: super administrators, the owner of
-- the tour's artist, the artist's administrators and any member of the artist
-- holding the "merch" module (a viewer included). Tour editors without that
-- are read-only here. The same users may change the merch fields of the
-- tour's show dates (attendance, merch notes, when it was pushed to the
-- budget) and the tour's card-processor fields, and nothing else of those rows
-- unless they are editors anyway.

-- ---------------------------------------------------------------- fields
-- An empty variant (an item's default price, stock row or movement) may arrive as null: the local store sends
-- empty text as null, and every reader treats the two alike.
ALTER TABLE public.merch_items
  ADD COLUMN IF NOT EXISTS name text,
  ADD COLUMN IF NOT EXISTS variants jsonb DEFAULT '[]'::jsonb,
  ADD COLUMN IF NOT EXISTS image_url text;
ALTER TABLE public.merch_prices
  ADD COLUMN IF NOT EXISTS variant text,
  ADD COLUMN IF NOT EXISTS amount numeric;
ALTER TABLE public.merch_stock
  ADD COLUMN IF NOT EXISTS starting_quantity integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS quantity_on_hand integer NOT NULL DEFAULT 0;
ALTER TABLE public.merch_stock_movements
  ADD COLUMN IF NOT EXISTS variant text,
  ADD COLUMN IF NOT EXISTS delta integer NOT NULL DEFAULT 0,
  ADD COLUMN IF NOT EXISTS reason text,
  ADD COLUMN IF NOT EXISTS sale_id text,
  ADD COLUMN IF NOT EXISTS notes text;
ALTER TABLE public.merch_sales
  ADD COLUMN IF NOT EXISTS item_name_raw text,
  ADD COLUMN IF NOT EXISTS variant text,
  ADD COLUMN IF NOT EXISTS quantity integer NOT NULL DEFAULT 1,
  ADD COLUMN IF NOT EXISTS unit_price numeric,
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS payment_method text,
  ADD COLUMN IF NOT EXISTS source text,
  ADD COLUMN IF NOT EXISTS sold_at timestamptz;
ALTER TABLE public.merch_sales_uploads
  ADD COLUMN IF NOT EXISTS file_url text,
  ADD COLUMN IF NOT EXISTS file_type text,
  ADD COLUMN IF NOT EXISTS source_platform text,
  ADD COLUMN IF NOT EXISTS reconciled_by text;
ALTER TABLE public.merch_concessions
  ADD COLUMN IF NOT EXISTS structure text,
  ADD COLUMN IF NOT EXISTS percentage numeric,
  ADD COLUMN IF NOT EXISTS flat_amount numeric,
  ADD COLUMN IF NOT EXISTS flat_currency text,
  ADD COLUMN IF NOT EXISTS per_item_amount numeric,
  ADD COLUMN IF NOT EXISTS per_item_currency text,
  ADD COLUMN IF NOT EXISTS notes text;
ALTER TABLE public.merch_seller_fees
  ADD COLUMN IF NOT EXISTS seller_name text,
  ADD COLUMN IF NOT EXISTS seller_contact text,
  ADD COLUMN IF NOT EXISTS flat_amount numeric,
  ADD COLUMN IF NOT EXISTS flat_currency text,
  ADD COLUMN IF NOT EXISTS percentage numeric,
  ADD COLUMN IF NOT EXISTS notes text;
ALTER TABLE public.merch_cash_receipts
  ADD COLUMN IF NOT EXISTS recipient_name text,
  ADD COLUMN IF NOT EXISTS recipient_contact text,
  ADD COLUMN IF NOT EXISTS amount numeric,
  ADD COLUMN IF NOT EXISTS currency text,
  ADD COLUMN IF NOT EXISTS description text,
  ADD COLUMN IF NOT EXISTS issuer_signature_url text,
  ADD COLUMN IF NOT EXISTS recipient_signature_url text,
  ADD COLUMN IF NOT EXISTS budget_entry_id text;
ALTER TABLE public.tour_dates
  ADD COLUMN IF NOT EXISTS attendance integer,
  ADD COLUMN IF NOT EXISTS merch_notes text,
  ADD COLUMN IF NOT EXISTS merch_pushed_to_budget_at timestamptz;
-- Pushed income carries the push's marker in its notes, as pushed expenses do.
ALTER TABLE public.income ADD COLUMN IF NOT EXISTS notes text;
ALTER TABLE public.tours
  ADD COLUMN IF NOT EXISTS card_processor_name text,
  ADD COLUMN IF NOT EXISTS card_processor_fee_percentage numeric;

CREATE INDEX IF NOT EXISTS merch_stock_movements_sale_id_idx ON public.merch_stock_movements (sale_id);

-- ---------------------------------------------------------------- who the module admits
-- The artists whose merch the caller may write: owned, administered, or with the merch module.
CREATE OR REPLACE FUNCTION tourvane.merch_artist_ids() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
  SELECT a.id FROM public.artists a WHERE lower(a.owner_email) = tourvane.my_email()
  UNION
  SELECT m.artist_id FROM public.artist_members m
  WHERE m.user_id = tourvane.my_id()
    AND (m.role = 'admin'
         OR EXISTS (SELECT 1 FROM public.user_module_access u WHERE u.artist_member_id = m.id AND u.module = 'merch'))
  UNION
  SELECT a.id FROM public.artists a WHERE tourvane.is_super_admin()
$$;
GRANT EXECUTE ON FUNCTION tourvane.merch_artist_ids() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane_internal.merch_tour_ids_looked_up() RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_artists text[] := ARRAY(SELECT tourvane.merch_artist_ids());
  v_artist_keys text[];
BEGIN
  v_artist_keys := ARRAY(
    SELECT tourvane.artist_key(a.name) FROM public.artists a
    WHERE a.id = ANY (v_artists) AND tourvane.artist_key(a.name) IS NOT NULL);
  RETURN ARRAY(
    SELECT t.id FROM public.tours t WHERE t.artist_id = ANY (v_artists)
    UNION
    SELECT t.id FROM public.tours t WHERE t.artist_id IS NULL AND tourvane.artist_key(t.artist_name) = ANY (v_artist_keys));
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.merch_tour_ids_looked_up() FROM PUBLIC;

-- The tours whose merch the caller may write: reached tours whose module test
-- passes. Kept per database session like the tours' reach, keyed by the
-- access epoch (module grants, memberships and tours move it).
CREATE OR REPLACE FUNCTION tourvane.merch_tour_ids() RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_key text := format(E'%s\t%s\t%s\t%s', (SELECT e.epoch FROM tourvane_internal.access_epoch e), tourvane.my_id(),
                        tourvane.my_email(), current_setting('tourvane.super_admin_emails', true));
  v_cached text := current_setting('tourvane.reach_merch', true);
  v_answer text;
BEGIN
  IF tourvane.my_id() IS NULL THEN
    RETURN;
  END IF;
  IF left(v_cached, length(v_key) + 1) = v_key || E'\n' THEN
    v_answer := substr(v_cached, length(v_key) + 2);
  ELSE
    v_answer := CASE WHEN tourvane.is_super_admin() THEN '*' ELSE tourvane_internal.merch_tour_ids_looked_up()::text END;
    PERFORM set_config('tourvane.reach_merch', v_key || E'\n' || v_answer, false);
  END IF;
  IF v_answer = '*' THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
  ELSE
    RETURN QUERY SELECT r.id FROM tourvane.tour_ids_at(1) AS r(id) WHERE r.id = ANY (v_answer::text[]);
  END IF;
END
$$;
GRANT EXECUTE ON FUNCTION tourvane.merch_tour_ids() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_tour_date_ids() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
  SELECT d.id FROM public.tour_dates d WHERE d.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
$$;
GRANT EXECUTE ON FUNCTION tourvane.merch_tour_date_ids() TO authenticated, service_role;

CREATE OR REPLACE FUNCTION tourvane.merch_writable_item_ids() RETURNS SETOF text
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
  SELECT i.id FROM public.merch_items i WHERE i.tour_id = ANY (ARRAY(SELECT tourvane.merch_tour_ids()))
  UNION
  SELECT i.id FROM public.merch_items i WHERE i.tour_id IS NULL AND i.artist_id = ANY (ARRAY(SELECT tourvane.merch_artist_ids()))
$$;
GRANT EXECUTE ON FUNCTION tourvane.merch_writable_item_ids() TO authenticated, service_role;

-- ---------------------------------------------------------------- the "merch" rule token
-- A row's home parent (the first placement key it names) belongs to a tour
-- the merch module admits the caller for.
CREATE OR REPLACE FUNCTION tourvane_internal.merch_home_reached(p_parents text[]) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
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
$$;

-- As before (0290), with the token "merch".
CREATE OR REPLACE FUNCTION tourvane_internal.rule_condition(r tourvane_internal.access_rules, p_rule text, p_write boolean)
RETURNS text LANGUAGE plpgsql STABLE AS $$
DECLARE
  parents text[] := tourvane_internal.parents_of(r.table_name);
  alternatives text[] := '{}';
  token text;
  part text;
BEGIN
  FOR token IN
    SELECT t FROM regexp_split_to_table(btrim(p_rule), '\s+') WITH ORDINALITY AS s(t, position)
    ORDER BY t NOT IN ('signed_in', 'super_admin', 'privileged'), position
  LOOP
    part := CASE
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

-- ---------------------------------------------------------------- merch rows
UPDATE tourvane_internal.access_rules
SET read_rule = 'parent:view creator super_admin', insert_rule = 'merch creator super_admin',
    update_rule = 'merch creator super_admin', delete_rule = 'merch creator super_admin'
WHERE table_name IN ('merch_items', 'merch_prices', 'merch_stock', 'merch_sales_uploads', 'merch_sales',
                     'merch_stock_movements', 'merch_concessions', 'merch_seller_fees', 'merch_cash_receipts');
SELECT tourvane_internal.apply_access_rule(table_name) FROM tourvane_internal.access_rules
WHERE table_name LIKE 'merch\_%' ORDER BY table_name;

-- ---------------------------------------------------------------- show dates and tours
UPDATE tourvane_internal.access_rules SET update_rule = update_rule || ' merch'
WHERE table_name = 'tour_dates' AND update_rule !~ '(^|\s)merch(\s|$)';
SELECT tourvane_internal.apply_access_rule('tour_dates');

-- Tours keep their hand-written rules; the module's users may update too.
DROP POLICY IF EXISTS tours_update_merch ON public.tours;
CREATE POLICY tours_update_merch ON public.tours FOR UPDATE TO authenticated
  USING (id IN (SELECT tourvane.merch_tour_ids())) WITH CHECK (id IN (SELECT tourvane.merch_tour_ids()));
UPDATE tourvane_internal.access_rules SET update_rule = update_rule || ' merch'
WHERE table_name = 'tours' AND update_rule !~ '(^|\s)merch(\s|$)';

-- A writer admitted by the merch module alone changes only the merch columns
-- of a row (updated_at is the client's clock and rides along).
-- (Runs as the caller: current_user tells the server's own writes apart.)
CREATE OR REPLACE FUNCTION tourvane_internal.keep_merch_writers_to_their_columns() RETURNS trigger
LANGUAGE plpgsql SET search_path = pg_catalog AS $$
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
$$;

DROP TRIGGER IF EXISTS keep_merch_writers_to_their_columns ON public.tour_dates;
CREATE TRIGGER keep_merch_writers_to_their_columns BEFORE UPDATE ON public.tour_dates FOR EACH ROW
  EXECUTE FUNCTION tourvane_internal.keep_merch_writers_to_their_columns('attendance', 'merch_notes', 'merch_pushed_to_budget_at');
DROP TRIGGER IF EXISTS keep_merch_writers_to_their_columns ON public.tours;
CREATE TRIGGER keep_merch_writers_to_their_columns BEFORE UPDATE ON public.tours FOR EACH ROW
  EXECUTE FUNCTION tourvane_internal.keep_merch_writers_to_their_columns('card_processor_name', 'card_processor_fee_percentage');

-- ---------------------------------------------------------------- stored files
-- Item photos, signatures and sales files open for everyone who reads the row naming them.
INSERT INTO tourvane_internal.file_references (table_name, column_name) VALUES
  ('merch_items', 'image_url'),
  ('merch_cash_receipts', 'issuer_signature_url'),
  ('merch_cash_receipts', 'recipient_signature_url'),
  ('merch_sales_uploads', 'file_url')
ON CONFLICT DO NOTHING;
SELECT tourvane_internal.apply_file_references();
