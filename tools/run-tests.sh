#!/usr/bin/env bash
# Runs every test suite, whatever happens to the ones before it, and ends with one line
# "N passed, N failed" summed over all suites. Exits non-zero when anything failed.
# Each suite writes JUnit XML into $TOURVANE_RESULTS_DIR; a suite that fails without writing
# one counts as one failure.
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
export TOURVANE_RESULTS_DIR="$root/.local/test-results"
# Each suite's whole output is also kept here, so that a failed suite's reason can be repeated at the end.
logs_dir="$root/.local/test-logs"
rm -rf "$TOURVANE_RESULTS_DIR" "$logs_dir"
mkdir -p "$TOURVANE_RESULTS_DIR" "$logs_dir"

crashed=0
failed_suites=()
# How long each suite took, printed again at the end: where a slow machine's time goes.
durations=()
run_suite() {
  local name=$1; shift
  echo
  echo "[tests] ===== $name ====="
  local before after started seconds
  before=$(ls "$TOURVANE_RESULTS_DIR" | wc -l)
  started=$SECONDS
  if "$@" 2>&1 | tee "$logs_dir/${name// /-}.log"; then
    seconds=$((SECONDS - started))
    durations+=("$name: ${seconds} s")
    echo "[tests] $name: ok (${seconds} s)"
  else
    seconds=$((SECONDS - started))
    durations+=("$name: ${seconds} s")
    echo "[tests] $name: FAILED (${seconds} s)"
    failed_suites+=("$name")
    after=$(ls "$TOURVANE_RESULTS_DIR" | wc -l)
    if [ "$after" -eq "$before" ]; then crashed=$((crashed + 1)); fi
  fi
}

# Static checks are recorded as test cases of their own.
static_check() {
  local name=$1; shift
  local log
  log=$(mktemp)
  if "$@" >"$log" 2>&1; then
    printf '<testsuites><testsuite name="static"><testcase classname="static" name="%s"/></testsuite></testsuites>\n' "$name" \
      > "$TOURVANE_RESULTS_DIR/static-$name.xml"
    rm -f "$log"
  else
    cat "$log"
    printf '<testsuites><testsuite name="static"><testcase classname="static" name="%s"><failure message="failed"/></testcase></testsuite></testsuites>\n' "$name" \
      > "$TOURVANE_RESULTS_DIR/static-$name.xml"
    rm -f "$log"
    return 1
  fi
}

web() { (cd web && "$@"); }

run_suite "typecheck" static_check typecheck web npx tsc --noEmit -p tsconfig.json
run_suite "lint" static_check lint web npx eslint . --max-warnings=0
run_suite "format" static_check clang-format tools/check-format.sh
run_suite "tools" node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$TOURVANE_RESULTS_DIR/tools.xml" tools/
run_suite "web unit" web npx vitest run
run_suite "backend" bash backend/scripts/test.sh
run_suite "web integration" env TOURVANE_INTEGRATION=1 TOURVANE_BACKEND_ENV="$root/.local/backend.env" \
  bash -c 'cd web && npx vitest run'
# The chaos run of the offline store, short and with a fixed seed (`make soak` runs it longer). It restarts
# the local backend server once, so it runs after the suites that use the backend.
run_suite "web chaos" env TOURVANE_BACKEND_ENV="$root/.local/backend.env" \
  bash -c 'cd web && npx vitest run --config store/chaos/vitest.config.ts'
# Two walk files side by side, then the few that need the backend to themselves (web/e2e/runWalks.mjs).
run_suite "web end to end" web node e2e/runWalks.mjs "$TOURVANE_RESULTS_DIR"
run_suite "shell" bash tools/shell/test.sh

echo
for line in "${durations[@]}"; do echo "[tests] time: $line"; done
echo "[tests] time: all suites: ${SECONDS} s"
summary=$(node tools/junit-summary.mjs "$TOURVANE_RESULTS_DIR")
echo "$summary" | grep '^\[tests\]'
totals=$(echo "$summary" | tail -1)
passed=$(node -e "console.log(JSON.parse(process.argv[1]).passed)" "$totals")
failed=$(node -e "console.log(JSON.parse(process.argv[1]).failed)" "$totals")
failed=$((failed + crashed))
if [ ${#failed_suites[@]} -gt 0 ]; then
  echo "[tests] failed suites: ${failed_suites[*]}"
  # Why each failed, repeated last so that a shortened log still shows it.
  for name in "${failed_suites[@]}"; do
    node tools/failure-excerpt.mjs "$name" "$logs_dir/${name// /-}.log"
  done
fi
echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ ${#failed_suites[@]} -eq 0 ]
