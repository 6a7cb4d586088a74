#!/usr/bin/env bash
# Checks that the C++ sources follow .clang-format (clang-format -i fixes them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
mapfile -t files < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'src/*.h' 'context/*.cpp' 'context/*.h' \
  'backend/*.cpp' 'backend/*.h' | while read -r f; do [ -f "$f" ] && echo "$f"; done)
[ ${#files[@]} -gt 0 ] || exit 0
# One run over every file: starting clang-format costs far more than checking a file (385 files took
# 140 s one by one on a loaded core, 3 s together). Each unformatted place is reported as
# "FILE:LINE:COLUMN: error: ...".
if report=$(clang-format --dry-run --Werror "${files[@]}" 2>&1); then
  exit 0
fi
mapfile -t unformatted < <(sed -n 's/^\(.*\):[0-9]*:[0-9]*: error: .*/\1/p' <<<"$report" | sort -u)
if [ ${#unformatted[@]} -eq 0 ]; then
  echo "$report"
  exit 1
fi
for file in "${unformatted[@]}"; do
  echo "not formatted: $file (clang-format -i $file)"
done
exit 1
