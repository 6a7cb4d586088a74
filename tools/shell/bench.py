#!/usr/bin/env python3
"""Start-up benchmark of the desktop program beside WebKitGTK's own MiniBrowser.

Both programs open the same front-end files in a private X server (bench.sh starts it): ours
from its embedded table, MiniBrowser from a loopback HTTP server over web/dist. For each run:

  first paint  time from process start to the first frame in which the page has painted into
               the window (the screen is sampled every few milliseconds; "painted" means a sample
               point inside both windows' web content shows neither the X root, nor the blank
               web view, nor the bare GTK window)
  loaded       time from process start to the page's load finishing (ours: its "[Window] main
               loaded" line; MiniBrowser: --exit-after-load ending it)
  memory       resident memory after load, summed over the program and its web engine's
               processes, measured after the page has settled

Medians over the runs are printed with the ratio ours / MiniBrowser.
"""

import ctypes
import ctypes.util
import functools
import http.server
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
OURS = os.environ.get("TOURVANE_BINARY", os.path.join(ROOT, "build", "shell", "tourvane"))
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"
WEB_DIST = os.environ.get("TOURVANE_WEB_DIST", os.path.join(ROOT, "web", "dist"))
RUNS = int(os.environ.get("TOURVANE_BENCH_RUNS", "5"))
SETTLE_SECONDS = 3.0

# Colours that mean "nothing of the page yet": the X root (black with -br), a blank web view
# (white) and GTK's default window background.
NOT_PAINTED = {(0, 0, 0), (255, 255, 255), (246, 245, 244)}


class XImageFunctions(ctypes.Structure):
    _fields_ = [("create_image", ctypes.c_void_p), ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
                ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
                ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("f", XImageFunctions)]


class Screen:
    """Reads pixels of the X screen through Xlib (no image tools needed)."""

    def __init__(self):
        self.xlib = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(XImage)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.root = self.xlib.XDefaultRootWindow(self.display)

    def sample(self, left, top, width, height, step):
        z_pixmap = 2
        image = self.xlib.XGetImage(self.display, self.root, left, top, width, height, 0xFFFFFFFF, z_pixmap)
        if not image:
            return []
        contents = image.contents
        assert contents.bits_per_pixel == 32, "expects a 24-bit screen (bench.sh sets one)"
        data = ctypes.string_at(contents.data, contents.bytes_per_line * contents.height)
        colours = []
        for y in range(0, height, step):
            row = y * contents.bytes_per_line
            for x in range(0, width, step):
                blue, green, red = data[row + 4 * x], data[row + 4 * x + 1], data[row + 4 * x + 2]
                colours.append((red, green, blue))
        contents.f.destroy_image(ctypes.cast(image, ctypes.c_void_p))  # XDestroyImage is a macro for this
        return colours


def painted(colours):
    return any(colour not in NOT_PAINTED for colour in colours)


def scratch_environment():
    home = tempfile.mkdtemp(prefix="tourvane-bench-")
    env = dict(os.environ)
    for name, folder in (("HOME", ""), ("XDG_DATA_HOME", "data"), ("XDG_CONFIG_HOME", "config"),
                         ("XDG_CACHE_HOME", "cache"), ("XDG_STATE_HOME", "state")):
        env[name] = os.path.join(home, folder) if folder else home
    return env


def process_tree(root_pid):
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(entry))
        except OSError:
            continue
    tree, pending = [], [root_pid]
    while pending:
        pid = pending.pop()
        tree.append(pid)
        pending.extend(children.get(pid, []))
    return tree


def resident_kib(root_pid):
    total = 0
    for pid in process_tree(root_pid):
        try:
            with open(f"/proc/{pid}/status") as status:
                for line in status:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            continue
    return total


# The region sampled for the first paint: inside the web content of both windows (ours is
# centred on the 1920x1200 screen, MiniBrowser sits at the top left below its toolbar).
SAMPLE_REGION = (400, 320, 700, 330, 25)


def wait_for_first_paint(screen, process, started, timeout=30):
    while time.monotonic() - started < timeout:
        if process.poll() is not None:
            raise RuntimeError("the program ended before painting")
        if painted(screen.sample(*SAMPLE_REGION)):
            return time.monotonic() - started
        time.sleep(0.004)
    raise RuntimeError("no first paint within %ss" % timeout)


def wait_until_screen_is_clear(screen):
    deadline = time.monotonic() + 10
    while painted(screen.sample(*SAMPLE_REGION)) and time.monotonic() < deadline:
        time.sleep(0.05)


def end(process):
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def run_ours(screen):
    wait_until_screen_is_clear(screen)
    started = time.monotonic()
    process = subprocess.Popen([OURS], env=scratch_environment(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                               text=True, errors="replace")
    loaded_at = {}

    def watch_log():
        for line in process.stderr:
            if line.startswith("[Window] main loaded") and "loaded" not in loaded_at:
                loaded_at["loaded"] = time.monotonic() - started

    watcher = threading.Thread(target=watch_log, daemon=True)
    watcher.start()
    try:
        first_paint = wait_for_first_paint(screen, process, started)
        deadline = time.monotonic() + 30
        while "loaded" not in loaded_at and time.monotonic() < deadline:
            time.sleep(0.005)
        time.sleep(SETTLE_SECONDS)
        memory = resident_kib(process.pid)
        return first_paint, loaded_at.get("loaded", float("nan")), memory
    finally:
        end(process)


def run_minibrowser(screen, address):
    wait_until_screen_is_clear(screen)
    env = scratch_environment()
    started = time.monotonic()
    process = subprocess.Popen([MINIBROWSER, address], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        first_paint = wait_for_first_paint(screen, process, started)
        time.sleep(SETTLE_SECONDS)
        memory = resident_kib(process.pid)
    finally:
        end(process)
    wait_until_screen_is_clear(screen)
    started = time.monotonic()
    subprocess.run([MINIBROWSER, "--exit-after-load", address], env=scratch_environment(), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    loaded = time.monotonic() - started
    return first_paint, loaded, memory


def serve_front_end():
    class QuietHandler(http.server.SimpleHTTPRequestHandler):
        def log_message(self, *arguments):
            pass

    handler = functools.partial(QuietHandler, directory=WEB_DIST)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, f"http://127.0.0.1:{server.server_address[1]}/index.html"


def median(values):
    return statistics.median(values)


def main():
    if not os.path.exists(OURS):
        print(f"[bench] {OURS} is missing: build first", file=sys.stderr)
        return 2
    screen = Screen()
    server, address = serve_front_end()
    results = {"Tourvane": [], "MiniBrowser": []}
    try:
        for run in range(RUNS):
            results["Tourvane"].append(run_ours(screen))
            results["MiniBrowser"].append(run_minibrowser(screen, address))
            print(f"[bench] run {run + 1}/{RUNS}: ours {results['Tourvane'][-1]}, MiniBrowser {results['MiniBrowser'][-1]}",
                  flush=True)
    finally:
        server.shutdown()

    summary = {}
    for name, runs in results.items():
        summary[name] = (median([r[0] for r in runs]) * 1000, median([r[1] for r in runs]) * 1000,
                         median([r[2] for r in runs]) / 1024)
    ours, theirs = summary["Tourvane"], summary["MiniBrowser"]
    print()
    print(f"Shell start-up benchmark (median of {RUNS} runs, same front-end files)")
    print(f"{'':24}{'Tourvane':>12}{'MiniBrowser':>14}{'ratio':>9}")
    labels = ("start to first paint (ms)", "start to page loaded (ms)", "resident memory (MiB)")
    for index, label in enumerate(labels):
        print(f"{label:24}{ours[index]:12.0f}{theirs[index]:14.0f}{ours[index] / theirs[index]:9.2f}  reference: no target")
    return 0


if __name__ == "__main__":
    sys.exit(main())
