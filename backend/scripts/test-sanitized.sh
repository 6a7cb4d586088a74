#!/usr/bin/env bash
# The server built with AddressSanitizer and UndefinedBehaviorSanitizer
# (build/backend-asan) under a share of the feature tests and the whole
# hostile-input fuzz: it runs beside the local server, on the same database
# and settings, and the tests' own extra servers are sanitized builds too.
# Any sanitizer report fails the run, as does a failing test.
# JUnit XML goes to ${TOURVANE_RESULTS_DIR:-.local/test-results}.
#
# TOURVANE_SANITIZER=thread (scripts/test-tsan.sh) does the same with the
# server built with ThreadSanitizer (build/backend-tsan) under the feature
# files in tests/tsan-features.list: the connections, realtime and bodies
# files that drive the server's threads hardest.
set -uo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
RESULTS="${TOURVANE_RESULTS_DIR:-$ROOT/.local/test-results}"
mkdir -p "$RESULTS"
RESULTS="$(cd "$RESULTS" && pwd)"
if [[ "${TOURVANE_SANITIZER:-address}" == thread ]]; then
    NAME=tsan
    OPTION=TOURVANE_TSAN
    LIST=tsan-features.list
    REPORT_NAMES=(tsan)
    SUITE=backend-tsan
    REPORTS="$ROOT/.local/sanitizer-reports-tsan"
else
    NAME=asan
    OPTION=TOURVANE_SANITIZE
    LIST=sanitized-features.list
    REPORT_NAMES=(asan ubsan)
    SUITE=backend-sanitized
    REPORTS="$ROOT/.local/sanitizer-reports"
fi
BUILD="$ROOT/build/backend-$NAME"
BINARY="$BUILD/tourvane-backend"

say() { echo "[$SUITE] $*"; }

# The files run against the sanitized server, one name a line (comments and blank lines aside).
mapfile -t FEATURES < <(grep -vE '^[[:space:]]*(#|$)' "$ROOT/backend/tests/$LIST")

say "building the sanitized server in build/backend-$NAME"
# -O1: the sanitizers' usual level (at -O0 the server answers too slowly for the files that flood it to meet its
# limits); -g1 keeps file and line in every report.
FLAGS="-O1 -g1 -DNDEBUG"
if [[ ! -f "$BUILD/build.ninja" ]] || ! grep -qxF "CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=$FLAGS" "$BUILD/CMakeCache.txt"; then
    cmake -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$FLAGS" \
        -Wno-dev -D$OPTION=ON -S "$ROOT/backend" -B "$BUILD" >/dev/null || { say "configure failed"; exit 1; }
fi
cmake --build "$BUILD" --target tourvane-backend || { say "build failed"; exit 1; }
# `test-sanitized.sh build` only builds (make test builds beside the backend suite, then runs this).
[[ "${1:-}" == build ]] && exit 0

bash "$ROOT/backend/scripts/local.sh" start || { say "local backend did not start"; exit 1; }

rm -rf "$REPORTS"
mkdir -p "$REPORTS"
# Every sanitized process (this server and the tests' extra servers) writes its reports here and
# stops at the first. Leaks are not checked: a server stopped by a signal leaves its
# detached connection threads' memory behind by design.
export ASAN_OPTIONS="log_path=$REPORTS/asan:halt_on_error=1:detect_leaks=0:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="log_path=$REPORTS/ubsan:halt_on_error=1:print_stacktrace=1"
# A race ends the program with its report (second_deadlock_stack: both stacks of a lock-order report).
export TSAN_OPTIONS="log_path=$REPORTS/tsan:halt_on_error=1:second_deadlock_stack=1"
export TOURVANE_BACKEND_BINARY="$BINARY"
# Tests that measure a server's memory leave that out: the sanitizer's shadow memory would distort it.
export TOURVANE_SANITIZED=1

port=$(node -e "const s=require('net').createServer().listen(0,'127.0.0.1',()=>{console.log(s.address().port);s.close()})")
log="$REPORTS/server.log"
say "starting the sanitized server on 127.0.0.1:$port"
# The local server applied the migrations and delivers the outbox.
TOURVANE_PORT="$port" TOURVANE_MIGRATIONS_DIR='' TOURVANE_SMTP_URL='' \
    "$BINARY" serve --settings "$ROOT/.local/backend/settings.conf" >"$log" 2>&1 &
server=$!
for _ in $(seq 1 600); do
    curl -sf "http://127.0.0.1:$port/auth/v1/health" >/dev/null && break
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
done
if ! curl -sf "http://127.0.0.1:$port/auth/v1/health" >/dev/null; then
    say "the sanitized server did not start"; tail -n 30 "$log"; kill "$server" 2>/dev/null; exit 1
fi

status=0
files=()
for name in "${FEATURES[@]}"; do files+=("$ROOT/backend/tests/features/$name.test.mjs"); done
say "${#files[@]} feature files against the sanitized server"
NODE_PATH="$ROOT/web/node_modules" TOURVANE_ROOT="$ROOT" TOURVANE_BACKEND_URL="http://127.0.0.1:$port" \
node --test --test-concurrency=3 \
    --test-reporter=spec --test-reporter-destination=stdout \
    --test-reporter=junit --test-reporter-destination="$RESULTS/$SUITE.xml" \
    "${files[@]}" || status=1

# A clean stop, then the reports: the server's exit status and every report file.
kill -TERM "$server" 2>/dev/null
wait "$server"
stopped=$?
reports=$(for report in "${REPORT_NAMES[@]}"; do find "$REPORTS" -name "$report.*"; done)
case_xml='<testcase classname="sanitizer" name="no sanitizer report from the server or its extra instances"'
if [[ -n "$reports" || $stopped -ne 0 ]]; then
    say "sanitizer reports (server exit status $stopped):"
    for report in $reports; do echo "== $report"; head -n 60 "$report"; done
    grep -E "runtime error|ERROR: AddressSanitizer|WARNING: ThreadSanitizer" "$log" | head -n 20
    printf '<testsuites><testsuite name="sanitizer">%s><failure message="sanitizer report or unclean stop"/></testcase></testsuite></testsuites>\n' \
        "$case_xml" >"$RESULTS/$SUITE-sanitizer-reports.xml"
    status=1
else
    say "no sanitizer report"
    printf '<testsuites><testsuite name="sanitizer">%s/></testsuite></testsuites>\n' "$case_xml" \
        >"$RESULTS/$SUITE-sanitizer-reports.xml"
fi
exit $status
