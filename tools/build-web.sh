#!/usr/bin/env bash
# Builds the front end into web/dist with the deployment settings of deploy/defaults.env, the local
# backend's address and public key (.local/backend.env, when present) and any TOURVANE_* variable
# already set in the environment. Skips the build when neither sources nor settings changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

declare -A chosen=()
while IFS='=' read -r name value; do
  [[ "$name" =~ ^TOURVANE_[A-Z0-9_]+$ ]] || continue
  chosen[$name]=$value
done < deploy/defaults.env
if [ -f .local/backend.env ]; then
  while IFS='=' read -r name value; do
    case "$name" in
      # The local server also serves the product site's calendar feeds.
      BACKEND_URL) chosen[TOURVANE_BACKEND_URL]=$value; chosen[TOURVANE_PRODUCT_SITE_URL]=$value ;;
      BACKEND_PUBLIC_KEY) chosen[TOURVANE_BACKEND_PUBLIC_KEY]=$value ;;
    esac
  done < .local/backend.env
fi
for name in "${!chosen[@]}"; do
  if [ -n "${!name+set}" ]; then chosen[$name]=${!name}; fi
  export "$name=${chosen[$name]}"
done

fingerprint=$(
  {
    for name in $(printf '%s\n' "${!chosen[@]}" | sort); do echo "$name=${chosen[$name]}"; done
    find web -path web/node_modules -prune -o -path web/dist -prune -o -path web/e2e -prune -o \
      -type f ! -name '*.test.ts' ! -name '*.test.tsx' -print0 | sort -z | xargs -0 sha256sum
  } | sha256sum | cut -d' ' -f1
)
stamp=.local/web-build.stamp
if [ -f web/dist/index.html ] && [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$fingerprint" ]; then
  echo "[build] front end is up to date"
  exit 0
fi
echo "[build] building the front end"
# Vite writes into a folder of its own; web/dist then takes the build while keeping the page scripts of the
# builds before it, which tabs opened earlier still load (tools/install-web-build.sh).
staging=.local/web-build-next
rm -rf "$staging"
mkdir -p .local
(cd web && npx vite build --logLevel warn --outDir "$root/$staging" --emptyOutDir)
tools/install-web-build.sh "$staging" web/dist .local/web-builds
rm -rf "$staging"
mkdir -p .local
echo "$fingerprint" > "$stamp"
