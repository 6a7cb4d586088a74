#!/usr/bin/env bash
# Backend tests: C++ unit tests (ctest) and the feature tests that drive the
# running local backend through supabase-js. Builds nothing: the Makefile
# builds first. JUnit XML goes to ${TOURVANE_RESULTS_DIR:-.local/test-results}.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RESULTS="${TOURVANE_RESULTS_DIR:-$ROOT/.local/test-results}"
mkdir -p "$RESULTS"
RESULTS="$(cd "$RESULTS" && pwd)"

bash "$ROOT/backend/scripts/local.sh" start || { echo "[backend-tests] local backend did not start" >&2; exit 1; }

status=0
# Test-only shapes live in their own schemas (tests/fixtures/*.sql, loaded afresh
# each run); only the server instances the tests start expose them.
echo "[backend-tests] loading test fixtures"
pg_dir="$(cat "$ROOT/.local/pg-location")"
for fixture in "$ROOT"/backend/tests/fixtures/*.sql; do
    runuser -u postgres -- /usr/lib/postgresql/15/bin/psql -X -q -v ON_ERROR_STOP=1 -h "$pg_dir/run" \
        -p "${TOURVANE_PG_PORT:-54322}" -d tourvane < "$fixture" \
        || { echo "[backend-tests] fixture $(basename "$fixture") failed to load" >&2; status=1; }
done

echo "[backend-tests] unit tests"
ctest --test-dir "$ROOT/build/backend" --output-on-failure --output-junit "$RESULTS/backend-unit.xml" || status=1

echo "[backend-tests] feature tests"
shopt -s nullglob
features=("$ROOT"/backend/tests/features/*.test.mjs)
if (( ${#features[@]} )); then
    # supabase-js comes from the front end's node_modules.
    NODE_PATH="$ROOT/web/node_modules" TOURVANE_ROOT="$ROOT" \
    node --test --test-concurrency=1 \
        --test-reporter=spec --test-reporter-destination=stdout \
        --test-reporter=junit --test-reporter-destination="$RESULTS/backend-integration.xml" \
        "${features[@]}" || status=1
fi
exit $status
