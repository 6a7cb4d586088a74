#!/usr/bin/env bash
# Puts a fresh front-end build into the served folder without pulling the ground from under open tabs: a tab
# still running an earlier build loads its page scripts by their hashed names, so the hashed assets of the last
# KEEP builds stay in DIST/assets (a newer build's identical files share their names), and index.html, which
# names the current build's scripts, is replaced last, in one rename.
#
#   tools/install-web-build.sh NEW DIST RECORDS [KEEP]
#     NEW      a fresh build folder (vite's output: index.html, assets/, static files)
#     DIST     the folder served and embedded (web/dist)
#     RECORDS  where the asset list of each build is kept (outside DIST, so it is neither served nor embedded)
#     KEEP     how many builds' assets stay, the new one included (3 unless told)
set -euo pipefail
new=$1 dist=$2 records=$3 keep=${4:-3}
[ -f "$new/index.html" ] || { echo "[build] $new holds no build (index.html is missing)" >&2; exit 1; }
mkdir -p "$dist/assets" "$records"

# This build's asset list, named so that the names sort by age.
list="$records/$(date -u +%Y%m%dT%H%M%S%N).list"
(cd "$new" && find assets -type f 2>/dev/null | sort) > "$list"

# Every file of the new build except index.html, into place (assets are added beside the earlier ones).
(cd "$new" && find . -type f ! -path ./index.html -print0) | while IFS= read -r -d '' file; do
  mkdir -p "$dist/$(dirname "$file")"
  cp -f "$new/$file" "$dist/$file"
done
# What an earlier build left outside assets/ and the new one no longer has goes at once: nothing names it by hash.
(cd "$dist" && find . -type f ! -path './assets/*' ! -path ./index.html -print0) | while IFS= read -r -d '' file; do
  [ -e "$new/$file" ] || rm -f "$dist/$file"
done
cp -f "$new/index.html" "$dist/.index.html.new"
mv -f "$dist/.index.html.new" "$dist/index.html"

# Assets no kept build names are removed, with the lists of the builds past KEEP.
mapfile -t lists < <(find "$records" -maxdepth 1 -name '*.list' | sort -r)
for old in "${lists[@]:$keep}"; do rm -f "$old"; done
kept=$(cat "${lists[@]:0:$keep}" | sort -u)
(cd "$dist" && find assets -type f) | while IFS= read -r file; do
  grep -qxF -- "$file" <<< "$kept" || rm -f "$dist/$file"
done
find "$dist" -mindepth 1 -type d -empty -delete
