#!/usr/bin/env python3
"""End-to-end tests of the desktop program in a real X server (run under xvfb-run).

Each case starts build/shell/tourvane with a scratch HOME and XDG folders, drives it with
xdotool or WebKitGTK's WebDriver, and checks what a user would see: one window titled
"Tourvane" showing the embedded front end, and a clean end (status 0) on Quit, on closing the
window and on SIGTERM. Results go to $TOURVANE_RESULTS_DIR/shell-e2e.xml as JUnit XML.
"""

import contextlib
import os
import re
import select
import signal
import subprocess
import sys
import tempfile
import threading
import time

import e2e_support

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BINARY = os.environ.get("TOURVANE_BINARY", os.path.join(ROOT, "build", "shell", "tourvane"))
RESULTS_DIR = os.environ.get("TOURVANE_RESULTS_DIR", os.path.join(ROOT, ".local", "test-results"))
PAGE_LOADED = "[Window] main loaded tourvane://localhost/index.html"


def scratch_environment():
    home = tempfile.mkdtemp(prefix="tourvane-e2e-")
    env = dict(os.environ)
    env.update({
        "HOME": home,
        "XDG_DATA_HOME": os.path.join(home, "data"),
        "XDG_CONFIG_HOME": os.path.join(home, "config"),
        "XDG_CACHE_HOME": os.path.join(home, "cache"),
        "XDG_STATE_HOME": os.path.join(home, "state"),
        "XDG_RUNTIME_DIR": os.path.join(home, "runtime"),
    })
    os.makedirs(env["XDG_RUNTIME_DIR"], mode=0o700)
    return env


class RunningProgram:
    """The program with its standard error collected line by line."""

    def __init__(self, arguments=(), environment=None):
        self.process = subprocess.Popen([BINARY, *arguments], env=environment or scratch_environment(), stderr=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, text=True, errors="replace")
        self.lines = []
        self.changed = threading.Condition()
        threading.Thread(target=self._collect, daemon=True).start()

    def _collect(self):
        for line in self.process.stderr:
            with self.changed:
                self.lines.append(line.rstrip("\n"))
                self.changed.notify_all()

    def wait_for_line(self, text, timeout=e2e_support.START_TIMEOUT):
        deadline = time.monotonic() + timeout
        with self.changed:
            while text not in self.lines:
                remaining = deadline - time.monotonic()
                if remaining <= 0 or self.process.poll() is not None and text not in self.lines:
                    raise AssertionError(f"no line {text!r} within {timeout}s; stderr was:\n" + "\n".join(self.lines))
                self.changed.wait(min(remaining, 0.2))

    def wait_for_exit(self, timeout=20):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            raise AssertionError("the program did not end within %ss" % timeout)

    def stderr_text(self):
        with self.changed:
            return "\n".join(self.lines)

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()


def on_display(display):
    """The environment of a command that talks to the X server `display` (this process's own when None)."""
    return dict(os.environ, DISPLAY=display) if display else None


def visible_windows(name_pattern="", display=None):
    """The visible windows whose name matches the regular expression (every one by default)."""
    result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name_pattern], capture_output=True, text=True,
                            timeout=10, env=on_display(display))
    return result.stdout.split()


def visible_windows_titled(title, display=None):
    return visible_windows(f"^{re.escape(title)}$", display)


def window_geometry(window_id, display=None):
    """The window's position and size on the screen: (x, y, width, height)."""
    output = subprocess.run(["xdotool", "getwindowgeometry", window_id], capture_output=True, text=True,
                            env=on_display(display)).stdout
    position = re.search(r"Position: (-?\d+),(-?\d+)", output)
    size = re.search(r"Geometry: (\d+)x(\d+)", output)
    return int(position.group(1)), int(position.group(2)), int(size.group(1)), int(size.group(2))


def window_size(window_id, display=None):
    return window_geometry(window_id, display)[2:]


@contextlib.contextmanager
def x_server(width, height):
    """An X server of its own whose one screen is `width` x `height` (a small laptop's); answers its display."""
    read_end, write_end = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                              pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        # The server writes its display number once it accepts connections.
        ready, _, _ = select.select([read_end], [], [], 60)
        assert ready, "the X server did not start"
        number = os.read(read_end, 32).decode().strip()
        assert number, "the X server did not name its display"
        yield f":{number}"
    finally:
        os.close(read_end)
        server.terminate()
        server.wait(timeout=20)


def press_keys_in(window_id, keys, display=None):
    subprocess.run(["xdotool", "windowfocus", "--sync", window_id], check=True, timeout=10, env=on_display(display))
    subprocess.run(["xdotool", "key", keys], check=True, timeout=10, env=on_display(display))


def started_program():
    program = RunningProgram()
    program.wait_for_line(PAGE_LOADED)
    windows = visible_windows_titled("Tourvane")
    assert len(windows) == 1, f"expected one window titled Tourvane, found {windows}"
    return program, windows[0]


def assert_clean_end(program, status):
    assert status == 0, f"exit status {status}; stderr:\n{program.stderr_text()}"
    assert "panicked" not in program.stderr_text(), program.stderr_text()


# --- cases -----------------------------------------------------------------------------------

def test_shows_one_window_with_the_embedded_page_and_quits_with_ctrl_q():
    program, window = started_program()
    try:
        width, height = window_size(window)
        assert width >= 1280 and height >= 900, f"window is {width}x{height}"
        press_keys_in(window, "ctrl+q")
        assert_clean_end(program, program.wait_for_exit())
    finally:
        program.kill()


def test_on_a_1280_by_800_screen_the_window_fits_the_screen():
    # Its own size (1280 x 900 of page and a menu bar) is taller than the screen: the bottom of a dialog (the
    # New Tour dialog's buttons) would be out of reach.
    with x_server(1280, 800) as display:
        environment = scratch_environment()
        environment["DISPLAY"] = display
        program = RunningProgram(environment=environment)
        try:
            program.wait_for_line(PAGE_LOADED)
            windows = visible_windows_titled("Tourvane", display)
            assert len(windows) == 1, windows
            x, y, width, height = window_geometry(windows[0], display)
            assert x >= 0 and y >= 0 and x + width <= 1280 and y + height <= 800, f"window at {x},{y} of {width}x{height}"
            assert width >= 800 and height >= 600, f"window is {width}x{height}"
            press_keys_in(windows[0], "ctrl+q", display)
            assert_clean_end(program, program.wait_for_exit())
        finally:
            program.kill()


def test_closing_the_window_ends_the_program_with_status_zero():
    program, window = started_program()
    try:
        press_keys_in(window, "ctrl+w")
        assert_clean_end(program, program.wait_for_exit())
        assert not visible_windows_titled("Tourvane")
    finally:
        program.kill()


def test_sigterm_and_sigint_are_a_normal_end():
    for signal_number in (signal.SIGTERM, signal.SIGINT):
        program, _ = started_program()
        try:
            program.process.send_signal(signal_number)
            assert_clean_end(program, program.wait_for_exit())
        finally:
            program.kill()


def test_webdriver_sees_the_embedded_front_end_in_a_secure_context():
    session = e2e_support.WebDriverSession(scratch_environment(), BINARY)
    try:
        deadline = time.monotonic() + 20
        while session.command("GET", "/url") != "tourvane://localhost/index.html":
            assert time.monotonic() < deadline, "the page never reached tourvane://localhost/index.html"
            time.sleep(0.2)
        facts = session.script("""
            const done = arguments[arguments.length - 1];
            (async () => {
              const script = document.querySelector('script[type=module]');
              const asset = script ? await fetch(script.getAttribute('src')) : null;
              const route = await fetch('/some/client/route');
              done({
                title: document.title,
                secure: window.isSecureContext,
                origin: location.origin,
                root: !!document.getElementById('root'),
                assetStatus: asset && asset.status,
                assetType: asset && asset.headers.get('content-type'),
                routeType: route.headers.get('content-type'),
                routeIsPage: (await route.text()).includes('<div id="root">'),
                randomUUID: typeof crypto.randomUUID(),
              });
            })().catch(error => done({ error: String(error) }));
        """)
        assert facts.get("error") is None, facts
        assert "Tourvane" in facts["title"], facts
        assert facts["secure"] is True, facts
        assert facts["root"] is True, facts
        assert facts["assetStatus"] == 200 and facts["assetType"] == "text/javascript", facts
        assert facts["routeType"] == "text/html" and facts["routeIsPage"], facts
        assert facts["randomUUID"] == "string", facts
        rect = session.command("GET", "/window/rect")
        assert rect["width"] >= 1280 and rect["height"] >= 900, rect
        # The described size is the page's: the menu bar comes on top of it.
        assert session.script("arguments[0]([innerWidth, innerHeight])") == [1280, 900]
    finally:
        session.close()


def test_the_window_cannot_be_made_smaller_than_800_by_600():
    session = e2e_support.WebDriverSession(scratch_environment(), BINARY)
    try:
        session.command("POST", "/window/rect", {"width": 400, "height": 300})
        # The page sees the window's new size once the resize has gone through.
        e2e_support.wait_until(lambda: session.script("arguments[0]([innerWidth, innerHeight])") != [1280, 900],
                               "the page seeing the resized window", timeout=e2e_support.START_TIMEOUT)
        rect = session.command("GET", "/window/rect")
        assert rect["width"] >= 800 and rect["height"] >= 600, rect
        inner = session.script("arguments[0]([innerWidth, innerHeight])")
        assert inner[0] >= 800 and inner[1] >= 600, inner
    finally:
        session.close()


def test_the_about_panel_names_the_application():
    program, window = started_program()
    try:
        # F10 opens the menu bar at the application menu, in a window of its own; once that shows, Down selects
        # its first item, About.
        before = visible_windows()
        press_keys_in(window, "F10")
        e2e_support.wait_until(lambda: set(visible_windows()) - set(before), "the application menu opening")
        subprocess.run(["xdotool", "key", "Down", "Return"], check=True, timeout=10)
        result = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^About Tourvane$"],
                                capture_output=True, text=True, timeout=10)
        panels = result.stdout.split()
        assert panels, "no About panel appeared"
        press_keys_in(panels[0], "Escape")
        press_keys_in(window, "ctrl+q")
        assert_clean_end(program, program.wait_for_exit())
    finally:
        program.kill()


CASES = [
    test_shows_one_window_with_the_embedded_page_and_quits_with_ctrl_q,
    test_on_a_1280_by_800_screen_the_window_fits_the_screen,
    test_closing_the_window_ends_the_program_with_status_zero,
    test_sigterm_and_sigint_are_a_normal_end,
    test_webdriver_sees_the_embedded_front_end_in_a_secure_context,
    test_the_window_cannot_be_made_smaller_than_800_by_600,
    test_the_about_panel_names_the_application,
]


def main():
    return e2e_support.run_cases(CASES, "shell-e2e", "shell.e2e", "e2e", RESULTS_DIR)


if __name__ == "__main__":
    sys.exit(main())
