#!/usr/bin/env bash
# Writes the query plans of the bench's reads to backend/bench/plans/: for each
# read, as the user of 20 tours and as the super administrator, the plan the
# server's prepared statement runs with row-level security, the functions it
# called and how often, and the plan of the same statement for the tables'
# owner (no row-level security). Seeds the local database when it is not (and
# removes the seed again at the end unless BENCH_KEEP_SEED=1).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PREFIX=seed
PG_BIN=/usr/lib/postgresql/15/bin
PG_PORT=${TOURVANE_PG_PORT:-54322}
OUT="$ROOT/backend/bench/plans"

psql_owner() {
    runuser -u postgres -- "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$(cat "$ROOT/.local/pg-location")/run" -p "$PG_PORT" -d tourvane "$@"
}
# shellcheck source=cases.sh
source "$ROOT/backend/bench/cases.sh"

# The statement as a prepared one: $1 tour, $2 show date, $3 tour ids, $4 page size.
prepared_form() {
    local s="$1"
    s="${s//\{tour\}/\$1}"; s="${s//\{date\}/\$2}"; s="${s//\{tours\}/\$3::text[]}"; s="${s//\{limit\}/\$4::bigint}"
    echo "$s"
}

# One read as one identity. The statement runs six times first, as the server
# repeats it, so the plan shown is the one PostgreSQL settled on (custom or generic).
explain() {
    local name="$1" who="$2" tours dates id claims
    tours="$(bench_tours "$who")"
    dates="$(bench_dates <<<"$tours")"
    id="$(psql_owner -tA -c "SELECT id FROM public.profiles WHERE email = '${BENCH_EMAIL[$who]}'")"
    claims="$(jq -cn --arg sub "$id" --arg email "${BENCH_EMAIL[$who]}" '{sub: $sub, email: $email, role: "authenticated", aud: "authenticated"}')"
    local args="'$(head -n1 <<<"$tours")', '$(head -n1 <<<"$dates")', '{$(paste -sd, <<<"$tours")}', $PAGE_ROWS"
    local scope="SELECT set_config('transaction_read_only', 'on', true), set_config('role', 'authenticated', true),
        set_config('request.jwt.claims', :'claims', true), set_config('request.jwt.claim.sub', :'sub', true),
        set_config('request.jwt.claim.role', 'authenticated', true), set_config('tourvane.super_admin_emails', '', true) \\g /dev/null"
    echo "-- ${READ_LABEL[$name]}, as the $who"
    echo "-- GET /rest/v1/${READ_TABLE[$name]}?select=*&${READ_QUERY[$name]}"
    echo "-- (tour $(head -n1 <<<"$tours"), show date $(head -n1 <<<"$dates"), the identity's 20 tours)"
    echo
    echo "-- with row-level security"
    psql_owner -v claims="$claims" -v sub="$id" 2>&1 <<SQL
SET track_functions = 'all';
PREPARE q(text, text, text[], bigint) AS $(prepared_form "$(read_statement "$name")");
BEGIN;
$scope
EXECUTE q($args) \\g /dev/null
EXECUTE q($args) \\g /dev/null
EXECUTE q($args) \\g /dev/null
EXECUTE q($args) \\g /dev/null
EXECUTE q($args) \\g /dev/null
COMMIT;
BEGIN;
$scope
EXPLAIN (ANALYZE, VERBOSE, COSTS OFF, TIMING OFF, SUMMARY OFF) EXECUTE q($args);
\\echo '-- functions called by that one execution'
SELECT schemaname || '.' || funcname AS function, calls FROM pg_stat_xact_user_functions ORDER BY calls DESC, 1;
COMMIT;
\\echo '-- statements inside the policy helpers that took 1 ms or more, with their plans'
LOAD 'auto_explain';
SET auto_explain.log_min_duration = 1;
SET auto_explain.log_nested_statements = on;
SET auto_explain.log_analyze = on;
SET auto_explain.log_timing = off;
SET auto_explain.log_verbose = off;
BEGIN;
$scope
SET LOCAL client_min_messages = log;
EXECUTE q($args) \\g /dev/null
COMMIT;
SQL
    echo "-- as the tables' owner (no row-level security)"
    psql_owner <<SQL
PREPARE q(text, text, text[], bigint) AS $(prepared_form "$(read_statement "$name")");
EXPLAIN (ANALYZE, VERBOSE, COSTS OFF, TIMING OFF, SUMMARY OFF) EXECUTE q($args);
SQL
}

bash "$ROOT/backend/scripts/seed.sh" --prefix "$PREFIX" --if-missing
mkdir -p "$OUT"
for name in "${READS[@]}" byid; do
    for who in user admin; do
        explain "$name" "$who" > "$OUT/$name-$who.txt"
        echo "[plans] $OUT/$name-$who.txt"
    done
done
[[ "${BENCH_KEEP_SEED:-0}" == 1 ]] || bash "$ROOT/backend/scripts/seed.sh" --prefix "$PREFIX" --remove
