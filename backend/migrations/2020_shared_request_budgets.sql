-- Request and mail budgets shared by every server instance on this database:
-- one token bucket per key (a kind, then a client address, account, link or
-- recipient; the server stores only the key's SHA-256). A bucket holds up to
-- `capacity` requests and refills them evenly over the window; a key without
-- a row has a full bucket, so rows that have refilled completely (full_at in
-- the past) answer the same as no row and are dropped now and then.
CREATE TABLE tourvane_internal.request_budgets (
  key text PRIMARY KEY,
  tokens double precision NOT NULL,
  granted boolean NOT NULL,
  updated_at timestamptz NOT NULL,
  full_at timestamptz NOT NULL
);
CREATE INDEX request_budgets_full_at_idx ON tourvane_internal.request_budgets (full_at);

-- Spends one request of the key's budget (p_spend) or only asks, at p_at
-- (the database clock when null; tests name their own instants). Answers 0
-- when the request is allowed, else the whole seconds until one would be
-- (at least 1). One statement updates the bucket under its row lock, so
-- concurrent requests on any instance never spend the same token twice.
CREATE FUNCTION tourvane_internal.take_request_budget(p_key text, p_capacity integer,
                                                      p_window_seconds integer, p_spend boolean,
                                                      p_at timestamptz DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  cap constant double precision := greatest(p_capacity, 1);
  rate constant double precision := greatest(p_capacity, 1)::double precision / greatest(p_window_seconds, 1);
  t constant timestamptz := coalesce(p_at, clock_timestamp());
  left_now double precision;
  allowed boolean;
BEGIN
  IF NOT p_spend THEN
    SELECT least(cap, b.tokens + greatest(0, extract(epoch FROM t - b.updated_at)::double precision) * rate)
      INTO left_now FROM tourvane_internal.request_budgets b WHERE b.key = p_key;
    IF left_now IS NULL OR left_now >= 1 THEN
      RETURN 0;
    END IF;
    RETURN greatest(1, ceil((1 - left_now) / rate))::integer;
  END IF;

  INSERT INTO tourvane_internal.request_budgets AS b (key, tokens, granted, updated_at, full_at)
  VALUES (p_key, cap - 1, true, t, t + make_interval(secs => 1 / rate))
  ON CONFLICT (key) DO UPDATE SET
    (tokens, granted, updated_at, full_at) = (
      SELECT s.after, s.refilled >= 1, greatest(b.updated_at, t),
             greatest(b.updated_at, t) + make_interval(secs => (cap - s.after) / rate)
      FROM (SELECT r.refilled, CASE WHEN r.refilled >= 1 THEN r.refilled - 1 ELSE r.refilled END AS after
            FROM (SELECT least(cap, b.tokens + greatest(0, extract(epoch FROM t - b.updated_at)::double precision)
                                       * rate) AS refilled) r) s)
  RETURNING b.granted, b.tokens INTO allowed, left_now;

  -- Now and then, forget the buckets that are full again.
  IF random() < 0.002 THEN
    DELETE FROM tourvane_internal.request_budgets WHERE full_at < t;
  END IF;
  IF allowed THEN
    RETURN 0;
  END IF;
  RETURN greatest(1, ceil((1 - left_now) / rate))::integer;
END
$$;

REVOKE ALL ON FUNCTION tourvane_internal.take_request_budget(text, integer, integer, boolean, timestamptz) FROM PUBLIC;
GRANT USAGE ON SCHEMA tourvane_internal TO authenticator;
GRANT EXECUTE ON FUNCTION tourvane_internal.take_request_budget(text, integer, integer, boolean, timestamptz) TO authenticator;
