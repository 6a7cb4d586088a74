"""What every end-to-end script of the shell shares: running its cases one after the other (a
failing case is reported and the next one runs) and writing the results as JUnit XML."""

import os
import sys
import time
import traceback
import xml.etree.ElementTree as ET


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
