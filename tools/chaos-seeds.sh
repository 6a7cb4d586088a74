#!/usr/bin/env bash
# Runs chaos seeds side by side: tools/chaos-seeds.sh [-j RUNS_AT_ONCE] [-m MINUTES | -s STEPS] SEED...
# (`make soak SEEDS="101 102" MINUTES=3`). Each run gets a server of its own over the local backend's database,
# so the server restart a run makes never cuts another run; at most -j (4) run at once, under nice. Each seed's
# output goes to .local/chaos/seed-SEED.out and its step log to .local/chaos/seed-SEED-STEPS.steps (replay one
# step for step with `make soak SEED=... STEPS=...`); one line per seed tells how it ended. Needs the local
# backend running (make backend). Exits 1 when a seed failed.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
at_once=4
minutes=3
steps=""
while getopts "j:m:s:" option; do
    case "$option" in
        j) at_once="$OPTARG" ;;
        m) minutes="$OPTARG" ;;
        s) steps="$OPTARG" ;;
        *) exit 2 ;;
    esac
done
shift $((OPTIND - 1))
[[ $# -gt 0 ]] || { echo "usage: $0 [-j N] [-m MINUTES | -s STEPS] SEED..." >&2; exit 2; }

settings="$root/.local/backend/settings.conf"
env_file="$root/.local/backend.env"
server="$root/build/backend/tourvane-backend"
for file in "$settings" "$env_file" "$server"; do
    [[ -e "$file" ]] || { echo "[chaos-seeds] $file is missing: start the local backend first (make backend)" >&2; exit 1; }
done
slots="$root/.local/chaos/slots-$(( ${TOURVANE_BACKEND_PORT:-54321} + 1000 ))"
mkdir -p "$slots"
base_port=$(( ${TOURVANE_BACKEND_PORT:-54321} + 1000 ))
summary="$root/.local/chaos/seeds.summary"
: > "$summary"

# One seed on slot $1's own server.
run_seed() {
    local slot=$1 seed=$2 port=$((base_port + $1))
    local conf="$slots/slot$slot.conf" env="$slots/slot$slot.env" out="$root/.local/chaos/seed-$seed.out"
    (umask 077
     sed -e "s/^port = .*/port = $port/" -e "s#^public_url = .*#public_url = http://127.0.0.1:$port#" "$settings" > "$conf"
     sed -e "s#^BACKEND_URL=.*#BACKEND_URL=http://127.0.0.1:$port#" "$env_file" > "$env")
    setsid "$server" serve --settings "$conf" >> "$conf.log" 2>&1 < /dev/null &
    echo $! > "$conf.pid"
    local waited
    for (( waited = 0; waited < 1200; waited++ )); do
        curl -fsS -o /dev/null --max-time 2 "http://127.0.0.1:$port/auth/v1/health" 2> /dev/null && break
        sleep 0.1
    done
    local began=$SECONDS status
    (cd "$root/web" && TOURVANE_CHAOS_SEED="$seed" TOURVANE_CHAOS_MINUTES="$minutes" \
        TOURVANE_CHAOS_STEPS="$steps" TOURVANE_BACKEND_ENV="$env" TOURVANE_CHAOS_SERVER_SETTINGS="$conf" \
        TOURVANE_CHAOS_MINUTES_PER_MINUTE=30 \
        nice -n 10 npx vitest run --config store/chaos/vitest.config.ts) > "$out" 2>&1
    status=$?
    kill "$(cat "$conf.pid")" 2> /dev/null
    local line
    line="$(grep -m1 '^\[chaos\] steps' "$out" || echo "no report (see $out)")"
    if [[ $status -eq 0 ]]; then line="[chaos-seeds] seed $seed passed in $((SECONDS - began)) s: $line"
    else line="[chaos-seeds] seed $seed FAILED in $((SECONDS - began)) s: $line; problems: $(grep -c '^\[chaos\] [^s]' "$out")"; fi
    echo "$line" | tee -a "$summary"
}

declare -A busy=()
for seed in "$@"; do
    slot=""
    while [[ -z "$slot" ]]; do
        for (( candidate = 1; candidate <= at_once; candidate++ )); do
            pid="${busy[$candidate]:-}"
            if [[ -z "$pid" ]] || ! kill -0 "$pid" 2> /dev/null; then
                slot=$candidate
                break
            fi
        done
        [[ -n "$slot" ]] || wait -n || true
    done
    run_seed "$slot" "$seed" &
    busy[$slot]=$!
done
wait
# The columns the runs' migrations added go once no run needs them.
(cd "$root/web" && node --input-type=module -e '
  const { ownerRows } = await import(process.argv[1]);
  for (const seed of process.argv.slice(2)) ownerRows(`ALTER TABLE public.tours DROP COLUMN IF EXISTS chaos_added_${Number(seed) >>> 0}`);
  ownerRows("NOTIFY pgrst, '"'"'reload schema'"'"'");' "$root/backend/tests/features/support/ownerSql.mjs" "$@")
! grep -q FAILED "$summary"
