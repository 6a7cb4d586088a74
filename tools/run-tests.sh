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

# Each suite writes its results into a folder of its own first, so that a suite that fails without writing any
# counts as one failure also when other suites run beside it; they are moved into the shared folder when it ends.
suite_dir() { echo "$TOURVANE_RESULTS_DIR/.${1// /-}"; }
log_file() { echo "$logs_dir/${1// /-}.log"; }

# Records how suite $1 ended: status $2 after $3 seconds.
record_suite() {
  local name=$1 status=$2 seconds=$3 own
  own=$(suite_dir "$name")
  durations+=("$name: ${seconds} s")
  if [ "$status" -eq 0 ]; then
    echo "[tests] $name: ok (${seconds} s)"
  else
    echo "[tests] $name: FAILED (${seconds} s)"
    failed_suites+=("$name")
    if [ -z "$(ls -A "$own")" ]; then crashed=$((crashed + 1)); fi
  fi
  if [ -n "$(ls -A "$own")" ]; then mv "$own"/* "$TOURVANE_RESULTS_DIR"/; fi
  rmdir "$own"
}

# Runs one suite alone, its output shown as it comes.
run_suite() {
  local name=$1; shift
  local own started status
  own=$(suite_dir "$name")
  mkdir -p "$own"
  echo
  echo "[tests] ===== $name ====="
  started=$SECONDS
  (export TOURVANE_RESULTS_DIR="$own"; "$@") 2>&1 | tee "$(log_file "$name")"
  status=${PIPESTATUS[0]}
  record_suite "$name" "$status" $((SECONDS - started))
}

# Suites that share nothing run side by side: start_suite starts one in the background (its output kept in its
# log), finish_suites waits for all started ones and shows each one's output whole, in the order they started.
started_names=()
started_pids=()
start_suite() {
  local name=$1; shift
  local own
  own=$(suite_dir "$name")
  mkdir -p "$own"
  (
    export TOURVANE_RESULTS_DIR="$own"
    started=$SECONDS
    "$@" > "$(log_file "$name")" 2>&1
    echo "$? $((SECONDS - started))" > "$own.status"
  ) &
  started_names+=("$name")
  started_pids+=($!)
}
finish_suites() {
  local index name own status seconds
  for index in "${!started_names[@]}"; do
    name=${started_names[$index]}
    own=$(suite_dir "$name")
    wait "${started_pids[$index]}"
    echo
    echo "[tests] ===== $name ====="
    cat "$(log_file "$name")"
    if [ -f "$own.status" ]; then read -r status seconds < "$own.status"; rm -f "$own.status"; else status=1 seconds=0; fi
    record_suite "$name" "$status" "$seconds"
  done
  started_names=()
  started_pids=()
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

# The static checks each use one core and wait for nothing; the tools' tests mostly wait on a database's first
# start. All four side by side keep a two-core machine busy (lint ends before typecheck, and the tools' tests fill
# the gap) and take no longer than typecheck beside lint alone.
start_suite "typecheck" static_check typecheck web npx tsc --noEmit -p tsconfig.json
start_suite "lint" static_check lint web npx eslint . --max-warnings=0
start_suite "format" static_check clang-format tools/check-format.sh
start_suite "tools" bash -c 'node --test --test-reporter=spec --test-reporter-destination=stdout \
  --test-reporter=junit --test-reporter-destination="$TOURVANE_RESULTS_DIR/tools.xml" tools/'
finish_suites
# The sanitized server builds beside the backend suite, at a lower priority: that suite leaves the cores idle about
# a quarter of its time (its files wait on the server, the database and timers); two compilers at a time hold its
# memory to what a small machine has. The build's outcome shows in the suite "backend sanitized" below, which
# builds what is left and fails on an error.
# The ThreadSanitizer build (the server target only, in unity batches) follows it in the same background job, so
# no more than two compilers run beside the backend suite.
(CMAKE_BUILD_PARALLEL_LEVEL=2 nice -n 10 bash backend/scripts/test-sanitized.sh build > "$logs_dir/backend-sanitized-build.log" 2>&1
 CMAKE_BUILD_PARALLEL_LEVEL=2 nice -n 10 bash backend/scripts/test-tsan.sh build > "$logs_dir/backend-tsan-build.log" 2>&1) &
sanitized_build=$!
# The feature files the sanitized server's suite runs (backend/tests/sanitized-features.list) run there only.
run_suite "backend" env TOURVANE_SANITIZED_SHARE_ELSEWHERE=1 bash backend/scripts/test.sh
wait "$sanitized_build"
# The sanitized server's share of the feature tests and the hostile-input fuzz beside the front end's unit tests,
# which need no backend.
start_suite "web unit" web npx vitest run
start_suite "backend sanitized" bash backend/scripts/test-sanitized.sh
# The concurrency-heavy feature files (backend/tests/tsan-features.list) against the ThreadSanitizer build.
start_suite "backend tsan" bash backend/scripts/test-tsan.sh
finish_suites
# Side by side, then the files that change the backend for every account by themselves (web/vitest.config.ts).
run_suite "web integration" env TOURVANE_BACKEND_ENV="$root/.local/backend.env" bash -c 'cd web || exit 1
  TOURVANE_INTEGRATION=1 npx vitest run; side=$?
  TOURVANE_INTEGRATION=alone npx vitest run; alone=$?
  exit $((side || alone))'
# The chaos run of the offline store, short and with a fixed seed (`make soak` runs it longer). It restarts
# the local backend server once, so it runs after the suites that use the backend.
run_suite "web chaos" env TOURVANE_BACKEND_ENV="$root/.local/backend.env" \
  bash -c 'cd web && npx vitest run --config store/chaos/vitest.config.ts'
# Two walk files side by side, then the few that need the backend to themselves (web/e2e/runWalks.mjs).
run_suite "web end to end" web bash -c 'node e2e/runWalks.mjs "$TOURVANE_RESULTS_DIR"'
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
