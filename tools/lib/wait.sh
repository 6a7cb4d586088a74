# shellcheck shell=bash
# Waiting for a process that is starting, by its progress rather than by a fixed time. Sourced by the start
# scripts (backend/scripts/local.sh for PostgreSQL and the server).
#
#   wait_for_start TAG WHAT LOG READY ALIVE [FROM]
#
# Asks READY (a command: a function name, with no arguments) every 0.2 s until it succeeds. Meanwhile:
#   - ALIVE (a command) must keep succeeding: once it fails, the process has ended and the wait fails at once;
#   - LOG must keep growing: the wait goes on as long as it does (a first start applying its migrations one by
#     one on a slow machine), and fails once nothing was written to it for TOURVANE_START_STALL_SECONDS
#     (default 120);
#   - the whole wait ends at TOURVANE_START_LIMIT_SECONDS (default 900), even while the log grows.
# Every 15 s a line says what is awaited and the log's newest line. A failure prints, on standard error, why,
# the log's name and its last lines written since byte FROM (the log's size before the process was started; by
# default its size when the wait begins), and answers 1. TAG prefixes every line ("[local-backend]").

# The log's size in bytes (0 when missing).
wait_log_size() { stat -c %s "$1" 2>/dev/null || echo 0; }

# The last lines LOG gained after byte OFFSET (the whole log's last lines when it gained none).
wait_log_tail() {
    local log="$1" offset="$2" lines="${3:-20}"
    if (( $(wait_log_size "$log") > offset )); then
        tail -c +"$((offset + 1))" "$log" | tail -n "$lines"
    else
        tail -n "$lines" "$log" 2>/dev/null
    fi
}

wait_for_start() {
    local tag="$1" what="$2" log="$3" ready="$4" alive="$5"
    local limit="${TOURVANE_START_LIMIT_SECONDS:-900}" stall="${TOURVANE_START_STALL_SECONDS:-120}"
    local offset="${6:-$(wait_log_size "$log")}"
    local started=$SECONDS size seen progressed=$SECONDS told=$SECONDS reason=""
    seen="$offset"
    while true; do
        if "$ready"; then return 0; fi
        if ! "$alive"; then
            reason="$what ended while starting"
            break
        fi
        size="$(wait_log_size "$log")"
        if (( size != seen )); then seen="$size"; progressed=$SECONDS; fi
        if (( SECONDS - progressed >= stall )); then
            reason="$what made no progress for $stall s (nothing new in its log) and is not ready"
            break
        fi
        if (( SECONDS - started >= limit )); then
            reason="$what was still starting after $limit s"
            break
        fi
        if (( SECONDS - told >= 15 )); then
            told=$SECONDS
            echo "$tag still waiting for $what ($((SECONDS - started)) s; log: $log): $(wait_log_tail "$log" "$offset" 1)"
        fi
        sleep 0.2
    done
    {
        echo "$tag $reason; its log: $log"
        echo "$tag the log's last lines:"
        wait_log_tail "$log" "$offset" | sed 's/^/    /'
    } >&2
    return 1
}
