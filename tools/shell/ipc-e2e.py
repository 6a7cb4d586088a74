#!/usr/bin/env python3
"""End-to-end tests of the IPC bridge and the native services in a real window (run under
xvfb-run). The program is driven through WebKitGTK's WebDriver: scripts in the embedded front
end's page call native commands through the internals object, and xdotool answers the dialogs.
Results go to $TOURVANE_RESULTS_DIR/shell-ipc-e2e.xml as JUnit XML.

TOURVANE_BINARY picks the program (default build/shell/tourvane).
"""

import contextlib
import json
import os
import sqlite3
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e  # noqa: E402  the shell's own driver helpers
import e2e_support  # noqa: E402

ROOT = e2e.ROOT
RESULTS_DIR = e2e.RESULTS_DIR
with open(os.path.join(ROOT, "context", "ipc-names.json")) as names_file:
    NAMES = json.load(names_file)
INTERNALS = NAMES["internalsObject"]
IDENTIFIER = "com.tourvane.desktop"


class ShellSession(e2e_support.WebDriverSession):
    """A WebDriver session whose program runs in a scratch home we know, with its standard
    error collected in a file. A caller may pass the environment (to start again in the same
    home) and the program to launch (a wrapper around the real one)."""

    def __init__(self, environment=None, binary=None):
        self.environment = environment or e2e.scratch_environment()
        self.stderr_path = os.path.join(self.environment["HOME"], "stderr.log")
        self.stderr_file = open(self.stderr_path, "a")
        super().__init__(self.environment, binary or e2e.BINARY, self.stderr_file)
        try:
            self.wait_for_bridge()
        except BaseException:
            # A session whose page never became ready ends here, or its window would stay on the screen and take
            # the keys and clicks meant for the next case's window.
            self.close()
            raise

    def wait_for_bridge(self):
        deadline = time.monotonic() + e2e_support.START_TIMEOUT
        seen = None
        while time.monotonic() < deadline:
            try:
                # The front end routes to its first page by a navigation of its own: wait for it.
                seen = self.script(f"arguments[0]({{ bridge: typeof window.{INTERNALS}?.invoke, state: document.readyState, hash: location.hash, address: location.href }})")
                if seen["bridge"] == "function" and seen["state"] == "complete" and seen["hash"].startswith("#/"):
                    return
            except Exception as error:
                seen = f"the page did not answer: {error}"
            time.sleep(0.2)
        raise AssertionError(f"the page never got the IPC bridge (last seen: {seen}); the page: {self.page_state()}; "
                             "stderr:\n" + self.stderr_text())

    def page_state(self):
        """What the page shows and which of its files never arrived, for a report of a page that never became ready."""
        try:
            return self.script("""arguments[0]({
                text: document.body?.innerText.slice(0, 300),
                unfinished: performance.getEntriesByType('resource').filter((entry) => !entry.responseEnd).map((entry) => entry.name),
                files: performance.getEntriesByType('resource').length,
            })""")
        except Exception as error:
            return f"unreadable: {error}"

    def invoke(self, command, payload=None, options=None):
        """Calls a command from the page; answers {"ok": value} or {"error": value}."""
        return self.script(f"""
            const done = arguments[arguments.length - 1];
            window.{INTERNALS}.invoke(arguments[0], arguments[1] ?? undefined, arguments[2] ?? undefined)
              .then((value) => done({{ ok: value instanceof ArrayBuffer ? Array.from(new Uint8Array(value)) : value }}),
                    (error) => done({{ error }}));
        """, command, payload, options)

    def start_invoke(self, name, command, payload):
        """Starts a command without waiting; its answer lands in window.__e2e[name]."""
        self.script(f"""
            window.__e2e = window.__e2e || {{}};
            window.{INTERNALS}.invoke(arguments[0], arguments[1]).then(
              (value) => {{ window.__e2e[arguments[2]] = {{ ok: value }}; }},
              (error) => {{ window.__e2e[arguments[2]] = {{ error }}; }});
            arguments[arguments.length - 1](true);
        """, command, payload, name)

    def answer_of(self, name, timeout=20):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            answer = self.script("arguments[1]((window.__e2e || {})[arguments[0]] ?? null)", name)
            if answer is not None:
                return answer
            time.sleep(0.2)
        raise AssertionError(f"no answer for {name}")

    def close(self):
        # After a restart the automated process is gone and ending the session may fail.
        try:
            self.command("DELETE", "")
        except Exception:
            pass
        finally:
            self.driver.terminate()
            self.driver.wait(timeout=10)
            self.stderr_file.close()

    def config_folder(self):
        return os.path.join(self.environment["XDG_DATA_HOME"], IDENTIFIER)

    def stderr_text(self):
        self.stderr_file.flush()
        with open(self.stderr_path, errors="replace") as handle:
            return handle.read()


def answer_dialog(title, keys, timeout=20):
    """Answers the native dialog titled `title` with `keys`, once it shows (within `timeout` seconds), and
    waits for it to go. Keys that reach the dialog before it takes them (a busy machine) are pressed again."""
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True, timeout=timeout).stdout.split()
    assert found, f"no dialog titled {title}"
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while found[0] in e2e.visible_windows(f"^{title}$"):
        assert time.monotonic() < deadline, f"the dialog titled {title} did not take {keys}"
        subprocess.run(["xdotool", "windowfocus", "--sync", found[0]], check=True, timeout=10)
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=10)
        with contextlib.suppress(AssertionError):
            e2e_support.wait_until(lambda: found[0] not in e2e.visible_windows(f"^{title}$"), f"{title} closing", timeout=10)


def session_case(function):
    def run():
        session = ShellSession()
        try:
            function(session)
        finally:
            session.close()
    run.__name__ = function.__name__
    return run


# --- cases -----------------------------------------------------------------------------------

@session_case
def test_sql_load_execute_select_on_a_real_database_file(session):
    # A database of its own: the page's store is busy creating its tables in tourvane.db at start.
    db = session.invoke("plugin:sql|load", {"db": "sqlite:ipc-check.db"})
    assert db == {"ok": "sqlite:ipc-check.db"}, db
    created = session.invoke("plugin:sql|execute", {"db": "sqlite:ipc-check.db", "values": [],
                                                     "query": "CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, score REAL, data BLOB)"})
    assert created == {"ok": [0, 0]}, created
    inserted = session.invoke("plugin:sql|execute", {"db": "sqlite:ipc-check.db", "query": "INSERT INTO people (name, score, data) VALUES (?, ?, x'0102')",
                                                      "values": ["Ann", 2.5]})
    assert inserted == {"ok": [1, 1]}, inserted
    rows = session.invoke("plugin:sql|select", {"db": "sqlite:ipc-check.db", "query": "SELECT id, name, score, data FROM people", "values": []})
    assert rows == {"ok": [{"id": 1, "name": "Ann", "score": 2.5, "data": [1, 2]}]}, rows
    failed = session.invoke("plugin:sql|execute", {"db": "sqlite:ipc-check.db", "query": "CREATE TABLE people (x)", "values": []})
    assert "already exists" in failed.get("error", ""), failed
    not_loaded = session.invoke("plugin:sql|select", {"db": "sqlite:other.db", "query": "SELECT 1", "values": []})
    assert not_loaded == {"error": "database sqlite:other.db not loaded"}, not_loaded
    # The file is a real SQLite database in the configuration folder.
    path = os.path.join(session.config_folder(), "ipc-check.db")
    with sqlite3.connect(path) as connection:
        assert connection.execute("SELECT name FROM people").fetchall() == [("Ann",)]


@session_case
def test_sql_execute_batch_writes_every_row_to_the_file_in_one_call(session):
    db = "sqlite:ipc-batch.db"
    session.invoke("plugin:sql|load", {"db": db})
    session.invoke("plugin:sql|execute", {"db": db, "values": [], "query": "CREATE TABLE t (id TEXT PRIMARY KEY, n REAL NOT NULL)"})
    # As the front end sends it: the bytes of the arguments' JSON text; one row breaks a constraint alone.
    answer = session.script(f"""
        const done = arguments[arguments.length - 1];
        const rows = Array.from({{ length: 2500 }}, (_, n) => ['r' + n, n === 7 ? null : n]);
        const body = new TextEncoder().encode(JSON.stringify({{ db: arguments[0], statements: [{{ query: 'INSERT INTO t (id, n) VALUES (?, ?)', rows }}] }}));
        window.{INTERNALS}.invoke('plugin:sql|execute_batch', body).then(
          (value) => done({{ ok: [value[0].length, value[0][0], value[0][6], typeof value[0][7]] }}), (error) => done({{ error }}));
    """, db)
    assert answer == {"ok": [2500, [1, 1], [1, 7], "string"]}, answer
    counted = session.invoke("plugin:sql|select", {"db": db, "values": [], "query": "SELECT COUNT(*) AS n, SUM(n) AS total FROM t"})
    assert counted == {"ok": [{"n": 2499, "total": sum(range(2500)) - 7}]}, counted
    # Plain JSON arguments work too.
    deleted = session.invoke("plugin:sql|execute_batch", {"db": db, "statements": [{"query": "DELETE FROM t WHERE id = ?", "rows": [["r1"], ["none"]]}]})
    assert [result[0] for result in deleted["ok"][0]] == [1, 0], deleted


@session_case
def test_a_body_of_megabytes_reaches_the_service_whole(session):
    db = "sqlite:ipc-large-body.db"
    session.invoke("plugin:sql|load", {"db": db})
    session.invoke("plugin:sql|execute", {"db": db, "values": [], "query": "CREATE TABLE t (id TEXT PRIMARY KEY, v TEXT)"})
    # About 5 MB of JSON: far more than one read of the body stream gives at a time.
    answer = session.script(f"""
        const done = arguments[arguments.length - 1];
        const rows = Array.from({{ length: 2000 }}, (_, n) => ['r' + n, String(n % 10).repeat(2500) + '|' + n]);
        const body = new TextEncoder().encode(JSON.stringify({{ db: arguments[0], statements: [{{ query: 'INSERT INTO t (id, v) VALUES (?, ?)', rows }}] }}));
        window.{INTERNALS}.invoke('plugin:sql|execute_batch', body).then(
          (value) => done({{ ok: [body.length > 5000000, value[0].length] }}), (error) => done({{ error }}));
    """, db)
    assert answer == {"ok": [True, 2000]}, answer
    stored = session.invoke("plugin:sql|select", {"db": db, "values": [], "query": "SELECT COUNT(*) AS n, SUM(length(v)) AS size FROM t"})
    assert stored == {"ok": [{"n": 2000, "size": sum(2501 + len(str(n)) for n in range(2000))}]}, stored
    last = session.invoke("plugin:sql|select", {"db": db, "values": ["r1999"], "query": "SELECT v FROM t WHERE id = ?"})
    assert last == {"ok": [{"v": "9" * 2500 + "|1999"}]}, last


@session_case
def test_refusals_answer_their_texts(session):
    cases = [
        ("plugin:process|exit", {"code": 3}, "Command plugin:process|exit not allowed by ACL"),
        ("plugin:fs|lstat", {"path": "/"}, "Command plugin:fs|lstat not allowed by ACL"),
        ("plugin:sql", {}, "Command plugin:sql not allowed by ACL"),
        ("plugin:tray|new", {}, "plugin tray not found"),
        ("load", {}, "Command load not found"),
        ("plugin:shell|open", {"path": "file:///etc/passwd"},
         "Scoped command argument at position 0 was found, but failed regex validation ^((mailto:\\w+)|(tel:\\w+)|(https?://\\w+)).+"),
        ("plugin:opener|open_url", {"url": "file:///etc/passwd"}, "Not allowed to open url file:///etc/passwd"),
        ("plugin:fs|read_file", {"path": "/etc/passwd"}, "forbidden path: /etc/passwd"),
    ]
    for command, payload, expected in cases:
        answer = session.invoke(command, payload)
        assert answer == {"error": expected}, (command, answer)
    bad_argument = session.invoke("plugin:sql|load", {"db": 5})
    assert bad_argument["error"].startswith("invalid args `db` for command `load`"), bad_argument


@session_case
def test_a_wrong_invoke_key_gets_no_answer_and_one_line(session):
    outcome = session.script(f"""
        const done = arguments[arguments.length - 1];
        const request = fetch('ipc://localhost/' + encodeURIComponent('plugin:sql|load'), {{
          method: 'POST', body: JSON.stringify({{ db: 'sqlite:stolen.db' }}),
          headers: {{ 'Content-Type': 'application/json', [arguments[0]]: '00000000000000000000',
                     [arguments[1]]: '1', [arguments[2]]: '2' }} }}).then(() => 'answered', () => 'failed');
        Promise.race([request, new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000))]).then(done);
    """, NAMES["invokeKeyHeader"], NAMES["callbackHeader"], NAMES["errorHeader"])
    assert outcome == "no answer", (outcome, session.stderr_text())
    lines = [line for line in session.stderr_text().splitlines() if "invoke key did not match" in line]
    assert len(lines) == 1, session.stderr_text()
    assert not os.path.exists(os.path.join(session.config_folder(), "stolen.db"))
    # The same request with the page's own key (through invoke) is answered.
    assert session.invoke("plugin:sql|load", {"db": "sqlite:own.db"}) == {"ok": "sqlite:own.db"}


@session_case
def test_the_scheme_handler_refuses_malformed_requests_with_status_and_text(session):
    key_header, callback_header, error_header = NAMES["invokeKeyHeader"], NAMES["callbackHeader"], NAMES["errorHeader"]
    results = session.script("""
        const done = arguments[arguments.length - 1];
        const [keyHeader, callbackHeader, errorHeader] = arguments;
        const address = 'ipc://localhost/' + encodeURIComponent('plugin:path|join');
        const ids = { [callbackHeader]: '1', [errorHeader]: '2', [keyHeader]: 'x' };
        const cases = {
          get: [address, { method: 'GET' }],
          noKey: [address, { method: 'POST', body: '{}', headers: { 'Content-Type': 'application/json', [callbackHeader]: '1', [errorHeader]: '2' } }],
          badContentType: [address, { method: 'POST', body: '{}', headers: { 'Content-Type': 'not a type' } }],
          otherContentType: [address, { method: 'POST', body: '<x/>', headers: { ...ids, 'Content-Type': 'text/xml' } }],
          badCallback: [address, { method: 'POST', body: '{}', headers: { ...ids, 'Content-Type': 'application/json', [callbackHeader]: '-1' } }],
        };
        (async () => {
          const answers = {};
          for (const [name, [url, init]] of Object.entries(cases)) {
            const response = await fetch(url, init);
            answers[name] = [response.status, await response.text()];
          }
          done(answers);
        })().catch((error) => done({ error: String(error) }));
    """, key_header, callback_header, error_header)
    assert results["get"] == [405, "only POST and OPTIONS are allowed"], results
    assert results["noKey"] == [500, f"missing {key_header} header"], results
    assert results["badContentType"] == [500, "unknown content type"], results
    assert results["otherContentType"] == [500, "content type text/xml is not implemented"], results
    assert results["badCallback"] == [500, f"{callback_header} header value must be a numeric string"], results
    # A well-formed head with a key that is not the page's: the body is never read, so even one that is not JSON
    # gets no answer.
    unread = session.script("""
        const done = arguments[arguments.length - 1];
        const [keyHeader, callbackHeader, errorHeader] = arguments;
        const request = fetch('ipc://localhost/' + encodeURIComponent('plugin:path|join'), {
          method: 'POST', body: '{', headers: { 'Content-Type': 'application/json', [keyHeader]: 'x',
                                               [callbackHeader]: '1', [errorHeader]: '2' } }).then(() => 'answered', () => 'failed');
        Promise.race([request, new Promise((resolve) => setTimeout(() => resolve('no answer'), 2000))]).then(done);
    """, key_header, callback_header, error_header)
    assert unread == "no answer", unread


@session_case
def test_confirm_dialog_answers_the_users_choice(session):
    session.start_invoke("yes", "plugin:dialog|confirm", {"message": "Delete the tour?", "title": "E2E confirm", "kind": "warning"})
    answer_dialog("E2E confirm", "Return")
    yes = session.answer_of("yes")
    assert yes == {"ok": True}, yes
    session.start_invoke("no", "plugin:dialog|confirm", {"message": "Delete the tour?", "title": "E2E confirm"})
    answer_dialog("E2E confirm", "Escape")
    assert session.answer_of("no") == {"ok": False}


@session_case
def test_save_dialog_grants_the_chosen_file_for_write_file(session):
    downloads = os.path.join(session.environment["HOME"], "Downloads")
    os.makedirs(downloads, exist_ok=True)
    folder = session.invoke("plugin:path|resolve_directory", {"directory": 7})
    assert folder == {"ok": downloads}, folder
    target = os.path.join(downloads, "report.csv")
    refused = session.script(f"""
        const done = arguments[arguments.length - 1];
        window.{INTERNALS}.invoke('plugin:fs|write_file', new Uint8Array([65, 66]), {{ headers: {{ path: encodeURIComponent(arguments[0]) }} }})
          .then((value) => done({{ ok: value }}), (error) => done({{ error }}));
    """, target)
    assert refused == {"error": f"forbidden path: {target}"}, refused
    session.start_invoke("save", "plugin:dialog|save",
                         {"options": {"defaultPath": target, "filters": [{"name": "CSV", "extensions": ["csv"]}]}})
    answer_dialog("Save File", "Return")
    assert session.answer_of("save") == {"ok": target}
    written = session.script(f"""
        const done = arguments[arguments.length - 1];
        window.{INTERNALS}.invoke('plugin:fs|write_file', new Uint8Array([97, 44, 98, 10]), {{ headers: {{ path: encodeURIComponent(arguments[0]) }} }})
          .then((value) => done({{ ok: value }}), (error) => done({{ error }}));
    """, target)
    assert written == {"ok": None}, written
    with open(target, "rb") as handle:
        assert handle.read() == b"a,b\n"
    read_back = session.invoke("plugin:fs|read_file", {"path": target})
    assert read_back == {"ok": [97, 44, 98, 10]}, read_back


@session_case
def test_local_data_folder_and_credentials(session):
    local = session.invoke("plugin:path|resolve_directory", {"directory": 15})["ok"]
    attachments = session.invoke("plugin:path|join", {"paths": [local, "attachments"]})["ok"]
    assert session.invoke("plugin:fs|mkdir", {"path": attachments, "options": {"recursive": True}}) == {"ok": None}
    assert os.path.isdir(attachments)
    assert session.invoke("plugin:credentials|set", {"service": "tourvane", "account": "session", "value": "token-1"}) == {"ok": None}
    assert session.invoke("plugin:credentials|get", {"service": "tourvane", "account": "session"}) == {"ok": "token-1"}
    assert session.invoke("plugin:credentials|delete", {"service": "tourvane", "account": "session"}) == {"ok": None}
    assert session.invoke("plugin:credentials|get", {"service": "tourvane", "account": "session"}) == {"ok": None}
    assert "token-1" not in session.stderr_text()
    # Without a Secret Service in the test session the tokens stay in memory, with one warning.
    assert session.stderr_text().count("[Credentials]") <= 1, session.stderr_text()


@session_case
def test_service_page_scripts_are_in_place(session):
    facts = session.script(f"""
        const done = arguments[arguments.length - 1];
        const internals = window.{INTERNALS};
        setTimeout(() => done({{
          sep: internals.plugins.path.sep, delimiter: internals.plugins.path.delimiter,
          permission: window.Notification.permission,
          confirmIsAsync: window.confirm('x') instanceof Promise,
          metadata: internals.metadata.currentWindow.label,
          keyInGlobals: Object.getOwnPropertyNames(window).filter((name) => /invokeKey/i.test(name)),
          invokeDescriptor: Object.getOwnPropertyDescriptor(internals, 'invoke').writable,
        }}), 500);
    """)
    subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tourvane$"], capture_output=True, timeout=10)
    assert facts == {"sep": "/", "delimiter": ":", "permission": "granted", "confirmIsAsync": True, "metadata": "main",
                     "keyInGlobals": [], "invokeDescriptor": False}, facts
    # Assigning the permission from the page throws.
    thrown = session.script("try { window.Notification.permission = 'denied'; arguments[0]('no error'); } catch (e) { arguments[0](e.message); }")
    assert thrown == "Readonly property", thrown


@session_case
def test_after_a_failed_scheme_request_calls_go_through_posted_messages(session):
    result = session.script(f"""
        const done = arguments[arguments.length - 1];
        const invoke = window.{INTERNALS}.invoke;
        const realFetch = window.fetch;
        let schemeRequests = 0;
        window.fetch = (address, init) => {{
          if (String(address).startsWith('ipc:')) {{ schemeRequests += 1; return Promise.reject(new TypeError('blocked')); }}
          return realFetch(address, init);
        }};
        (async () => {{
          const joined = await invoke('plugin:path|join', {{ paths: ['a', 'b'] }});
          const loaded = await invoke('plugin:sql|load', {{ db: 'sqlite:posted.db' }});
          const refused = await invoke('plugin:process|exit', {{ code: 1 }}).catch((error) => error);
          done({{ joined, loaded, refused, schemeRequests }});
        }})().catch((error) => done({{ error: String(error) }}));
    """)
    assert result == {"joined": "a/b", "loaded": "sqlite:posted.db", "refused": "Command plugin:process|exit not allowed by ACL",
                      "schemeRequests": 1}, result
    assert os.path.exists(os.path.join(session.config_folder(), "posted.db"))


@session_case
def test_a_posted_message_is_read_only_after_its_key_and_within_the_bound(session):
    # Building and posting some 90 MB of text takes the page a while on a loaded machine.
    session.command("POST", "/timeouts", {"script": 600 * 1000})
    outcome = session.script(f"""
        const done = arguments[arguments.length - 1];
        const internals = window.{INTERNALS};
        const realFetch = window.fetch;
        window.fetch = (address, init) => String(address).startsWith('ipc:') ? Promise.reject(new TypeError('blocked')) : realFetch(address, init);
        const stolen = [];
        const callback = internals.transformCallback((value) => stolen.push(['callback', value]), true);
        const error = internals.transformCallback((value) => stolen.push(['error', value]), true);
        // Another key in front of a payload that cannot be parsed: nothing of it is read past the key.
        window.webkit.messageHandlers.ipc.postMessage(JSON.stringify({{ [arguments[0]]: '00000000000000000000', callback, error,
          cmd: 'plugin:path|join' }}).slice(0, -1) + ', "payload": ' + '['.repeat(600) + '}}');
        (async () => {{
          await internals.invoke('plugin:path|join', {{ paths: ['a'] }});
          const large = await internals.invoke('plugin:app|version', {{ pad: 'x'.repeat(90 * 1024 * 1024) }}).catch((e) => e);
          const after = await internals.invoke('plugin:path|join', {{ paths: ['a', 'b'] }});
          done({{ stolen, large: String(large).slice(0, 100), after }});
        }})().catch((failure) => done({{ failed: String(failure) }}));
    """, NAMES["invokeKeyField"])
    assert outcome == {"stolen": [], "large": "the posted message is longer than 89478485 characters", "after": "a/b"}, outcome
    lines = [line for line in session.stderr_text().splitlines() if "invoke key did not match" in line]
    assert len(lines) == 1 and "posted message" in lines[0], session.stderr_text()


def processes_of_home(home):
    """Process ids of the program running with this scratch HOME."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath(f"/proc/{entry}/exe") != os.path.realpath(e2e.BINARY):
                continue
            with open(f"/proc/{entry}/environ", "rb") as handle:
                if f"HOME={home}".encode() in handle.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            continue
    return found


@session_case
def test_restart_starts_the_program_again(session):
    home = session.environment["HOME"]
    before = processes_of_home(home)
    assert len(before) == 1, before
    try:
        session.start_invoke("restart", "plugin:process|restart", {})
    except Exception:
        pass  # the page may go away before WebDriver hears back
    deadline = time.monotonic() + 30
    while time.monotonic() < deadline and session.stderr_text().count("[Window] created main") < 2:
        time.sleep(0.2)
    try:
        assert session.stderr_text().count("[Window] created main") == 2, session.stderr_text()
        after = processes_of_home(home)
        assert after and before[0] not in after, (before, after)
    finally:
        for pid in processes_of_home(home):
            if pid not in before:
                os.kill(pid, 15)


# A PNG of 66 bytes whose header announces 28000 x 28000 pixels (3 GB once decoded).
ANNOUNCES_3_GB_PNG = [137, 80, 78, 71, 13, 10, 26, 10, 0, 0, 0, 13, 73, 72, 68, 82, 0, 0, 109, 96, 0, 0, 109, 96, 8, 6,
                      0, 0, 0, 147, 185, 129, 34, 0, 0, 0, 9, 73, 68, 65, 84, 120, 156, 99, 0, 0, 0, 1, 0, 1, 94, 255,
                      125, 249, 0, 0, 0, 0, 73, 69, 78, 68, 174, 66, 96, 130]
NESTED_TOO_DEEPLY = "the request body is nested too deeply"


@session_case
def test_hostile_calls_are_refused_and_the_program_answers_on(session):
    session.invoke("plugin:sql|load", {"db": "sqlite:hostile.db"})
    # Each case is built in the page: (command, payload expression, the answer's expected start).
    cases = [
        ("plugin:shell|open", "({ path: 'https://' + 'c'.repeat(300000) })",
         "Scoped command argument at position 0 was found, but failed regex validation"),
        ("plugin:opener|open_url", "({ url: 'https://' + 'c'.repeat(300000) })", "Not allowed to open url https://ccc"),
        ("plugin:sql|execute_batch", "new TextEncoder().encode('['.repeat(500000))", NESTED_TOO_DEEPLY),
        ("plugin:sql|execute_batch", "new TextEncoder().encode('{\"db\": \"sqlite:never.db\", \"statements\": ' + '['.repeat(500000))",
         NESTED_TOO_DEEPLY),
        ("plugin:sql|execute", "({ db: 'sqlite:hostile.db', query: 'SELECT 1;\\u0000', values: [] })",
         "the query holds a NUL character at position 9"),
        ("plugin:sql|select", "({ db: 'sqlite:hostile.db', query: 'SELECT 1;\\u0000', values: [] })",
         "the query holds a NUL character at position 9"),
        ("plugin:sql|execute", "({ db: 'sqlite:hostile.db', query: \"PRAGMA temp_store_directory = '/tmp'\", values: [] })",
         "error returned from database:"),
        ("plugin:window|set_title", "({ value: 'x'.repeat(17 * 1024 * 1024) })",
         "invalid args `value` for command `set_title`: the text is longer than 4096 bytes"),
        ("plugin:image|from_bytes", "new Uint8Array(arguments[0])", "the image is larger than 16384 pixels"),
    ]
    for command, payload, expected in cases:
        answer = session.script(f"""
            const done = arguments[arguments.length - 1];
            window.{INTERNALS}.invoke({json.dumps(command)}, {payload}).then(
              (value) => done({{ ok: value }}), (error) => done({{ error: String(error).slice(0, 200) }}));
        """, ANNOUNCES_3_GB_PNG)
        assert answer.get("error", "").startswith(expected), (command, answer)
    assert session.invoke("plugin:app|version") == {"ok": "1.2.0"}


def test_a_flood_of_notifications_is_answered_in_full_with_busy_beyond_the_queue():
    # The desktop's notification service is a recording stand-in, so every "shown" answer can be matched
    # with a notification the service really got.
    with e2e_support.recording_notification_service(e2e.scratch_environment()) as (environment, record):
        session = ShellSession(environment)
        try:
            answers = session.script(f"""
                const done = arguments[arguments.length - 1];
                const calls = Array.from({{ length: 1000 }}, (_, n) =>
                  window.{INTERNALS}.invoke('plugin:notification|notify', {{ options: {{ title: 'Flood ' + n, body: 'b' }} }})
                    .then(() => 'shown', (error) => error === 'busy' ? 'busy' : 'failed: ' + error));
                Promise.all(calls).then(done);
            """)
            shown = [f"Flood {n}" for n, answer in enumerate(answers) if answer == "shown"]
            others = {answer for answer in answers if answer != "shown"}
            # Every call is answered; those beyond the queue are told "busy", the others are shown, in order.
            assert len(answers) == 1000 and others == {"busy"}, others
            assert len(shown) > 0
            summaries = [notification["summary"] for notification in e2e_support.recorded(record, len(shown))]
            assert summaries == shown, (len(summaries), len(shown), summaries[:3])
            assert session.invoke("plugin:app|version") == {"ok": "1.2.0"}
        finally:
            session.close()


@session_case
def test_a_body_nested_too_deeply_gets_the_same_answer_on_both_transports(session):
    answers = session.script(f"""
        const done = arguments[arguments.length - 1];
        const invoke = window.{INTERNALS}.invoke;
        let nested = 0;
        for (let i = 0; i < 600; i++) nested = [nested];
        (async () => {{
          const scheme = await invoke('plugin:path|join', {{ paths: nested }}).catch((error) => error);
          const realFetch = window.fetch;
          window.fetch = (address, init) => String(address).startsWith('ipc:') ? Promise.reject(new TypeError('blocked')) : realFetch(address, init);
          await invoke('plugin:path|join', {{ paths: ['a'] }});
          const posted = await invoke('plugin:path|join', {{ paths: nested }}).catch((error) => error);
          const after = await invoke('plugin:path|join', {{ paths: ['a', 'b'] }});
          done({{ scheme, posted, after }});
        }})().catch((error) => done({{ failed: String(error) }}));
    """)
    assert answers == {"scheme": NESTED_TOO_DEEPLY, "posted": NESTED_TOO_DEEPLY, "after": "a/b"}, answers


@session_case
def test_closing_the_window_ends_the_program_while_a_statement_still_runs(session):
    home = session.environment["HOME"]
    assert len(processes_of_home(home)) == 1
    session.invoke("plugin:sql|load", {"db": "sqlite:endless.db"})
    session.start_invoke("endless", "plugin:sql|select", {
        "db": "sqlite:endless.db", "values": [],
        "query": "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT COUNT(*) FROM c"})
    try:
        session.start_invoke("close", "plugin:window|close", {})
    except Exception:
        pass  # the page may go before WebDriver hears back
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline and processes_of_home(home):
        time.sleep(0.2)
    assert not processes_of_home(home), "the program still runs: " + session.stderr_text()[-2000:]


CASES = [
    test_service_page_scripts_are_in_place,
    test_sql_load_execute_select_on_a_real_database_file,
    test_sql_execute_batch_writes_every_row_to_the_file_in_one_call,
    test_a_body_of_megabytes_reaches_the_service_whole,
    test_refusals_answer_their_texts,
    test_a_wrong_invoke_key_gets_no_answer_and_one_line,
    test_the_scheme_handler_refuses_malformed_requests_with_status_and_text,
    test_confirm_dialog_answers_the_users_choice,
    test_save_dialog_grants_the_chosen_file_for_write_file,
    test_local_data_folder_and_credentials,
    test_after_a_failed_scheme_request_calls_go_through_posted_messages,
    test_a_posted_message_is_read_only_after_its_key_and_within_the_bound,
    test_restart_starts_the_program_again,
    test_hostile_calls_are_refused_and_the_program_answers_on,
    test_a_flood_of_notifications_is_answered_in_full_with_busy_beyond_the_queue,
    test_a_body_nested_too_deeply_gets_the_same_answer_on_both_transports,
    test_closing_the_window_ends_the_program_while_a_statement_still_runs,
]


def main():
    return e2e_support.run_cases(CASES, "shell-ipc-e2e", "shell.ipc-e2e", "ipc-e2e", RESULTS_DIR)


if __name__ == "__main__":
    sys.exit(main())
