-- Password guesses against one share link from all client addresses: after
-- `p_free` wrong guesses in a window, each further check from an address that
-- has guessed wrong waits a delay that doubles with every wrong guess (1 s,
-- 2 s, 4 s … up to the window), and only one such check passes per delay. A
-- quiet window forgets the link's guesses. Keys are SHA-256 digests of a kind
-- and a subject, as in request_budgets, so no link or address is stored.
CREATE TABLE tourvane_internal.guess_delays (
  key text PRIMARY KEY,
  failures integer NOT NULL,
  last_failure_at timestamptz NOT NULL,
  next_at timestamptz NOT NULL
);
CREATE INDEX guess_delays_last_failure_at_idx ON tourvane_internal.guess_delays (last_failure_at);

-- The wait after the n-th wrong guess.
CREATE FUNCTION tourvane_internal.guess_delay(p_failures integer, p_free integer, p_window_seconds integer)
RETURNS interval LANGUAGE sql IMMUTABLE SET search_path = pg_catalog AS $$
  SELECT CASE WHEN p_failures < p_free THEN interval '0'
              ELSE make_interval(secs => least(greatest(p_window_seconds, 1)::double precision,
                                               power(2, least(p_failures - p_free, 30)))) END
$$;

-- p_record: one more wrong guess (answers 0). Otherwise whether a check may go
-- ahead now: 0, and the turn is taken (the next check waits the delay again),
-- or the whole seconds to wait. p_at names the instant in tests.
CREATE FUNCTION tourvane_internal.take_guess_turn(p_key text, p_free integer, p_window_seconds integer,
                                                  p_record boolean, p_at timestamptz DEFAULT NULL)
RETURNS integer
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog AS $$
DECLARE
  t constant timestamptz := coalesce(p_at, clock_timestamp());
  quiet constant interval := make_interval(secs => greatest(p_window_seconds, 1));
  r tourvane_internal.guess_delays;
  n integer;
BEGIN
  IF p_free <= 0 THEN
    RETURN 0;
  END IF;
  SELECT * INTO r FROM tourvane_internal.guess_delays WHERE key = p_key FOR UPDATE;
  IF r.key IS NOT NULL AND r.last_failure_at <= t - quiet THEN
    DELETE FROM tourvane_internal.guess_delays WHERE key = p_key;
    r := NULL;
  END IF;
  IF p_record THEN
    n := coalesce(r.failures, 0) + 1;
    INSERT INTO tourvane_internal.guess_delays AS g (key, failures, last_failure_at, next_at)
    VALUES (p_key, n, t, t + tourvane_internal.guess_delay(n, p_free, p_window_seconds))
    ON CONFLICT (key) DO UPDATE SET
      failures = g.failures + 1, last_failure_at = EXCLUDED.last_failure_at,
      next_at = greatest(g.next_at, t + tourvane_internal.guess_delay(g.failures + 1, p_free, p_window_seconds));
    IF random() < 0.002 THEN
      DELETE FROM tourvane_internal.guess_delays WHERE last_failure_at < t - quiet;
    END IF;
    RETURN 0;
  END IF;
  IF r.key IS NULL OR r.failures < p_free THEN
    RETURN 0;
  END IF;
  IF r.next_at > t THEN
    RETURN greatest(1, ceil(extract(epoch FROM r.next_at - t)))::integer;
  END IF;
  UPDATE tourvane_internal.guess_delays
     SET next_at = t + tourvane_internal.guess_delay(r.failures, p_free, p_window_seconds)
   WHERE key = p_key;
  RETURN 0;
END
$$;
REVOKE ALL ON FUNCTION tourvane_internal.take_guess_turn(text, integer, integer, boolean, timestamptz) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.take_guess_turn(text, integer, integer, boolean, timestamptz) TO authenticator;

-- Whether the key has a wrong guess within the window (an address that has
-- guessed a link wrong), and forgetting its guesses: a reader who typed a
-- wrong password and then the right one reads on as one who never guessed.
CREATE FUNCTION tourvane_internal.guessed_recently(p_key text, p_window_seconds integer) RETURNS boolean
LANGUAGE sql STABLE SECURITY DEFINER SET search_path = pg_catalog AS $$
  SELECT EXISTS (SELECT 1 FROM tourvane_internal.guess_delays g WHERE g.key = p_key
                 AND g.last_failure_at > clock_timestamp() - make_interval(secs => greatest(p_window_seconds, 1)))
$$;
CREATE FUNCTION tourvane_internal.forget_guesses(p_key text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM tourvane_internal.guess_delays WHERE key = p_key
$$;
-- A request budget's bucket full again.
CREATE FUNCTION tourvane_internal.forget_request_budget(p_key text) RETURNS void
LANGUAGE sql SECURITY DEFINER SET search_path = pg_catalog AS $$
  DELETE FROM tourvane_internal.request_budgets WHERE key = p_key
$$;
REVOKE ALL ON FUNCTION tourvane_internal.guessed_recently(text, integer) FROM PUBLIC;
REVOKE ALL ON FUNCTION tourvane_internal.forget_guesses(text) FROM PUBLIC;
REVOKE ALL ON FUNCTION tourvane_internal.forget_request_budget(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION tourvane_internal.guessed_recently(text, integer) TO authenticator;
GRANT EXECUTE ON FUNCTION tourvane_internal.forget_guesses(text) TO authenticator;
GRANT EXECUTE ON FUNCTION tourvane_internal.forget_request_budget(text) TO authenticator;
