#!/usr/bin/env python3
"""IPC benchmark (run under xvfb-run): 10,000 inserts and one select of them through
plugin:sql|execute and plugin:sql|select from the page, beside the same statements through the
sqlite3 command line on a database with the same settings. Prints both times and the ratio."""

import os
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import importlib  # noqa: E402

ipc_e2e = importlib.import_module("ipc-e2e")
ROWS = int(os.environ.get("TOURVANE_BENCH_ROWS", "10000"))
SETUP = ["PRAGMA journal_mode=WAL", "PRAGMA synchronous=NORMAL",
         "CREATE TABLE items (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT, amount REAL, note TEXT)"]


def through_the_page():
    session = ipc_e2e.ShellSession()
    try:
        result = session.script(f"""
            const done = arguments[arguments.length - 1];
            const setup = arguments[0], rows = arguments[1];
            const invoke = window.{ipc_e2e.INTERNALS}.invoke;
            (async () => {{
              // Let the front end finish its own start first.
              await new Promise((resolve) => setTimeout(resolve, 3000));
              const db = await invoke('plugin:sql|load', {{ db: 'sqlite:bench.db' }});
              for (const query of setup) await invoke('plugin:sql|execute', {{ db, query, values: [] }});
              const started = performance.now();
              for (let i = 0; i < rows; i++)
                await invoke('plugin:sql|execute', {{ db, query: 'INSERT INTO items (name, amount, note) VALUES (?, ?, ?)', values: ['item ' + i, i * 1.5, 'note'] }});
              const inserted = performance.now();
              const selected = await invoke('plugin:sql|select', {{ db, query: 'SELECT * FROM items', values: [] }});
              const finished = performance.now();
              done({{ insert: (inserted - started) / 1000, select: (finished - inserted) / 1000, count: selected.length }});
            }})().catch((error) => done({{ error: String(error) }}));
        """, SETUP, ROWS)
    finally:
        session.close()
    if "error" in result:
        raise SystemExit(f"[bench-ipc] the page failed: {result['error']}")
    assert result["count"] == ROWS, result
    return result["insert"], result["select"]


def through_the_command_line():
    folder = tempfile.mkdtemp(prefix="tourvane-bench-ipc-")
    database = os.path.join(folder, "bench.db")
    subprocess.run(["sqlite3", database], input=";\n".join(SETUP) + ";\n", text=True, check=True, capture_output=True)
    inserts = "".join(f"INSERT INTO items (name, amount, note) VALUES ('item {i}', {i * 1.5}, 'note');\n" for i in range(ROWS))
    started = time.monotonic()
    subprocess.run(["sqlite3", database], input="PRAGMA synchronous=NORMAL;\n" + inserts, text=True, check=True, capture_output=True)
    inserted = time.monotonic()
    output = subprocess.run(["sqlite3", "-json", database, "SELECT * FROM items"], text=True, check=True, capture_output=True).stdout
    finished = time.monotonic()
    assert output.count('"id"') == ROWS
    return inserted - started, finished - inserted


def main():
    page_insert, page_select = through_the_page()
    cli_insert, cli_select = through_the_command_line()
    print(f"[bench-ipc] {ROWS} inserts: page via plugin:sql|execute {page_insert:.3f} s, sqlite3 CLI {cli_insert:.3f} s, "
          f"ratio {page_insert / cli_insert:.1f}x")
    print(f"[bench-ipc] select of {ROWS} rows: page via plugin:sql|select {page_select:.3f} s, sqlite3 CLI {cli_select:.3f} s, "
          f"ratio {page_select / cli_select:.1f}x")
    print(f"[bench-ipc] per insert through the page: {page_insert / ROWS * 1e6:.0f} µs")


if __name__ == "__main__":
    main()
