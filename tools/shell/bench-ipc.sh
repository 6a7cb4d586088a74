#!/usr/bin/env bash
# IPC benchmark: 10,000 inserts and one select through the page's plugin:sql calls beside the
# sqlite3 command line (see ipc-bench.py). TOURVANE_BINARY picks the program; TOURVANE_BENCH_ROWS
# the row count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
exec xvfb-run -a -s "-screen 0 1920x1200x24" python3 tools/shell/ipc-bench.py
