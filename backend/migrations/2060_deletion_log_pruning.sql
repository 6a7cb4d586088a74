-- The deletion log is pruned: entries older than the longest time a device
-- may stay offline (the server's setting `deletion_log_keep_weeks`) are
-- removed by the server on a schedule (`tourvane_internal.prune_deletion_log`).
-- A device whose cursor is older than what was removed would miss deletions:
-- `deleted_since` refuses such a cursor (`deletion_log_cursor_too_old`, status
-- 410) and the device does a full synchronisation instead.

-- The newest transaction whose deletions were pruned (one row, once pruned).
CREATE TABLE tourvane_internal.deletion_log_pruned (
  singleton boolean PRIMARY KEY DEFAULT true CHECK (singleton),
  through_xid xid8 NOT NULL,
  pruned_at timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX deleted_records_by_time ON tourvane_internal.deleted_records (deleted_at);

-- Removes the entries logged longer ago than `p_keep`; answers how many.
CREATE FUNCTION tourvane_internal.prune_deletion_log(p_keep interval) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  removed bigint;
  newest xid8;
BEGIN
  IF p_keep IS NULL OR p_keep < interval '1 day' THEN
    RAISE EXCEPTION 'the deletion log is kept at least a day' USING ERRCODE = '22023';
  END IF;
  WITH gone AS (
    DELETE FROM tourvane_internal.deleted_records WHERE deleted_at < now() - p_keep RETURNING deleted_xid
  )
  SELECT count(*), max(deleted_xid) INTO removed, newest FROM gone;
  IF newest IS NOT NULL THEN
    INSERT INTO tourvane_internal.deletion_log_pruned (singleton, through_xid, pruned_at) VALUES (true, newest, now())
    ON CONFLICT (singleton) DO UPDATE
      SET through_xid = greatest(tourvane_internal.deletion_log_pruned.through_xid, excluded.through_xid), pruned_at = now();
  END IF;
  RETURN removed;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.prune_deletion_log(interval) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.prune_deletion_log(interval) TO service_role;

-- Whether deletions after the cursor may have been pruned already.
CREATE FUNCTION tourvane_internal.deletion_cursor_too_old(p_after xid8) RETURNS boolean
LANGUAGE sql STABLE SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM tourvane_internal.deletion_log_pruned WHERE p_after <= through_xid)
$$;
