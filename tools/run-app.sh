#!/usr/bin/env bash
# Opens the desktop program, pointed at the local backend that `make run` started.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "[run] no display: the desktop program needs one. Run it under a virtual display with:" >&2
  echo "[run]   xvfb-run -a make run" >&2
  exit 1
fi
echo "[run] backend: $(grep '^BACKEND_URL=' "$root/.local/backend.env" | cut -d= -f2-)"
echo "[run] no mail server configured: sign-up and password mails stay in the outbox; print them with: bash backend/tools/print-mail.sh"
exec "$root/build/shell/tourvane" "$@"
