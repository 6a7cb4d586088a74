#!/usr/bin/env bash
# Fills the local database with a touring company (backend/scripts/seed.sql):
# at scale 1 about 1,000 artists, 10,000 tours, 200,000 show dates and as many
# day-sheet rows, 1,000,000 money and schedule rows and 5,000 accounts that
# sign in with the password "tourvane-bench-password".
#   seed.sh [--scale F] [--prefix P] [--if-missing] [--no-analyze] | --remove [--prefix P]
# --if-missing keeps rows already seeded at the same scale; otherwise earlier
# rows of the prefix are replaced. --remove deletes every row of the prefix.
# --no-analyze leaves the tables' statistics to autovacuum (a small seed
# beside a large one).
# The local backend must be running (backend/scripts/local.sh start).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
PG_BIN=/usr/lib/postgresql/15/bin
PG_PORT=${TOURVANE_PG_PORT:-54322}
# Argon2id of "tourvane-bench-password", as the auth service stores passwords.
PASSWORD_HASH='$argon2id$v=19$m=65536,t=2,p=1$OIWzHQeq6pwtM9BtsH59tA$EETOaeLUk8i23Q6W0DbpWoZJKSlH8/OaRFmY1TxsAtU'
# Every table the seed writes, accounts last (their sessions go with them).
TABLES=(salary_line_items income expenses budget_items budgets tourvane_notes tourvane_contacts tourvane_venue_details
        tourvane_schedule_items tour_dates tour_members tours crew_members artist_permissions user_module_access
        artist_members artists organisation_members organisations user_roles profiles)

say() { echo "[seed] $*"; }
die() { echo "[seed] $*" >&2; exit 1; }

scale=1
prefix=seed
mode=seed
analyze=1
while (( $# )); do
    case "$1" in
        --scale) scale="${2:-}"; shift 2 ;;
        --prefix) prefix="${2:-}"; shift 2 ;;
        --if-missing) mode=if-missing; shift ;;
        --remove) mode=remove; shift ;;
        --no-analyze) analyze=0; shift ;;
        *) die "usage: seed.sh [--scale F] [--prefix P] [--if-missing] [--no-analyze] | --remove [--prefix P]" ;;
    esac
done
[[ "$prefix" =~ ^[a-z][a-z0-9]{0,15}$ ]] || die "--prefix takes up to 16 lower-case letters and digits"
[[ "$scale" =~ ^[0-9]+(\.[0-9]+)?$ ]] || die "--scale takes a number"
[[ -f "$ROOT/.local/pg-location" ]] || die "no local cluster: run backend/scripts/local.sh start first"

# The first 8 hex digits of md5(prefix), with which every seeded id begins (seed.sql).
TAG="$(printf '%s' "$prefix" | md5sum | cut -c1-8)"

psql_owner() {
    runuser -u postgres -- "$PG_BIN/psql" -X -q -v ON_ERROR_STOP=1 -h "$(cat "$ROOT/.local/pg-location")/run" \
        -p "$PG_PORT" -d tourvane -v prefix="$prefix" -v tag="$TAG" "$@"
}

# The rows are written without triggers, so the sessions' cached answers of
# who reaches which tour are made stale by hand.
advance_access_epoch() {
    psql_owner -c "UPDATE tourvane_internal.access_epoch SET epoch = nextval('tourvane_internal.access_epoch_seq')"
}

remove() {
    local sql="SET session_replication_role = replica; BEGIN;"
    local table
    for table in "${TABLES[@]}"; do
        # The range lets the primary key find the rows; the pattern keeps the match exact.
        sql+=" DELETE FROM public.$table WHERE id >= :'tag' || '-' AND id < :'tag' || '.' AND id LIKE :'pattern';"
        # Rows of a seed written before ids were UUIDs began with the prefix itself.
        sql+=" DELETE FROM public.$table WHERE id >= :'prefix' || '-' AND id < :'prefix' || '.' AND id LIKE :'legacy';"
    done
    # The accounts and what signing in made for them.
    sql+=" CREATE TEMP TABLE seeded_users AS SELECT id FROM auth.users WHERE email LIKE :'emails';
           DELETE FROM auth.refresh_tokens WHERE user_id IN (SELECT id FROM seeded_users);
           DELETE FROM auth.sessions WHERE user_id IN (SELECT id FROM seeded_users);
           DELETE FROM public.profiles WHERE id IN (SELECT id::text FROM seeded_users);
           DELETE FROM auth.users WHERE id IN (SELECT id FROM seeded_users); COMMIT;"
    psql_owner -v pattern="$TAG-____-0000-8000-%" -v legacy="$prefix-%" -v emails="$prefix-user-%@bench.tourvane.test" <<<"$sql"
    advance_access_epoch
}

# Rows of the prefix in a few tables, compared with what the scale makes.
seeded_at_scale() {
    local found
    found="$(psql_owner -tA -v scale="$scale" <<'SQL'
SELECT (SELECT count(*) FROM public.tours WHERE id LIKE :'tag' || '-' || left(md5('tour'), 4) || '-0000-8000-%')
     = 10 * greatest(round(1000 * :scale)::int, 2)
   AND (SELECT count(*) FROM public.tourvane_schedule_items
        WHERE id LIKE :'tag' || '-' || left(md5('schedule'), 4) || '-0000-8000-%')
     = 600 * greatest(round(1000 * :scale)::int, 2)
   AND (SELECT count(*) FROM auth.users WHERE email LIKE :'prefix' || '-user-%')
     = greatest(round(5000 * :scale)::int, 3)
SQL
)"
    [[ "$found" == t ]]
}

case "$mode" in
    remove)
        remove
        say "removed the rows of prefix $prefix"
        ;;
    if-missing | seed)
        if [[ "$mode" == if-missing ]] && seeded_at_scale; then
            say "prefix $prefix already seeded at scale $scale"
            exit 0
        fi
        started=$SECONDS
        remove
        # Its content, not its name: the postgres user may not read a checkout under a private folder.
        psql_owner -v scale="$scale" -v password_hash="$PASSWORD_HASH" < "$ROOT/backend/scripts/seed.sql"
        advance_access_epoch
        # Fresh statistics, so plans see the new sizes at once.
        tables=""
        for table in "${TABLES[@]}"; do tables+="${tables:+, }public.$table"; done
        (( analyze )) && psql_owner -c "ANALYZE $tables, auth.users"
        say "seeded prefix $prefix at scale $scale in $((SECONDS - started)) s"
        ;;
esac
