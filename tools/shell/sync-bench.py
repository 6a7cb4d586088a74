#!/usr/bin/env python3
"""Full-synchronisation benchmark (run under xvfb-run, with the local backend running):

  full sync   RECORDS records of one account across several tables (its artist's tours, their show dates,
              schedule items, expenses, notes and venue contacts), brought from the local backend into the
              desktop program's store by the front end's own full synchronisation, beside the raw floor
              measured in the same run: the same REST requests (read from the page's resource timings)
              fetched one after another by a plain HTTP client on one kept-alive connection, plus the rows
              the store then holds inserted into a database of the same schema by the sqlite3 command line
              in one transaction (target: at most 2x).
  progress    the values the first-sync badge was handed during the run: how many updates, how often the
              count of saved records moved, and the longest pause between two updates.

The account is made for the run (signed up and confirmed through the backend) and its rows (UUID ids, as the
backend requires) are written with the service key; rows and account are removed at the end, also after a failure. Prints one line per figure; the machine may be shared, so
figures vary between runs.
"""

import http.client
import importlib
import json
import os
import subprocess
import sys
import tempfile
import time
import urllib.parse
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
desktop = importlib.import_module("desktop-e2e")
ipc_e2e = desktop.ipc_e2e

RECORDS = int(os.environ.get("TOURVANE_SYNC_BENCH_RECORDS", "10000"))
TOURS = 10
# How the records besides the tours are spread over the tour-scoped tables (the last takes the rest).
SHARES = [("tour_dates", 0.10), ("tourvane_schedule_items", 0.40), ("expenses", 0.20), ("tourvane_notes", 0.15),
          ("tourvane_contacts", 0.15)]
ROWS_PER_POST = 1000
SYNC_TIMEOUT_SECONDS = 600


# --- the backend ----------------------------------------------------------------------------------

def rest(method, path, key=None, token=None, body=None):
    """One request to the local backend; answers the decoded JSON body (None when empty)."""
    settings = desktop.backend_settings()
    target = urllib.parse.urlsplit(settings["BACKEND_URL"])
    connection = http.client.HTTPConnection(target.hostname, target.port, timeout=60)
    headers = {"apikey": settings["BACKEND_PUBLIC_KEY"], "Content-Type": "application/json",
               "Authorization": "Bearer " + (token or settings[key or "BACKEND_PUBLIC_KEY"])}
    if key:
        headers["apikey"] = settings[key]
    try:
        connection.request(method, path, body=json.dumps(body) if body is not None else None, headers=headers)
        response = connection.getresponse()
        content = response.read()
    finally:
        connection.close()
    if response.status >= 300:
        raise SystemExit(f"[bench-sync] {method} {path} answered {response.status}: {content[:300]!r}")
    return json.loads(content) if content else None


def sign_in(email, password):
    answer = rest("POST", "/auth/v1/token?grant_type=password", body={"email": email, "password": password})
    return answer["access_token"], answer["user"]["id"]


def new_id():
    return str(uuid.uuid4())


def seed(email, rows):
    """The account's artist, its tours and RECORDS - TOURS tour-scoped rows, by table into `rows` as each table is
    written (so that a failed write still leaves `remove` the rows written before it). Ids are UUIDs, as the
    backend requires."""
    tag = uuid.uuid4().hex[:10]
    artist = {"id": new_id(), "name": f"Sync Bench {tag}", "owner_email": email}
    tours = [{"id": new_id(), "name": f"Sync Bench Tour {n}", "artist_id": artist["id"], "artist_name": artist["name"]}
             for n in range(TOURS)]
    venues = [new_id() for _ in range(50)]
    planned = {"artists": [artist], "tours": tours}
    remaining = RECORDS - TOURS
    counts = [int(remaining * share) for _, share in SHARES]
    counts[-1] = remaining - sum(counts[:-1])
    dates = [new_id() for _ in range(counts[0])]
    for (table, _), count in zip(SHARES, counts):
        made = []
        for n in range(count):
            tour = tours[n % TOURS]["id"]
            row = {"id": dates[n] if table == "tour_dates" else new_id(), "tour_id": tour}
            if table == "tour_dates":
                row.update(date=f"2026-{1 + n % 12:02d}-{1 + n % 28:02d}", name=f"Show {n}", venue_name=f"Hall {n}",
                           city="Leeds", country="United Kingdom")
            if table == "expenses":
                row.update(amount=round(10 + n * 0.37, 2), exchange_rate_to_gbp=1)
            elif table != "tour_dates":
                row.update(tour_date_id=dates[n % len(dates)], visibility_mode="everyone", venue_id=venues[n % len(venues)])
            if table == "tourvane_schedule_items":
                row["date_offset"] = "0"
            made.append(row)
        planned[table] = made
    for table, made in planned.items():
        rows[table] = made
        for start in range(0, len(made), ROWS_PER_POST):
            rest("POST", f"/rest/v1/{table}", key="BACKEND_SERVICE_KEY", body=made[start:start + ROWS_PER_POST])


def remove(rows, user_id):
    """Deletes what the run wrote: the seeded rows (those a table got so far) and the account."""
    tour_ids = ",".join(tour["id"] for tour in rows.get("tours", []))
    if tour_ids:
        for table, _ in reversed(SHARES):
            rest("DELETE", f"/rest/v1/{table}?tour_id=in.({tour_ids})", key="BACKEND_SERVICE_KEY")
        rest("DELETE", f"/rest/v1/tours?id=in.({tour_ids})", key="BACKEND_SERVICE_KEY")
    for artist in rows.get("artists", []):
        rest("DELETE", f"/rest/v1/artists?id=eq.{artist['id']}", key="BACKEND_SERVICE_KEY")
    rest("DELETE", f"/auth/v1/admin/users/{user_id}", key="BACKEND_SERVICE_KEY")


# --- the desktop program ---------------------------------------------------------------------------

START_SYNC = """
    const done = arguments[arguments.length - 1];
    const [userId, tables] = arguments;
    (async () => {
      const invoke = window.%(internals)s.invoke;
      // The first sync after sign-in has run; the bench's tables are emptied so this run writes every row anew.
      const db = await invoke('plugin:sql|load', { db: 'sqlite:tourvane.db' });
      // The program's own connection may hold the write lock a moment (its background pulls): try again.
      const empty = async (table, attempt = 0) => {
        try {
          await invoke('plugin:sql|execute', { db, query: 'DELETE FROM ' + table, values: [] });
        } catch (error) {
          if (!String(error).includes('locked') || attempt > 100) throw error;
          await new Promise((resolve) => setTimeout(resolve, 100));
          await empty(table, attempt + 1);
        }
      };
      for (const table of tables) await empty(table);
      performance.setResourceTimingBufferSize(100000);
      performance.clearResourceTimings();
      const bench = { seen: [], calls: [] };
      window.__syncBench = bench;
      const started = performance.now();
      // Native calls reach the shell as fetches on its own scheme, named by their command: timed here.
      const fetchNow = window.fetch;
      window.fetch = function (address, ...rest) {
        const answer = fetchNow.call(this, address, ...rest);
        const name = String(address);
        if (!name.startsWith('http')) {
          const begun = performance.now() - started;
          const command = decodeURIComponent(name.replace(/^[a-z]+:[/]*[^/]*[/]/, ''));
          const settle = () => bench.calls.push([command, begun, performance.now() - started]);
          answer.then(settle, settle);
        }
        return answer;
      };
      const stop = window.__syncEngine.onInitialSyncProgress((p) =>
        bench.seen.push({ ms: performance.now() - started, records: p.records ?? 0, completed: p.completed, total: p.total,
                          current: p.current }));
      window.__syncEngine.syncAllUserData(userId).then((ok) => {
        bench.seconds = (performance.now() - started) / 1000;
        stop();
        bench.ok = ok;
        const requests = performance.getEntriesByType('resource').filter((entry) => entry.name.includes('/rest/v1/'));
        bench.urls = requests.map((entry) => entry.name);
        // How long the run had at least one request under way (requests overlap with writes).
        const covered = (spans) => {
          let total = 0, until = 0;
          for (const [from, to] of [...spans].sort((a, b) => a[0] - b[0])) {
            total += Math.max(0, to - Math.max(from, until));
            until = Math.max(until, to);
          }
          return total / 1000;
        };
        const fetches = requests.map((e) => [e.startTime - started, e.responseEnd - started]).filter((span) => span[0] >= 0);
        bench.waitingSeconds = covered(fetches);
        window.fetch = fetchNow;
        const native = bench.calls;
        const calls = native.map((call) => [call[1], call[2]]);
        bench.nativeSeconds = covered(calls);
        bench.eitherSeconds = covered([...fetches, ...calls]);
        bench.byCommand = {};
        for (const [cmd, from, to] of native) {
          const entry = (bench.byCommand[cmd] ??= { count: 0, ms: 0 });
          entry.count += 1;
          entry.ms += to - from;
        }
      }, (error) => { bench.error = String(error); });
      done(true);
    })().catch((error) => done({ error: String(error) }));
""" % {"internals": ipc_e2e.INTERNALS}


def first_sync_done(session):
    return session.script("""
        const done = arguments[arguments.length - 1];
        const engine = window.__syncEngine;
        if (!engine || engine.isSyncInProgress()) return done(false);
        engine.hasCompletedInitialSync().then(done, () => done(false));
    """)


def wait(what, probe, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        answer = probe()
        if answer:
            return answer
        time.sleep(0.25)
    raise SystemExit(f"[bench-sync] {what} did not happen within {timeout}s")


def sync_in_the_program(email, password, user_id, tables):
    environment = desktop.environment_without_secret_service()
    session = desktop.DesktopSession(environment)
    try:
        session.sign_in(email, password)
        wait("the first sync after sign-in", lambda: first_sync_done(session), SYNC_TIMEOUT_SECONDS)
        started = session.script(START_SYNC, user_id, tables)
        if started is not True:
            raise SystemExit(f"[bench-sync] the page could not start the sync: {started}")
        bench = wait("the measured sync", lambda: session.script("""
            const bench = window.__syncBench;
            arguments[arguments.length - 1](bench && ('ok' in bench || 'error' in bench) ? bench : null);
        """), SYNC_TIMEOUT_SECONDS)
    finally:
        session.close()
    if bench.get("error") or not bench.get("ok"):
        raise SystemExit(f"[bench-sync] the sync failed: {bench.get('error', 'answered false')}")
    return bench, desktop.database_path(environment)


# --- the floor -----------------------------------------------------------------------------------

def fetch_floor(urls, token):
    """The same requests, one after another on one kept-alive connection; answers seconds and rows read."""
    settings = desktop.backend_settings()
    target = urllib.parse.urlsplit(settings["BACKEND_URL"])
    connection = http.client.HTTPConnection(target.hostname, target.port, timeout=60)
    headers = {"apikey": settings["BACKEND_PUBLIC_KEY"], "Authorization": f"Bearer {token}", "Accept": "application/json"}
    rows = 0
    started = time.monotonic()
    for url in urls:
        address = urllib.parse.urlsplit(url)
        connection.request("GET", address.path + ("?" + address.query if address.query else ""), headers=headers)
        response = connection.getresponse()
        body = response.read()
        if response.status == 200:
            answer = json.loads(body)
            rows += len(answer) if isinstance(answer, list) else 1
    elapsed = time.monotonic() - started
    connection.close()
    return elapsed, rows


def sqlite3(database, script, *options):
    return subprocess.run(["sqlite3", *options, database], input=script, text=True, check=True,
                          capture_output=True).stdout


def insert_floor(store):
    """Every stored record of the store's data tables, into a fresh file of the same schema in one transaction."""
    tables = [row["name"] for row in desktop.sqlite3_cli(
        store, "SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND EXISTS "
               "(SELECT 1 FROM pragma_table_info(m.name) WHERE name = '_pending_sync')")]
    schema, inserts, count = "", "", 0
    for table in tables:
        rows = int(sqlite3(store, f"SELECT COUNT(*) FROM {table};\n").strip())
        if rows == 0:
            continue
        count += rows
        schema += sqlite3(store, f".schema {table}\n")
        inserts += sqlite3(store, f".mode insert {table}\nSELECT * FROM {table};\n")
    folder = tempfile.mkdtemp(prefix="tourvane-bench-sync-")
    database = os.path.join(folder, "floor.db")
    sqlite3(database, "PRAGMA journal_mode=WAL;\n" + schema)
    started = time.monotonic()
    sqlite3(database, "PRAGMA synchronous=NORMAL;\nBEGIN;\n" + inserts + "COMMIT;\n")
    return time.monotonic() - started, count


# --- the figures ---------------------------------------------------------------------------------

def progress_figures(seen, seconds):
    records = [point["records"] for point in seen]
    moves = sum(1 for before, after in zip(records, records[1:]) if after > before)
    times = [point["ms"] for point in seen] + [seconds * 1000]
    pause = max((after - before for before, after in zip(times, times[1:])), default=seconds * 1000)
    return moves, max(records, default=0), pause


def slowest_steps(seen, seconds, count=5):
    """The steps (by the badge's text) that took longest, with their milliseconds."""
    spent = {}
    for point, following in zip(seen, seen[1:] + [{"ms": seconds * 1000}]):
        spent[point["current"]] = spent.get(point["current"], 0) + following["ms"] - point["ms"]
    return ", ".join(f"{step!r} {ms:.0f} ms" for step, ms in sorted(spent.items(), key=lambda item: -item[1])[:count])


def main():
    email, password = desktop.confirmed_user()
    token, user_id = sign_in(email, password)
    rows = {}
    try:
        seed(email, rows)
        bench, store = sync_in_the_program(email, password, user_id, [table for table, _ in SHARES] + ["tours"])
        stored = sum(int(sqlite3(store, f"SELECT COUNT(*) FROM {table} WHERE _deleted = 0;\n").strip())
                     for table in [table for table, _ in SHARES] + ["tours"])
        assert stored == RECORDS, f"the store holds {stored} of the {RECORDS} records"
        fetch_seconds, fetched = fetch_floor(bench["urls"], token)
        insert_seconds, inserted = insert_floor(store)
    finally:
        remove(rows, user_id)
    floor = fetch_seconds + insert_seconds
    moves, saved, pause = progress_figures(bench["seen"], bench["seconds"])
    print(f"[bench-sync] full sync of {RECORDS} records ({len(SHARES) + 1} tables): program {bench['seconds']:.3f} s, "
          f"floor {floor:.3f} s (the same {len(bench['urls'])} REST requests by a plain client {fetch_seconds:.3f} s, "
          f"{fetched} rows; the {inserted} stored rows by the sqlite3 CLI in one transaction {insert_seconds:.3f} s), "
          f"ratio {bench['seconds'] / floor:.2f}x (target <= 2x: {'ok' if bench['seconds'] <= 2 * floor else 'MISSED'}); the program had a request under way for "
          f"{bench['waitingSeconds']:.3f} s of its run")
    print(f"[bench-sync] longest steps: {slowest_steps(bench['seen'], bench['seconds'])}")
    commands = ", ".join(f"{cmd} {entry['count']}x {entry['ms']:.0f} ms" for cmd, entry in
                         sorted(bench["byCommand"].items(), key=lambda item: -item[1]["ms"]))
    print(f"[bench-sync] under way: a request {bench['waitingSeconds']:.3f} s, a native call {bench['nativeSeconds']:.3f} s, "
          f"either {bench['eitherSeconds']:.3f} s, neither (the page's own work) "
          f"{bench['seconds'] - bench['eitherSeconds']:.3f} s; native calls: {commands}")
    pages = RECORDS // 1000
    print(f"[bench-sync] progress: {len(bench['seen'])} updates, the saved-records count moved {moves} times "
          f"(to {saved}), longest pause between updates {pause:.0f} ms of {bench['seconds'] * 1000:.0f} ms "
          f"(target: it moves at least once a page, {pages} times: {'ok' if moves >= pages else 'MISSED'})")


if __name__ == "__main__":
    main()
