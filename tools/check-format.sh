#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format (clang-format -i fixes them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'context/*.cpp' 'context/*.h' \
  'backend/*.cpp' 'backend/*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
status=0
for file in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$file" >/dev/null 2>&1; then
    echo "not formatted: $file (clang-format -i $file)"
    status=1
  fi
done
exit $status
