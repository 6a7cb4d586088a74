#!/usr/bin/env python3
"""A schedule reminder fired in the real desktop program (run under xvfb-run): the program runs on a
private session bus whose notification service is a recording stand-in (fake-notifications.py), a
reminder due a few seconds after the next start and one already overdue are left in the web view's
local storage, and the front end is started again in its window. It re-arms its reminders at start:
the due one reaches the notification service with its title and body, the overdue one is dropped
without a notification. Results go to $TOURVANE_RESULTS_DIR/shell-reminders-e2e.xml as JUnit XML.

Needs the built front end inside build/shell/tourvane; no backend is needed."""

import datetime
import importlib
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import e2e  # noqa: E402  the shell's own driver helpers
import e2e_support  # noqa: E402

desktop_e2e = importlib.import_module("desktop-e2e")

# The least time between leaving the due reminder and its firing.
MIN_LEAD_SECONDS = 8


def iso_in(seconds):
    moment = datetime.datetime.now(datetime.timezone.utc) + datetime.timedelta(seconds=seconds)
    return moment.isoformat(timespec="milliseconds").replace("+00:00", "Z")


def leave_reminders(session, entries):
    session.script("""
        const done = arguments[arguments.length - 1];
        for (const [key, entry] of Object.entries(arguments[0])) localStorage.setItem(key, JSON.stringify(entry));
        done(true);
    """, entries)


def stored_reminder_keys(session):
    return session.script("""
        arguments[0](Object.keys(localStorage).filter((key) => key.startsWith('reminder:')).sort());
    """)


def reload_to_landing(session):
    """Starts the front end again in the same window (its start-up re-arms the reminders); answers the
    seconds it took."""
    started = time.monotonic()
    session.reload()
    session.shows_landing()
    return time.monotonic() - started


def test_a_reminder_left_for_later_fires_after_a_restart_and_an_overdue_one_is_dropped():
    with e2e_support.recording_notification_service(desktop_e2e.environment_without_secret_service()) as (environment, record):
        with desktop_e2e.desktop_session(environment) as session:
            session.shows_landing()
            # The due reminder must still lie ahead when the front end has started again: leave it a
            # good multiple of what a start takes on this machine.
            lead = max(MIN_LEAD_SECONDS, 2 * reload_to_landing(session) + 5)
            leave_reminders(session, {
                "reminder:soundcheck-item": {
                    "minutesBefore": 120, "fireAtIso": iso_in(lead), "notificationId": 1,
                    "title": "Soundcheck", "body": "2 hr until start · Corn Hall · Alder Tour",
                },
                "reminder:overdue-item": {
                    "minutesBefore": 5, "fireAtIso": iso_in(-60), "notificationId": 2,
                    "title": "Doors", "body": "5 min until start · Corn Hall · Alder Tour",
                },
            })
            reload_to_landing(session)
            # Started again: the overdue entry is dropped, the due one waits for its time.
            session.wait_for("!localStorage.getItem('reminder:overdue-item')", "the overdue reminder dropped")
            assert "reminder:soundcheck-item" in stored_reminder_keys(session)
            shown = e2e_support.recorded(record, 1, timeout=lead + 30)
            assert shown == [{"app_name": "Tourvane", "summary": "Soundcheck", "body": "2 hr until start · Corn Hall · Alder Tour"}], shown
            assert session.quit_with_ctrl_q() == 0
        assert len(e2e_support.recorded(record, 1)) == 1, "the overdue reminder was shown"


CASES = [test_a_reminder_left_for_later_fires_after_a_restart_and_an_overdue_one_is_dropped]


if __name__ == "__main__":
    sys.exit(e2e_support.run_cases(CASES, "shell-reminders-e2e", "shell.reminders-e2e", "reminders-e2e", e2e.RESULTS_DIR))
