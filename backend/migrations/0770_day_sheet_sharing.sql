-- Read-only share links and the audience of a tour's broadcasts.

-- ---------------------------------------------------------------- share links
-- A share link carries a random token; only its SHA-256 (hex) is kept, so the
-- table alone never yields a working link. `kind` says what the link shows
-- ("day_sheet"; the budget's links reuse the table as "budget"); `venue_ids`
-- the days it covers; a locked link keeps the content as it was when created
-- in `snapshot`. Only the server reaches the table.
CREATE TABLE IF NOT EXISTS public.share_links (
  id text PRIMARY KEY,
  created_at timestamptz NOT NULL DEFAULT now(),
  updated_at timestamptz NOT NULL DEFAULT now(),
  created_by text,
  kind text NOT NULL CHECK (kind IN ('day_sheet', 'budget')),
  tour_id text NOT NULL,
  venue_ids jsonb NOT NULL DEFAULT '[]'::jsonb,
  share_options jsonb NOT NULL DEFAULT '{}'::jsonb,
  token_sha256 text NOT NULL UNIQUE,
  password_hash text,
  is_locked boolean NOT NULL DEFAULT false,
  snapshot jsonb,
  expires_at timestamptz,
  revoked_at timestamptz,
  view_count integer NOT NULL DEFAULT 0,
  last_viewed_at timestamptz
);
CREATE TRIGGER fill_row_timestamps BEFORE INSERT OR UPDATE ON public.share_links
  FOR EACH ROW EXECUTE FUNCTION tourvane_internal.fill_row_timestamps();
CREATE INDEX IF NOT EXISTS share_links_tour_id_idx ON public.share_links (tour_id, kind);
INSERT INTO tourvane_internal.access_rules (table_name, written) VALUES ('share_links', 'server_only');
SELECT tourvane_internal.apply_access_rule('share_links');

-- ---------------------------------------------------------------- templates
ALTER TABLE public.tourvane_day_sheet_templates ADD COLUMN IF NOT EXISTS name text;
ALTER TABLE public.tourvane_day_sheet_templates ADD COLUMN IF NOT EXISTS description text;
ALTER TABLE public.tourvane_day_sheet_templates ADD COLUMN IF NOT EXISTS template_data jsonb;

-- ---------------------------------------------------------------- broadcast audience
-- Everyone who can view a tour: the users tied to it, each kept only when the
-- tour's level computed as that user (tourvane.tour_level, the rule every
-- policy follows) is at least "viewer". So a creator whose tour now belongs to
-- an artist they left, or a grant of no level, receives nothing. Platform
-- roles that see every tour are no audience. For the server only.
CREATE OR REPLACE FUNCTION tourvane.tour_viewer_ids(p_tour_id text) RETURNS SETOF text
LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  v_claims text := current_setting('request.jwt.claims', true);
  v_sub text := current_setting('request.jwt.claim.sub', true);
  v_user record;
  v_level int;
BEGIN
  FOR v_user IN
    SELECT u.id::text AS id, lower(u.email) AS email FROM auth.users u
    WHERE u.id::text IN (SELECT tourvane.tour_audience(p_tour_id)) ORDER BY u.id
  LOOP
    PERFORM set_config('request.jwt.claims',
                       jsonb_build_object('sub', v_user.id, 'email', v_user.email, 'role', 'authenticated')::text, true);
    PERFORM set_config('request.jwt.claim.sub', v_user.id, true);
    v_level := tourvane.tour_level(p_tour_id);
    IF v_level >= 1 THEN
      RETURN NEXT v_user.id;
    END IF;
  END LOOP;
  PERFORM set_config('request.jwt.claims', coalesce(v_claims, ''), true);
  PERFORM set_config('request.jwt.claim.sub', coalesce(v_sub, ''), true);
END
$$;
REVOKE EXECUTE ON FUNCTION tourvane.tour_viewer_ids(text) FROM PUBLIC, anon, authenticated;
GRANT EXECUTE ON FUNCTION tourvane.tour_viewer_ids(text) TO service_role;
