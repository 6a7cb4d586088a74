-- A tour-scoped rule asks its first question through one kept answer.
--
-- The rules of the tables placed by a tour began with two kept-answer readers
-- (1960): the super administrator flag, then the tours reached at the level.
-- PostgreSQL sets up every sub-plan a rule names for every statement, whether
-- it runs or not, and each reader scans the epoch; the two cost a day's
-- schedule about a fifth of its time.
--
-- Both answers now come as one kept "row reach" per level: NULL for a super
-- administrator; otherwise the tours reached at the level, and an empty array
-- for a caller who reaches every tour (privileged callers and platform
-- administrators) or none. The rule's first term is
-- `COALESCE(COALESCE(tour_id, '') = ANY (row reach), true)`: a super
-- administrator's NULL admits every row at the cost of a test for NULL,
-- anyone else's array the rows of the tours it holds. A tour whose id is the
-- empty text is left out of the array (it would admit the rows placed by no
-- tour), so its rows, and every row the first term does not admit, go on to
-- the rule's tour test as before, now one call asked only for those rows: the
-- tour among those reached at the level, or, for callers who reach every tour,
-- existing. Every rule keeps its meaning exactly.

-- The row reach at a level, kept as the array's text or '*' (a super
-- administrator: every row).
CREATE FUNCTION tourvane.row_reach_kept(p_level int) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_setting text := 'tourvane.reach_row_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane.is_super_admin() THEN '*'
                     ELSE coalesce(array_remove(tourvane.tour_ids_kept(p_level), '')::text, '{}') END;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$$;

-- Its reader, written into the statement like the others (1960).
CREATE FUNCTION tourvane.kept_row_reach(p_level int) RETURNS SETOF text[]
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.row_reach_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_row_' || p_level, true)) AS s(kept)
$$;

-- Whether a tour is reached at a level: among the tours reached, or, for
-- callers who reach every tour, existing.
CREATE FUNCTION tourvane.tour_reached(p_tour_id text, p_level int) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_tours text[] := tourvane.tour_ids_kept(p_level);
BEGIN
  IF v_tours IS NULL THEN
    RETURN tourvane.tour_exists(p_tour_id);
  END IF;
  RETURN p_tour_id = ANY (v_tours);
END
$$;

REVOKE EXECUTE ON FUNCTION tourvane.row_reach_kept(int), tourvane.kept_row_reach(int), tourvane.tour_reached(text, int) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane.row_reach_kept(int), tourvane.kept_row_reach(int), tourvane.tour_reached(text, int)
  TO authenticated, service_role;

-- As in 1962, a tour named by its column tested through tour_reached.
CREATE OR REPLACE FUNCTION tourvane.parent_reached_by(p_column text, p_id text, p_level int) RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_answer boolean;
BEGIN
  IF p_column = 'tour_id' THEN
    RETURN tourvane.tour_reached(p_id, p_level);
  ELSIF p_column = 'tour_date_id' THEN
    RETURN tourvane.tour_date_reached(p_id, p_level);
  END IF;
  EXECUTE format('SELECT %s FROM (SELECT $1 AS %I) r', tourvane_internal.parent_reached(p_column, p_level), p_column)
    INTO v_answer USING p_id;
  RETURN v_answer;
END
$$;

-- The rewriting of 1962 keeps its work under a name of its own; the rules'
-- rewriting is now that, then the row reach.
ALTER FUNCTION tourvane_internal.kept_answers_read_inline(text) RENAME TO kept_sets_read_inline;

-- A super administrator test followed by the tour test of a rule's placement
-- (1960-1962's form, as PostgreSQL prints it) becomes the row reach and the
-- tour test asked row by row.
CREATE FUNCTION tourvane_internal.row_reach_read_inline(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(p_expr,
    '\(\s*SELECT k\.k\s+FROM tourvane\.kept_super_admin\(\) k\(k\)\) OR\s+CASE\s+WHEN \(tour_id IS NOT NULL\) THEN '
    || 'COALESCE\(\(tour_id = ANY \(\(\s*SELECT r\.r\s+FROM tourvane\.kept_tour_ids\(([0-9])\) r\(r\)\)::text\[\]\)\), '
    || 'tourvane\.tour_exists\(tour_id\)\)',
    'COALESCE((COALESCE(tour_id, ''''::text) = ANY (( SELECT r.r FROM tourvane.kept_row_reach(\1) r(r))::text[])), true) OR CASE WHEN (tour_id IS NOT NULL) '
    || 'THEN tourvane.tour_reached(tour_id, \1)',
    'g')
$$;

CREATE FUNCTION tourvane_internal.kept_answers_read_inline(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT tourvane_internal.row_reach_read_inline(tourvane_internal.kept_sets_read_inline(p_expr))
$$;

SELECT tourvane_internal.put_row_independent_terms_first(oid) FROM pg_policy ORDER BY oid;
