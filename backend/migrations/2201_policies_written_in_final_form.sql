-- Policies are written in their final form by the generator and the
-- hand-written rules of backend/access (row-independent terms first, the kept
-- answers read inline), so nothing rewrites a policy's text after it is
-- written: the event trigger and the text rewriters go.
DROP EVENT TRIGGER IF EXISTS tourvane_order_policy_terms;
DROP FUNCTION IF EXISTS tourvane_internal.order_terms_of_new_policies();
DROP FUNCTION IF EXISTS tourvane_internal.put_row_independent_terms_first(oid);
DROP FUNCTION IF EXISTS tourvane_internal.row_independent_terms_first(text);
DROP FUNCTION IF EXISTS tourvane_internal.top_level_terms(text, text);
DROP FUNCTION IF EXISTS tourvane_internal.is_row_independent(text);
DROP FUNCTION IF EXISTS tourvane_internal.is_plain_column_test(text);
DROP FUNCTION IF EXISTS tourvane_internal.kept_answers_read_inline(text);
DROP FUNCTION IF EXISTS tourvane_internal.kept_sets_read_inline(text);
DROP FUNCTION IF EXISTS tourvane_internal.row_reach_read_inline(text);
