#!/usr/bin/env python3
"""End-to-end tests of the front end inside the real desktop program (run under xvfb-run): the
SQLite store over the shell's SQL service, sign-in against the local backend, and the session
kept in the desktop's credential store (a Secret Service run for the test) across a restart.
The program is driven through WebKitGTK's WebDriver like the IPC tests; the database file and
the keyring are read after the program has ended. Results go to
$TOURVANE_RESULTS_DIR/shell-desktop-e2e.xml as JUnit XML.

Needs the built front end inside build/shell/tourvane and the local backend running
(bash backend/scripts/local.sh start); without the backend the sign-in cases fail.
"""

import atexit
import contextlib
import importlib
import json
import os
import re
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.parse
import urllib.request
import uuid

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e  # noqa: E402  the shell's own driver helpers
import e2e_support  # noqa: E402

ipc_e2e = importlib.import_module("ipc-e2e")

ROOT = e2e.ROOT
WEB = os.path.join(ROOT, "web")
BACKEND_ENV = os.path.join(ROOT, ".local", "backend.env")
DATABASE = "tourvane.db"
# Where the front end keeps its session in the credential store (service, account): the backend
# client's session, and the tokens kept beside the cached session for re-authenticating after an
# offline period.
CREDENTIAL_SERVICE = "com.tourvane.desktop"
SESSION_ACCOUNT = "tourvane-auth-session"
CACHED_TOKENS_ACCOUNT = "current_session"
NO_STORE_WARNING = "[Credentials] no credential store is reachable"
STORE_GLOBAL = "__tourvaneStoreUnderTest"


# --- the program -----------------------------------------------------------------------------

def environment_without_secret_service():
    """A scratch environment whose session bus cannot be reached, so no credential store is."""
    environment = e2e.scratch_environment()
    environment["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=" + os.path.join(environment["HOME"], "no-bus")
    return environment


def wrapper_recording_exit_status(environment):
    """A launcher for WebDriver that runs the program and writes its exit status to a file, so the
    test can see how the program ended although WebDriver started it."""
    status_path = os.path.join(environment["HOME"], "exit-status")
    wrapper = os.path.join(environment["HOME"], "tourvane-recording-status")
    with contextlib.suppress(FileNotFoundError):
        os.remove(status_path)  # left by an earlier start in the same home
    with open(wrapper, "w") as handle:
        handle.write("#!/bin/sh\n"
                     f"{shlex.quote(e2e.BINARY)} \"$@\"\n"
                     "status=$?\n"
                     f"echo $status > {shlex.quote(status_path)}\n"
                     "exit $status\n")
    os.chmod(wrapper, 0o755)
    return wrapper, status_path



# The day sheet is rasterised inside the web view before the save dialog opens: slow on a small, busy machine.
PDF_EXPORT_TIMEOUT = 90


def signed_in_marker(email):
    """The signed-in layout's footer names the account: "<e-mail> | <role>"."""
    return f"{email} | "

class DesktopSession(ipc_e2e.ShellSession):
    """The desktop program under WebDriver with the front end's own pages."""

    def __init__(self, environment):
        self.wrapper, self.status_path = wrapper_recording_exit_status(environment)
        try:
            super().__init__(environment, binary=self.wrapper)
        except BaseException:
            # A session that never started leaves no driver or program behind.
            if getattr(self, "driver", None):
                self.driver.kill()
                self.driver.wait(timeout=10)
            self.end_leftover_programs()
            raise

    def wait_for_bridge(self):
        # A signed-in start stays on the application's own address (no route in the hash), so only
        # the bridge and a loaded document are awaited here; each case waits for what it expects.
        self.wait_for(f"typeof window.{ipc_e2e.INTERNALS}?.invoke === 'function' && document.readyState === 'complete'",
                      "the IPC bridge in a loaded page")

    def wait_for(self, condition_script, what, timeout=e2e_support.START_TIMEOUT, *arguments):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if self.script(f"arguments[arguments.length - 1](!!({condition_script}))", *arguments):
                    return
            except Exception:
                pass  # the page may be between two documents
            time.sleep(0.2)
        raise AssertionError(f"{what} did not happen within {timeout}s; at {self.page_address()!r}, page text: {self.page_text()!r}")

    def wait_for_text(self, text, timeout=e2e_support.START_TIMEOUT):
        self.wait_for("document.body && document.body.innerText.includes(arguments[0])", f"text {text!r}", timeout, text)

    def page_address(self):
        try:
            return self.script("arguments[0](location.hash || location.pathname)")
        except Exception as error:
            return f"(address unreadable: {error})"

    def page_text(self):
        try:
            return self.script("arguments[0](document.body ? document.body.innerText : '')")
        except Exception as error:
            return f"(page unreadable: {error})"

    def element(self, using, value):
        found = self.command("POST", "/element", {"using": using, "value": value})
        return next(iter(found.values()))

    def type_into(self, css, text):
        self.command("POST", f"/element/{self.element('css selector', css)}/value", {"text": text})

    def click(self, css):
        self.command("POST", f"/element/{self.element('css selector', css)}/click", {})

    def click_button(self, label):
        button = self.element("xpath", f"//button[normalize-space(.)='{label}']")
        self.command("POST", f"/element/{button}/click", {})

    def click_when_shown(self, xpath, what, timeout=e2e_support.START_TIMEOUT):
        """Clicks the element `xpath` names once it is shown and has stopped moving: the pointer goes to a place
        on the screen, so a click while the page still lays itself out (a clock or a list arriving above the
        element) would land on whatever has moved there instead."""
        self.wait_for("""(() => {
            const element = document.evaluate(arguments[0], document, null, XPathResult.FIRST_ORDERED_NODE_TYPE, null).singleNodeValue;
            if (!element) return false;
            const box = JSON.stringify(element.getBoundingClientRect());
            const still = element.__lastBox === box;
            element.__lastBox = box;
            return still;
        })()""", what, timeout, xpath)
        self.command("POST", f"/element/{self.element('xpath', xpath)}/click", {})

    def set_field(self, css, value):
        """Gives a form field a value the way typing does for the page's components (the native value setter,
        then the input and change events), also for date fields and selects, which WebDriver cannot type into."""
        done = self.script("""
            const [css, value] = arguments;
            const field = document.querySelector(css);
            if (!field) { arguments[arguments.length - 1](false); return; }
            const prototype = field instanceof HTMLSelectElement ? HTMLSelectElement.prototype
              : field instanceof HTMLTextAreaElement ? HTMLTextAreaElement.prototype : HTMLInputElement.prototype;
            Object.getOwnPropertyDescriptor(prototype, 'value').set.call(field, value);
            field.dispatchEvent(new Event('input', { bubbles: true }));
            field.dispatchEvent(new Event('change', { bubbles: true }));
            arguments[arguments.length - 1](true);
        """, css, value)
        assert done, f"no field {css}; page text: {self.page_text()!r}"

    def click_button_when_shown(self, label, within="", timeout=e2e_support.START_TIMEOUT):
        """Clicks the first button (or link) whose text is `label`, inside the element the XPath `within` names."""
        self.click_when_shown(f"{within}//*[self::button or self::a][normalize-space(.)='{label}']", f"the {label!r} control", timeout)

    def move_to(self, route):
        """Moves inside the application, as its own links do."""
        self.script("location.hash = '#' + arguments[0]; arguments[1](true)", route)

    def sign_out(self):
        """Signs out the way a user does: the account menu, then the confirmation."""
        self.click_when_shown("//button[@aria-label='Account menu']", "the account menu")
        self.click_when_shown("//*[@role='menuitem'][normalize-space(.)='Sign Out']", "the menu's Sign Out")
        self.click_when_shown("//*[@role='alertdialog']//button[normalize-space(.)='Sign Out']",
                              "the sign-out confirmation")

    def reload(self):
        self.command("POST", "/refresh", {})
        self.wait_for_bridge()

    def shows_landing(self):
        self.wait_for_text("Sign in to your tours.")
        text = self.page_text()
        assert "Initializing database..." not in text and "Something went wrong" not in text, text

    def sign_in(self, email, password):
        self.shows_landing()
        for css, text in (("#landing-email", email), ("#landing-password", password)):
            field = self.element("css selector", css)
            self.command("POST", f"/element/{field}/clear", {})
            self.command("POST", f"/element/{field}/value", {"text": text})
        self.click("form button[type=submit]")
        signed_in = signed_in_marker(email)
        self.wait_for("document.body.innerText.includes(arguments[0]) || document.querySelector('[role=alert]')",
                      "the answer to signing in", e2e_support.START_TIMEOUT, signed_in)
        assert signed_in in self.page_text(), (
            f"signing in failed: {self.page_text()!r} (an offline answer means the page did not reach the backend: "
            "is it running, and was the program built since it was set up? bash tools/build-web.sh && cmake --build build/shell)")

    def watch_page_errors(self):
        """From now on, collects what the page reports as errors: uncaught exceptions, unhandled
        rejections and console.error lines (until the next document)."""
        self.script("""
            window.__pageErrors = [];
            const note = (kind, detail) => window.__pageErrors.push(kind + ': ' + String(detail));
            window.addEventListener('error', (event) => note('error', event.message));
            window.addEventListener('unhandledrejection', (event) => note('unhandled rejection', event.reason));
            const original = console.error;
            console.error = (...parts) => { note('console.error', parts.map(String).join(' ')); original.apply(console, parts); };
            arguments[arguments.length - 1](true);
        """)

    def page_errors(self):
        return self.script("arguments[0](window.__pageErrors)")

    def stored_session(self):
        """The session as the front end keeps it in the credential store (through the page's bridge)."""
        answer = self.script(f"""
            const done = arguments[arguments.length - 1];
            window.{ipc_e2e.INTERNALS}.invoke('plugin:credentials|get', {{ service: arguments[0], account: arguments[1] }})
              .then((value) => done({{ ok: value }}), (error) => done({{ error }}));
        """, CREDENTIAL_SERVICE, SESSION_ACCOUNT)
        assert "ok" in answer, answer
        return answer["ok"]

    def quit_with_ctrl_q(self):
        """Quits like a user and answers the program's exit status."""
        windows = e2e.visible_windows_titled("Tourvane")
        assert len(windows) == 1, windows
        e2e.press_keys_in(windows[0], "ctrl+q")
        deadline = time.monotonic() + 20
        while (status := self.exit_status()) is None:
            assert time.monotonic() < deadline, "the program did not end after Ctrl+Q; stderr:\n" + self.stderr_text()
            time.sleep(0.2)
        return status

    def exit_status(self):
        with contextlib.suppress(OSError, ValueError), open(self.status_path) as handle:
            return int(handle.read())
        return None

    def close(self):
        try:
            super().close()
        finally:
            self.end_leftover_programs()

    def end_leftover_programs(self):
        # A program left behind by a failed case must not outlive it.
        for pid in ipc_e2e.processes_of_home(self.environment["HOME"]):
            with contextlib.suppress(ProcessLookupError):
                os.kill(pid, signal.SIGKILL)


@contextlib.contextmanager
def desktop_session(environment):
    session = DesktopSession(environment)
    try:
        yield session
    finally:
        session.close()


def database_path(environment):
    return os.path.join(environment["XDG_DATA_HOME"], ipc_e2e.IDENTIFIER, DATABASE)


def sqlite3_cli(path, query):
    """Reads the database file with the sqlite3 program, as someone inspecting it would."""
    result = subprocess.run(["sqlite3", "-readonly", "-json", path, query], capture_output=True, text=True, timeout=20)
    assert result.returncode == 0, result.stderr
    return json.loads(result.stdout or "[]")


def database_tables(path):
    if not os.path.exists(path):
        return set()
    return {row["name"] for row in sqlite3_cli(path, "SELECT name FROM sqlite_master WHERE type = 'table'")}


def wait_for_tables(path, expected, timeout=60):
    deadline = time.monotonic() + timeout
    found = set()
    while time.monotonic() < deadline:
        try:
            found = database_tables(path)
        except AssertionError:
            found = set()  # the file is being written: read again
        if expected <= found:
            return
        time.sleep(0.2)
    raise AssertionError(f"tables missing after {timeout}s: {sorted(expected - found)}")


def files_containing(folder, text):
    """Every file under the folder holding the text as UTF-8 or as UTF-16 (the web view keeps local
    storage values in UTF-16)."""
    needles = [text.encode("utf-8"), text.encode("utf-16-le")]
    found = []
    for directory, _, names in os.walk(folder):
        for name in names:
            path = os.path.join(directory, name)
            try:
                with open(path, "rb") as handle:
                    content = handle.read()
            except OSError:
                continue
            if any(needle in content for needle in needles):
                found.append(path)
    return found


# --- the store's own code in the page ----------------------------------------------------------

_store_bundle = None


def store_bundle():
    """The front end's store (entity interface over the SQLite adapter, wired like the app does) built
    into one script the test can run in the page, where the app keeps its own copy out of reach."""
    global _store_bundle
    if _store_bundle is None:
        folder = tempfile.mkdtemp(prefix="tourvane-store-bundle-")
        atexit.register(shutil.rmtree, folder, ignore_errors=True)
        entry = os.path.join(folder, "entry.ts")
        with open(entry, "w") as handle:
            handle.write(f"import {{ appClient }} from {json.dumps(os.path.join(WEB, 'app', 'wiring', 'appClient.ts'))};\n"
                         "import { initializeSQLiteIfNeeded, usingDesktopStore } from "
                         f"{json.dumps(os.path.join(WEB, 'store', 'offlineDb.ts'))};\n"
                         f"(window as unknown as Record<string, unknown>).{STORE_GLOBAL} = "
                         "{ appClient, initializeSQLiteIfNeeded, usingDesktopStore };\n")
        config = os.path.join(folder, "vite.config.mjs")
        with open(config, "w") as handle:
            handle.write("export default " + json.dumps({
                "root": WEB, "envDir": folder, "envPrefix": "TOURVANE_", "logLevel": "warn",
                "publicDir": False,
                "build": {"outDir": os.path.join(folder, "out"), "emptyOutDir": True, "minify": False,
                          "lib": {"entry": entry, "formats": ["iife"], "name": "tourvaneStoreUnderTest"}},
            }) + ";\n")
        settings = backend_settings(required=False)
        environment = dict(os.environ, TOURVANE_BACKEND_URL=settings.get("BACKEND_URL", ""),
                           TOURVANE_BACKEND_PUBLIC_KEY=settings.get("BACKEND_PUBLIC_KEY", ""))
        subprocess.run(["npx", "vite", "build", "--config", config], cwd=WEB, env=environment, check=True,
                       stdout=subprocess.DEVNULL, timeout=300)
        outputs = [name for name in os.listdir(os.path.join(folder, "out")) if name.endswith(".js")]
        assert len(outputs) == 1, outputs
        with open(os.path.join(folder, "out", outputs[0])) as handle:
            _store_bundle = handle.read()
    return _store_bundle


def load_store_in_page(session):
    """Runs the store's script in the page and switches it to the desktop store, as start-up does."""
    session.script(store_bundle() + "\narguments[arguments.length - 1](true);")
    opened = session.script(f"""
        const done = arguments[arguments.length - 1];
        const store = window.{STORE_GLOBAL};
        store.initializeSQLiteIfNeeded().then((desktop) => done({{ desktop, using: store.usingDesktopStore() }}),
                                               (error) => done({{ error: String(error) }}));
    """)
    assert opened == {"desktop": True, "using": True}, opened


# --- the local backend ------------------------------------------------------------------------

def backend_settings(required=True):
    if not os.path.exists(BACKEND_ENV):
        if required:
            raise AssertionError(f"{BACKEND_ENV} is missing: start the local backend (bash backend/scripts/local.sh start)")
        return {}
    with open(BACKEND_ENV) as handle:
        return dict(line.strip().split("=", 1) for line in handle if "=" in line)


def backend_request(path, key, body=None):
    settings = backend_settings()
    headers = {"apikey": settings[key], "Authorization": f"Bearer {settings[key]}", "Content-Type": "application/json"}
    request = urllib.request.Request(settings["BACKEND_URL"] + path, headers=headers,
                                     data=json.dumps(body).encode() if body is not None else None)
    try:
        with urllib.request.urlopen(request, timeout=20) as response:
            return json.loads(response.read() or b"null")
    except urllib.error.URLError as error:
        if isinstance(error, urllib.error.HTTPError):
            raise
        raise AssertionError(f"the local backend at {settings['BACKEND_URL']} does not answer ({error.reason}): "
                             "start it with bash backend/scripts/local.sh start") from error


class NoRedirect(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *arguments):
        return None


def confirmed_user():
    """A new account, signed up through the REST API and confirmed by the link in its mail."""
    email, password, _ = confirmed_account()
    return email, password


def confirmed_account():
    """As confirmed_user, also answering the account's id."""
    email = f"desktop-{int(time.time())}-{uuid.uuid4().hex[:8]}@example.test"
    password = f"pw-{uuid.uuid4()}"
    signed_up = backend_request("/auth/v1/signup", "BACKEND_PUBLIC_KEY", {"email": email, "password": password})
    query = urllib.parse.urlencode({"recipient": f"eq.{email}", "order": "created_at.desc", "limit": "1"})
    mails = backend_request(f"/rest/v1/mail_outbox?{query}", "BACKEND_SERVICE_KEY")
    assert mails, f"no confirmation mail to {email}"
    link = next(word for word in mails[0]["text_body"].split() if word.startswith(("http://", "https://")))
    try:
        urllib.request.build_opener(NoRedirect).open(link, timeout=20)
    except urllib.error.HTTPError as redirect:
        assert redirect.code in (301, 302, 303, 307), redirect
    return email, password, (signed_up.get("user") or signed_up)["id"]


def service_insert(table, row):
    """Writes one row with the service key, as the set-up of a case (not the program under test) does."""
    backend_request(f"/rest/v1/{table}", "BACKEND_SERVICE_KEY", row)


def tour_day_of(email, user_id):
    """An artist the account administers, a tour and one show day with a schedule and a contact."""
    run = uuid.uuid4().hex[:8]
    artist_id, tour_id, day_id = (str(uuid.uuid4()) for _ in range(3))
    service_insert("artists", {"id": artist_id, "name": f"Desktop Band {run}", "owner_email": email})
    service_insert("artist_members", {"id": str(uuid.uuid4()), "artist_id": artist_id, "user_id": user_id, "role": "admin"})
    service_insert("tours", {"id": tour_id, "name": "Desktop Tour", "artist_id": artist_id, "artist_name": f"Desktop Band {run}",
                             "status": "active", "home_country": "GB"})
    service_insert("tour_dates", {"id": day_id, "tour_id": tour_id, "date": "2025-06-14", "name": "Brudenell Social Club",
                                  "city": "Leeds", "country": "GB", "day_type": "show_day"})
    service_insert("tourvane_schedule_items", {"id": str(uuid.uuid4()), "tour_id": tour_id, "venue_id": day_id,
                                               "title": "Soundcheck", "start_time": "16:30", "end_time": "17:15",
                                               "visibility_mode": "everyone"})
    service_insert("tourvane_contacts", {"id": str(uuid.uuid4()), "tour_id": tour_id, "venue_id": day_id,
                                         "name": "Pat Promoter", "role": "Promoter", "phone": "+44 113 496 0000"})
    return tour_id, day_id


# --- a Secret Service for the test ------------------------------------------------------------

@contextlib.contextmanager
def secret_service(environment):
    """A private session bus with an unlocked keyring on it (in the scratch home); answers the
    environment pointed at that bus."""
    script = ("echo -n e2e-keyring-password | gnome-keyring-daemon --unlock --components=secrets >/dev/null && "
              "echo \"$DBUS_SESSION_BUS_ADDRESS\" && exec sleep 3600")
    bus = subprocess.Popen(["dbus-run-session", "--", "bash", "-c", script], env=environment, stdout=subprocess.PIPE,
                           stderr=subprocess.DEVNULL, text=True, start_new_session=True)
    try:
        address = bus.stdout.readline().strip()
        assert address, "the test's Secret Service did not start"
        yield dict(environment, DBUS_SESSION_BUS_ADDRESS=address)
    finally:
        # Everything of that bus (daemon, keyring, sleep) is in the process group it started.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(bus.pid, signal.SIGTERM)
        bus.wait(timeout=10)


def keyring_lookup(environment, service, account):
    result = subprocess.run(["secret-tool", "lookup", "service", service, "account", account], env=environment,
                            capture_output=True, text=True, timeout=20)
    return result.stdout if result.returncode == 0 else None


def session_tokens(stored_session):
    session = json.loads(stored_session)
    return session["access_token"], session["refresh_token"]


def user_written(holders):
    """The signed-in user is in local storage and in the database among the files `holders`."""
    in_local_storage = any(path.endswith(".localstorage") or path.endswith(".localstorage-wal") for path in holders)
    return in_local_storage and any(os.path.basename(path).startswith(DATABASE) for path in holders)


def wait_until_user_written(environment, email, timeout=60):
    """The page writes the signed-in user to local storage and the database a moment after signing in (on a
    busy machine, seconds later); a program ended before that has nothing to show."""
    deadline = time.monotonic() + timeout
    while not user_written(files_containing(environment["HOME"], email)):
        assert time.monotonic() < deadline, f"{email} was not written to local storage and the database"
        time.sleep(0.5)


def assert_tokens_in_no_file(environment, email, tokens):
    """Neither token is in any file of the scratch home: not in local storage, the database or a log
    (a keyring keeps its secrets encrypted). The signed-in user's e-mail address, kept beside the
    session in local storage and the database, shows that the search reads those files."""
    holders = files_containing(environment["HOME"], email)
    assert user_written(holders), holders
    for token in tokens:
        assert files_containing(environment["HOME"], token) == []


def recording_default_browser(environment, schemes=("http", "https")):
    """Makes a small recorder the desktop's default handler of web addresses (and any other `schemes`) in
    this environment, as the system's own browser would be; answers the file it appends each opened
    address to."""
    record = os.path.join(environment["HOME"], "opened-addresses")
    recorder = os.path.join(environment["HOME"], "record-address")
    with open(recorder, "w") as handle:
        handle.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> {shlex.quote(record)}\n")
    os.chmod(recorder, 0o755)
    applications = os.path.join(environment["XDG_DATA_HOME"], "applications")
    os.makedirs(applications, exist_ok=True)
    with open(os.path.join(applications, "tourvane-test-browser.desktop"), "w") as handle:
        handle.write("[Desktop Entry]\nType=Application\nName=Test browser\nNoDisplay=true\n"
                     f"Exec={recorder} %u\nMimeType=" + "".join(f"x-scheme-handler/{scheme};" for scheme in schemes) + "\n")
    os.makedirs(environment["XDG_CONFIG_HOME"], exist_ok=True)
    with open(os.path.join(environment["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as handle:
        handle.write("[Default Applications]\n" + "".join(f"x-scheme-handler/{scheme}=tourvane-test-browser.desktop\n" for scheme in schemes))
    return record


def opened_addresses(record, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with contextlib.suppress(FileNotFoundError), open(record) as handle:
            lines = handle.read().splitlines()
            if lines:
                return lines
        time.sleep(0.2)
    return []


# --- cases -----------------------------------------------------------------------------------

def test_starts_with_the_sqlite_store_and_shows_the_landing_page():
    environment = environment_without_secret_service()
    with desktop_session(environment) as session:
        session.shows_landing()
        assert session.command("GET", "/url").endswith("#/landing")
        # The form works: switching to sign-up and back re-renders without a page error.
        session.watch_page_errors()
        session.click_button("Sign up")
        session.wait_for_text("Confirm password")
        session.click_button("Sign in")
        session.shows_landing()
        errors = session.page_errors()
        assert errors == [], errors
        # The landing page may show before the store has finished creating its tables on a slow
        # machine; the store keeps going in the background, so wait for it before quitting.
        expected = {"tours", "tour_dates", "budgets", "tourvane_contacts", "_sync_queue", "_sync_meta", "_conflicts",
                    "_auth_cache", "_offline_credentials", "_schema_version"}
        wait_for_tables(database_path(environment), expected)
        assert session.quit_with_ctrl_q() == 0
    tables = database_tables(database_path(environment))
    assert expected <= tables, sorted(expected - tables)


def test_a_record_created_offline_lands_in_the_database_file_and_the_queue():
    environment = environment_without_secret_service()
    name = f"Offline tour {uuid.uuid4().hex[:8]}"
    with desktop_session(environment) as session:
        session.shows_landing()
        session.script("localStorage.setItem('tvn_force_offline', '1'); arguments[0](true)")
        session.reload()
        assert session.script("arguments[0](navigator.onLine)") is False
        session.shows_landing()
        session.watch_page_errors()
        load_store_in_page(session)
        created = session.script(f"""
            const done = arguments[arguments.length - 1];
            const {{ entities }} = window.{STORE_GLOBAL}.appClient;
            (async () => {{
              const tour = await entities.Tour.create({{ name: arguments[0] }});
              const readBack = await entities.Tour.get(tour.id);
              done({{ id: tour.id, readBack: readBack && readBack.name }});
            }})().catch((error) => done({{ error: String(error) }}));
        """, name)
        assert created.get("readBack") == name, created
        errors = session.page_errors()
        assert errors == [], errors
        assert session.quit_with_ctrl_q() == 0
    path = database_path(environment)
    rows = sqlite3_cli(path, "SELECT id, json_extract(data, '$.name') AS name, _pending_sync FROM tours "
                             f"WHERE id = '{created['id']}'")
    assert rows == [{"id": created["id"], "name": name, "_pending_sync": 1}], rows
    queued = sqlite3_cli(path, f"SELECT tableName, operation, status, data FROM _sync_queue WHERE recordId = '{created['id']}'")
    assert [(row["tableName"], row["operation"], row["status"]) for row in queued] == [("tours", "create", "pending")], queued
    assert json.loads(queued[0]["data"])["name"] == name, queued


def test_the_session_survives_a_restart_through_the_credential_store():
    email, password = confirmed_user()
    with secret_service(e2e.scratch_environment()) as environment:
        with desktop_session(environment) as session:
            session.sign_in(email, password)
            stored = keyring_lookup(environment, CREDENTIAL_SERVICE, SESSION_ACCOUNT)
            assert stored, "the session is not in the keyring"
            assert session_tokens(keyring_lookup(environment, CREDENTIAL_SERVICE, CACHED_TOKENS_ACCOUNT)) == session_tokens(stored)
            wait_until_user_written(environment, email)
            assert session.quit_with_ctrl_q() == 0
            assert NO_STORE_WARNING not in session.stderr_text(), session.stderr_text()
        assert_tokens_in_no_file(environment, email, session_tokens(stored))

        with desktop_session(environment) as session:
            session.wait_for_text(signed_in_marker(email))
            assert_tokens_in_no_file(environment, email, session_tokens(keyring_lookup(environment, CREDENTIAL_SERVICE, SESSION_ACCOUNT)))
            # Signing out takes the session out of the keyring, so the next start asks again.
            session.sign_out()
            session.shows_landing()
            for account in (SESSION_ACCOUNT, CACHED_TOKENS_ACCOUNT):
                assert keyring_lookup(environment, CREDENTIAL_SERVICE, account) is None, account
            assert session.quit_with_ctrl_q() == 0


def test_without_a_secret_service_sign_in_keeps_the_tokens_in_memory_with_one_warning():
    email, password = confirmed_user()
    environment = environment_without_secret_service()
    with desktop_session(environment) as session:
        session.sign_in(email, password)
        stored = session.stored_session()
        assert stored, "the signed-in session is not kept for this run"
        wait_until_user_written(environment, email)
        assert session.quit_with_ctrl_q() == 0
        warnings = [line for line in session.stderr_text().splitlines() if NO_STORE_WARNING in line]
        assert len(warnings) == 1, session.stderr_text()
    assert_tokens_in_no_file(environment, email, session_tokens(stored))
    # The tokens ended with the run: the next start has no session to restore.
    with desktop_session(environment) as session:
        assert session.stored_session() is None


def test_support_in_the_footer_opens_the_support_page_through_the_opener():
    email, password = confirmed_user()
    environment = environment_without_secret_service()
    record = recording_default_browser(environment)
    with desktop_session(environment) as session:
        session.sign_in(email, password)
        session.click_when_shown("//footer//button[normalize-space(.)='Support']", "the footer's Support button")
        # A new web-view window would open nothing here: the address must reach the system's handler.
        opened = opened_addresses(record)
        assert len(opened) == 1 and opened[0].startswith("http") and opened[0].endswith("/support.html"), opened
        assert session.quit_with_ctrl_q() == 0


def test_a_calendar_subscription_link_reaches_the_calendar_app_and_nothing_else_does():
    environment = environment_without_secret_service()
    record = recording_default_browser(environment, schemes=("http", "https", "webcal", "webcals"))
    with desktop_session(environment) as session:
        session.wait_for_bridge()
        invoke = (f"window.{ipc_e2e.INTERNALS}.invoke('plugin:opener|open_url', {{ url: arguments[0] }})"
                  ".then(() => arguments[1]('opened'), (error) => arguments[1](String((error && error.message) || error)))")
        refused = session.script(invoke, "webcals://example.com/feed.ics")
        assert refused == "Not allowed to open url webcals://example.com/feed.ics", refused
        assert session.script(invoke, "webcal://127.0.0.1/calendar/abc.ics") == "opened"
        assert opened_addresses(record) == ["webcal://127.0.0.1/calendar/abc.ics"]
        assert session.quit_with_ctrl_q() == 0


def pdf_text(path):
    return subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True, text=True, timeout=30, check=True).stdout


def test_a_day_sheet_exports_to_a_pdf_that_opens():
    email, password, user_id = confirmed_account()
    tour_id, _ = tour_day_of(email, user_id)
    environment = environment_without_secret_service()
    downloads = os.path.join(environment["HOME"], "Downloads")
    os.makedirs(downloads, exist_ok=True)
    saved = os.path.join(downloads, "Brudenell Social Club - 2025-06-14.pdf")
    with desktop_session(environment) as session:
        session.sign_in(email, password)
        session.watch_page_errors()
        session.script("location.hash = '#/tourvane-tour?tourId=' + arguments[0] + '&date=2025-06-14'; arguments[1](true)", tour_id)
        session.wait_for_text("Soundcheck")
        session.click_when_shown("//button[@title='Export Day as PDF']", "the day's export button")
        session.wait_for_text("Select sections to include:")
        session.click_when_shown("//*[@data-testid='export-day-dialog']//button[normalize-space(.)='Export PDF']", "Export PDF")
        # The page is rasterised inside the web view, then the native save dialog asks where to put it.
        ipc_e2e.answer_dialog("Save File", "Return", timeout=PDF_EXPORT_TIMEOUT)
        session.wait_for("!document.querySelector('[data-testid=export-day-dialog]')", "the dialog closing after the save")
        assert os.path.exists(saved), os.listdir(downloads)
        info = subprocess.run(["pdfinfo", saved], capture_output=True, text=True, timeout=30)
        assert info.returncode == 0 and re.search(r"^Pages:\s+1$", info.stdout, re.M), info.stdout + info.stderr
        # The sheet is drawn as a picture with the words laid invisibly over it.
        with open(saved, "rb") as handle:
            assert b"/Subtype /Image" in handle.read()
        text = pdf_text(saved)
        for expected in ("Brudenell Social Club", "Soundcheck", "16:30", "Pat Promoter", "Powered by"):
            assert expected in text, (expected, text)
        # The day sheet's map and venue lookups complain about providers this backend has none of; the export
        # itself reports nothing.
        errors = [error for error in session.page_errors() if "Export" in error]
        assert errors == [], errors
        assert session.quit_with_ctrl_q() == 0


def outbox_link(email, timeout=30):
    """The confirmation link of the newest mail to `email` in the backend's outbox (read as a mail reader would)."""
    query = urllib.parse.urlencode({"recipient": f"eq.{email}", "order": "created_at.desc", "limit": "1"})
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        mails = backend_request(f"/rest/v1/mail_outbox?{query}", "BACKEND_SERVICE_KEY")
        if mails:
            return next(word for word in mails[0]["text_body"].split() if word.startswith(("http://", "https://")))
        time.sleep(0.2)
    raise AssertionError(f"no confirmation mail to {email}")


def test_a_fresh_sign_up_reaches_a_day_sheet_pdf_a_budget_and_a_settlement():
    """From the desktop's own sign-up form, with nothing written for the account by the service key: the mailed
    link confirms it; the owner creates an artist and a tour with one show, exports the show's day sheet as a PDF
    that opens, enters the show's income and attaches its settlement, and opens the tour's budget."""
    run = uuid.uuid4().hex[:8]
    email = f"desktop-owner-{run}@example.test"
    password = f"pw-{uuid.uuid4()}"
    artist = f"Window Band {run}"
    tour = "First Desktop Run"
    show = f"{time.localtime().tm_year + 1}-05-14"
    environment = environment_without_secret_service()
    downloads = os.path.join(environment["HOME"], "Downloads")
    os.makedirs(downloads, exist_ok=True)
    with desktop_session(environment) as session:
        session.shows_landing()
        session.click_button("Sign up")
        session.wait_for_text("Confirm password")
        session.type_into("#landing-full-name", "Dee Desktop")
        session.type_into("#landing-email", email)
        session.type_into("#landing-password", password)
        session.type_into("#landing-confirmation", password)
        session.click("form button[type=submit]")
        session.wait_for_text("Account created! Check your email to verify.")
        try:
            urllib.request.build_opener(NoRedirect).open(outbox_link(email), timeout=20)
        except urllib.error.HTTPError as redirect:
            assert redirect.code in (301, 302, 303, 307), redirect
        # The form stays at signing up, its fields emptied; the user turns to signing in.
        session.wait_for("document.querySelector('#landing-email').value === ''", "the sign-up form emptied")
        session.click_button("Sign in")
        session.wait_for("!document.querySelector('#landing-confirmation')", "the landing form at signing in")
        session.sign_in(email, password)
        session.watch_page_errors()

        # Home has a way to Artist Management; the owner creates an artist there.
        session.wait_for_text("No Artists Yet")
        session.click_button_when_shown("Create Artist")
        session.wait_for("location.hash.startsWith('#/artist-management')", "Artist Management opening from home")
        session.click_button_when_shown("New artist")
        session.type_into("#artist-name", artist)
        session.click_button_when_shown("Save", "//*[@role='dialog']")
        session.wait_for_text(artist)

        # A tour with one show, created on the artist's page.
        session.move_to("/artist-tours?artist=" + urllib.parse.quote(artist))
        session.click_button_when_shown("New Tour")
        session.wait_for_text("Create New Tour")
        session.type_into("#tour-name", tour)
        session.set_field("#tour-start", show)
        session.set_field("#tour-end", show)
        session.type_into("#venue-new-name", "Roundhouse")
        session.type_into("#venue-new-city", "London")
        session.set_field("#venue-new-country", "GB")
        session.set_field("#venue-new-date", show)
        session.type_into("#venue-new-guaranteed", "5000")
        session.click_button_when_shown("Add Venue", "//*[@role='dialog']")
        session.click_button_when_shown("Create Tour", "//*[@role='dialog']")
        session.wait_for("!document.querySelector('[role=dialog]')", "the new-tour dialog closing")
        session.wait_for("[...document.querySelectorAll('[data-testid=tour-tile]')].some((t) => t.innerText.includes(arguments[0]))",
                         "the new tour's tile", 30, tour)

        # The day-sheet module lists the tour; its show's day sheet exports to a PDF that opens.
        session.move_to("/tourvane")
        session.click_when_shown(f"//*[@data-testid='tourvane-artist-card'][contains(., '{artist}')]", "the artist's card")
        session.click_when_shown(f"//*[@data-testid='tourvane-tour-card'][contains(., '{tour}')]", "the tour's card")
        session.wait_for("/tourvane-tour\\?id=/.test(location.hash)", "the tour's day sheets")
        tour_id = session.script("arguments[0](new URLSearchParams(location.hash.split('?')[1]).get('id'))")
        session.move_to(f"/tourvane-tour?tour={tour_id}&date={show}")
        session.wait_for("document.querySelector('[data-testid=day-header]')", "the day sheet")
        session.wait_for_text("Roundhouse")
        session.click_when_shown("//button[@title='Export Day as PDF']", "the day's export button")
        session.wait_for_text("Select sections to include:")
        session.click_when_shown("//*[@data-testid='export-day-dialog']//button[normalize-space(.)='Export PDF']", "Export PDF")
        ipc_e2e.answer_dialog("Save File", "Return", timeout=PDF_EXPORT_TIMEOUT)
        session.wait_for("!document.querySelector('[data-testid=export-day-dialog]')", "the dialog closing after the save")
        saved = [name for name in os.listdir(downloads) if name.endswith(".pdf")]
        assert len(saved) == 1, os.listdir(downloads)
        path = os.path.join(downloads, saved[0])
        info = subprocess.run(["pdfinfo", path], capture_output=True, text=True, timeout=30)
        assert info.returncode == 0 and re.search(r"^Pages:\s+\d+$", info.stdout, re.M), info.stdout + info.stderr
        assert "Roundhouse" in pdf_text(path), pdf_text(path)

        # The budgeting module lists the tour; on its page the show's income is entered and its settlement attached.
        session.move_to("/tours")
        session.click_when_shown(f"//*[@data-testid='artist-card'][contains(., '{artist}')]", "the budgeting artist card")
        session.click_when_shown(f"//a[@aria-label='Open {tour}' or normalize-space(.)='Open {tour}']", "the tour's link")
        session.click_button_when_shown("Add Income")
        session.type_into("#income-description", "Roundhouse fee")
        session.type_into("#income-guaranteed", "5000")
        session.set_field("#income-date", show)
        session.click_button_when_shown("Add Income", "//*[@data-testid='income-form']")
        session.wait_for("!document.querySelector('[data-testid=income-form]')", "the income form closing")
        session.click_when_shown("//*[@role='tab'][normalize-space(.)='Income']", "the Income tab")
        session.wait_for("document.querySelector('[data-testid=income-list]')?.innerText.includes('Roundhouse fee')", "the income entry")
        attached = session.script("""
            const entry = [...document.querySelectorAll('[data-testid=income-list] li')].find((li) => li.innerText.includes('Roundhouse fee'));
            const input = entry && entry.querySelector('input[type=file]');
            if (!input) { arguments[0](false); return; }
            const files = new DataTransfer();
            files.items.add(new File(['%PDF-1.4\\n% Roundhouse settlement\\n%%EOF\\n'], 'roundhouse-settlement.pdf', { type: 'application/pdf' }));
            input.files = files.files;
            input.dispatchEvent(new Event('change', { bubbles: true }));
            arguments[0](true);
        """)
        assert attached, session.page_text()
        session.wait_for_text("Settlement attached")
        session.wait_for_text("roundhouse-settlement.pdf")

        session.click_button_when_shown("Manage Budget")
        # The heading is drawn in capitals.
        session.wait_for("document.body.innerText.toLowerCase().includes(arguments[0])", "the tour's budget", 60, f"{tour} - budget".lower())
        session.wait_for_text("Guaranteed P/L")
        errors = [error for error in session.page_errors() if "Export" in error or "Settlement" in error]
        assert errors == [], errors
        assert session.quit_with_ctrl_q() == 0


def seed_two_scenario_tour(email, artist_name, run):
    """A tour of the artist in Poland and Japan, as the one-figure browser walk lays it out: two scenarios (the
    second made with its income copied), each with a fee in złoty and one in yen, crew costs, a 10 % management
    commission and a receipt in złoty. Answers the tour's id and name."""
    query = urllib.parse.urlencode({"name": f"eq.{artist_name}", "select": "id"})
    [artist] = backend_request(f"/rest/v1/artists?{query}", "BACKEND_SERVICE_KEY")
    tour_id, default_id, copy_id = (str(uuid.uuid4()) for _ in range(3))
    tour_name = f"Zima 2027: Łódź → 東京 {run}"
    service_insert("tours", {"id": tour_id, "name": tour_name, "artist_id": artist["id"], "artist_name": artist_name,
                             "status": "planning", "start_date": "2027-01-10", "end_date": "2027-01-24",
                             "management_commission_percent": 10, "created_by": email})
    service_insert("tour_module_links", {"id": str(uuid.uuid4()), "tour_id": tour_id, "module_name": "budgeting"})
    service_insert("tour_dates", {"id": str(uuid.uuid4()), "tour_id": tour_id, "date": "2027-01-14", "name": "Atlas Arena",
                                  "city": "Łódź", "country": "PL", "day_type": "show_day"})
    service_insert("budgets", {"id": default_id, "tour_id": tour_id, "name": "Default Budget", "is_default": True})
    service_insert("budgets", {"id": copy_id, "tour_id": tour_id, "name": "Arena (copied income)", "is_default": False})
    for scenario, cost in ((default_id, 1000), (copy_id, 1500)):
        service_insert("salary_line_items", {"id": str(uuid.uuid4()), "tour_id": tour_id, "scenario_id": scenario,
                                             "crew_name": "Agnieszka", "total_cost": cost})
        for description, currency, amount, gbp, net in (("Atlas Arena, Łódź", "PLN", 20000, 4000, 3600),
                                                        ("梅田クラブクアトロ, 東京", "JPY", 1200000, 6000, 5400)):
            service_insert("income", {"id": str(uuid.uuid4()), "tour_id": tour_id, "scenario_id": scenario,
                                      "description": description, "date": "2027-01-14", "currency": currency,
                                      "amount": amount, "exchange_rate_to_gbp": gbp / amount, "guaranteed_amount": amount,
                                      "guaranteed_amount_gbp": gbp, "amount_gbp": gbp, "net_income_gbp": net,
                                      "guaranteed_net_gbp": net, "income_status": "guaranteed"})
    service_insert("expenses", {"id": str(uuid.uuid4()), "tour_id": tour_id, "category": "misc_expenses", "description": "Żabka",
                                "amount": 8.72, "currency": "GBP", "original_amount": 45.9, "original_currency": "PLN",
                                "payment_method": "cash", "expense_date": "2027-01-14"})
    return tour_id, tour_name


# Records every text the export's progress notice and its outcome show, from now until the next document: an
# export may pass its progress faster than a poll would see it.
WATCH_EXPORT_NOTICES = """
    window.__exportNotices = [];
    const note = () => {
      for (const box of document.querySelectorAll('[data-export-progress], [data-export-toast]')) {
        const text = box.textContent;
        if (text && !window.__exportNotices.includes(text)) window.__exportNotices.push(text);
      }
    };
    new MutationObserver(note).observe(document.body, { childList: true, subtree: true, characterData: true });
    arguments[arguments.length - 1](true);
"""

# The lists on the page whose text is hard to read (contrast below 4.5:1), the options of each list included. A
# colour is read back through a canvas (the page writes oklch and oklab as well as rgb); a translucent background
# is laid over the one behind it. An option without a background of its own is drawn on the open list's panel,
# which the engine gives the page's colour scheme: in the dark theme, the theme's surface.
UNREADABLE_LISTS = """
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 1;
    const pen = canvas.getContext('2d', { willReadFrequently: true });
    const rgba = (colour) => {
      pen.clearRect(0, 0, 1, 1);
      pen.fillStyle = '#000';
      pen.fillStyle = colour;
      pen.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = pen.getImageData(0, 0, 1, 1).data;
      return [r, g, b, a / 255];
    };
    const over = (top, bottom) => top.slice(0, 3).map((c, i) => c * top[3] + bottom[i] * (1 - top[3]));
    const behind = (element) => {
      const layers = [];
      for (let at = element; at; at = at.parentElement) {
        const colour = rgba(getComputedStyle(at).backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] >= 1) break;
      }
      return layers.reverse().reduce((below, layer) => over(layer, below), [255, 255, 255]);
    };
    const panel = rgba(getComputedStyle(document.documentElement).getPropertyValue('--tv-surface'));
    const background = (element) => {
      if (element.tagName !== 'OPTION') return behind(element);
      const own = rgba(getComputedStyle(element).backgroundColor);
      return own[3] > 0 ? over(own, panel) : panel.slice(0, 3);
    };
    const luminance = (rgb) => rgb.map((c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; })
      .reduce((sum, c, i) => sum + c * [0.2126, 0.7152, 0.0722][i], 0);
    const contrast = (element) => {
      const back = background(element);
      const [a, b] = [luminance(over(rgba(getComputedStyle(element).color), back)), luminance(back)];
      return (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
    };
    const unreadable = [...document.querySelectorAll('select, select option')]
      .filter((element) => contrast(element) < 4.5)
      .map((element) => element.tagName + ' ' + (element.getAttribute('aria-label') || element.textContent.trim().slice(0, 30)) + ': '
        + getComputedStyle(element).color + ' on ' + getComputedStyle(element).backgroundColor);
    arguments[arguments.length - 1](unreadable.slice(0, 10));
"""


def test_an_owner_walks_the_round_in_the_window_with_polish_and_japanese_names():
    """From the window's own sign-up, in a home with a Documents folder and no Downloads folder: signing in before
    the e-mail is confirmed is refused, and the next sign-in opens home; Artist Management is reached from home and,
    once an artist exists, from the header; a tour of two scenarios in złoty and yen shows one figure on the budget
    page, its Summary and the tour detail page; Budget Notes typed before Back are shown on return; the budget
    summary is exported as a PDF whose progress and outcome the window shows, saved through the native dialog in
    the Documents folder, with the Polish and Japanese names readable in it; the lists of the budget page and the
    day sheet, and their open options, are readable in the dark theme."""
    run = uuid.uuid4().hex[:6]
    email = f"desktop-round-{run}@example.test"
    password = f"pw-{uuid.uuid4()}"
    artist = f"Zoë & the Łódź Lights {run}"
    environment = environment_without_secret_service()
    documents = os.path.join(environment["HOME"], "Documents")
    os.makedirs(documents, exist_ok=True)
    with desktop_session(environment) as session:
        session.shows_landing()
        session.click_button("Sign up")
        session.wait_for_text("Confirm password")
        session.type_into("#landing-full-name", "Zoë Łukasiewicz")
        session.type_into("#landing-email", email)
        session.type_into("#landing-password", password)
        session.type_into("#landing-confirmation", password)
        session.click("form button[type=submit]")
        session.wait_for_text("Account created! Check your email to verify.")
        session.click_button("Sign in")
        session.wait_for("!document.querySelector('#landing-confirmation')", "the landing form at signing in")
        session.type_into("#landing-email", email)
        session.type_into("#landing-password", password)
        session.click("form button[type=submit]")
        session.wait_for_text("Email not confirmed")
        try:
            urllib.request.build_opener(NoRedirect).open(outbox_link(email), timeout=20)
        except urllib.error.HTTPError as redirect:
            assert redirect.code in (301, 302, 303, 307), redirect
        # The first sign-in after the refusal opens home, not the page that cannot confirm the sign-in.
        session.click("form button[type=submit]")
        session.wait_for_text(signed_in_marker(email))
        session.wait_for_text("No Artists Yet")
        assert "Can't verify your login" not in session.page_text(), session.page_text()
        session.watch_page_errors()

        # Artist Management from home, and from the header once the first artist exists.
        session.click_button_when_shown("Create Artist")
        session.wait_for("location.hash.startsWith('#/artist-management')", "Artist Management opening from home")
        session.click_button_when_shown("New artist")
        session.type_into("#artist-name", artist)
        session.click_button_when_shown("Save", "//*[@role='dialog']")
        session.wait_for_text(artist)
        session.move_to("/")
        session.wait_for_text(artist)
        session.click_when_shown("//nav[@aria-label='Main']//a[normalize-space(.)='Artists']", "the header's Artists link")
        session.wait_for("location.hash.startsWith('#/artist-management')", "Artist Management opening from the header")

        # One figure per figure: 9,000 net − 1,000 crew = 8,000, less 10 % commission = 7,200 on every screen.
        tour_id, tour_name = seed_two_scenario_tour(email, artist, run)
        session.move_to(f"/tour-budget?id={tour_id}")
        session.wait_for("document.querySelector('[data-testid=header-guaranteed]')?.innerText.includes('£7,200.00')",
                         "the budget page's Guaranteed P/L", 60)
        session.wait_for("document.querySelector('[data-testid=summary-guaranteed]')?.innerText.includes('£7,200.00')",
                         "the Summary's Guaranteed P/L")
        unreadable = session.script(UNREADABLE_LISTS)
        assert unreadable == [], unreadable

        # The day sheet's lists on its coloured day header (day type, country) open readable in the dark theme.
        session.move_to(f"/tourvane-tour?tourId={tour_id}&date=2027-01-14")
        session.wait_for("document.querySelector('[data-testid=day-header] select')", "the day header's lists", 60)
        unreadable = session.script(UNREADABLE_LISTS)
        assert unreadable == [], unreadable
        session.move_to(f"/tour-budget?id={tour_id}")
        session.wait_for("document.querySelector(\"textarea[aria-label='Budget Notes']\")", "the budget page's notes", 60)

        # Budget Notes typed, then Back: shown again on return.
        notes = "Łódź load-in 14:00 · 東京 curfew 22:00"
        session.click("textarea[aria-label='Budget Notes']")
        session.type_into("textarea[aria-label='Budget Notes']", notes)
        session.click_when_shown("//a[normalize-space(.)='Back']", "the budget page's Back link")
        session.wait_for("!location.hash.startsWith('#/tour-budget')", "leaving the budget page")
        session.move_to(f"/tour-budget?id={tour_id}")
        session.wait_for("document.querySelector(\"textarea[aria-label='Budget Notes']\")?.value === arguments[0]",
                         "the notes typed before leaving", 60, notes)

        session.move_to(f"/tour-detail?id={tour_id}")
        session.wait_for("document.querySelector('[data-testid=finance-tiles]')?.innerText.includes('£7,200.00')",
                         "the tour detail page's Projected Profit", 60)
        tiles = session.script("arguments[0](document.querySelector('[data-testid=finance-tiles]').innerText)")
        assert re.search(r"Gross Income \(GBP\)\s+£10,000\.00", tiles), tiles

        # The budget summary as a PDF: progress while it is made, the save dialog opening in Documents, the outcome.
        session.move_to(f"/tour-budget?id={tour_id}")
        session.wait_for("document.querySelector('[data-testid=summary-exports]')", "the Summary's export card", 60)
        session.script(WATCH_EXPORT_NOTICES)
        session.click_when_shown("//*[@data-testid='summary-exports']//button[contains(., 'Final Report (PDF)')]", "Final Report (PDF)")
        session.click_button_when_shown("Generate PDF", "//*[@role='dialog']")
        session.click_button_when_shown("Download", "//*[@role='dialog']", timeout=PDF_EXPORT_TIMEOUT)
        ipc_e2e.answer_dialog("Save File", "Return", timeout=PDF_EXPORT_TIMEOUT)
        session.wait_for("(window.__exportNotices || []).some((text) => text.startsWith('Exported: '))", "the export's outcome")
        saved = [name for name in os.listdir(documents) if name.endswith(".pdf")]
        assert len(saved) == 1, os.listdir(documents)
        notices = session.script("arguments[0](window.__exportNotices)")
        assert "Generating PDF..." in notices and f"Exported: {saved[0]}" in notices, notices
        text = pdf_text(os.path.join(documents, saved[0]))
        for expected in (artist, "Łódź", "東京", "梅田クラブクアトロ"):
            assert expected in text, (expected, text)
        errors = [error for error in session.page_errors() if "Export" in error or "PDF" in error]
        assert errors == [], errors
        assert session.quit_with_ctrl_q() == 0


CASES = [
    test_starts_with_the_sqlite_store_and_shows_the_landing_page,
    test_a_record_created_offline_lands_in_the_database_file_and_the_queue,
    test_the_session_survives_a_restart_through_the_credential_store,
    test_without_a_secret_service_sign_in_keeps_the_tokens_in_memory_with_one_warning,
    test_support_in_the_footer_opens_the_support_page_through_the_opener,
    test_a_calendar_subscription_link_reaches_the_calendar_app_and_nothing_else_does,
    test_a_day_sheet_exports_to_a_pdf_that_opens,
    test_a_fresh_sign_up_reaches_a_day_sheet_pdf_a_budget_and_a_settlement,
    test_an_owner_walks_the_round_in_the_window_with_polish_and_japanese_names,
]


if __name__ == "__main__":
    sys.exit(e2e_support.run_cases(CASES, "shell-desktop-e2e", "shell.desktop-e2e", "desktop-e2e", e2e.RESULTS_DIR))
