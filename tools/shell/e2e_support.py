"""What every end-to-end script of the shell shares: driving the program through WebKitGTK's
WebDriver, running its cases one after the other (a failing case is reported and the next one
runs) and writing the results as JUnit XML."""

import contextlib
import json
import os
import random
import signal
import socket
import subprocess
import sys
import time
import traceback
import urllib.request
import xml.etree.ElementTree as ET


def driver_port():
    """A port for a WebDriver, free when asked. Chosen below the range the system hands out for port 0, where
    the driver picks the port of the program's inspector server: a part started at the same moment cannot
    take that one. Two parts may still pick the same port; WebDriverSession starts again on another."""
    while True:
        port = random.randrange(20000, 32768)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
            except OSError:
                continue
        return port


def listens_on(pid, port):
    """Whether the process `pid` has a socket listening on the local TCP port `port`."""
    inodes = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with contextlib.suppress(FileNotFoundError), open(table) as handle:
            next(handle)
            for line in handle:
                fields = line.split()
                if fields[3] == "0A" and int(fields[1].rsplit(":", 1)[1], 16) == port:
                    inodes.add(fields[9])
    if not inodes:
        return False
    with contextlib.suppress(FileNotFoundError):
        for fd in os.listdir(f"/proc/{pid}/fd"):
            with contextlib.suppress(OSError):
                link = os.readlink(f"/proc/{pid}/fd/{fd}")
                if link.startswith("socket:[") and link[len("socket:["):-1] in inodes:
                    return True
    return False


# Debian's interpreter, which has the D-Bus bindings the stand-in service uses.
SYSTEM_PYTHON = "/usr/bin/python3"
FAKE_NOTIFICATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fake-notifications.py")


@contextlib.contextmanager
def recording_notification_service(environment):
    """A private session bus with the stand-in notification service on it; answers the environment
    pointed at that bus and the file the service records each notification in."""
    record = os.path.join(environment["HOME"], "notifications.jsonl")
    bus = subprocess.Popen(["dbus-run-session", "--", SYSTEM_PYTHON, FAKE_NOTIFICATIONS, record],
                           env=environment, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                           start_new_session=True)
    try:
        address = bus.stdout.readline().strip()
        assert address, "the test's notification service did not start"
        yield dict(environment, DBUS_SESSION_BUS_ADDRESS=address), record
    finally:
        # The bus daemon and the service are in the process group the bus started.
        with contextlib.suppress(ProcessLookupError):
            os.killpg(bus.pid, signal.SIGTERM)
        bus.wait(timeout=10)


# How long a program may take to start, a page to load or a script to answer before a case gives up on it: only
# reached when something is broken, so it is generous enough for a small machine running several parts side by side.
START_TIMEOUT = 120


def wait_until(condition, what, timeout=30, interval=0.1):
    """Answers the first true value of `condition()`, asked again every `interval` seconds; fails naming `what`
    after `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"{what} did not happen within {timeout}s")
        time.sleep(interval)


def recorded(record, count, timeout=60):
    """The first `count` notifications the service recorded, once there are that many."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        with contextlib.suppress(FileNotFoundError), open(record) as handle:
            lines = handle.read().splitlines()
            if len(lines) >= count:
                return [json.loads(line) for line in lines]
        time.sleep(0.2)
    return []


class WebDriverSession:
    """A WebDriver session of the program `binary`, whose driver runs with `environment` and writes its
    standard error (and the program's) to `stderr`."""

    def __init__(self, environment, binary, stderr=subprocess.DEVNULL):
        deadline = time.monotonic() + START_TIMEOUT
        self._start_driver(environment, stderr)
        # Our driver, not another part's that took the same port in between, must be the one listening.
        while not listens_on(self.driver.pid, self.port):
            if self.driver.poll() is not None:
                # The port was taken before the driver could listen on it (tests run side by side): another one.
                self._start_driver(environment, stderr)
            elif time.monotonic() > deadline:
                self.driver.kill()
                raise AssertionError(f"the WebDriver never listened on port {self.port}")
            time.sleep(0.1)
        self._request("GET", "/status")
        capabilities = {"capabilities": {"alwaysMatch": {
            "browserName": "Tourvane",
            "webkitgtk:browserOptions": {"binary": binary, "args": ["--automation"]},
        }}}
        # Creating the session starts the program.
        self.session = self._request("POST", "/session", capabilities)["sessionId"]

    def _start_driver(self, environment, stderr):
        self.port = driver_port()
        self.driver = subprocess.Popen(["/usr/bin/WebKitWebDriver", f"--port={self.port}"], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=stderr)

    def _request(self, method, path, body=None, timeout=START_TIMEOUT):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(f"http://127.0.0.1:{self.port}{path}", data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=timeout) as response:
            return json.loads(response.read() or b"{}").get("value")

    def command(self, method, path, body=None):
        return self._request(method, f"/session/{self.session}{path}", body)

    def script(self, source, *arguments):
        return self.command("POST", "/execute/async", {"script": source, "args": list(arguments)})

    def close(self):
        try:
            self.command("DELETE", "")
        finally:
            self.driver.terminate()
            self.driver.wait(timeout=10)


def run_cases(cases, suite_name, classname, tag, results_dir):
    """Runs the cases named on the command line (all when none is named), prints one line per case
    prefixed with [tag], writes <results_dir>/<suite_name>.xml and answers the exit status."""
    selected = [case for case in cases if len(sys.argv) < 2 or any(name in case.__name__ for name in sys.argv[1:])]
    suite = ET.Element("testsuite", name=suite_name)
    failures = 0
    for case in selected:
        started = time.monotonic()
        element = ET.SubElement(suite, "testcase", classname=classname, name=case.__name__)
        try:
            case()
            outcome = "ok"
        except Exception as error:  # every failure is reported, then the next case runs
            failures += 1
            outcome = "FAILED"
            failure = ET.SubElement(element, "failure", message=str(error).splitlines()[0] if str(error) else type(error).__name__)
            failure.text = traceback.format_exc()
        element.set("time", f"{time.monotonic() - started:.3f}")
        print(f"[{tag}] {outcome}: {case.__name__} ({time.monotonic() - started:.1f}s)", flush=True)
        if outcome != "ok":
            print(element.find("failure").text, flush=True)
    suite.set("tests", str(len(selected)))
    suite.set("failures", str(failures))
    suite.set("errors", "0")
    os.makedirs(results_dir, exist_ok=True)
    ET.ElementTree(suite).write(os.path.join(results_dir, f"{suite_name}.xml"), encoding="utf-8", xml_declaration=True)
    print(f"[{tag}] {len(selected) - failures} passed, {failures} failed", flush=True)
    return 1 if failures else 0
