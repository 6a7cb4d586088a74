#!/usr/bin/env python3
"""Seeded fuzzing of everything a page can send to the program (run under xvfb-run): random,
wrong-typed, huge, deeply nested and non-UTF-8 arguments to every registered command, raw
requests with random headers and bodies on the ipc scheme, and random paths on the tourvane
scheme (the embedded-file lookup). Every call must be answered and the program must still
answer at the end. Prints the calls, the results and errors answered, the crashes (must be 0)
and the seed; writes $TOURVANE_RESULTS_DIR/shell-fuzz-e2e.xml.

TOURVANE_FUZZ_SEED picks the seed (default 20261214), TOURVANE_FUZZ_CALLS the number of calls
(default 3000), TOURVANE_FUZZ_SECONDS a duration instead of a number of calls.
"""

import glob
import json
import os
import sys
import time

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


def test_random_calls_are_all_answered_and_the_program_lives_on():
    seed = int(os.environ.get("TOURVANE_FUZZ_SEED", "20261214"))
    calls = int(os.environ.get("TOURVANE_FUZZ_CALLS", "3000"))
    seconds = int(os.environ.get("TOURVANE_FUZZ_SECONDS", "0"))
    with open(os.path.join(HERE, "fuzz-page.js")) as handle:
        script = handle.read()
    session = ipc_e2e.ShellSession(environment_with_a_recording_desktop())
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


def main():
    return e2e_support.run_cases([test_random_calls_are_all_answered_and_the_program_lives_on], "shell-fuzz-e2e",
                                 "shell.fuzz-e2e", "fuzz", ipc_e2e.RESULTS_DIR)


if __name__ == "__main__":
    sys.exit(main())
