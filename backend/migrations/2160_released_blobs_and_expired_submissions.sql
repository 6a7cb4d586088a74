-- Two housekeeping jobs the server runs on a schedule (`housekeeping_seconds`).
--
-- The bytes of a removed stored object: the storage interface deletes them as
-- it removes the object, but a database function that removes an object row
-- (an administrator removing a venue's shared document, a cascade) cannot
-- reach the disk. Every removed row's `blob_key` is therefore queued here, in
-- the same transaction, and the server deletes the queued bytes
-- (`tourvane_internal.take_released_blobs`). A key whose bytes are gone
-- already is simply dropped from the queue.
CREATE TABLE tourvane_internal.released_blobs (
  blob_key text PRIMARY KEY,
  released_at timestamptz NOT NULL DEFAULT now()
);

CREATE FUNCTION tourvane_internal.release_object_blob() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
BEGIN
  IF TG_OP = 'DELETE' OR OLD.blob_key IS DISTINCT FROM NEW.blob_key THEN
    INSERT INTO tourvane_internal.released_blobs (blob_key) VALUES (OLD.blob_key) ON CONFLICT DO NOTHING;
  END IF;
  RETURN NULL;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.release_object_blob() FROM PUBLIC;
CREATE TRIGGER release_object_blob AFTER DELETE OR UPDATE OF blob_key ON storage.objects
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.release_object_blob();

-- Takes up to `p_limit` queued keys off the queue and answers them; the server
-- deletes their bytes.
CREATE FUNCTION tourvane_internal.take_released_blobs(p_limit integer) RETURNS SETOF text
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM tourvane_internal.released_blobs
  WHERE blob_key IN (SELECT blob_key FROM tourvane_internal.released_blobs ORDER BY released_at
                     LIMIT greatest(p_limit, 0) FOR UPDATE SKIP LOCKED)
  RETURNING blob_key
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.take_released_blobs(integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.take_released_blobs(integer) TO service_role;

-- A venue submission whose mailed confirmation never came is deleted once it
-- is older than `p_keep` (the server's `venue_submission_keep_days`); a
-- confirmed one stays for the moderators. Answers how many were deleted.
CREATE FUNCTION tourvane_internal.expire_unconfirmed_venue_submissions(p_keep interval) RETURNS bigint
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  removed bigint;
BEGIN
  IF p_keep IS NULL OR p_keep < interval '1 day' THEN
    RAISE EXCEPTION 'unconfirmed venue submissions are kept at least a day' USING ERRCODE = '22023';
  END IF;
  DELETE FROM public.venue_submissions WHERE verified_at IS NULL AND created_at < now() - p_keep;
  GET DIAGNOSTICS removed = ROW_COUNT;
  RETURN removed;
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.expire_unconfirmed_venue_submissions(interval) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.expire_unconfirmed_venue_submissions(interval) TO service_role;
