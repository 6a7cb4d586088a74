#!/usr/bin/env bash
# Requests per second on loopback for a single-row read by id and a single
# insert through the server, against the same statements run by pgbench on
# the same database (pipelined like the server sends them). Bounded: two runs
# per side and case, each BENCH_SECONDS (default 5) long, with BENCH_CLIENTS
# (default 8) connections; about 40 s in all.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_PER_RUN="${BENCH_SECONDS:-5}"
CLIENTS="${BENCH_CLIENTS:-8}"
ROWS=1000
PG_BIN=/usr/lib/postgresql/15/bin
LOAD="$ROOT/build/backend/tourvane-backend-load"

bash "$ROOT/backend/scripts/local.sh" start >/dev/null
[[ -x "$LOAD" ]] || { echo "[bench] $LOAD missing: build the backend first" >&2; exit 1; }
TOURVANE_BENCH_KEY="$(grep '^BACKEND_SERVICE_KEY=' "$ROOT/.local/backend.env" | cut -d= -f2-)"
export TOURVANE_BENCH_KEY
PG_ROOT="$(cat "$ROOT/.local/pg-location")"
export PGPASSWORD
PGPASSWORD="$(cat "$ROOT/.local/backend/authenticator_password")"
PG_ARGS=(-h 127.0.0.1 -p 54322 -U authenticator tourvane)
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

admin_sql() { runuser -u postgres -- "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$PG_ROOT/run" -p 54322 -d tourvane -c "$1"; }

admin_sql "INSERT INTO public.notifications (id, user_id, title, message)
           SELECT 'bench-' || n, 'bench', 'Load', 'x' FROM generate_series(1, $ROWS) n ON CONFLICT (id) DO NOTHING"

# The statements the server sends for each request, in one pipeline. The
# server keeps them prepared per connection; the pgbench side parses them
# every time (-M extended), and a last line shows pgbench with them prepared
# too, the database's own ceiling for this read. pgbench
# reads ":name" as a variable, so the colons of the time format are written as
# an escape; the constant is the same.
ISO="E'YYYY-MM-DD\"T\"HH24\\x3AMI\\x3ASS.MS\"Z\"'"
claims() {
    local read_only=""
    [[ "$1" == GET ]] && read_only="set_config('transaction_read_only', 'on', true), "
    echo "SELECT ${read_only}set_config('role', 'service_role', true), set_config('request.jwt.claims', '{\"role\":\"service_role\"}', true), set_config('request.jwt.claim.sub', '', true), set_config('request.jwt.claim.role', 'service_role', true), set_config('request.method', '$1', true), set_config('request.path', '/rest/v1/notifications', true), set_config('tourvane.super_admin_emails', '', true);"
}
cat > "$WORK/read.sql" <<SQL
\set n random(1, $ROWS)
\startpipeline
$(claims GET)
SELECT coalesce(json_agg(_r), '[]')::text, count(*) FROM (SELECT _t."id" AS "id", to_char(_t."created_at" AT TIME ZONE 'UTC', $ISO) AS "created_at", to_char(_t."updated_at" AT TIME ZONE 'UTC', $ISO) AS "updated_at", _t."created_by" AS "created_by", _t."user_id" AS "user_id", _t."title" AS "title", _t."message" AS "message", _t."link" AS "link", _t."is_read" AS "is_read" FROM "public"."notifications" AS _t WHERE _t."id" = 'bench-' || :n) _r;
\endpipeline
SQL
cat > "$WORK/insert.sql" <<SQL
\set n random(1, 1000000000000)
\startpipeline
$(claims POST)
INSERT INTO "public"."notifications" AS _t ("id", "user_id", "title", "message") SELECT "id", "user_id", "title", "message" FROM json_populate_recordset(NULL::"public"."notifications", ('[{"id":"pgb-' || :client_id || '-' || :n || '","user_id":"bench","title":"Load","message":"x"}]')::json) AS _p;
\endpipeline
SQL

server_rps() {
    "$LOAD" --port "${TOURVANE_BACKEND_PORT:-54321}" --mode "$1" --threads "$CLIENTS" --seconds "$SECONDS_PER_RUN" --rows "$ROWS" \
        | sed -n 's/.*rps=\([0-9]*\).*/\1/p'
}
pgbench_tps() {
    "$PG_BIN/pgbench" -n -M "${2:-extended}" -c "$CLIENTS" -j "$CLIENTS" -T "$SECONDS_PER_RUN" -f "$WORK/$1.sql" "${PG_ARGS[@]}" 2>/dev/null \
        | sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -n 1 | cut -d. -f1
}

echo "[bench] $CLIENTS connections, ${SECONDS_PER_RUN}s per run, loopback"
printf '%-22s %14s %14s %8s\n' "case" "server req/s" "pgbench tps" "ratio"
best() { printf '%s\n' "$@" | sort -n | tail -n 1; }
for mode in read insert; do
    # Alternate the two sides and keep the best of each, so a burst of other
    # load on the machine does not decide the ratio.
    s1="$(server_rps "$mode")"; d1="$(pgbench_tps "$mode")"
    s2="$(server_rps "$mode")"; d2="$(pgbench_tps "$mode")"
    server="$(best "$s1" "$s2")"
    direct="$(best "$d1" "$d2")"
    ratio="$(awk -v a="$server" -v b="$direct" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }')"
    label="single-row read by id"
    [[ "$mode" == insert ]] && label="single insert"
    printf '%-22s %14s %14s %8s\n' "$label" "$server" "$direct" "$ratio"
done

prepared="$(best "$(pgbench_tps read prepared)" "$(pgbench_tps read prepared)")"
printf '%-22s %14s %14s\n' "read, pgbench prepared" "" "$prepared"

admin_sql "DELETE FROM public.notifications WHERE user_id = 'bench'"
