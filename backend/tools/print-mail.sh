#!/usr/bin/env bash
# Prints the newest e-mails of the local backend's outbox (sign-up
# confirmations, password resets, ...) so that a local account can be
# confirmed without a mail server.
#   print-mail.sh [-n COUNT] [-t RECIPIENT]
# Reads the database address from .local/backend/settings.conf (or the file
# named by TOURVANE_SETTINGS); the password goes to psql through the
# environment, never on a command line.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
SETTINGS="${TOURVANE_SETTINGS:-$ROOT/.local/backend/settings.conf}"
count=5
recipient=""
while getopts "n:t:h" option; do
    case $option in
        n) count=$OPTARG ;;
        t) recipient=$OPTARG ;;
        *) sed -n '2,9p' "$0"; exit 2 ;;
    esac
done
[[ $count =~ ^[0-9]+$ ]] || { echo "[print-mail] -n takes a number" >&2; exit 2; }
[[ -r $SETTINGS ]] || { echo "[print-mail] no settings at $SETTINGS; start the backend with 'make backend' first" >&2; exit 1; }

uri=$(sed -n 's/^[[:space:]]*db_admin_uri[[:space:]]*=[[:space:]]*//p' "$SETTINGS" | tail -1)
[[ -n $uri ]] || uri=$(sed -n 's/^[[:space:]]*db_uri[[:space:]]*=[[:space:]]*//p' "$SETTINGS" | tail -1)
[[ -n $uri ]] || { echo "[print-mail] $SETTINGS names no database" >&2; exit 1; }

# "host=… port=… dbname=… user=… password=…" becomes PGHOST, PGPORT, …
for pair in $uri; do
    key=${pair%%=*}
    value=${pair#*=}
    case $key in
        host) export PGHOST=$value ;;
        port) export PGPORT=$value ;;
        dbname) export PGDATABASE=$value ;;
        user) export PGUSER=$value ;;
        password) export PGPASSWORD=$value ;;
    esac
done

psql -X -q -v ON_ERROR_STOP=1 -v count="$count" -v recipient="$recipient" -At -F $'\x1f' <<'SQL' |
SELECT to_char(created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS "UTC"'), recipient, subject,
       CASE WHEN sent_at IS NOT NULL THEN 'sent' WHEN error IS NOT NULL THEN 'failed: ' || error ELSE 'in the outbox' END,
       replace(text_body, E'\n', E'\x1e')
FROM public.mail_outbox
WHERE :'recipient' = '' OR lower(recipient) = lower(:'recipient')
ORDER BY created_at DESC
LIMIT :count;
SQL
while IFS=$'\x1f' read -r created to subject state body; do
    echo "──────────────────────────────────────────────"
    echo "Date:    $created"
    echo "To:      $to"
    echo "Subject: $subject"
    echo "State:   $state"
    echo
    printf '%s\n' "${body//$'\x1e'/$'\n'}"
done
