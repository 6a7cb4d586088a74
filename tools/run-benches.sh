#!/usr/bin/env bash
# Runs every benchmark of `make bench`, whatever happens to the ones before it, each with its output shown as it
# comes and kept in .local/bench-logs/, then repeats every figure with its target (the lines that name one, and
# the lines marked as reference figures) and how each bench ended. Exits non-zero when a bench failed to run; a
# missed target is a figure, not a failure. The local backend must be running (make backend).
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root" || exit 2
logs="$root/.local/bench-logs"
rm -rf "$logs"
mkdir -p "$logs"

benches=(
  "backend|bash backend/scripts/bench.sh"
  "shell start-up|bash tools/shell/bench.sh"
  "IPC|bash tools/shell/bench-ipc.sh"
  "full synchronisation|bash tools/shell/bench-sync.sh"
  "outbound queue|bash tools/shell/bench-queue.sh"
  "day-sheet export|cd web && node scripts/bench-daysheet-export.mjs"
  "day-sheet export in the desktop window|cd web && node scripts/bench-daysheet-export.mjs --desktop"
)
load() { cut -d' ' -f1-3 /proc/loadavg; }
started_all=$SECONDS
endings=()
failed=0
echo "[benches] $(nproc) cores, load average $(load) at the start"
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  log="$logs/${name// /-}.log"
  echo
  echo "[benches] ===== $name (load average $(load)) ====="
  started=$SECONDS
  bash -c "$command" 2>&1 | tee "$log"
  status=${PIPESTATUS[0]}
  if [ "$status" -eq 0 ]; then
    endings+=("$name: ran ($((SECONDS - started)) s)")
  else
    endings+=("$name: FAILED with status $status after $((SECONDS - started)) s (its output: $log)")
    failed=$((failed + 1))
  fi
done

echo
echo "[benches] ===== every figure with its target ====="
for entry in "${benches[@]}"; do
  name=${entry%%|*}
  echo "[benches] $name:"
  # A figure names its target ("target <= 2x"), ends in its verdict (a table row: "ok" or "MISSED") or says that
  # it is a reference figure without one.
  grep -E 'target|reference|(ok|MISSED)[[:space:]]*$|^(read|single row) ' "$logs/${name// /-}.log" | sed 's/^/    /' \
    || echo "    (no figures: see $logs/${name// /-}.log)"
done
echo
for line in "${endings[@]}"; do echo "[benches] $line"; done
echo "[benches] all benches: $((SECONDS - started_all)) s, load average $(load) at the end"
[ "$failed" -eq 0 ]
