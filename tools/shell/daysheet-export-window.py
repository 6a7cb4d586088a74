#!/usr/bin/env python3
"""The day-sheet export measured in the desktop program's own window (run under xvfb-run): the program is
started through WebKitGTK's WebDriver, its window is sent to the measuring page at the address given (served on
loopback by web/scripts/bench-daysheet-export.mjs, which prints the figures) and the page's exportDaySheet runs
there, with and without the text layer, alternating.

    daysheet-export-window.py ADDRESS RUNS      prints {"true": [figures...], "false": [figures...]} as JSON

TOURVANE_BINARY picks the program (default build/shell/tourvane).
"""

import json
import shutil
import sys
import time

import e2e
import e2e_support

# How long one export may take before the bench gives up: far beyond the slowest export seen on a loaded machine.
EXPORT_SECONDS = 900


def main():
    address, runs = sys.argv[1], int(sys.argv[2])
    environment = e2e.scratch_environment()
    session = e2e_support.WebDriverSession(environment, e2e.BINARY)
    try:
        session.command("POST", "/timeouts", {"script": EXPORT_SECONDS * 1000})
        session.command("POST", "/url", {"url": address})
        e2e_support.wait_until(lambda: session.command("GET", "/title") == "ready", "the measuring page",
                               timeout=e2e_support.START_TIMEOUT)
        export = "window.exportDaySheet(arguments[0]).then(arguments[arguments.length - 1])"
        # One of each first: fonts fetched and code warmed, as in a session that has exported before.
        for text_layer in (True, False):
            session.script(export, text_layer)
        figures = {"true": [], "false": []}
        # Alternating, so both kinds see the same background work of the machine.
        for _ in range(runs):
            for text_layer in (True, False):
                figures[json.dumps(text_layer)].append(session.script(export, text_layer))
        print(json.dumps(figures), flush=True)
    finally:
        session.close()
        time.sleep(0.5)
        shutil.rmtree(environment["HOME"], ignore_errors=True)


if __name__ == "__main__":
    main()
