-- File storage: buckets and the metadata of stored objects. The bytes live on
-- disk under keys the server chooses (`blob_key`); who may read, write or
-- remove an object is decided here by row-level security, like every table.
CREATE SCHEMA storage;
GRANT USAGE ON SCHEMA storage TO anon, authenticated, service_role;

CREATE TABLE storage.buckets (
  id text PRIMARY KEY CHECK (id ~ '^[a-z0-9_-]{1,63}$'),
  public boolean NOT NULL DEFAULT false,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now()
);

CREATE TABLE storage.objects (
  id uuid PRIMARY KEY,
  bucket_id text NOT NULL REFERENCES storage.buckets (id),
  name text NOT NULL CHECK (name <> '' AND name !~ '(^|/)\.\.?(/|$)' AND left(name, 1) <> '/'),
  owner text,
  size bigint NOT NULL CHECK (size >= 0),
  content_type text NOT NULL,
  cache_control text,
  blob_key text NOT NULL,
  metadata jsonb,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  last_accessed_at timestamptz NOT NULL DEFAULT now(),
  UNIQUE (bucket_id, name)
);
CREATE INDEX objects_bucket_name_pattern_idx ON storage.objects (bucket_id, name text_pattern_ops);
CREATE INDEX objects_owner_idx ON storage.objects (owner);

ALTER TABLE storage.buckets ENABLE ROW LEVEL SECURITY;
ALTER TABLE storage.objects ENABLE ROW LEVEL SECURITY;

GRANT SELECT ON storage.buckets TO anon, authenticated, service_role;
GRANT SELECT ON storage.objects TO anon;
GRANT SELECT, INSERT, UPDATE, DELETE ON storage.objects TO authenticated, service_role;

CREATE POLICY buckets_readable ON storage.buckets FOR SELECT USING (true);

-- Whether a bucket's objects may be read by anyone.
CREATE FUNCTION storage.bucket_is_public(bucket text) RETURNS boolean
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT coalesce((SELECT b.public FROM storage.buckets b WHERE b.id = bucket), false)
$$;
GRANT EXECUTE ON FUNCTION storage.bucket_is_public(text) TO anon, authenticated, service_role;

-- Objects of public buckets are readable by everyone; private objects by their owner only.
CREATE POLICY objects_public_read ON storage.objects FOR SELECT USING (storage.bucket_is_public(bucket_id));
CREATE POLICY objects_owner_read ON storage.objects FOR SELECT TO authenticated
  USING (owner = auth.uid()::text);
-- A signed-in user stores objects as their own owner, in the application's buckets.
CREATE POLICY objects_owner_insert ON storage.objects FOR INSERT TO authenticated
  WITH CHECK (owner = auth.uid()::text AND bucket_id IN ('uploads', 'attachments', 'venue-specs'));
CREATE POLICY objects_owner_update ON storage.objects FOR UPDATE TO authenticated
  USING (owner = auth.uid()::text) WITH CHECK (owner = auth.uid()::text);
CREATE POLICY objects_owner_delete ON storage.objects FOR DELETE TO authenticated
  USING (owner = auth.uid()::text);

INSERT INTO storage.buckets (id, public) VALUES
  ('uploads', false),
  ('attachments', true),
  ('venue-specs', true);
