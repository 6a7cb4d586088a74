-- The declared access rules of every table, for the server's checks.
-- The one current definition of each function below: change it here, never in a migration.

-- ---------------------------------------------------------------- the declarations, for the access matrix test
-- Every base table of schema public with its columns and its declaration
-- (null when it has none). Server side only.
CREATE OR REPLACE FUNCTION public.access_rule_report() RETURNS jsonb LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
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
