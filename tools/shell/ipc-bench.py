#!/usr/bin/env python3
"""IPC benchmark (run under xvfb-run), each figure beside its floor measured in the same run:

  bulk write      ROWS records through the desktop store's bulk path (bulkPut of the page's own store:
                  a page of rows per call of plugin:sql|execute_batch, one transaction each) beside the
                  sqlite3 command line inserting the same rows into a table of the same schema in one
                  transaction (target: at most 3x)
  empty command   the round trip of a command that does nothing (plugin:app|version) beside a bare fetch
                  of a small file from the app's own scheme, the web view's floor (target: at most 1.5x)
  per-row calls   ROWS inserts, one plugin:sql|execute each, and one select of them, for reference

Prints one line per figure with the ratio; the machine may be shared, so figures vary between runs.
With TOURVANE_IPC_TIMING=1 the program logs the phases of each IPC request and the bench prints the median
of each phase for the empty command.
"""

import glob
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.error

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import importlib  # noqa: E402

ipc_e2e = importlib.import_module("ipc-e2e")
ROWS = int(os.environ.get("TOURVANE_BENCH_ROWS", "10000"))
ROUND_TRIPS = int(os.environ.get("TOURVANE_BENCH_ROUND_TRIPS", "2000"))
BULK_TABLE = "tourvane_schedule_items"
# The per-row part may run twice (see run_part): it starts from an empty table either way.
SETUP = ["PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
         "CREATE TABLE IF NOT EXISTS items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, amount REAL, note TEXT)",
         "DELETE FROM items"]
# How long one part of the page's work may run: far beyond what a part takes on a busy machine (10,000 calls one by
# one took 40 s at a load of 40), so only a stuck page reaches it. WebDriver's own default is 30 s.
PART_SECONDS = int(os.environ.get("TOURVANE_BENCH_PART_SECONDS", "900"))
PARTS = ("bulk", "round trips", "per-row calls")

# Runs in the page: the store's bulk path, then the two round trips, then the per-row calls.
PAGE_SCRIPT = f"""
    const done = arguments[arguments.length - 1];
    const [part, setup, rows, roundTrips, table] = arguments;
    const invoke = window.{ipc_e2e.INTERNALS}.invoke;
    // A part run again (see run_part) stops the earlier run of it still going on in the page.
    const run = (window.__benchRun = (window.__benchRun ?? 0) + 1);
    const going = () => {{ if (window.__benchRun !== run) throw new Error('run again'); }};
    // Record ids are UUIDs everywhere in the app: the n-th of a kind, written out.
    const uuidOf = (kind, n) => '00000000-0000-4000-800' + kind + '-' + String(n).padStart(12, '0');
    const time = async (work) => {{ const started = performance.now(); await work(); return (performance.now() - started) / 1000; }};
    (async () => {{
      if (part === 'bulk') {{
      // Let the front end finish its own start first.
      await new Promise((resolve) => setTimeout(resolve, 3000));
      const store = await window.__storageAdapter();
      if (store.kind !== 'sqlite') throw new Error('the page runs on ' + store.kind + ', not the desktop store');
      const records = Array.from({{ length: rows }}, (_, n) => ({{
        id: uuidOf(1, n), tour_id: uuidOf(2, n % 20), tour_date_id: uuidOf(3, n % 400),
        title: 'Soundcheck ' + n, start_time: '16:30', end_time: '17:15', notes: 'Load in through the back door',
        sort_order: n % 12, updated_at: '2026-03-01T10:00:00.000Z', _pendingSync: false,
        _lastSyncedUpdatedAt: '2026-03-01T10:00:00.000Z' }}));
      const bulk = await time(() => store.bulkPut(table, records));
      return done({{ bulk, stored: await store.count(table) }});
      }}
      if (part === 'round trips') {{

      const command = () => invoke('plugin:app|version');
      const fetchFile = async () => (await fetch('{ipc_e2e.NAMES["appOrigin"]}/favicon.svg')).arrayBuffer();
      for (let i = 0; i < 50; i++) {{ await command(); await fetchFile(); }}
      // In alternating blocks, so both see the same background work of the page and of the machine.
      const spent = {{ command: 0, file: 0 }};
      for (let sent = 0; sent < roundTrips; sent += 100) {{
        going();
        for (const [name, work] of [['command', command], ['file', fetchFile]]) {{
          spent[name] += await time(async () => {{ for (let i = 0; i < 100; i++) await work(); }});
        }}
      }}
      const blocks = Math.ceil(roundTrips / 100) * 100;
      return done({{ command: spent.command / blocks, file: spent.file / blocks }});
      }}

      const db = await invoke('plugin:sql|load', {{ db: 'sqlite:bench.db' }});
      for (const query of setup) await invoke('plugin:sql|execute', {{ db, query, values: [] }});
      const insert = await time(async () => {{
        for (let i = 0; i < rows; i++) {{
          if (i % 100 === 0) going();
          await invoke('plugin:sql|execute', {{ db, query: 'INSERT INTO items (name, amount, note) VALUES (?, ?, ?)', values: ['item ' + i, i * 1.5, 'note'] }});
        }}
      }});
      let selected = [];
      const select = await time(async () => {{ selected = await invoke('plugin:sql|select', {{ db, query: 'SELECT * FROM items', values: [] }}); }});
      done({{ insert, select, count: selected.length }});
    }})().catch((error) => done({{ error: String(error) }}));
"""


def run_part(session, part):
    """One part of PAGE_SCRIPT in the page; answers what it answered. A part that the driver could not finish (it
    outlived the script timeout, or the page went away under it) is run once more; a second failure ends the bench
    naming the part, how long it ran, the driver's words and the program's last lines."""
    for attempt in (1, 2):
        started = time.monotonic()
        try:
            return session._request("POST", f"/session/{session.session}/execute/async",
                                    {"script": PAGE_SCRIPT, "args": [part, SETUP, ROWS, ROUND_TRIPS, BULK_TABLE]},
                                    timeout=PART_SECONDS + 60)
        except (urllib.error.URLError, TimeoutError) as error:
            spent = time.monotonic() - started
            said = error.read().decode(errors="replace")[:500] if isinstance(error, urllib.error.HTTPError) else str(error)
            where = f"the page's part {part!r} (of {', '.join(PARTS)}) stopped after {spent:.0f} s: WebDriver answered {said}"
            if attempt == 1:
                print(f"[bench-ipc] {where}; running it once more", flush=True)
                continue
            last = "\n".join(session.stderr_text().splitlines()[-20:])
            raise SystemExit(f"[bench-ipc] {where}; the program's last lines:\n{last}") from error


def through_the_page():
    session = ipc_e2e.ShellSession()
    try:
        session.command("POST", "/timeouts", {"script": PART_SECONDS * 1000})
        result = {}
        # One part per script, each within the script timeout set above.
        for part in PARTS:
            result.update(run_part(session, part))
            if "error" in result:
                result["error"] = f"in the part {part!r}: {result['error']}"
                break
        store = glob.glob(os.path.join(session.environment["XDG_DATA_HOME"], "*", "tourvane.db"))
        if os.environ.get("TOURVANE_IPC_TIMING"):
            for command in ("plugin:app|version", "plugin:sql|execute_batch"):
                print_phases(session.stderr_text(), command)
    finally:
        session.close()
    if "error" in result:
        raise SystemExit(f"[bench-ipc] the page failed {result['error']}")
    assert result["count"] == ROWS and result["stored"] == ROWS, result
    assert store, "the page's store file was not found"
    return result, store[0]


def print_phases(log, command):
    """The median microseconds of each phase the program logged for `command` (TOURVANE_IPC_TIMING)."""
    phases = {}
    for line in log.splitlines():
        if f"timing {command}:" not in line:
            continue
        for name, micros in re.findall(r"([a-z][a-z ]*?) (\d+) µs", line.split(":", 2)[-1]):
            phases.setdefault(name.strip(), []).append(int(micros))
    figures = ", ".join(f"{name} {statistics.median(values):.0f} µs" for name, values in phases.items())
    print(f"[bench-ipc] phases of {command} in the shell (medians of {len(next(iter(phases.values()), []))}): "
          f"{figures or 'none logged'}")
    bodies = [line for line in log.splitlines() if "request bodies come as" in line]
    if bodies:
        print(f"[bench-ipc] {bodies[0].split('] ', 1)[-1]}")


def sqlite3(database, script, *options):
    return subprocess.run(["sqlite3", *options, database], input=script, text=True, check=True,
                          capture_output=True).stdout


def bulk_floor(store):
    """The same rows into a table of the store's schema, by the command line in one transaction."""
    folder = tempfile.mkdtemp(prefix="tourvane-bench-bulk-")
    database = os.path.join(folder, "floor.db")
    schema = sqlite3(store, f".schema {BULK_TABLE}\n")
    inserts = sqlite3(store, f".mode insert {BULK_TABLE}\nSELECT * FROM {BULK_TABLE};\n")
    sqlite3(database, "PRAGMA journal_mode=WAL;\n" + schema)
    started = time.monotonic()
    sqlite3(database, "PRAGMA synchronous=NORMAL;\nBEGIN;\n" + inserts + "COMMIT;\n")
    elapsed = time.monotonic() - started
    assert sqlite3(database, f"SELECT COUNT(*) FROM {BULK_TABLE};\n").strip() == str(ROWS)
    return elapsed


def per_row_floor():
    folder = tempfile.mkdtemp(prefix="tourvane-bench-ipc-")
    database = os.path.join(folder, "bench.db")
    sqlite3(database, ";\n".join(SETUP) + ";\n")
    inserts = "".join(f"INSERT INTO items (name, amount, note) VALUES ('item {i}', {i * 1.5}, 'note');\n" for i in range(ROWS))
    started = time.monotonic()
    sqlite3(database, "PRAGMA synchronous=NORMAL;\n" + inserts)
    inserted = time.monotonic()
    output = sqlite3(database, "SELECT * FROM items", "-json")
    finished = time.monotonic()
    assert output.count('"id"') == ROWS
    return inserted - started, finished - inserted


def verdict(ratio, bound):
    return "ok" if ratio <= bound else "MISSED"


def main():
    page, store = through_the_page()
    bulk_cli = bulk_floor(store)
    cli_insert, cli_select = per_row_floor()
    print(f"[bench-ipc] {ROWS} rows through the store's bulk path: page {page['bulk']:.3f} s, sqlite3 CLI in one "
          f"transaction {bulk_cli:.3f} s, ratio {page['bulk'] / bulk_cli:.2f}x (target <= 3x: {verdict(page['bulk'] / bulk_cli, 3)})")
    print(f"[bench-ipc] empty command round trip: {page['command'] * 1e6:.0f} µs, bare fetch of a small file from the "
          f"app's scheme {page['file'] * 1e6:.0f} µs, ratio {page['command'] / page['file']:.2f}x (target <= 1.5x: {verdict(page['command'] / page['file'], 1.5)})")
    print(f"[bench-ipc] {ROWS} inserts, one plugin:sql|execute each: page {page['insert']:.3f} s, sqlite3 CLI "
          f"{cli_insert:.3f} s, ratio {page['insert'] / cli_insert:.1f}x ({page['insert'] / ROWS * 1e6:.0f} µs a call; reference: no target)")
    print(f"[bench-ipc] select of {ROWS} rows: page via plugin:sql|select {page['select']:.3f} s, sqlite3 CLI "
          f"{cli_select:.3f} s, ratio {page['select'] / cli_select:.1f}x (reference: no target)")


if __name__ == "__main__":
    main()
