#!/usr/bin/env python3
"""End-to-end tests of event delivery and the page scripts' desktop behaviours in a real window
(run under xvfb-run): a page listens to an event and receives emitted ones, window events reach
it, a close is held back while a page listens for it, `alert` does not block, and links that ask
for a new window go to the desktop's default handler (a recording handler installed in the
scratch home, so no browser starts). Results go to $TOURVANE_RESULTS_DIR/shell-events-e2e.xml.
"""

import importlib.util
import os
import stat
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e_support  # noqa: E402

_spec = importlib.util.spec_from_file_location("ipc_e2e", os.path.join(HERE, "ipc-e2e.py"))
ipc_e2e = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(ipc_e2e)

INTERNALS = ipc_e2e.INTERNALS
RESULTS_DIR = ipc_e2e.RESULTS_DIR
SCHEME = ipc_e2e.NAMES["appScheme"]
DRAG_REGION = "data-tourvane-drag-region"


def session_case(function):
    return ipc_e2e.session_case(function)


# Page helpers: a listener registered the way the front end's bindings do it, whose events are
# collected in window.__events[name].
LISTEN = f"""
    const done = arguments[arguments.length - 1];
    const [name, target, key] = arguments;
    window.__events = window.__events || {{}};
    window.__events[key] = [];
    const internals = window.{INTERNALS};
    const handler = internals.transformCallback((event) => window.__events[key].push({{ ...event }}));
    internals.invoke('plugin:event|listen', {{ event: name, target, handler }}).then(
      (id) => done({{ ok: id }}), (error) => done({{ error }}));
"""


def listen(session, name, target, key):
    return session.script(LISTEN, name, target, key)


def events_of(session, key, count, timeout=e2e_support.START_TIMEOUT):
    deadline = time.monotonic() + timeout
    while True:
        events = session.script("arguments[1]((window.__events || {})[arguments[0]] || [])", key)
        if len(events) >= count or time.monotonic() > deadline:
            return events
        time.sleep(0.1)


@session_case
def test_a_page_listener_receives_emitted_events_by_target(session):
    any_id = listen(session, "e2e-saved", {"kind": "Any"}, "any")["ok"]
    window_id = listen(session, "e2e-saved", {"kind": "Window", "label": "main"}, "window")["ok"]
    webview_window_id = listen(session, "e2e-saved", {"kind": "WebviewWindow", "label": "main"}, "webviewWindow")["ok"]
    assert window_id == any_id + 1 and webview_window_id == any_id + 2, (any_id, window_id, webview_window_id)

    assert session.invoke("plugin:event|emit", {"event": "e2e-saved", "payload": {"tour": 7}}) == {"ok": None}
    got = events_of(session, "any", 1)
    assert got == [{"event": "e2e-saved", "payload": {"tour": 7}, "id": any_id}], (got, any_id)
    assert events_of(session, "webviewWindow", 1) == [{"event": "e2e-saved", "payload": {"tour": 7}, "id": webview_window_id}]

    # To the window "main": Any and Window hear it, WebviewWindow does not.
    assert session.invoke("plugin:event|emit_to", {"target": {"kind": "Window", "label": "main"}, "event": "e2e-saved"}) == {"ok": None}
    assert events_of(session, "window", 2)[-1] == {"event": "e2e-saved", "payload": None, "id": window_id}
    assert len(events_of(session, "any", 2)) == 2
    # Events reach the page in the order they were sent: once a later one to the webview window has arrived,
    # the WebviewWindow listener has had its chance to hear the one to the window.
    listen(session, "e2e-later", {"kind": "WebviewWindow", "label": "main"}, "later")
    session.invoke("plugin:event|emit_to", {"target": {"kind": "WebviewWindow", "label": "main"}, "event": "e2e-later"})
    assert len(events_of(session, "later", 1)) == 1
    assert len(events_of(session, "webviewWindow", 1, timeout=0)) == 1

    # After unlisten (twice: both succeed) the listener hears nothing more.
    for _ in range(2):
        assert session.invoke("plugin:event|unlisten", {"event": "e2e-saved", "eventId": any_id}) == {"ok": None}
    session.invoke("plugin:event|emit", {"event": "e2e-saved", "payload": 1})
    assert len(events_of(session, "window", 3)) == 3
    assert len(events_of(session, "any", 2, timeout=0)) == 2

    refused = listen(session, "has space", {"kind": "Any"}, "bad")
    assert refused == {"error": "invalid args `event` for command `listen`: Event name must include only alphanumeric "
                                "characters, `-`, `/`, `:` and `_`."}, refused


@session_case
def test_window_events_reach_the_page_and_a_listened_close_is_held_back(session):
    resize = f"{SCHEME}://resize"
    listen(session, resize, {"kind": "Any"}, "resize")
    assert session.invoke("plugin:window|set_size", {"value": {"Logical": {"width": 900, "height": 700}}}) == {"ok": None}
    events = events_of(session, "resize", 1)
    assert events and events[-1]["payload"] == {"width": 900, "height": 700}, events
    assert session.invoke("plugin:window|inner_size") == {"ok": {"width": 900, "height": 700}}

    close_requested = f"{SCHEME}://close-requested"
    listen(session, close_requested, {"kind": "Window", "label": "main"}, "close")
    assert session.invoke("plugin:window|close") == {"ok": None}
    assert events_of(session, "close", 1) == [{"event": close_requested, "payload": None, "id": events_of(session, "close", 1)[0]["id"]}]
    e2e_support.wait_until(lambda: "close of main held back by a page" in session.stderr_text(), "the close held back")
    # The window is still there and its page still answers.
    assert session.invoke("plugin:window|is_visible") == {"ok": True}

    # Refusals from the grants: start_dragging and print are not granted.
    assert session.invoke("plugin:window|start_dragging") == {"error": "Command plugin:window|start_dragging not allowed by ACL"}
    printed = session.script("window.print().then(() => arguments[0]('printed'), (error) => arguments[0](error))")
    assert printed == "Command plugin:webview|print not allowed by ACL", printed
    assert session.invoke("plugin:app|register_listener") == {"error": "Command register_listener not found"}
    assert session.invoke("plugin:app|name") == {"ok": "Tourvane"}
    assert session.invoke("plugin:resources|close", {"rid": 12345}) == {"error": "The resource id 12345 is invalid."}


def test_ending_the_session_ends_the_program_even_while_a_page_holds_closes_back():
    session = ipc_e2e.ShellSession()
    try:
        listen(session, f"{SCHEME}://close-requested", {"kind": "Window", "label": "main"}, "close")
        assert session.invoke("plugin:window|close") == {"ok": None}
        assert len(events_of(session, "close", 1)) == 1
        assert visible_windows("^Tourvane$"), "the held-back close closed the window"
    finally:
        session.close()
    # The driver closes the view when the session ends: that close is final, or the program would stay on the
    # screen and take the keys and clicks meant for the next session's window.
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while visible_windows("^Tourvane$") and time.monotonic() < deadline:
        time.sleep(0.2)
    assert visible_windows("^Tourvane$") == [], "the program outlived its session"


def visible_windows(name):
    return ipc_e2e.e2e.visible_windows(name)


@session_case
def test_alert_returns_at_once_and_shows_a_native_dialog(session):
    before = visible_windows("^Tourvane$")
    outcome = session.script("""
        const started = performance.now();
        const returned = window.alert('E2E alert');
        arguments[0]({ returned: returned === undefined ? 'undefined' : String(returned), synchronous: true });
    """)
    assert outcome == {"returned": "undefined", "synchronous": True}, outcome
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while len(visible_windows("^Tourvane$")) <= len(before) and time.monotonic() < deadline:
        time.sleep(0.2)
    dialogs = [window for window in visible_windows("^Tourvane$") if window not in before]
    assert dialogs, "no native message dialog appeared"
    # The page goes on running while the dialog is open.
    assert session.script("arguments[0](1 + 1)") == 2
    thrown = session.script("try { window.alert(); arguments[0]('no error'); } catch (e) { arguments[0](e.name); }")
    assert thrown == "TypeError", thrown
    subprocess.run(["xdotool", "windowfocus", "--sync", dialogs[0]], timeout=10)
    subprocess.run(["xdotool", "key", "--clearmodifiers", "Return"], timeout=10)


class RecordingOpenerSession(ipc_e2e.ShellSession):
    """A session whose desktop hands http(s) addresses to a script that records them."""

    def __init__(self):
        original = ipc_e2e.e2e.scratch_environment

        def environment_with_recorder():
            environment = original()
            self.record = os.path.join(environment["HOME"], "opened.txt")
            applications = os.path.join(environment["XDG_DATA_HOME"], "applications")
            os.makedirs(applications, exist_ok=True)
            os.makedirs(environment["XDG_CONFIG_HOME"], exist_ok=True)
            recorder = os.path.join(environment["HOME"], "record-open.sh")
            with open(recorder, "w") as handle:
                handle.write(f"#!/bin/sh\nprintf '%s\\n' \"$1\" >> '{self.record}'\n")
            os.chmod(recorder, os.stat(recorder).st_mode | stat.S_IXUSR)
            with open(os.path.join(applications, "tourvane-e2e-recorder.desktop"), "w") as handle:
                handle.write("[Desktop Entry]\nType=Application\nName=Recorder\n"
                             f"Exec={recorder} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n")
            with open(os.path.join(environment["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as handle:
                handle.write("[Default Applications]\nx-scheme-handler/http=tourvane-e2e-recorder.desktop\n"
                             "x-scheme-handler/https=tourvane-e2e-recorder.desktop\n")
            return environment

        ipc_e2e.e2e.scratch_environment = environment_with_recorder
        try:
            super().__init__()
        finally:
            ipc_e2e.e2e.scratch_environment = original

    def opened(self, count, timeout=e2e_support.START_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            lines = open(self.record).read().split() if os.path.exists(self.record) else []
            if len(lines) >= count or time.monotonic() > deadline:
                return lines
            time.sleep(0.1)


CLICK = """
    const [address, target, shift, inner] = arguments;
    const anchor = document.createElement('a');
    anchor.href = address;
    if (target) anchor.target = target;
    const clicked = inner ? anchor.appendChild(document.createElement('span')) : anchor;
    document.body.appendChild(anchor);
    const event = new MouseEvent('click', { bubbles: true, cancelable: true, button: 0, shiftKey: shift });
    const proceeded = clicked.dispatchEvent(event);
    anchor.remove();
    arguments[arguments.length - 1]({ cancelled: !proceeded, location: location.href });
"""


def test_links_asking_for_a_new_window_go_to_the_desktops_handler():
    session = RecordingOpenerSession()
    try:
        start = session.script("arguments[0](location.href)")
        # target _blank (clicked on an element inside the anchor): the shell's handler opens it once.
        outcome = session.script(CLICK, "https://example.com/e2e-blank", "_blank", False, True)
        assert outcome == {"cancelled": True, "location": start}, outcome
        assert session.opened(1) == ["https://example.com/e2e-blank"], session.opened(1)
        # Shift held without a target: the opener's handler opens it.
        outcome = session.script(CLICK, "https://example.com/e2e-shift", "", True, False)
        assert outcome["cancelled"], outcome
        assert session.opened(2) == ["https://example.com/e2e-blank", "https://example.com/e2e-shift"], session.opened(2)
        # Another scheme with target _blank: neither handler acts. A web address asking for a new window after
        # it goes the same way and is opened, so once that one is recorded the ftp one had its turn.
        outcome = session.script(CLICK, "ftp://example.com/file", "_blank", False, False)
        assert not outcome["cancelled"], outcome
        session.script(CLICK, "https://example.com/e2e-after", "_blank", False, False)
        assert session.opened(3) == ["https://example.com/e2e-blank", "https://example.com/e2e-shift",
                                     "https://example.com/e2e-after"], session.opened(3)
    finally:
        session.close()


def window_id():
    found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name", "^Tourvane$"],
                           capture_output=True, text=True, timeout=20).stdout.split()
    assert found, "no main window"
    return found[0]


@session_case
def test_the_mouse_back_button_fires_in_the_page_and_goes_back(session):
    session.script("""
        window.__buttons = [];
        for (const type of ['mousedown', 'mouseup'])
          document.addEventListener(type, (event) => window.__buttons.push([type, event.button]), true);
        history.pushState({}, '', location.pathname + '#/privacy');
        history.pushState({}, '', location.pathname + '#/terms');
        arguments[0](true);
    """)
    window = window_id()
    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "400"], check=True, timeout=10)
    subprocess.run(["xdotool", "click", "8"], check=True, timeout=10)
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while time.monotonic() < deadline:
        state = session.script("arguments[0]({ buttons: window.__buttons, hash: location.hash })")
        if state["hash"] == "#/privacy":
            break
        time.sleep(0.2)
    assert state == {"buttons": [["mousedown", 3], ["mouseup", 3]], "hash": "#/privacy"}, state
    # A page that cancels the release stays where it is.
    session.script("""
        history.pushState({}, '', location.pathname + '#/terms');
        document.addEventListener('mouseup', (event) => event.preventDefault());
        arguments[0](true);
    """)
    subprocess.run(["xdotool", "click", "8"], check=True, timeout=10)
    time.sleep(1)
    state = session.script("arguments[0]({ buttons: window.__buttons.slice(2), hash: location.hash })")
    assert state == {"buttons": [["mousedown", 3], ["mouseup", 3]], "hash": "#/terms"}, state


@session_case
def test_ctrl_alt_i_toggles_the_web_inspector_and_still_reaches_the_page(session):
    session.script("""
        window.__keys = [];
        document.addEventListener('keydown', (event) => window.__keys.push(event.code));
        arguments[0](true);
    """)
    window = window_id()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "400", "click", "1"], check=True, timeout=10)
    for expected in ("web inspector shown", "web inspector hidden"):
        time.sleep(0.5)
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+alt+i"], check=True, timeout=10)
        deadline = time.monotonic() + e2e_support.START_TIMEOUT
        while f"[Webview] {expected}" not in session.stderr_text() and time.monotonic() < deadline:
            time.sleep(0.2)
        assert f"[Webview] {expected}" in session.stderr_text(), session.stderr_text()
    assert session.script("arguments[0](window.__keys.filter((code) => code === 'KeyI').length)") == 2


@session_case
def test_a_press_on_a_drag_region_asks_to_move_the_window_and_is_refused(session):
    session.script(f"""
        window.__rejections = [];
        window.addEventListener('unhandledrejection', (event) => window.__rejections.push(String(event.reason)));
        const region = (value, top) => {{
          const element = document.createElement('div');
          element.setAttribute('{DRAG_REGION}', value);
          Object.assign(element.style, {{ position: 'fixed', left: '0', top: top + 'px', width: '300px', height: '100px', zIndex: 99999 }});
          document.body.appendChild(element);
        }};
        region('false', 0);
        region('', 200);
        arguments[0](true);
    """)
    window = window_id()
    session.script("""
        window.__presses = 0;
        window.addEventListener('mousedown', () => { window.__presses += 1; }, true);
        arguments[0](true);
    """)
    # The value "false" is no drag region. A call to move the window would be made while the press is handled;
    # once the press has reached the page, a call made after it is answered after that one would have been.
    subprocess.run(["xdotool", "mousemove", "--window", window, "50", "50", "click", "1"], check=True, timeout=10)
    e2e_support.wait_until(lambda: session.script("arguments[0](window.__presses)") == 1, "the press reaching the page")
    assert session.invoke("plugin:app|name") == {"ok": "Tourvane"}
    assert session.script("setTimeout(() => arguments[0](window.__rejections))") == []
    subprocess.run(["xdotool", "mousemove", "--window", window, "50", "250", "click", "1"], check=True, timeout=10)
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while not session.script("arguments[0](window.__rejections)") and time.monotonic() < deadline:
        time.sleep(0.2)
    assert session.script("arguments[0](window.__rejections)") == ["Command plugin:window|start_dragging not allowed by ACL"]


@session_case
def test_edit_shortcuts_reach_the_page_first_and_ctrl_w_asks_to_close(session):
    # The page takes every Ctrl shortcut but Ctrl+W, as a rich-text editor takes its own undo.
    session.script("""
        window.__keys = [];
        document.addEventListener('keydown', (event) => {
          if (!event.ctrlKey || event.key === 'Control' || event.key === 'Shift') return;
          window.__keys.push((event.shiftKey ? 'shift+' : '') + event.code);
          if (event.code !== 'KeyW') event.preventDefault();
        }, true);
        arguments[0](true);
    """)
    close_requested = f"{SCHEME}://close-requested"
    listen(session, close_requested, {"kind": "Window", "label": "main"}, "close")
    window = window_id()
    subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True, timeout=10)
    subprocess.run(["xdotool", "mousemove", "--window", window, "400", "400", "click", "1"], check=True, timeout=10)
    expected = ["KeyZ", "shift+KeyZ", "KeyA", "KeyC", "KeyM"]
    for keys in ("ctrl+z", "ctrl+shift+z", "ctrl+a", "ctrl+c", "ctrl+m"):
        subprocess.run(["xdotool", "key", "--clearmodifiers", keys], check=True, timeout=10)
    deadline = time.monotonic() + e2e_support.START_TIMEOUT
    while len(session.script("arguments[0](window.__keys)")) < len(expected) and time.monotonic() < deadline:
        time.sleep(0.2)
    keys = session.script("arguments[0](window.__keys)")
    assert keys == expected, keys
    # The page kept Ctrl+M: the window was not minimised.
    assert session.invoke("plugin:window|is_minimized") == {"ok": False}

    # Ctrl+W goes the close button's way: the listening page holds the close back.
    subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+w"], check=True, timeout=10)
    events = events_of(session, "close", 1)
    assert [event["event"] for event in events] == [close_requested], events
    assert session.invoke("plugin:window|is_visible") == {"ok": True}
    assert "close of main held back by a page" in session.stderr_text()


CASES = [
    test_edit_shortcuts_reach_the_page_first_and_ctrl_w_asks_to_close,
    test_a_page_listener_receives_emitted_events_by_target,
    test_window_events_reach_the_page_and_a_listened_close_is_held_back,
    test_ending_the_session_ends_the_program_even_while_a_page_holds_closes_back,
    test_alert_returns_at_once_and_shows_a_native_dialog,
    test_the_mouse_back_button_fires_in_the_page_and_goes_back,
    test_ctrl_alt_i_toggles_the_web_inspector_and_still_reaches_the_page,
    test_a_press_on_a_drag_region_asks_to_move_the_window_and_is_refused,
    test_links_asking_for_a_new_window_go_to_the_desktops_handler,
]


def main():
    return e2e_support.run_cases(CASES, "shell-events-e2e", "shell.events-e2e", "events-e2e", RESULTS_DIR)


if __name__ == "__main__":
    sys.exit(main())
