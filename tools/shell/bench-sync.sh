#!/usr/bin/env bash
# Full-synchronisation benchmark: 10,000 records from the local backend into the desktop program's store
# beside the raw floor (see sync-bench.py). Needs the local backend running (make backend).
# TOURVANE_SYNC_BENCH_RECORDS sets the record count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root"
exec xvfb-run -a -s "-screen 0 1920x1200x24" python3 tools/shell/sync-bench.py
