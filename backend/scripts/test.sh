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
# Feature files run side by side, TOURVANE_BACKEND_TEST_JOBS files at a time (default 3: one file alone left
# two cores idle about a quarter of the time, waiting on the server and the database; 1 runs them one after the
# other). A file that restarts or reconfigures the shared server, or measures a server's memory, always
# runs on its own, before the others: it says so in a line starting "// Runs alone:", and every file that
# restarts the server is found by its call.
jobs="${TOURVANE_BACKEND_TEST_JOBS:-3}"
# With TOURVANE_SANITIZED_SHARE_ELSEWHERE=1 (set by tools/run-tests.sh, which runs scripts/test-sanitized.sh as
# well) the files that script runs against the sanitized server are left to it: each file runs once.
declare -A elsewhere=()
if [[ "${TOURVANE_SANITIZED_SHARE_ELSEWHERE:-0}" == 1 ]]; then
    while read -r name; do elsewhere["$name.test.mjs"]=1; done \
        < <(grep -vE '^[[:space:]]*(#|$)' "$ROOT/backend/tests/sanitized-features.list")
    echo "[backend-tests] ${#elsewhere[@]} feature files are left to the sanitized server's run"
fi
alone=()
together=()
for file in "${features[@]}"; do
    [[ -n "${elsewhere[$(basename "$file")]:-}" ]] && continue
    if grep -qE '^// Runs alone:|restartServer\(' "$file"; then alone+=("$file"); else together+=("$file"); fi
done

# run_features CONCURRENCY RESULT-NAME FILE...
run_features() {
    local concurrency="$1" name="$2"
    shift 2
    (( $# )) || return 0
    echo "[backend-tests] $# feature files, $concurrency at a time"
    # supabase-js comes from the front end's node_modules.
    NODE_PATH="$ROOT/web/node_modules" TOURVANE_ROOT="$ROOT" \
    node --test --test-concurrency="$concurrency" \
        --test-reporter=spec --test-reporter-destination=stdout \
        --test-reporter=junit --test-reporter-destination="$RESULTS/$name.xml" \
        "$@"
}
run_features 1 backend-integration-alone "${alone[@]}" || status=1
run_features "$jobs" backend-integration "${together[@]}" || status=1
exit $status
