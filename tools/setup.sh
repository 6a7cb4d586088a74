#!/usr/bin/env bash
# Installs what the project needs on a Debian 12 machine: the Debian packages listed in
# tools/debian-packages.txt and the front end's npm packages from web/package-lock.json.
# Safe to run again: it installs only what is missing and reinstalls npm packages only when the
# lock file changed.
#   tools/setup.sh          both
#   tools/setup.sh debian   the Debian packages only (what the C++ builds need)
#   tools/setup.sh npm      the npm packages only (Node.js must be there)
set -euo pipefail
part=${1:-all}
case $part in all | debian | npm) ;; *) echo "[setup] unknown part '$part' (all, debian or npm)" >&2; exit 2 ;; esac
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null; then sudo "$@"; else
    echo "[setup] root rights are needed to install Debian packages: run as root or install sudo" >&2
    exit 1
  fi
}

if [ "$part" != npm ]; then
  wanted=$(grep -v -E '^\s*(#|$)' tools/debian-packages.txt)
  missing=()
  for pkg in $wanted; do
    status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "[setup] installing Debian packages: ${missing[*]}"
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
fi

if ! command -v node >/dev/null || ! node -e 'const [a,b]=process.versions.node.split(".").map(Number); process.exit(a>20||(a===20&&b>=19)?0:1)'; then
  echo "[setup] Node.js 20.19 or newer is required (found: $(node --version 2>/dev/null || echo none))" >&2
  exit 1
fi

[ "$part" = debian ] && exit 0
lock_hash=$(sha256sum web/package-lock.json | cut -d' ' -f1)
stamp=web/node_modules/.tourvane-lock-hash
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$lock_hash" ]; then
  echo "[setup] installing npm packages (npm ci)"
  (cd web && npm ci --no-audit --no-fund)
  echo "$lock_hash" > "$stamp"
fi
