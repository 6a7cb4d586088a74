#!/usr/bin/env bash
# The backend at a touring company's size (seed.sh, scale BENCH_SCALE, default
# 1), measured through the real server as a user of 20 tours and as a super
# administrator, each figure printed against a floor measured in the same run:
#   - each read's p50 with one client (target <= 20 ms) and its p99 against
#     its p50 with 64 clients (target <= 3x);
#   - each read's statement with row-level security against the same
#     statement run by the table owner, who bypasses it (pgbench, one client,
#     prepared; the fastest of BENCH_RLS_ROUNDS one-second rounds of each,
#     default 9, the sides taken in turn; target <= 1.5x);
#   - single-row reads and writes: server requests/s against pgbench running
#     the server's statements prepared (the best of BENCH_SINGLE_ROUNDS
#     rounds of each, default 3, the sides taken in turn; target >= 0.5x for
#     the read);
#   - the server's resident memory before and after BENCH_SOAK_SECONDS
#     (default 300) of mixed reads with 64 clients (flat: at most 1.1x).
# BENCH_SECONDS (default 5) is the length of every other run; BENCH_CLIENTS
# (default 8) the connections of the throughput comparisons. The seeded rows
# are removed at the end unless BENCH_KEEP_SEED=1 (the next run reuses them).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SECONDS_PER_RUN="${BENCH_SECONDS:-5}"
SOAK_SECONDS="${BENCH_SOAK_SECONDS:-300}"
CLIENTS="${BENCH_CLIENTS:-8}"
RLS_ROUNDS="${BENCH_RLS_ROUNDS:-9}"
SINGLE_ROUNDS="${BENCH_SINGLE_ROUNDS:-3}"
TAIL_CLIENTS=64
SCALE="${BENCH_SCALE:-1}"
PREFIX=seed
PG_BIN=/usr/lib/postgresql/15/bin
PG_PORT=${TOURVANE_PG_PORT:-54322}
HTTP_PORT=${TOURVANE_BACKEND_PORT:-54321}
LOAD="$ROOT/build/backend/tourvane-backend-load"

bash "$ROOT/backend/scripts/local.sh" start >/dev/null
[[ -x "$LOAD" ]] || { echo "[bench] $LOAD missing: build the backend first" >&2; exit 1; }
bash "$ROOT/backend/scripts/seed.sh" --scale "$SCALE" --prefix "$PREFIX" --if-missing

psql_owner() {
    runuser -u postgres -- "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$(cat "$ROOT/.local/pg-location")/run" -p "$PG_PORT" -d tourvane "$@"
}
# A freshly copied seed leaves autovacuum work on a million rows, and the first reads setting hint bits on every
# page they touch: both would run beside the first measurements. Vacuumed now, the database is as a company's
# long-lived one is (nothing left to vacuum when the seed was already there).
psql_owner -c 'VACUUM'
# shellcheck source=../bench/cases.sh
source "$ROOT/backend/bench/cases.sh"

backend_env() { grep "^$1=" "$ROOT/.local/backend.env" | cut -d= -f2-; }
BACKEND_URL="$(backend_env BACKEND_URL)"
export TOURVANE_BENCH_KEY
TOURVANE_BENCH_KEY="$(backend_env BACKEND_PUBLIC_KEY)"
WORK="$(mktemp -d)"
chmod 700 "$WORK"
trap 'rm -rf "$WORK"' EXIT

# A session of a seeded account: its access token and the claims it carries.
sign_in() {
    local answer
    answer="$(jq -n --arg email "${BENCH_EMAIL[$1]}" --arg password "$BENCH_PASSWORD" '{email: $email, password: $password}' |
        curl -fsS -X POST "$BACKEND_URL/auth/v1/token?grant_type=password" -H "apikey: $TOURVANE_BENCH_KEY" \
            -H 'content-type: application/json' --data-binary @-)"
    jq -r .access_token <<<"$answer" > "$WORK/$1.token"
    # The token's payload: base64url without padding.
    local payload; payload="$(cut -d. -f2 < "$WORK/$1.token" | tr '_-' '/+')"
    while (( ${#payload} % 4 )); do payload+="="; done
    base64 -d <<<"$payload" | jq -c . > "$WORK/$1.claims"
}

# pgbench as the server's login role (row-level security) or as the tables' owner (none).
pgbench_as() {
    local who="$1"; shift
    local user=authenticator secret="$ROOT/.local/backend/authenticator_password"
    [[ "$who" == owner ]] && { user=postgres; secret="$ROOT/.local/backend/pg_superuser_password"; }
    PGPASSWORD="$(cat "$secret")" "$PG_BIN/pgbench" -n -h 127.0.0.1 -p "$PG_PORT" -U "$user" "$@" tourvane 2>&1
}

# A pgbench script of one statement behind the server's claims and session check, in one pipeline like the
# server sends them, for an identity. The ids a request names are picked from that identity's lists written
# into the script as constants: as variables they would be parsed from text on every transaction (a list of
# 400 show dates cost the floor about a fifth of its throughput), which the server does not do. A list the
# request itself carries (the tour ids of a full-sync page) stays a parameter, as the server sends it.
pgbench_script() {
    local method="$1" table="$2" statement="$3" who="$4" read_only=""
    [[ "$method" == GET ]] && read_only="set_config('transaction_read_only', 'on', true), "
    local tour date expense
    tour="('{$(paste -sd, "$WORK/$who.tours")}'::text[])[:k]"
    date="('{$(paste -sd, "$WORK/$who.dates")}'::text[])[:j]"
    expense="('{$(paste -sd, "$WORK/$who.expenses")}'::text[])[:e]"
    statement="${statement//\{tour\}/$tour}"
    statement="${statement//\{date\}/$date}"
    statement="${statement//\{expense\}/$expense}"
    statement="${statement//\{tours\}/:tours::text[]}"
    statement="${statement//\{limit\}/:limit::bigint}"
    local json="('[{\"id\":\"' || gen_random_uuid() || '\",\"tour_date_id\":\"' || $date || '\",\"tour_id\":\"' || $tour || '\",\"visibility_mode\":\"everyone\",\"title\":\"$BENCH_WRITE_TITLE\"}]')"
    [[ "$table" == expenses ]] && json="'{\"exchange_rate_to_gbp\":1}'"
    statement="${statement//\{json\}/$json}"
    cat <<SQL
\set k random(1, :ntours)
\set j random(1, :ndates)
\set e random(1, :nexpenses)
\startpipeline
SELECT ${read_only}set_config('role', :role, true), set_config('request.jwt.claims', :claims, true), set_config('request.jwt.claim.sub', :sub, true), set_config('request.jwt.claim.role', :role, true), set_config('request.method', '$method', true), set_config('request.path', '/rest/v1/$table', true), set_config('tourvane.super_admin_emails', '', true), CASE WHEN EXISTS (SELECT 1 FROM auth.sessions _s WHERE _s.id = :session::uuid AND _s.user_id = :sub::uuid) THEN true ELSE auth.session_missing() END;
$statement;
\endpipeline
SQL
}

# The pgbench variables of an identity: its tours, show dates, expenses and claims.
pgbench_vars() {
    local who="$1" role="$2"
    local -a vars=(-D "role=$role" -D "claims=$(cat "$WORK/$who.claims")" -D "sub=$(jq -r .sub "$WORK/$who.claims")"
                   -D "session=$(jq -r .session_id "$WORK/$who.claims")" -D "limit=$PAGE_ROWS")
    local list
    for list in tours dates expenses; do
        vars+=(-D "$list={$(paste -sd, "$WORK/$who.$list")}" -D "n$list=$(wc -l < "$WORK/$who.$list")")
    done
    printf '%s\n' "${vars[@]}"
}

# Field of the load generator's answer line.
field() { sed -n "s/.*$1=\([0-9.]*\).*/\1/p"; }
load_as() {
    local who="$1" requests="$2" clients="$3"
    TOURVANE_BENCH_TOKEN="$(cat "$WORK/$who.token")" \
        "$LOAD" --port "$HTTP_PORT" --requests "$requests" --threads "$clients" --seconds "$SECONDS_PER_RUN" || true
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "n/a" }'; }
# "ok" or "MISSED" for a ratio against a bound: at most (le) or at least (ge).
verdict() { awk -v r="$1" -v bound="$3" -v op="$2" 'BEGIN { ok = (op == "le") ? r <= bound : r >= bound; print (r != "n/a" && ok) ? "ok" : "MISSED" }'; }
server_rss_kib() { awk '/^VmRSS:/ { print $2 }' "/proc/$(cat "$ROOT/.local/backend/server.pid")/status"; }

for who in user admin; do
    sign_in "$who"
    bench_tours "$who" > "$WORK/$who.tours"
    bench_dates < "$WORK/$who.tours" > "$WORK/$who.dates"
    bench_expenses < "$WORK/$who.tours" > "$WORK/$who.expenses"
    mapfile -t vars < <(pgbench_vars "$who" authenticated); printf '%s\n' "${vars[@]}" > "$WORK/$who.rls-vars"
    mapfile -t vars < <(pgbench_vars "$who" postgres); printf '%s\n' "${vars[@]}" > "$WORK/$who.owner-vars"
    : > "$WORK/$who.all.requests"
    for name in "${READS[@]}" byid; do
        read_requests "$name" "$(cat "$WORK/$who.tours")" "$(cat "$WORK/$who.dates")" > "$WORK/$who.$name.requests"
        pgbench_script GET "${READ_TABLE[$name]}" "$(read_statement "$name")" "$who" > "$WORK/$who.$name.pgbench"
        [[ "$name" == byid ]] || cat "$WORK/$who.$name.requests" >> "$WORK/$who.all.requests"
    done
done
for name in "${WRITES[@]}"; do
    write_requests "$name" "$(cat "$WORK/user.dates")" "$(cat "$WORK/user.expenses")" > "$WORK/user.$name.requests"
    method=POST; [[ "$name" == update ]] && method=PATCH
    pgbench_script "$method" "${WRITE_TABLE[$name]}" "$(write_statement "$name")" user > "$WORK/user.$name.pgbench"
done
# Average latency (ms) of one client running a script with an identity's variables for some seconds.
pgbench_latency() {
    local side="$1" who="$2" script="$3" seconds="$4" vars
    mapfile -t vars < "$WORK/$who.$side-vars"
    pgbench_as "$side" -M prepared -c 1 -j 1 -T "$seconds" "${vars[@]}" -f "$script" | sed -n 's/^latency average = \([0-9.]*\) ms.*/\1/p'
}
# Two measurements of the same arguments, ROUNDS rounds of each taken in turn, the one that goes first changing
# every round; prints "first second" a round. On a shared machine a round's figure is the measured path's own
# cost plus whatever else ran meanwhile, so the best round of each side is the closest to the first, for both
# sides alike (back-to-back runs of one statement moved by up to 2x here, pgbench alone by a quarter within
# minutes).
in_turn() {
    local rounds="$1" first="$2" second="$3" round a b
    shift 3
    for (( round = 0; round < rounds; round++ )); do
        if (( round % 2 )); then
            b="$("$second" "$@")"; a="$("$first" "$@")"
        else
            a="$("$first" "$@")"; b="$("$second" "$@")"
        fi
        echo "$a $b"
    done
}
# The lowest or highest figure of a column of in_turn's lines.
lowest() { cut -d' ' -f"$1" | sort -g | head -n 1; }
highest() { cut -d' ' -f"$1" | sort -g | tail -n 1; }
rls_latency() { pgbench_latency rls "$1" "$2" 1; }
owner_latency() { pgbench_latency owner "$1" "$2" 1; }
# A statement's latency with row-level security and as the owner ("rls owner", ms): the fastest one-second
# round of each side.
rls_and_owner() {
    local rounds
    rounds="$(in_turn "$RLS_ROUNDS" rls_latency owner_latency "$1" "$2")"
    echo "$(lowest 1 <<<"$rounds") $(lowest 2 <<<"$rounds")"
}
pgbench_tps() {
    local who="$1" script="$2" vars
    mapfile -t vars < "$WORK/$who.rls-vars"
    pgbench_as rls -M prepared -c "$CLIENTS" -j "$CLIENTS" -T "$SECONDS_PER_RUN" "${vars[@]}" -f "$script" |
        sed -n 's/^tps = \([0-9.]*\).*/\1/p' | head -n 1 | cut -d. -f1
}

echo "[bench] scale $SCALE ($(wc -l < "$WORK/user.tours") tours and $(wc -l < "$WORK/user.dates") show dates an identity), ${SECONDS_PER_RUN}s a run, loopback, $(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-24s %-5s | %9s %6s | %9s %9s %7s %6s | %8s %8s %7s %6s\n' \
    "read" "as" "p50 1c ms" "<=20" "p50 64c" "p99 64c" "p99/p50" "<=3x" "RLS ms" "owner ms" "ratio" "<=1.5x"
for name in "${READS[@]}"; do
    for who in user admin; do
        single="$(load_as "$who" "$WORK/$who.$name.requests" 1)"
        loaded="$(load_as "$who" "$WORK/$who.$name.requests" "$TAIL_CLIENTS")"
        p50="$(field p50_ms <<<"$single")"
        tail50="$(field p50_ms <<<"$loaded")"; tail99="$(field p99_ms <<<"$loaded")"
        read -r rls owner < <(rls_and_owner "$who" "$WORK/$who.$name.pgbench")
        spread="$(ratio "$tail99" "$tail50")"; cost="$(ratio "$rls" "$owner")"
        printf '%-24s %-5s | %9s %6s | %9s %9s %7s %6s | %8s %8s %7s %6s\n' "${READ_LABEL[$name]}" "$who" \
            "$p50" "$(verdict "$p50" le 20)" "$tail50" "$tail99" "$spread" "$(verdict "$spread" le 3)" \
            "$rls" "$owner" "$cost" "$(verdict "$cost" le 1.5)"
    done
done

echo
printf '%-24s %-5s | %12s %12s %7s %8s\n' "single row (${CLIENTS} clients)" "as" "server req/s" "pgbench tps" "ratio" "target"
# Throughput of the server (requests/s) and of pgbench (transactions/s) for a request list and its script: the
# best round of each side.
server_rps() { load_as "$1" "$2" "$CLIENTS" | field rps; }
direct_tps() { pgbench_tps "$1" "$3"; }
single_row() {
    local label="$1" who="$2" requests="$3" script="$4" target="$5" rounds server direct r
    rounds="$(in_turn "$SINGLE_ROUNDS" server_rps direct_tps "$who" "$requests" "$script")"
    server="$(highest 1 <<<"$rounds")"
    direct="$(highest 2 <<<"$rounds")"
    r="$(ratio "$server" "$direct")"
    local goal=reference
    [[ -n "$target" ]] && goal=">=$target $(verdict "$r" ge "$target")"
    printf '%-24s %-5s | %12s %12s %7s %8s\n' "$label" "$who" "$server" "$direct" "$r" "$goal"
}
single_row "read by id" user "$WORK/user.byid.requests" "$WORK/user.byid.pgbench" 0.5
for name in "${WRITES[@]}"; do
    single_row "${WRITE_LABEL[$name]}" user "$WORK/user.$name.requests" "$WORK/user.$name.pgbench" ""
done

echo
before="$(server_rss_kib)"
SECONDS_PER_RUN="$SOAK_SECONDS" load_as user "$WORK/user.all.requests" $((TAIL_CLIENTS / 2)) > "$WORK/soak.user" &
SECONDS_PER_RUN="$SOAK_SECONDS" load_as admin "$WORK/admin.all.requests" $((TAIL_CLIENTS / 2)) > "$WORK/soak.admin"
wait
after="$(server_rss_kib)"
echo "[bench] soak: user $(cat "$WORK/soak.user")"
echo "[bench] soak: admin $(cat "$WORK/soak.admin")"
growth="$(ratio "$after" "$before")"
printf 'server resident memory over %ss of mixed reads (%s clients): before %s MiB, after %s MiB, ratio %s (target <= 1.1x, flat: %s)\n' \
    "$SOAK_SECONDS" "$TAIL_CLIENTS" "$((before / 1024))" "$((after / 1024))" "$growth" "$(verdict "$growth" le 1.1)"

# The seeded company (and the rows the writes added) would slow every later
# request of the local backend's other users, tests included.
remove_bench_writes
[[ "${BENCH_KEEP_SEED:-0}" == 1 ]] || bash "$ROOT/backend/scripts/seed.sh" --prefix "$PREFIX" --remove
