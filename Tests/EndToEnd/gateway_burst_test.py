"""The app's own gateway under a burst of local requests, as any program of the user (or a page
served from localhost) can send them: 50,000 health checks from another process over 64
connections while the gateway tab is open. The GUI thread keeps answering accessibility calls
within 100 ms during and after the burst, resident memory comes back within twice what it was
at rest, the tab then shows the count and the newest requests and the live tile the count;
SIGTERM right after a second burst ends the app within 2 s. Prints the figures it measured.

Usage: gateway_burst_test.py --program VexaLumo"""

import json
import os
import selectors
import signal
import socket
import subprocess
import sys
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import free_port, health, logged  # noqa: E402
from mcp_big_replies_test import Pinger, resident_bytes  # noqa: E402

CASES = [()]
BURST_REQUESTS = 50_000
BURST_CONNECTIONS = 64
# Before, the GUI thread did not answer for minutes and SIGTERM waited behind its queue.
QUIT_LIMIT = 2.0
# The load generator and the gateway's threads share the cores with the GUI thread: the
# scheduler may hold up one answer in a hundred.
TOLERATED_SHARE = 0.01


def burst(port, total, connections):
    """Sends `total` health checks over `connections` at once, each on a connection of its own as
    the gateway serves them; prints how many were answered 200."""
    request = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    selector = selectors.DefaultSelector()
    started = answered = 0

    def open_connection():
        nonlocal started
        started += 1
        client = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        client.setblocking(False)
        client.connect_ex(("127.0.0.1", port))
        selector.register(client, selectors.EVENT_WRITE, bytearray())

    for _ in range(min(connections, total)):
        open_connection()
    while selector.get_map():
        for key, events in selector.select():
            client, received = key.fileobj, key.data
            try:
                if events & selectors.EVENT_WRITE:
                    client.send(request)  # far below a socket buffer: sent whole
                    selector.modify(client, selectors.EVENT_READ, received)
                    continue
                chunk = client.recv(65536)
            except OSError:  # refused or reset: counts as not answered
                chunk = b""
            if chunk:
                received += chunk
                continue
            selector.unregister(client)
            client.close()
            answered += received.startswith(b"HTTP/1.1 200 ")
            if started < total:
                open_connection()
    print(answered, flush=True)


def start_burst(session, port, total=BURST_REQUESTS):
    return session._spawn([sys.executable, os.path.abspath(__file__), "--burst", str(port),
                           str(total)], stdout=subprocess.PIPE, text=True)


def answered_by(burst_process):
    output, _ = burst_process.communicate(timeout=600)
    return int(output.strip() or 0)


def settled_resident_bytes(pid):
    """Resident memory once two readings half a second apart differ by less than 2 %."""
    seen = {"last": None}

    def steady():
        now, last = resident_bytes(pid), seen["last"]
        seen["last"] = now
        return now if last is not None and abs(now - last) < 0.02 * last else None
    return vexa_e2e.wait_for("resident memory to settle", steady, seconds=120, interval=0.5)


def health_count(port):
    """The gateway's count, this request included."""
    with urllib.request.urlopen("http://127.0.0.1:%d/health" % port, timeout=30) as reply:
        return json.load(reply)["requests"]


def tile_metric(session):
    """The secondary metric of the app's live tile ("model · N req" while the gateway runs)."""
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "SuiteTelemetry", "LiveTiles")
    for name in os.listdir(folder) if os.path.isdir(folder) else []:
        try:
            with open(os.path.join(folder, name), encoding="utf-8") as tile:
                record = json.load(tile)
        except (OSError, ValueError):  # being replaced right now
            continue
        if record.get("titleEN") == "VexaLumo AI Gateway":
            return record.get("secondaryMetric")
    return None


def check(program):
    with vexa_e2e.Session(height=1200) as session:
        port = free_port()
        vexa_e2e.write_app_settings(session, gatewayEnabled=True, gatewayPort=port)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        vexa_e2e.wait_for("the gateway's health check", lambda: health(port), seconds=60)
        # The tab that lists the requests, open as a user watching it would have it.
        tab = desktop.find(app, "radio button", "MCP", seconds=60)
        desktop.click(tab)
        vexa_e2e.wait_for("the request among the recent ones", lambda: any(
            "200 GET /health" in (node.name or "") for node in desktop.find_all(app, "table row")))
        idle = settled_resident_bytes(app_process.pid)
        pinger = Pinger(desktop, tab, app_process.pid)
        try:
            exercise(session, desktop, app, app_process, port, idle, pinger)
        finally:
            print("e2e: " + pinger.figures(idle))
        pinger.check(TOLERATED_SHARE)

        second = start_burst(session, port)
        assert answered_by(second) == BURST_REQUESTS
        asked = time.monotonic()
        app_process.send_signal(signal.SIGTERM)
        code = app_process.wait(timeout=60)
        took = time.monotonic() - asked
        print("e2e: SIGTERM right after the second burst ended the app in %.2f s" % took)
        assert code == 0, code
        assert took <= QUIT_LIMIT, "SIGTERM took %.1f s" % took
        assert logged(session, "VexaLumo cleanly shut down")


def exercise(session, desktop, app, app_process, port, idle, pinger):
    """A burst, then the tab, the tile and memory settling, all while `pinger` pings."""
    load = start_burst(session, port)
    pinger.until("the burst to end", lambda: load.poll() is not None, seconds=600)
    assert answered_by(load) == BURST_REQUESTS
    # At once, as a GUI thread that does not answer would not answer what follows either.
    pinger.check(TOLERATED_SHARE)

    count = health_count(port)

    def shows_last_count():
        return (desktop.find_all(app, "label", "%d req" % count) and
                tile_metric(session) == "qwen3:8b · %d req" % count)
    pinger.until("the tab and the tile to show %d req" % count, shows_last_count, seconds=60)
    rows = [node.name for node in desktop.find_all(app, "table row")
            if (node.name or "").startswith("200 GET /health")]
    assert len(rows) == 6, rows

    pinger.until("resident memory within twice the %.0f MiB at rest" % (idle / 2**20),
                 lambda: resident_bytes(app_process.pid) <= 2 * idle)


if __name__ == "__main__":
    if "--burst" in sys.argv:
        at = sys.argv.index("--burst")
        burst(int(sys.argv[at + 1]), int(sys.argv[at + 2]), BURST_CONNECTIONS)
    else:
        vexa_e2e.run_cases(CASES, check)
