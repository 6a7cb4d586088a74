#!/usr/bin/env bash
# The native shell's tests: the GoogleTest suite through CTest and the end-to-end tests, each part in
# an X server of its own with HOME and the XDG folders pointed at a scratch folder of its own.
# The parts share nothing but the local backend (desktop-e2e signs up accounts of its own), so they
# run side by side, as many at once as TOURVANE_SHELL_TEST_JOBS says (default: the cores this process
# may use; 1 runs them one after the other). Each part's output is printed whole when it ends.
# Writes JUnit XML to $TOURVANE_RESULTS_DIR (shell-unit.xml, shell-e2e.xml, ...); exits non-zero
# when anything failed. Expects the build at build/shell (the Makefile builds first).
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

# The parts, longest first so that the last to start are short ones; TOURVANE_SHELL_TEST_PARTS picks some.
read -r -a part_names <<<"${TOURVANE_SHELL_TEST_PARTS:-desktop-e2e ipc-e2e fuzz-e2e unit events-e2e e2e reminders-e2e}"
part_unit() { ctest --test-dir build/shell --output-on-failure --output-junit "$results/shell-unit.xml"; }
part_e2e() { python3 tools/shell/e2e.py; }
part_ipc-e2e() { python3 tools/shell/ipc-e2e.py; }
part_desktop-e2e() { python3 tools/shell/desktop-e2e.py; }
part_events-e2e() { python3 tools/shell/events-e2e.py; }
part_reminders-e2e() { python3 tools/shell/reminders-e2e.py; }
part_fuzz-e2e() { python3 tools/shell/fuzz-e2e.py; }
export results
export -f part_unit part_e2e part_ipc-e2e part_desktop-e2e part_events-e2e part_reminders-e2e part_fuzz-e2e

# Each part starts from empty home and XDG folders of its own, so nothing one part leaves behind (web view
# data, settings, keyrings) changes what another one sees.
fresh_folders() {
    local base="$scratch/$1"
    export HOME="$base/home"
    export XDG_DATA_HOME="$base/data" XDG_CONFIG_HOME="$base/config" XDG_CACHE_HOME="$base/cache" XDG_STATE_HOME="$base/state"
    export XDG_RUNTIME_DIR="$base/runtime"
    mkdir -p "$HOME" "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
}

# Runs a command with DISPLAY set to an X server of its own. The server picks a free display number itself
# and writes it once it accepts connections (-displayfd), so parts started together never race for one.
in_own_display() {
    local ready="$scratch/display-$BASHPID" server number status
    mkfifo "$ready"
    Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$ready" 2>"$ready.log" &
    server=$!
    if ! read -r -t 120 number <"$ready"; then
        echo "[shell-test] the X server did not start:"
        cat "$ready.log"
        kill "$server" 2>/dev/null
        return 1
    fi
    DISPLAY=":$number" "$@"
    status=$?
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    return $status
}

# Each part also gets a session bus of its own: without one, every program started would start a bus through the
# X server and leave it, with the services it started (keyring, accessibility), running after the part.
run_part() {
    fresh_folders "$1"
    in_own_display dbus-run-session -- bash -c "part_$1" >"$scratch/$1.log" 2>&1
}

jobs_at_once="${TOURVANE_SHELL_TEST_JOBS:-$(nproc)}"
declare -A started_at=() part_of=()
status=0

# Waits for the next part to end and prints its output.
finish_one() {
    local ended part_status name
    wait -n -p ended
    part_status=$?
    name="${part_of[$ended]}"
    unset "part_of[$ended]"
    echo "[shell-test] --- $name ---"
    cat "$scratch/$name.log"
    if [[ "$part_status" == 0 ]]; then
        echo "[shell-test] $name: ok ($((SECONDS - started_at[$name])) s)"
    else
        echo "[shell-test] $name: FAILED, status $part_status ($((SECONDS - started_at[$name])) s)"
        status=1
    fi
}

echo "[shell-test] ${#part_names[@]} parts, up to $jobs_at_once at once"
for name in "${part_names[@]}"; do
    while ((${#part_of[@]} >= jobs_at_once)); do finish_one; done
    echo "[shell-test] $name: started"
    started_at[$name]=$SECONDS
    run_part "$name" &
    part_of[$!]="$name"
done
while ((${#part_of[@]} > 0)); do finish_one; done

exit $status
