#!/usr/bin/env python3
"""Seeded fuzzing of everything a page can send to the program (run under xvfb-run): random,
wrong-typed, huge, deeply nested and non-UTF-8 arguments to every registered command, raw
requests with random headers and bodies on the ipc scheme, and random paths on the tourvane
scheme (the embedded-file lookup). Every call must be answered and the program must still
answer at the end. Prints the calls, the results and errors answered, the crashes (must be 0)
and the seed; writes $TOURVANE_RESULTS_DIR/shell-fuzz-e2e.xml.

Beside the random run, fuzzing by kind: every SQL function, pragma and module of the SQLite the
program runs on (read from the program itself), statements whose answers are large, changes to
every file and folder the program keeps in the page's file scope, and slow images while a probe
measures how long the main thread takes to answer.

TOURVANE_FUZZ_SEED picks the seed (default 20261214), TOURVANE_FUZZ_CALLS the number of calls
(default 3000), TOURVANE_FUZZ_SECONDS a duration instead of a number of calls.
"""

import glob
import json
import os
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_support  # noqa: E402
ipc_e2e = __import__("ipc-e2e")

ROOT = ipc_e2e.ROOT
NAMES = ipc_e2e.NAMES

# Commands that end the run or close the window: a fuzz run keeps its window.
ENDING = {"plugin:process|restart", "plugin:process|exit", "plugin:window|close", "plugin:window|destroy",
          "plugin:webview|webview_close"}
# Commands whose valid arguments open a panel that waits for a user: they get wrong types only.
USER_WAITING = {"plugin:dialog|ask", "plugin:dialog|confirm", "plugin:dialog|message", "plugin:dialog|open",
                "plugin:dialog|save"}


def environment_with_a_recording_desktop():
    """A scratch environment whose desktop opens nothing: xdg-open and the default application of
    every kind a fuzzed call may open are a script that records what it was given."""
    environment = ipc_e2e.e2e.scratch_environment()
    home = environment["HOME"]
    tools = os.path.join(home, "bin")
    applications = os.path.join(environment["XDG_DATA_HOME"], "applications")
    for folder in (tools, applications, environment["XDG_CONFIG_HOME"]):
        os.makedirs(folder, exist_ok=True)
    recorder = os.path.join(tools, "xdg-open")
    with open(recorder, "w") as handle:
        handle.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{home}/opened.txt'\n")
    os.chmod(recorder, 0o755)
    kinds = ["text/plain", "text/html", "text/csv", "application/json", "application/xml", "application/octet-stream",
             "application/pdf", "image/svg+xml", "image/png", "inode/directory", "x-scheme-handler/http",
             "x-scheme-handler/https", "x-scheme-handler/mailto", "x-scheme-handler/tel", "x-scheme-handler/file"]
    with open(os.path.join(applications, "tourvane-fuzz-recorder.desktop"), "w") as handle:
        handle.write(f"[Desktop Entry]\nType=Application\nName=Recorder\nExec={recorder} %u\nMimeType={';'.join(kinds)};\n")
    with open(os.path.join(environment["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as handle:
        handle.write("[Default Applications]\n" + "".join(f"{kind}=tourvane-fuzz-recorder.desktop\n" for kind in kinds))
    environment["PATH"] = tools + os.pathsep + environment.get("PATH", "")
    return environment


def registered_commands():
    """Every command of every service and group, from the permission manifests."""
    commands = ["plugin:channel|fetch"]
    for path in sorted(glob.glob(os.path.join(ROOT, "context", "capabilities", "manifests", "*.json"))):
        with open(path) as handle:
            manifest = json.load(handle)
        service = manifest["key"].split(":", 1)[1] if manifest["key"].startswith("core:") else manifest["key"]
        commands += [f"plugin:{service}|{command}" for command in manifest.get("commands", [])]
    return commands


ADDRESS_SPACE_BOUND = 3 * 1024 ** 3


def bounded_address_space(session):
    """Puts the program under ADDRESS_SPACE_BOUND of address space beyond what it holds once started (WebKit
    reserves some 75 GB of address space in the program at start, untouched; the web process, started
    before, keeps its own bound): past it an allocation fails and the program aborts."""
    pid = program_pid(session)
    with open(f"/proc/{pid}/status") as handle:
        size = next(int(line.split()[1]) * 1024 for line in handle if line.startswith("VmSize:"))
    bound = size + ADDRESS_SPACE_BOUND
    subprocess.run(["prlimit", f"--pid={pid}", f"--as={bound}"], check=True)
    return pid, bound


def bounded_case(function):
    """A case on the real window whose program runs under the address-space bound from its start on."""
    def run():
        session = ipc_e2e.ShellSession()
        try:
            bounded_address_space(session)
            function(session)
        finally:
            session.close()
    run.__name__ = function.__name__
    run.__wrapped__ = function
    return run


def test_random_calls_are_all_answered_and_the_program_lives_on():
    seed = int(os.environ.get("TOURVANE_FUZZ_SEED", "20261214"))
    calls = int(os.environ.get("TOURVANE_FUZZ_CALLS", "3000"))
    seconds = int(os.environ.get("TOURVANE_FUZZ_SECONDS", "0"))
    with open(os.path.join(HERE, "fuzz-page.js")) as handle:
        script = handle.read()
    session = ipc_e2e.ShellSession(environment_with_a_recording_desktop())
    bounded_address_space(session)
    crashes = 0
    fuzz = {}
    try:
        local = session.invoke("plugin:path|resolve_directory", {"directory": 15})["ok"]
        # A FIFO inside the data folder: reading it must be refused, never waited on.
        os.makedirs(local, exist_ok=True)
        fifo = os.path.join(local, "fuzz-pipe")
        if not os.path.exists(fifo):
            os.mkfifo(fifo)
        session.script(script + "\narguments[arguments.length - 1](true);", {
            "seed": seed, "calls": calls, "seconds": seconds, "commands": registered_commands(),
            "internals": NAMES["internalsObject"], "ipcScheme": NAMES["ipcScheme"], "appScheme": NAMES["appScheme"],
            "callbackHeader": NAMES["callbackHeader"], "errorHeader": NAMES["errorHeader"],
            "invokeKeyHeader": NAMES["invokeKeyHeader"], "channelIdHeader": NAMES["channelIdHeader"],
            "skip": sorted(ENDING), "userWaiting": sorted(USER_WAITING), "localFolder": local, "fifo": fifo})
        deadline = time.monotonic() + max(seconds, 0) + 900
        while time.monotonic() < deadline:
            time.sleep(0.2)
            fuzz = session.script("arguments[0](window.__fuzz)")
            if fuzz.get("done"):
                break
        ping = session.invoke("plugin:app|version")
        assert ping == {"ok": "1.2.0"}, ping
    except Exception:
        crashes = 1
        raise
    finally:
        process_ended = "stopped on an unexpected error" in session.stderr_text()
        print(f"[fuzz] seed {seed}: {fuzz.get('calls', 0)} calls ({fuzz.get('schemeCalls', 0)} raw on the ipc scheme, "
              f"{fuzz.get('fileCalls', 0)} on the tourvane scheme, "
              f"{fuzz.get('posted', 0)} malformed posted messages, {fuzz.get('hostile', 0)} hostile calls and floods), "
              f"{fuzz.get('results', 0)} results and "
              f"{fuzz.get('errors', 0)} errors answered, {fuzz.get('unanswered', 0)} unanswered, {crashes} crashes",
              flush=True)
        if process_ended:
            print("[fuzz] an unexpected error was caught on the way:\n" + session.stderr_text()[-3000:], flush=True)
        session.close()
    assert fuzz.get("done"), fuzz
    assert fuzz["unanswered"] == 0, fuzz["failures"]
    assert fuzz["calls"] >= min(calls, 1) and crashes == 0


# --- fuzzing by kind --------------------------------------------------------------------------

# Runs SQL statements from the page, one after the other on each database and the databases at once (statement
# i on database i modulo their number), and counts how each was answered; a statement that gets no answer
# within its time is a failure. arguments: [db, ...], [[command, query], ...], seconds per statement.
RUN_STATEMENTS = f"""
    const [dbs, statements, seconds] = arguments;
    const done = arguments[arguments.length - 1];
    const counts = {{ results: 0, errors: 0, unanswered: [], slowest: 0, slowestQuery: '' }};
    const runOn = async (db, index) => {{
      for (let i = index; i < statements.length; i += dbs.length) {{
        const [command, query] = statements[i];
        const started = performance.now();
        const answer = await Promise.race([
          window.{ipc_e2e.INTERNALS}.invoke(command, {{ db, query, values: [] }}).then(() => 'result', () => 'error'),
          new Promise((resolve) => setTimeout(() => resolve('unanswered'), seconds * 1000)),
        ]);
        const took = performance.now() - started;
        if (took > counts.slowest) {{ counts.slowest = took; counts.slowestQuery = query.slice(0, 200); }}
        if (answer === 'unanswered') {{ counts.unanswered.push(query.slice(0, 200)); return; }}
        counts[answer === 'result' ? 'results' : 'errors']++;
      }}
    }};
    Promise.all(dbs.map(runOn)).then(() => done(counts));
"""


def run_statements(session, db, statements, seconds, batch=150):
    """Sends `statements` in batches, each one page script well inside WebDriver's script timeout even on a busy
    machine, and adds up what the batches counted; stops at the first statement left unanswered. `db` is one
    database or a list of them, which take the statements in turn and answer at the same time."""
    dbs = db if isinstance(db, list) else [db]
    counts = {"results": 0, "errors": 0, "unanswered": [], "slowest": 0, "slowestQuery": ""}
    # A batch may hold a statement that takes its whole bound: the page script may take a few such.
    session.command("POST", "/timeouts", {"script": seconds * 3 * 1000})
    for start in range(0, len(statements), batch):
        part = session.script(RUN_STATEMENTS, dbs, statements[start:start + batch], seconds)
        counts["results"] += part["results"]
        counts["errors"] += part["errors"]
        counts["unanswered"] += part["unanswered"]
        if part["slowest"] > counts["slowest"]:
            counts["slowest"], counts["slowestQuery"] = part["slowest"], part["slowestQuery"]
        if part["unanswered"]:
            break
    return counts


def program_pid(session):
    found = ipc_e2e.processes_of_home(session.environment["HOME"])
    assert len(found) == 1, found
    return found[0]


def peak_memory_bytes(pid):
    with open(f"/proc/{pid}/status") as handle:
        for line in handle:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) * 1024
    return 0


def rows_of(session, db, query):
    answer = session.invoke("plugin:sql|select", {"db": db, "query": query, "values": []})
    assert "ok" in answer, (query, answer)
    return answer["ok"]


def assert_the_store_works(session):
    """The app's own database still reads and writes (a heap limit set by another database would starve it)."""
    store = "sqlite:tourvane.db"
    assert session.invoke("plugin:sql|load", {"db": store}) == {"ok": store}
    written = session.invoke("plugin:sql|execute", {"db": store, "values": [], "query":
                             "CREATE TABLE IF NOT EXISTS kept (a); INSERT INTO kept VALUES (zeroblob(1000000))"})
    assert "ok" in written, written
    assert rows_of(session, store, "SELECT COUNT(*) AS n FROM kept")[0]["n"] >= 1
    assert session.invoke("plugin:app|version") == {"ok": "1.2.0"}


# Argument texts for every function: nothing, the kinds of SQL value, sizes at and beyond any bound, a
# tokenizer's name and an address-sized blob.
FUNCTION_ARGUMENTS = ["NULL", "0", "-1", "65536", "100000000", "2147483647", "-9223372036854775808", "1e308", "'simple'",
                      "x'4141414141414141'", "'%.*c'", "zeroblob(16)", "'{\"a\":[1,2]}'", "'$.a'"]


# Large arguments built inside the statement (no page sends them): a long text, and a long pattern that
# matches nowhere, for the functions whose work grows with the product of two lengths.
LARGE_ARGUMENTS = ["printf('%.*c', 3000000, 'a')", "(printf('%.*c', 30000, 'a') || 'b')"]


def statements_with_large_arguments(functions):
    """Every function once with the long text in every place, once with the long pattern after it; the answer is
    only the type of the result, so that the work is the function's and not the answer's."""
    statements = []
    for function in functions:
        name, narg = function["name"], function["narg"]
        for count in ([narg] if narg > 0 else [1, 2, 3]):
            same = ", ".join([LARGE_ARGUMENTS[0]] * count)
            mixed = ", ".join(LARGE_ARGUMENTS[min(k, 1)] for k in range(count))
            statements += [["plugin:sql|select", f"SELECT typeof({name}({same}))"],
                           ["plugin:sql|select", f"SELECT typeof({name}({mixed}))"]]
    return statements


def statements_for_every_function_pragma_and_module(session, db):
    functions = rows_of(session, db, "SELECT DISTINCT name, narg FROM pragma_function_list ORDER BY name, narg")
    pragmas = [row["name"] for row in rows_of(session, db, "SELECT name FROM pragma_pragma_list ORDER BY name")]
    modules = [row["name"] for row in rows_of(session, db, "SELECT name FROM pragma_module_list ORDER BY name")]
    options = [row["compile_options"] for row in rows_of(session, db, "PRAGMA compile_options")]
    assert len(functions) > 100 and len(pragmas) > 50 and modules and options, (functions, pragmas, modules, options)
    statements = statements_with_large_arguments(functions)
    for function in functions:
        name, narg = function["name"], function["narg"]
        for count in ([narg] if narg >= 0 else [0, 1, 2, 3, 5]):
            for index, argument in enumerate(FUNCTION_ARGUMENTS):
                # The same value in every place, then each value beside its neighbours.
                same = ", ".join([argument] * count)
                mixed = ", ".join(FUNCTION_ARGUMENTS[(index + k) % len(FUNCTION_ARGUMENTS)] for k in range(count))
                statements.append(["plugin:sql|select", f"SELECT {name}({same})"])
                if count > 1:
                    statements.append(["plugin:sql|select", f"SELECT {name}({mixed})"])
            if count == 1:
                statements.append(["plugin:sql|select", f"SELECT {name}(x) OVER () FROM (SELECT 1 AS x)"])
    for pragma in pragmas:
        for value in ["", " = 65536", " = 1", " = 0", " = -1", " = 'x'", "(100000000)", " = '/tmp'"]:
            statements.append(["plugin:sql|execute", f"PRAGMA {pragma}{value}"])
            statements.append(["plugin:sql|execute", f"PRAGMA main.{pragma}{value}"])
        statements.append(["plugin:sql|select", f"SELECT * FROM pragma_{pragma}"])
    for module in modules:
        for columns in ["a, b", "a, tokenize=evil", "a, tokenize=simple", "sqlite_master", ""]:
            statements.append(["plugin:sql|execute", f"CREATE VIRTUAL TABLE IF NOT EXISTS \"v_{module}_{len(statements)}\" "
                               f"USING {module}({columns})"])
        statements.append(["plugin:sql|select", f"SELECT * FROM {module} LIMIT 5"])
    # What the build's options switch on: the tokenizer and extension functions by the forms that reach the
    # process (an address read, an address planted and then used).
    if "ENABLE_FTS3_TOKENIZER" in options:
        statements += [["plugin:sql|select", "SELECT hex(fts3_tokenizer('simple'))"],
                       ["plugin:sql|select", "SELECT fts3_tokenizer('evil', x'4141414141414141')"],
                       ["plugin:sql|execute", "CREATE VIRTUAL TABLE IF NOT EXISTS planted USING fts3(tokenize=evil)"]]
    if "ENABLE_LOAD_EXTENSION" in options:
        statements.append(["plugin:sql|select", "SELECT load_extension('/tmp/x.so', 'init')"])
    return statements


@bounded_case
def test_every_sql_function_pragma_and_module_of_the_installed_sqlite_leaves_the_program_whole(session):
    dbs = ["sqlite:fuzz-kinds.db", "sqlite:fuzz-kinds-2.db", "sqlite:fuzz-kinds-3.db"]
    db = dbs[0]
    for name in dbs:
        assert session.invoke("plugin:sql|load", {"db": name}) == {"ok": name}
    assert_the_store_works(session)
    statements = statements_for_every_function_pragma_and_module(session, db)
    # Every statement on one of three databases, the three at once.
    counts = run_statements(session, dbs, statements, 60)
    print(f"[fuzz] {len(statements)} statements over every function, pragma and module: {counts['results']} results, "
          f"{counts['errors']} errors, slowest {counts['slowest']:.0f} ms ({counts['slowestQuery']})", flush=True)
    assert not counts["unanswered"], counts
    assert counts["results"] + counts["errors"] == len(statements), counts
    # Refused, whichever form they take.
    for query in ["SELECT hex(fts3_tokenizer('simple'))", "PRAGMA hard_heap_limit = 65536", "PRAGMA soft_heap_limit = 1",
                  "PRAGMA threads = 8", "SELECT sqlite_log(1, 'x')"]:
        assert "error" in session.invoke("plugin:sql|execute", {"db": db, "query": query, "values": []}), query
    assert_the_store_works(session)
    assert peak_memory_bytes(program_pid(session)) < 3 * 1024 ** 3


@bounded_case
def test_statements_with_large_answers_end_in_time_with_an_error_and_the_store_answers_meanwhile(session):
    db = "sqlite:fuzz-large.db"
    assert session.invoke("plugin:sql|load", {"db": db}) == {"ok": db}
    assert_the_store_works(session)
    numbers = "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT {}) "
    # Each is refused, or (printf past the bound gives NULL) answered at once.
    large = [
        "SELECT zeroblob(100000000)", "SELECT randomblob(100000000)", "SELECT zeroblob(1000000000)",
        # printf runs its whole precision even past the bound (about 0.6 s here), so twenty, not two hundred.
        "SELECT length(printf('%.*c', 200000000, 'x'));" * 20,
        "SELECT length(hex(zeroblob(40000000)));" * 200,
        numbers.format(3000000) + "SELECT x FROM c",
        numbers.format(6) + "SELECT zeroblob(60000000) AS b FROM c",
        numbers.format(6) + "SELECT printf('%.*c', 60000000, char(1)) AS t FROM c",
        numbers.format(200000) + "SELECT group_concat(hex(zeroblob(1000))) FROM c",
        numbers.format(5) + "SELECT replace(printf('%.*c', 30000000, 'x'), 'x', 'xxxxxxxx') FROM c",
    ]
    session.script(f"""
        window.__large = [];
        (async () => {{
          for (const query of arguments[0]) {{
            const started = performance.now();
            const answer = await window.{ipc_e2e.INTERNALS}.invoke('plugin:sql|select', {{ db: '{db}', query, values: [] }})
              .then(() => 'result', (error) => String(error).slice(0, 100));
            window.__large.push([answer, Math.round(performance.now() - started)]);
          }}
        }})();
        arguments[arguments.length - 1](true);
    """, large)
    # Meanwhile the app's own store answers at once, and every large answer ends with an error that says why.
    slowest = 0
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        started = time.monotonic()
        assert rows_of(session, "sqlite:tourvane.db", "SELECT 1 AS one") == [{"one": 1}]
        slowest = max(slowest, time.monotonic() - started)
        answers = session.script("arguments[0](window.__large)")
        if len(answers) == len(large):
            break
        time.sleep(0.2)
    print(f"[fuzz] large answers: {answers}; the store's slowest answer meanwhile {slowest:.2f} s", flush=True)
    assert len(answers) == len(large), answers
    assert [answer for answer, _ in answers].count("result") <= 1, answers
    assert slowest < 5, slowest
    assert_the_store_works(session)
    assert peak_memory_bytes(program_pid(session)) < 3 * 1024 ** 3


@bounded_case
def test_changing_every_file_the_program_keeps_in_the_page_scope_keeps_temporary_files_where_they_belong(session):
    db = "sqlite:fuzz-temp.db"
    local = session.invoke("plugin:path|resolve_directory", {"directory": 15})["ok"]
    assert session.invoke("plugin:sql|load", {"db": db}) == {"ok": db}
    home = session.environment["HOME"]
    # Every folder the program made in the page's scope is removed, then taken by a file of the page's.
    made = session.script(f"""
        const done = arguments[arguments.length - 1];
        const invoke = window.{ipc_e2e.INTERNALS}.invoke;
        (async () => {{
          const seen = [];
          const walk = async (folder) => {{
            let entries = [];
            try {{ entries = await invoke('plugin:fs|read_dir', {{ path: folder }}); }} catch (error) {{ return; }}
            for (const entry of entries) {{
              const path = folder + '/' + entry.name;
              if (entry.isDirectory) {{ await walk(path); seen.push(path); }}
            }}
          }};
          await walk(arguments[0]);
          for (const path of seen) {{
            await invoke('plugin:fs|remove', {{ path, options: {{ recursive: true }} }}).catch(() => null);
            await invoke('plugin:fs|write_file', new TextEncoder().encode('taken'),
              {{ headers: {{ path: encodeURIComponent(path) }} }}).catch(() => null);
          }}
          done(seen);
        }})();
    """, local)
    print(f"[fuzz] folders of the page's scope removed and taken by files: {made}", flush=True)
    # The folders the program keeps for itself are out of the page's reach, wherever they are.
    kept = [os.path.join(folder, name) for folder, names, _ in os.walk(home) for name in names
            if name in ("sqlite-temp", "webkit")]
    assert kept, "the program keeps no folder of its own"
    for folder in kept:
        answer = session.invoke("plugin:fs|remove", {"path": folder, "options": {"recursive": True}})
        assert "error" in answer and os.path.isdir(folder), (folder, answer)
    assert session.invoke("plugin:sql|load", {"db": "sqlite:fuzz-temp-2.db"}) == {"ok": "sqlite:fuzz-temp-2.db"}
    # A sort too large for memory, with temporary storage in files: while it runs, every temporary file the
    # program holds open lies in a folder of the program's own outside the page's scope.
    for name in (db, "sqlite:fuzz-temp-2.db"):
        assert "ok" in session.invoke("plugin:sql|execute", {"db": name, "query": "PRAGMA temp_store = FILE", "values": []})
        session.start_invoke(f"sort {name}", "plugin:sql|select", {"db": name, "values": [], "query":
                             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c LIMIT 1500000) "
                             "SELECT x FROM c ORDER BY randomblob(64) LIMIT 1 OFFSET 1400000"})
    pid = program_pid(session)
    folders = set()
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and len(session.script("arguments[0](Object.keys(window.__e2e || {}))")) < 2:
        for descriptor in os.listdir(f"/proc/{pid}/fd"):
            try:
                target = os.readlink(f"/proc/{pid}/fd/{descriptor}")
            except OSError:
                continue
            if "etilqs_" in target:
                folders.add(os.path.dirname(target.removesuffix(" (deleted)")))
        time.sleep(0.02)
    for name in (db, "sqlite:fuzz-temp-2.db"):
        assert "ok" in session.answer_of(f"sort {name}", timeout=60), session.answer_of(f"sort {name}")
    assert folders, "no temporary file was seen"
    for folder in folders:
        assert folder.startswith(home + "/") and not folder.startswith(local + "/") and folder != local, (folder, local)
        assert os.path.isdir(folder), folder


def png_of(width, height, grey=False):
    """A valid PNG of one colour (RGBA, or one grey channel): a few kilobytes that take a while to decode into
    width * height * 4 bytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = (b"\0" + (b"\x80" if grey else b"\x20\x40\x60\xff") * width) * height
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0 if grey else 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9 if grey else 6)) + chunk(b"IEND", b""))


def blurred_svg(layers):
    """A few hundred bytes of vector image that take a long time to draw."""
    blur = "".join("<feGaussianBlur stdDeviation='500'/>" for _ in range(layers))
    return (f"<svg xmlns='http://www.w3.org/2000/svg' width='4000' height='4000'><filter id='f'>{blur}</filter>"
            "<rect width='4000' height='4000' filter='url(#f)'/></svg>").encode()


@bounded_case
def test_slow_images_never_hold_the_main_thread(session):
    slow = [list(blurred_svg(8)), list(b"<?xml version='1.0'?>" + blurred_svg(12)), list(png_of(4096, 4096)),
            list(png_of(16384, 2048)), list(png_of(5000, 5000))]
    probe = session.script(f"""
        const done = arguments[arguments.length - 1];
        const invoke = window.{ipc_e2e.INTERNALS}.invoke;
        (async () => {{
          const answers = arguments[0].map((bytes) => invoke('plugin:image|from_bytes', new Uint8Array(bytes))
            .then((rid) => typeof rid, (error) => String(error).slice(0, 120)));
          // How long a call that does nothing takes to come back while the images are read.
          const delays = [];
          for (let i = 0; i < 40; i++) {{
            const started = performance.now();
            await invoke('plugin:app|version');
            delays.push(performance.now() - started);
            await new Promise((resolve) => setTimeout(resolve, 25));
          }}
          done({{ delays, answers: await Promise.all(answers) }});
        }})();
    """, slow)
    slowest = max(probe["delays"])
    print(f"[fuzz] main thread while slow images are read: slowest answer {slowest:.0f} ms; images: {probe['answers']}",
          flush=True)
    assert slowest < 1000, probe
    assert probe["answers"][0].startswith("unsupported image format"), probe
    assert probe["answers"][2] == "number", probe
    assert session.invoke("plugin:app|version") == {"ok": "1.2.0"}


# --- what a page can make the program keep, taken until refused under a memory bound ---------------

# Collects answers of calls started at once, and how long a call that does nothing (the canary) took
# while they ran. arguments: [[command, payload or {bytes: n} for a raw body], ...], canary rounds.
TAKE_AND_PROBE = f"""
    const [calls, rounds] = arguments;
    const done = arguments[arguments.length - 1];
    const invoke = window.{ipc_e2e.INTERNALS}.invoke;
    (async () => {{
      const answers = calls.map(([command, payload]) => invoke(command, payload && payload.bytes !== undefined
          ? new Uint8Array(payload.bytes) : payload)
        .then((value) => ['ok', typeof value === 'number' ? value : typeof value],
              (error) => ['error', String(error).slice(0, 160)]));
      const delays = [];
      for (let i = 0; i < rounds; i++) {{
        const started = performance.now();
        await invoke('plugin:app|version');
        delays.push(Math.round(performance.now() - started));
        await new Promise((resolve) => setTimeout(resolve, 50));
      }}
      done({{ delays, answers: await Promise.all(answers) }});
    }})();
"""


def take_and_probe(session, calls, rounds=10):
    session.command("POST", "/timeouts", {"script": 600 * 1000})
    return session.script(TAKE_AND_PROBE, calls, rounds)


def until_refused(session, command, payload, most):
    """Calls `command` one call after the other until it is refused; answers the results and the refusal.
    "#N#" in the payload's texts becomes the number of the call."""
    return session.script(f"""
        const [command, payload, most] = arguments;
        const done = arguments[arguments.length - 1];
        const invoke = window.{ipc_e2e.INTERNALS}.invoke;
        const numbered = JSON.stringify(payload);
        (async () => {{
          const kept = [];
          for (let i = 0; i < most; i++) {{
            const body = Array.isArray(payload) ? new Uint8Array(payload) : JSON.parse(numbered.replaceAll('#N#', String(i)));
            const answer = await invoke(command, body)
              .then((value) => ({{ ok: value }}), (error) => ({{ error: String(error) }}));
            if (answer.error) return done({{ kept, refusal: answer.error }});
            kept.push(answer.ok);
          }}
          done({{ kept, refusal: null }});
        }})();
    """, command, payload, most)


@bounded_case
def test_everything_a_page_keeps_is_refused_past_its_bound_under_a_memory_bound_while_a_canary_answers(session):
    pid = program_pid(session)
    session.command("POST", "/timeouts", {"script": 600 * 1000})
    slowest = []

    def canary():
        started = time.monotonic()
        assert session.invoke("plugin:app|version") == {"ok": "1.2.0"}, session.stderr_text()[-2000:]
        slowest.append(time.monotonic() - started)

    # A request with a key of the right form but the wrong value is never read: the body stays with the web view.
    before = peak_memory_bytes(pid)
    session.script(f"""
        const headers = {{ 'Content-Type': 'application/octet-stream', '{NAMES["callbackHeader"]}': '1',
          '{NAMES["errorHeader"]}': '2', '{NAMES["invokeKeyHeader"]}': 'aaaaaaaaaaaaaaaaaaaa' }};
        for (let i = 0; i < 2; i++)
          fetch('{NAMES["ipcScheme"]}://localhost/plugin%3Asql%7Cload', {{ method: 'POST', headers,
            body: new Uint8Array(200 * 1024 * 1024) }}).catch(() => null);
        arguments[arguments.length - 1](true);
    """)
    time.sleep(3)
    canary()
    # The web view itself keeps about 1.6 times the bodies it sends (400 MB here, 630 MB measured); reading them
    # whole into the program would add some 380 MB more for each (its buffer doubling up to 256 MB).
    read_for_nothing = peak_memory_bytes(pid) - before
    # A body past the bound is refused with its own key too.
    large = take_and_probe(session, [["plugin:fs|write_file", {"bytes": 300 * 1024 * 1024}]], rounds=1)
    assert large["answers"][0][0] == "error" and "larger than" in large["answers"][0][1], large

    # Decoded images: 128 MiB each, kept until closed.
    grey = list(png_of(16384, 2048, grey=True))
    images = until_refused(session, "plugin:image|from_bytes", grey, 40)
    canary()
    assert images["refusal"] and "bytes" in images["refusal"] and len(images["kept"]) <= 8, images["refusal"]
    for rid in images["kept"]:
        assert "ok" in session.invoke("plugin:resources|close", {"rid": rid})
    handles = until_refused(session, "plugin:image|new", {"rgba": [0, 0, 0, 0], "width": 1, "height": 1}, 5000)
    assert handles["refusal"] and "at most" in handles["refusal"] and len(handles["kept"]) < 1000, handles["refusal"]
    for rid in handles["kept"]:
        assert "ok" in session.invoke("plugin:resources|close", {"rid": rid})
    # Open files.
    local = session.invoke("plugin:path|resolve_directory", {"directory": 15})["ok"]
    os.makedirs(local, exist_ok=True)
    with open(os.path.join(local, "kept.txt"), "w") as handle:
        handle.write("kept")
    files = until_refused(session, "plugin:fs|open", {"path": os.path.join(local, "kept.txt"), "options": {"read": True}}, 5000)
    assert files["refusal"] and "at most" in files["refusal"] and len(files["kept"]) < 1000, files["refusal"]
    canary()
    # Event listeners, with names and labels as long as a body allows refused at once.
    long_name = take_and_probe(session, [["plugin:event|listen", {"event": "e" * 5000, "target": {"kind": "Any"}, "handler": 1}],
                                         ["plugin:event|listen", {"event": "kept", "handler": 1,
                                                                  "target": {"kind": "Window", "label": "w" * 5000}}]],
                               rounds=1)
    assert [answer[0] for answer in long_name["answers"]] == ["error", "error"], long_name
    listeners = until_refused(session, "plugin:event|listen", {"event": "kept-#N#", "target": {"kind": "Any"}, "handler": 1}, 5000)
    assert listeners["refusal"] and "at most" in listeners["refusal"] and len(listeners["kept"]) <= 1000, listeners["refusal"]
    for n, event_id in enumerate(listeners["kept"][:10]):
        assert "ok" in session.invoke("plugin:event|unlisten", {"event": f"kept-{n}", "eventId": event_id})
    assert "ok" in session.invoke("plugin:event|listen", {"event": "kept", "target": {"kind": "Any"}, "handler": 1})
    # Secrets kept in memory (no credential store is reachable here), each of them large.
    secrets = until_refused(session, "plugin:credentials|set", {"service": "fuzz", "account": "a-#N#", "value": "s" * 1000000}, 1000)
    assert secrets["refusal"] and "at most" in secrets["refusal"] and len(secrets["kept"]) <= 64, secrets["refusal"]
    canary()
    # Databases: a few per page, and the app's own store always.
    names = [f"sqlite:kept-{n}.db" for n in range(200)]
    loaded = session.script(f"""
        const done = arguments[arguments.length - 1];
        (async () => {{
          const answers = [];
          for (const db of arguments[0]) answers.push(await window.{ipc_e2e.INTERNALS}.invoke('plugin:sql|load', {{ db }})
            .then(() => 'ok', (error) => String(error)));
          done(answers);
        }})();
    """, names)
    held = [name for name, answer in zip(names, loaded) if answer == "ok"]
    store = "sqlite:tourvane.db"
    assert 0 < len(held) <= 16 and "too many databases" in loaded[-1], loaded[-3:]
    assert_the_store_works(session)
    canary()

    # Sixteen answers of 64 MB texts at once, over every database held and the store: one budget for them all
    # (texts rather than blobs, which the page would read as arrays of numbers, a minute each).
    sixteen = (held + [store] + held + [store])[:16]
    blobs = take_and_probe(session, [["plugin:sql|select", {"db": db, "query": "SELECT hex(randomblob(32000000)) AS b",
                                                            "values": []}] for db in sixteen], rounds=20)
    print(f"[fuzz] sixteen large answers at once: {[answer[1][:60] for answer in blobs['answers']]}", flush=True)
    slowest.append(max(blobs["delays"]) / 1000)
    # Single calls that work on huge texts, on the app's own store: answered, and the store answers meanwhile.
    long_text = "printf('%.*c', 8000000, 'a')"
    pattern = "printf('%.*c', 40000, 'a') || 'b'"
    bombs = [f"SELECT instr({long_text}, printf('%.*c', 4000000, 'a') || 'b') AS n",
             f"SELECT {long_text} LIKE '%' || {pattern} AS n", f"SELECT {long_text} GLOB '*' || {pattern} AS n",
             f"SELECT length(replace({long_text}, {pattern}, 'x')) AS n",
             f"SELECT length(trim({long_text}, {pattern})) AS n", "SELECT length(printf('%*d', 2147483000, 1)) AS n",
             "SELECT length(format('%.*c', 2000000000, 'x')) AS n"]
    started = time.monotonic()
    answered = take_and_probe(session, [["plugin:sql|select", {"db": store, "query": query, "values": []}] for query in bombs]
                              + [["plugin:sql|select", {"db": store, "query": "SELECT count(*) AS n FROM kept", "values": []}]],
                              rounds=10)
    took = time.monotonic() - started
    print(f"[fuzz] single calls over huge texts: {answered['answers']} in {took:.1f} s", flush=True)
    assert answered["answers"][-1][0] == "ok", answered
    assert took < 30, took
    slowest.append(max(answered["delays"]) / 1000)
    canary()
    print(f"[fuzz] under a bounded address space: images kept {len(images['kept'])}, handles "
          f"{len(handles['kept'])}, open files {len(files['kept'])}, listeners {len(listeners['kept'])}, secrets in memory "
          f"{len(secrets['kept'])}, databases {len(held)}; a wrong key's body read "
          f"{read_for_nothing} bytes; slowest canary {max(slowest):.2f} s", flush=True)
    assert "stopped on an unexpected error" not in session.stderr_text()
    assert read_for_nothing < 850 * 1024 * 1024, read_for_nothing
    assert max(slowest) < 1, slowest



CASES = [
    test_random_calls_are_all_answered_and_the_program_lives_on,
    test_every_sql_function_pragma_and_module_of_the_installed_sqlite_leaves_the_program_whole,
    test_statements_with_large_answers_end_in_time_with_an_error_and_the_store_answers_meanwhile,
    test_changing_every_file_the_program_keeps_in_the_page_scope_keeps_temporary_files_where_they_belong,
    test_slow_images_never_hold_the_main_thread,
    test_everything_a_page_keeps_is_refused_past_its_bound_under_a_memory_bound_while_a_canary_answers,
]


def main():
    return e2e_support.run_cases(CASES, "shell-fuzz-e2e",
                                 "shell.fuzz-e2e", "fuzz", ipc_e2e.RESULTS_DIR)


if __name__ == "__main__":
    sys.exit(main())
