-- Signed upload addresses: a user who may store an object at a path hands
-- someone else an address that stores one file there, once, within a short
-- time, as if the user uploaded it themselves.
--
-- The server keeps only a hash of each address's token, the object it names,
-- whether it may replace an existing object, and the claims of the user who
-- made it (the upload runs under them, so the row rules of storage decide it
-- again when it is used). Only the server reaches the table: through the
-- function below, and through storage.make_upload_address and
-- storage.use_upload_address (backend/access/30_storage.sql).
CREATE TABLE tourvane_internal.upload_addresses (
  token_hash bytea PRIMARY KEY,
  bucket_id text NOT NULL,
  name text NOT NULL,
  owner text NOT NULL,
  upsert boolean NOT NULL,
  claims jsonb NOT NULL,
  created_at timestamptz NOT NULL DEFAULT now(),
  expires_at timestamptz NOT NULL,
  used_at timestamptz
);
CREATE INDEX upload_addresses_expires_at_idx ON tourvane_internal.upload_addresses (expires_at);
REVOKE ALL ON tourvane_internal.upload_addresses FROM PUBLIC;

-- The signer's claims of an unused, unexpired address of that object (no row
-- otherwise): the server runs the upload under them.
CREATE FUNCTION tourvane_internal.upload_address_signer(p_token text, p_bucket text, p_name text)
RETURNS TABLE (claims jsonb, upsert boolean)
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT a.claims, a.upsert FROM tourvane_internal.upload_addresses a
  WHERE a.token_hash = sha256(convert_to(p_token, 'UTF8')) AND a.bucket_id = p_bucket AND a.name = p_name
    AND a.used_at IS NULL AND a.expires_at > now()
$$;
REVOKE EXECUTE ON FUNCTION tourvane_internal.upload_address_signer(text, text, text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.upload_address_signer(text, text, text) TO service_role;
