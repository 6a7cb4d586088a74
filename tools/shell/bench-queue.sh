#!/usr/bin/env bash
# Outbound-queue benchmark: 2,000 queued edits across three tables drained to the local backend beside the floor
# (the same rows in one bulk upsert per table by a plain client), measured in the same run. Needs the local
# backend running (make backend).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$root/web"
TOURVANE_BACKEND_ENV="$root/.local/backend.env" exec npx vitest run --config store/sync/bench/vitest.config.ts
