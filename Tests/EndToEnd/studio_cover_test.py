"""The studio window out of sight: another program's window over all of it takes it out of sight
(so the five-second loop stops taking memory snapshots), one over part of it does not, and the
studio is on screen again once uncovered. Without a window manager and under openbox; with a
compositor the X server counts every window as uncovered, so nothing is told there."""

import os
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import log_lines, write_settings  # noqa: E402
from uncovered_redraw_test import HELPERS, X, Screen, require_helpers  # noqa: E402

CASES = [((),), (("openbox",),)]

OUT = "Studio window out of sight"
BACK = "Studio window on screen again"


def sightings(session):
    """The studio's sight changes the log tells, in order."""
    return [text for line in log_lines(session) for text in (OUT, BACK) if text in line]


def cover(screen, box):
    """Another program's window over `box`, shown; placed where asked, window manager or not."""
    x, y, width, height = box
    root = screen.display.screen()
    window = screen.root.create_window(x, y, width, height, 0, root.root_depth, X.InputOutput,
                                       X.CopyFromParent, background_pixel=root.black_pixel,
                                       override_redirect=True)
    window.map()
    screen.display.sync()
    return window


def check(program, helpers):
    require_helpers()
    with vexa_e2e.Session() as session:
        for helper in helpers:
            session._spawn(HELPERS[helper], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        write_settings(session)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        vexa_e2e.wait_for("the studio window", lambda: desktop.find_all(app, "menu bar"))
        screen = Screen(session)
        x, y, width, height = vexa_e2e.wait_for("the studio on screen", screen.studio)
        # A window manager may take the window out of sight for a moment as it frames it: what
        # counts each time is the last word.
        last = lambda: sightings(session)[-1:]  # noqa: E731
        vexa_e2e.wait_for("the studio framed", lambda: last() != [OUT])

        part = cover(screen, (x, y, width // 2, height))
        whole = cover(screen, (x - 1, y - 1, width + 2, height + 2))
        vexa_e2e.wait_for("the studio out of sight", lambda: last() == [OUT])
        # Half of it shows again: on screen, though still partly covered.
        whole.destroy()
        screen.display.sync()
        vexa_e2e.wait_for("the studio on screen again", lambda: last() == [BACK])
        part.destroy()
        screen.display.sync()

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
