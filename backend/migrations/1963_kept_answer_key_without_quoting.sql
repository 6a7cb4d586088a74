-- The key of the caller's kept answers (1960) without quoting the claims.
--
-- format('%L') copied and scanned the claims' text (about 600 bytes) for
-- quotes in every reader of a kept answer, i.e. in every sub-select a policy
-- reads one through. The key is now the epoch, the byte lengths of the
-- subject, the claims' text and the list of super administrators (empty when
-- a setting is not set), then those three texts as they are: the lengths say
-- where each text ends, so two different sets of fields never give the same
-- key, and an unset setting is told apart from an empty one. The fields are
-- the same as before (same subject, claims text, list of super administrators
-- and epoch); an answer computed in a transaction that rolled back still never
-- matches again (the epoch comes from a sequence). Answers kept under the old
-- form are simply computed once more.
CREATE OR REPLACE FUNCTION tourvane.caller_key() RETURNS SETOF text
LANGUAGE sql STABLE ROWS 1 AS $$
  SELECT pg_catalog.concat(e.epoch, ' ', pg_catalog.octet_length(s.sub), ' ', pg_catalog.octet_length(s.claims), ' ',
                           pg_catalog.octet_length(s.admins), ' ', s.sub, s.claims, s.admins)
  FROM tourvane.access_epoch e,
       (SELECT pg_catalog.current_setting('request.jwt.claim.sub', true), pg_catalog.current_setting('request.jwt.claims', true),
               pg_catalog.current_setting('tourvane.super_admin_emails', true)) AS s(sub, claims, admins)
$$;
