-- Policies test the alternatives that do not depend on the row first.
--
-- PostgreSQL evaluates the terms of an OR in the order written and stops at
-- the first true one. A policy written as "tour_id IN (the caller's tours)
-- OR the caller is a super administrator" makes a super administrator build
-- the set of every tour (or scenario) of the company before the cheap test
-- admits the row; written the other way round the set is never built.
--
-- Every policy is rewritten with its row-independent terms (the caller is a
-- super administrator, a platform administrator or privileged, or `true`)
-- first, in every OR of its conditions, keeping the order of the others. An
-- OR gives the same answer whatever the order of its terms; only the work
-- done to reach it changes. An event trigger does the same for every policy
-- created or altered later, so hand-written rules need not remember it.

-- The terms of the top-level `op` (AND or OR) of a condition as PostgreSQL
-- prints it (every AND and OR in parentheses); NULL when the condition is not
-- one parenthesised expression.
CREATE OR REPLACE FUNCTION tourvane_internal.top_level_terms(p_expr text, p_op text) RETURNS text[]
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  chars text[];
  separator text := ' ' || p_op || ' ';
  depth int := 0;
  quote text;
  at_char int := 1;
  term_start int := 1;
  c text;
  terms text[] := '{}';
BEGIN
  IF p_expr IS NULL OR left(p_expr, 1) <> '(' OR right(p_expr, 1) <> ')' THEN
    RETURN NULL;
  END IF;
  -- One array element a character: reading one is not a walk from the start.
  chars := string_to_array(substr(p_expr, 2, length(p_expr) - 2), NULL);
  WHILE at_char <= cardinality(chars) LOOP
    c := chars[at_char];
    IF quote IS NOT NULL THEN
      -- A doubled quote inside a literal leaves and enters it again.
      IF c = quote THEN
        quote := NULL;
      END IF;
    ELSIF c IN ('''', '"') THEN
      quote := c;
    ELSIF c = '(' THEN
      depth := depth + 1;
    ELSIF c = ')' THEN
      depth := depth - 1;
      IF depth < 0 THEN
        RETURN NULL; -- "(a) OR (b)": the outer parentheses are two different pairs
      END IF;
    ELSIF depth = 0 AND c = ' ' AND array_to_string(chars[at_char:at_char + length(separator) - 1], '') = separator THEN
      terms := terms || array_to_string(chars[term_start:at_char - 1], '');
      at_char := at_char + length(separator);
      term_start := at_char;
      CONTINUE;
    END IF;
    at_char := at_char + 1;
  END LOOP;
  IF depth <> 0 OR quote IS NOT NULL THEN
    RETURN NULL;
  END IF;
  RETURN terms || array_to_string(chars[term_start:cardinality(chars)], '');
END
$$;

-- Whether a term of a condition is the same for every row of a statement.
CREATE OR REPLACE FUNCTION tourvane_internal.is_row_independent(p_term text) RETURNS boolean
LANGUAGE sql IMMUTABLE AS $$
  SELECT p_term = 'true'
      OR p_term ~ '^\( SELECT tourvane\.(is_super_admin|is_platform_admin|is_privileged)\(\) AS [a-z_]+\)$'
$$;

-- The condition with the row-independent terms of each OR first.
CREATE OR REPLACE FUNCTION tourvane_internal.row_independent_terms_first(p_expr text) RETURNS text
LANGUAGE plpgsql IMMUTABLE AS $$
DECLARE
  terms text[];
  first_terms text[] := '{}';
  other_terms text[] := '{}';
  term text;
BEGIN
  terms := tourvane_internal.top_level_terms(p_expr, 'OR');
  IF cardinality(terms) > 1 THEN
    FOREACH term IN ARRAY terms LOOP
      term := tourvane_internal.row_independent_terms_first(term);
      IF tourvane_internal.is_row_independent(term) THEN
        first_terms := first_terms || term;
      ELSE
        other_terms := other_terms || term;
      END IF;
    END LOOP;
    RETURN '(' || array_to_string(first_terms || other_terms, ' OR ') || ')';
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

-- Rewrites one policy when its terms are out of that order.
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
  using_now := tourvane_internal.row_independent_terms_first(p.using_expr);
  check_now := tourvane_internal.row_independent_terms_first(p.check_expr);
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

CREATE OR REPLACE FUNCTION tourvane_internal.order_terms_of_new_policies() RETURNS event_trigger
LANGUAGE plpgsql AS $$
DECLARE
  command record;
BEGIN
  FOR command IN SELECT objid FROM pg_event_trigger_ddl_commands()
                 WHERE command_tag IN ('CREATE POLICY', 'ALTER POLICY') LOOP
    PERFORM tourvane_internal.put_row_independent_terms_first(command.objid);
  END LOOP;
END
$$;

DROP EVENT TRIGGER IF EXISTS tourvane_order_policy_terms;
CREATE EVENT TRIGGER tourvane_order_policy_terms ON ddl_command_end
  WHEN TAG IN ('CREATE POLICY', 'ALTER POLICY') EXECUTE FUNCTION tourvane_internal.order_terms_of_new_policies();

SELECT tourvane_internal.put_row_independent_terms_first(oid) FROM pg_policy ORDER BY oid;
