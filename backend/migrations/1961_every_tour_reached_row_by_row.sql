-- Callers who reach every tour at a level are told apart by the kept array
-- being NULL (1960); their rows are then admitted when the tour they name
-- exists, tested row by row, instead of through the set of every tour.
--
-- The set stayed in every policy as a hashed sub-plan that the executor set up
-- for each statement even though it ran for nobody but privileged callers and
-- platform administrators: two of them cost a day's schedule about a fifth of
-- its time. A function call costs nothing until it runs. The test reads the
-- tours under the statement's snapshot, as the set did, so the rules keep
-- their meaning exactly: "every tour" is every tour that exists.

CREATE FUNCTION tourvane.tour_exists(p_tour_id text) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM public.tours t WHERE t.id = p_tour_id)
$$;

-- As in 1960, the set of every tour replaced by the test of the row's tour,
-- for conditions written before (the set helper) and after (1960's form).
CREATE OR REPLACE FUNCTION tourvane_internal.kept_answers_read_inline(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(regexp_replace(regexp_replace(p_expr,
    '\( SELECT tourvane\.is_super_admin\(\) AS is_super_admin\)',
    '( SELECT k.k FROM tourvane.kept_super_admin() k(k))', 'g'),
    '(?<!, )\(((?!id )[a-z_][a-z0-9_]*) IN \( SELECT tourvane\.(money_)?tour_ids_at\(([0-9])\) AS (money_)?tour_ids_at\)\)',
    'COALESCE((\1 = ANY (( SELECT r.r FROM tourvane.kept_\2tour_ids(\3) r(r))::text[])), tourvane.tour_exists(\1))', 'g'),
    ', \(([a-z_][a-z0-9_]*) IN \( SELECT tourvane\.(money_)?tour_ids_at\([0-9]\) AS (money_)?tour_ids_at\)\)\)',
    ', tourvane.tour_exists(\1))', 'g')
$$;

SELECT tourvane_internal.put_row_independent_terms_first(oid) FROM pg_policy ORDER BY oid;
