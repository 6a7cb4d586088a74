#!/usr/bin/env bash
# The native shell's tests: the GoogleTest suite through CTest and the end-to-end tests, both in
# a private X server (xvfb-run -a) with HOME and the XDG folders pointed at a scratch folder.
# Writes JUnit XML to $TOURVANE_RESULTS_DIR (shell-unit.xml, shell-e2e.xml); exits non-zero when
# anything failed. Expects the build at build/shell (the Makefile builds first).
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
results="${TOURVANE_RESULTS_DIR:-$root/.local/test-results}"
mkdir -p "$results"
results="$(cd "$results" && pwd)"
export TOURVANE_RESULTS_DIR="$results"

if [[ ! -x build/shell/tourvane ]]; then
    echo "[shell-test] build/shell/tourvane is missing: build first (cmake --build build/shell)" >&2
    exit 2
fi

scratch="$(mktemp -d /tmp/tourvane-shell-test.XXXXXX)"
trap 'rm -rf "$scratch"' EXIT
# Each suite starts from empty home and XDG folders of its own, so nothing one suite leaves behind (web view
# data, settings, keyrings) changes what the next one sees.
fresh_folders() {
    local base="$scratch/$1"
    export HOME="$base/home"
    export XDG_DATA_HOME="$base/data" XDG_CONFIG_HOME="$base/config" XDG_CACHE_HOME="$base/cache" XDG_STATE_HOME="$base/state"
    export XDG_RUNTIME_DIR="$base/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

screen=(-s "-screen 0 1920x1200x24")
status=0

echo "[shell-test] unit tests (ctest)"
fresh_folders unit
xvfb-run -a "${screen[@]}" ctest --test-dir build/shell --output-on-failure --output-junit "$results/shell-unit.xml" || status=1

echo "[shell-test] end-to-end tests"
fresh_folders e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/e2e.py || status=1

echo "[shell-test] IPC bridge and native services end-to-end tests"
fresh_folders ipc-e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/ipc-e2e.py || status=1

fresh_folders desktop-e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/desktop-e2e.py || status=1

fresh_folders events-e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/events-e2e.py || status=1

echo "[shell-test] a schedule reminder through the desktop notification service"
fresh_folders reminders-e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/reminders-e2e.py || status=1

echo "[shell-test] seeded fuzzing of what pages send"
fresh_folders fuzz-e2e
xvfb-run -a "${screen[@]}" python3 tools/shell/fuzz-e2e.py || status=1

exit $status
