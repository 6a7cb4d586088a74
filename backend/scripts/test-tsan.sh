#!/usr/bin/env bash
# The server built with ThreadSanitizer (build/backend-tsan) under the feature
# files in tests/tsan-features.list; any data race it reports fails the run.
# `test-tsan.sh build` only builds. See scripts/test-sanitized.sh.
exec env TOURVANE_SANITIZER=thread bash "$(dirname "${BASH_SOURCE[0]}")/test-sanitized.sh" "$@"
