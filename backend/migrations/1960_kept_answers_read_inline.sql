-- Policies read the caller's kept answers (1920) without calling a function.
--
-- A kept answer cost about as much as the small read it guarded: every
-- `(SELECT tourvane.is_super_admin())` and every `tour_id IN (SELECT
-- tourvane.tour_ids_at(n))` was a PL/pgSQL SECURITY DEFINER call that made the
-- key through another PL/pgSQL call, read the epoch through SPI, and (for the
-- tours) handed its ids back one by one into a hashed sub-plan.
--
-- The readers below are plain SQL set functions (no SECURITY DEFINER, no SET
-- clause, one SELECT), which the planner writes into the statement: each is a
-- scan of the one-row epoch and a comparison of the kept setting with the key
-- in built-in functions. Only when the key moved do they call the definer
-- function that computes the answer and keeps it. A reach is handed over as
-- one array, compared with `= ANY`; NULL stands for every tour, and then the
-- policy asks the set helper as before (privileged callers and platform
-- administrators), so every rule keeps its meaning exactly.
--
-- The key and the epoch sequence are unchanged (1920): an answer is reused only
-- for the same subject, claims text, list of super administrators and epoch, and
-- an answer computed in a transaction that rolled back never matches again. The
-- kept settings now hold the answer first and the key after it.
--
-- The epoch is readable by signed-in callers through the view
-- tourvane.access_epoch: a number that moves whenever access changes, not a
-- secret, and needed by the readers, which run as the caller.

CREATE VIEW tourvane.access_epoch AS SELECT e.epoch FROM tourvane_internal.access_epoch e;
REVOKE ALL ON tourvane.access_epoch FROM PUBLIC;
GRANT SELECT ON tourvane.access_epoch TO authenticated, service_role;

-- ---------------------------------------------------------------- the key
-- The key of the caller's kept answers, as the statement sees the epoch.
CREATE FUNCTION tourvane.caller_key() RETURNS SETOF text
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT pg_catalog.format('%s %L %L %L', e.epoch, pg_catalog.current_setting('request.jwt.claim.sub', true),
                           pg_catalog.current_setting('request.jwt.claims', true),
                           pg_catalog.current_setting('tourvane.super_admin_emails', true))
  FROM tourvane.access_epoch e
$$;

-- The same key for the definer functions (one formula).
CREATE OR REPLACE FUNCTION tourvane_internal.reach_key() RETURNS text
LANGUAGE plpgsql STABLE AS $$
BEGIN
  RETURN (SELECT k.key FROM tourvane.caller_key() AS k(key));
END
$$;

-- A kept setting's answer when it was kept under this key, else NULL. The
-- setting holds the answer, a newline and the key; an answer holding a
-- newline is never taken for a kept one.
CREATE FUNCTION tourvane_internal.kept_answer(p_kept text, p_key text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT CASE WHEN p_kept = pg_catalog.split_part(p_kept, E'\n', 1) || E'\n' || p_key
              THEN pg_catalog.split_part(p_kept, E'\n', 1) END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.kept_answer(text, text) FROM PUBLIC;

-- ---------------------------------------------------------------- computing and keeping
-- The super administrator flag, kept as 't' or 'f' (1920's lookup).
CREATE OR REPLACE FUNCTION tourvane.is_super_admin() RETURNS boolean
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting('tourvane.reach_super_admin', true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane_internal.super_admin_looked_up() THEN 't' ELSE 'f' END;
    PERFORM set_config('tourvane.reach_super_admin', v_answer || E'\n' || v_key, false);
  END IF;
  RETURN v_answer = 't';
END
$$;

-- The tours reached at a level as an array, NULL for every tour; kept as the
-- array's text or '*'.
CREATE FUNCTION tourvane.tour_ids_kept(p_level int) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_setting text := 'tourvane.reach_tours_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
BEGIN
  IF v_answer IS NULL THEN
    v_answer := CASE WHEN tourvane.tour_platform_level() >= p_level THEN '*'
                     ELSE tourvane_internal.tour_ids_looked_up(p_level)::text END;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$$;

-- The set form (0291, 1920) over the same kept answer.
CREATE OR REPLACE FUNCTION tourvane.tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_ids text[] := tourvane.tour_ids_kept(p_level);
  v_id text;
BEGIN
  IF v_ids IS NULL THEN
    RETURN QUERY SELECT t.id FROM public.tours t;
    RETURN;
  END IF;
  FOREACH v_id IN ARRAY v_ids LOOP
    RETURN NEXT v_id;
  END LOOP;
END
$$;

-- The tours whose money the caller reaches at a level (0601): the tours reached
-- at that level that pass the module test, as an array (NULL for every tour:
-- super administrators and platform administrators, who reach every tour at
-- every level), kept per level.
CREATE FUNCTION tourvane.money_tour_ids_kept(p_level int) RETURNS text[]
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_setting text := 'tourvane.reach_money_' || p_level;
  v_key text := tourvane_internal.reach_key();
  v_answer text := tourvane_internal.kept_answer(current_setting(v_setting, true), v_key);
  v_tours text[];
BEGIN
  IF v_answer IS NULL THEN
    IF tourvane.my_id() IS NULL THEN
      v_answer := '{}';
    ELSIF tourvane.is_super_admin() OR tourvane.is_platform_admin() THEN
      v_answer := '*';
    ELSE
      v_tours := tourvane.tour_ids_kept(p_level);
      v_answer := ARRAY(SELECT m.id FROM unnest(tourvane_internal.money_tour_ids_looked_up()) AS m(id)
                        WHERE v_tours IS NULL OR m.id = ANY (v_tours))::text;
    END IF;
    PERFORM set_config(v_setting, v_answer || E'\n' || v_key, false);
  END IF;
  RETURN nullif(v_answer, '*')::text[];
END
$$;

CREATE OR REPLACE FUNCTION tourvane.money_tour_ids_at(p_level int) RETURNS SETOF text
LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = pg_catalog ROWS 10 AS $$
DECLARE
  v_ids text[] := tourvane.money_tour_ids_kept(p_level);
  v_id text;
BEGIN
  IF v_ids IS NULL THEN
    RETURN QUERY SELECT tourvane.tour_ids_at(p_level);
    RETURN;
  END IF;
  FOREACH v_id IN ARRAY v_ids LOOP
    RETURN NEXT v_id;
  END LOOP;
END
$$;

-- ---------------------------------------------------------------- the readers
CREATE FUNCTION tourvane.kept_super_admin() RETURNS SETOF boolean
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN pg_catalog.split_part(s.kept, E'\n', 1) = 't'
              ELSE tourvane.is_super_admin() END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_super_admin', true)) AS s(kept)
$$;

CREATE FUNCTION tourvane.kept_tour_ids(p_level int) RETURNS SETOF text[]
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.tour_ids_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_tours_' || p_level, true)) AS s(kept)
$$;

CREATE FUNCTION tourvane.kept_money_tour_ids(p_level int) RETURNS SETOF text[]
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT CASE WHEN s.kept = pg_catalog.split_part(s.kept, E'\n', 1) || E'\n' || k.key
              THEN nullif(pg_catalog.split_part(s.kept, E'\n', 1), '*')::text[]
              ELSE tourvane.money_tour_ids_kept(p_level) END
  FROM tourvane.caller_key() AS k(key), (SELECT pg_catalog.current_setting('tourvane.reach_money_' || p_level, true)) AS s(kept)
$$;

-- ---------------------------------------------------------------- the policies
-- A condition (as PostgreSQL prints it) with the kept answers read inline:
-- the super administrator test through its reader, and a placement column
-- tested against the tours (or the money tours) at a level through the kept
-- array, the set helper asked only when the array is NULL (every tour). A
-- tours row's own id keeps the hashed set: a listing tests every tour against it.
CREATE FUNCTION tourvane_internal.kept_answers_read_inline(p_expr text) RETURNS text
LANGUAGE sql IMMUTABLE AS $$
  SELECT regexp_replace(regexp_replace(p_expr,
    '\( SELECT tourvane\.is_super_admin\(\) AS is_super_admin\)',
    '( SELECT k.k FROM tourvane.kept_super_admin() k(k))', 'g'),
    '(?<!, )\(((?!id )[a-z_][a-z0-9_]*) IN \( SELECT tourvane\.(money_)?tour_ids_at\(([0-9])\) AS (money_)?tour_ids_at\)\)',
    'COALESCE((\1 = ANY (( SELECT r.r FROM tourvane.kept_\2tour_ids(\3) r(r))::text[])), (\1 IN ( SELECT tourvane.\2tour_ids_at(\3) AS \2tour_ids_at)))',
    'g')
$$;

-- The reader of the flag is a row-independent term like the call it replaces.
CREATE OR REPLACE FUNCTION tourvane_internal.is_row_independent(p_term text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_term = 'true'
      OR p_term ~ '^\( SELECT tourvane\.(is_super_admin|is_platform_admin|is_privileged)\(\) AS [a-z_]+\)$'
      OR p_term ~ '^\( SELECT k\.k\s+FROM tourvane\.kept_super_admin\(\) k\(k\)\)$'
$$;

-- A term that tests the row's own columns alone (no call, no sub-select, no
-- cast but of a text literal): it costs less than a kept answer's scan of the
-- epoch and cannot fail, so it goes before the row-independent terms (a
-- restrictive rule's "visible to everyone" admits most rows without asking
-- who the caller is).
CREATE FUNCTION tourvane_internal.is_plain_column_test(p_term text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_term <> 'true' AND regexp_replace(p_term, '''[^'']*''::text', '''''', 'g') !~* '(select|::|[a-z0-9_"]\()'
$$;

-- As in 1900 (each OR: row-independent terms before the others, the order kept
-- otherwise), with plain column tests before both.
CREATE OR REPLACE FUNCTION tourvane_internal.row_independent_terms_first(p_expr text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  terms text[];
  plain_terms text[] := '{}';
  first_terms text[] := '{}';
  other_terms text[] := '{}';
  term text;
BEGIN
  terms := tourvane_internal.top_level_terms(p_expr, 'OR');
  IF cardinality(terms) > 1 THEN
    FOREACH term IN ARRAY terms LOOP
      term := tourvane_internal.row_independent_terms_first(term);
      IF tourvane_internal.is_plain_column_test(term) THEN
        plain_terms := plain_terms || term;
      ELSIF tourvane_internal.is_row_independent(term) THEN
        first_terms := first_terms || term;
      ELSE
        other_terms := other_terms || term;
      END IF;
    END LOOP;
    RETURN '(' || array_to_string(plain_terms || first_terms || other_terms, ' OR ') || ')';
  END IF;
  terms := tourvane_internal.top_level_terms(p_expr, 'AND');
  IF cardinality(terms) > 1 THEN
    FOR i IN 1 .. cardinality(terms) LOOP
      terms[i] := tourvane_internal.row_independent_terms_first(terms[i]);
    END LOOP;
    RETURN '(' || array_to_string(terms, ' AND ') || ')';
  END IF;
  RETURN p_expr;
END
$$;

-- As in 1900, with the kept answers read inline first; the event trigger of
-- 1900 calls this for every policy created or altered later.
CREATE OR REPLACE FUNCTION tourvane_internal.put_row_independent_terms_first(p_policy oid) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
  p record;
  using_now text;
  check_now text;
  change text := '';
BEGIN
  SELECT polname, polrelid::regclass AS target, pg_get_expr(polqual, polrelid) AS using_expr,
         pg_get_expr(polwithcheck, polrelid) AS check_expr
  INTO p FROM pg_policy WHERE oid = p_policy;
  IF NOT FOUND THEN
    RETURN;
  END IF;
  using_now := tourvane_internal.row_independent_terms_first(tourvane_internal.kept_answers_read_inline(p.using_expr));
  check_now := tourvane_internal.row_independent_terms_first(tourvane_internal.kept_answers_read_inline(p.check_expr));
  IF using_now IS DISTINCT FROM p.using_expr THEN
    change := change || format(' USING (%s)', using_now);
  END IF;
  IF check_now IS DISTINCT FROM p.check_expr THEN
    change := change || format(' WITH CHECK (%s)', check_now);
  END IF;
  IF change <> '' THEN
    EXECUTE format('ALTER POLICY %I ON %s', p.polname, p.target) || change;
  END IF;
END
$$;

SELECT tourvane_internal.put_row_independent_terms_first(oid) FROM pg_policy ORDER BY oid;
