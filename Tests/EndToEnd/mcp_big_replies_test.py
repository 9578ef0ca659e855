"""Big tool-server replies against the real program: a server that lists 30,000 tools is
discovered (its list cut, as the log says), then one of its tools returns a 20 MB text on one
line. Throughout, the GUI thread keeps answering accessibility calls (each one a D-Bus round
trip that the GUI thread serves) within 100 ms, all but one in a hundred and none past half a
second; the list and the result show, and the program's resident memory comes back within
twice what it held before. Prints the figures it measured.

Usage: mcp_big_replies_test.py --program VexaLumo"""

import json
import os
import sys
import time
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file  # noqa: E402
from mcp_gateway_test import bring_into_view, open_whole_tab  # noqa: E402

TOOL_COUNT = 30000
RESULT_BYTES = 20 * 1000 * 1000
ANSWER_LIMIT = 0.1
# What even a busy machine's scheduler does not explain: a GUI thread that stopped answering.
STALL_LIMIT = 0.5
# A sanitizer build runs several times slower; beside other tests on a shared machine one answer
# of a burst took 0.69 s there. The faults these tests guard against held the thread 10 s and more.
SANITIZED_STALL_LIMIT = 1.5
# The fake server and the program's workers parse megabytes on the same cores as the GUI
# thread, and a sanitizer build runs them several times slower: the scheduler may hold up one
# answer in a hundred.
TOLERATED_SHARE = 0.01
CASES = [()]


def write_server(session, script):
    """mcp-servers.json with one enabled, untested server: the scripted fake playing `script`."""
    fakes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    script_path = os.path.join(session.root, "server-script.json")
    with open(script_path, "w") as out:
        json.dump(script, out)
    server = {
        "id": str(uuid.uuid4()).upper(), "name": "Big", "command": "/usr/bin/python3",
        "arguments": [os.path.join(fakes, "fake_mcp_server.py"), "--log",
                      os.path.join(session.root, "server.jsonl"), "--script", script_path],
        "environmentKeys": [], "isEnabled": True, "discoveredTools": [],
        "lastStatus": "Not tested",
    }
    with open(os.path.join(folder, "mcp-servers.json"), "w") as out:
        json.dump([server], out)


def log_texts(session):
    """The text of every file in the program's log folder."""
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "logs")
    texts = []
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        with open(os.path.join(folder, name), encoding="utf-8", errors="replace") as log:
            texts.append(log.read())
    return texts


def resident_bytes(pid):
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1]) * 1024
    return 0


def sanitized(pid):
    """Whether the process runs with AddressSanitizer's runtime loaded."""
    with open("/proc/%d/maps" % pid) as maps:
        return any("libasan" in line for line in maps)


class Pinger:
    """Round trips to the GUI thread: each asks for a control's extents, which Qt answers on
    its GUI thread and AT-SPI never caches. Notes the program's peak resident memory too."""

    def __init__(self, desktop, node, pid):
        self.desktop, self.node, self.pid = desktop, node, pid
        self.slowest, self.count, self.slow = 0.0, 0, 0
        self.phase, self.slowest_phase = "after", None
        self.peak = resident_bytes(pid)
        self.stall_limit = SANITIZED_STALL_LIMIT if sanitized(pid) else STALL_LIMIT

    def ping(self):
        start = time.monotonic()
        try:
            self.desktop.extents(self.node)
        except Exception:  # a call that timed out: the GUI thread did not answer at all
            pass
        took = time.monotonic() - start
        if took > self.slowest:
            self.slowest, self.slowest_phase = took, self.phase
        self.count += 1
        self.slow += took >= ANSWER_LIMIT

    def figures(self, idle):
        """Memory at rest (`idle` bytes), at the peak and now; the slowest answer and when."""
        return ("idle %.0f MiB, peak %.0f MiB, now %.0f MiB; slowest of %d GUI-thread answers "
                "%.0f ms, waiting for %s; %d of them %.0f ms or more" % (
                    idle / 2**20, self.peak / 2**20, resident_bytes(self.pid) / 2**20, self.count,
                    self.slowest * 1000, self.slowest_phase, self.slow, ANSWER_LIMIT * 1000))

    def check(self, tolerated_share=0.0):
        """Every answer within ANSWER_LIMIT; or, where the test itself keeps the machine's cores
        busy, all but `tolerated_share` of them, and none beyond the stall limit."""
        limit = self.stall_limit if tolerated_share else ANSWER_LIMIT
        assert self.slowest < limit, "the GUI thread took %.0f ms to answer" % (
            self.slowest * 1000)
        assert self.slow <= tolerated_share * self.count, (
            "%d of %d GUI-thread answers took %.0f ms or more" % (
                self.slow, self.count, ANSWER_LIMIT * 1000))

    def until(self, what, condition, seconds=120):
        """Pings while waiting for `condition`, which is asked every few pings."""
        deadline = vexa_e2e.Deadline(seconds)
        self.phase = what
        while True:
            for _ in range(5):
                self.ping()
                time.sleep(0.01)
            self.peak = max(self.peak, resident_bytes(self.pid))
            value = condition()
            if value:
                return value
            if deadline.expired():
                raise AssertionError("timed out waiting for " + what)


def check(program):
    with vexa_e2e.Session(width=1280, height=1900) as session:
        # One line: a text the view cannot lay out a paragraph at a time.
        write_server(session, {"tool_count": TOOL_COUNT, "result_bytes": RESULT_BYTES,
                               "one_line": True})
        vexa_e2e.write_app_settings(session)
        # The whole tab at once, so no wheel that scrolls the tab lands on the tool grid.
        app_process, desktop, app, tab = open_whole_tab(session, program)
        discover = desktop.find(app, "push button", "Discover Tools")
        bring_into_view(desktop, app, discover)
        idle = resident_bytes(app_process.pid)
        pinger = Pinger(desktop, tab, app_process.pid)
        try:
            exercise(session, desktop, app, app_process, discover, idle, pinger)
        finally:
            print("e2e: " + pinger.figures(idle))
        pinger.check(TOLERATED_SHARE)


def exercise(session, desktop, app, app_process, discover, idle, pinger):
    """Discovery, the tool call, and memory coming back, all while `pinger` pings."""
    desktop.click(discover)

    def discovered():
        servers = data_file(session, "mcp-servers.json") or []
        return bool(servers) and servers[0].get("lastStatus", "").startswith("OK (")
    pinger.until("the discovered tools in mcp-servers.json", discovered)
    first = pinger.until("the first tool on screen", lambda: next(
        iter(desktop.find_all(app, "push button", "tool-00001")), None))
    # The log says the list was cut (the toast that says it too is gone in seconds).
    pinger.until("the cut list in the log", lambda: any(
        "listed 30000 tools; kept the first 2000" in text for text in log_texts(session)))

    bring_into_view(desktop, app, first)
    desktop.click(first)

    def result_shown():
        return any((node.name or "").startswith("line 00000001 of the scripted result")
                   for node in desktop.find_all(app, "label"))
    pinger.until("the long result on screen", result_shown)
    pinger.until("resident memory within twice the idle figure",
                 lambda: resident_bytes(app_process.pid) <= 2 * idle)
    pinger.phase = "nothing"
    for _ in range(50):
        pinger.ping()
    assert app_process.poll() is None, "the program ended"


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
