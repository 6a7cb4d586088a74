#!/usr/bin/env bash
# Start-up time and memory of the desktop program beside WebKitGTK's MiniBrowser on the same
# front-end files, in a private X server with a black root window and scratch HOME/XDG folders.
# TOURVANE_BENCH_RUNS sets the number of runs (default 5).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
exec xvfb-run -a -s "-screen 0 1920x1200x24 -br" python3 tools/shell/bench.py
