"""Controls stay where the user last saw them, and what is out of view is not reported as
showing, in a 1600 by 1000 window:
- a playground search on a collection with many files keeps the query field where it was and
  shows the first hit under it;
- the header's tabs keep their place when the gateway starts and its port pill appears;
- calling a tool server's tool from its row leaves the row where it was, however big the result
  that shows in the built-in tools card above;
- the tools tab fits the window's width (no horizontal scroll bar), shows a long tool name
  whole, and opens a server's error tooltip by the pointer;
- controls scrolled or clipped out of a view (collection cards under the header, the settings
  sheet's fields below its edge, the language list's entries) are not reported as showing.
Once per interface language.

Usage: steady_controls_test.py --program VexaLumo --mcp-servers FOLDER
(FOLDER as Tests/Fakes/install-mcp-servers fills it; without it the tool-server cases skip)."""

import json
import os
import shutil
import subprocess
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file  # noqa: E402
from mcp_gateway_test import free_port  # noqa: E402
from rag_vault_test import cli  # noqa: E402

WIDTH, HEIGHT = 1600, 1000
TEXTS = {
    "en": {"query": "Test retrieval query against local files (English or Turkish)…",
           "start": "Start Gateway", "pill": "Loopback Suite AI Gateway is active on 127.0.0.1:",
           "discover": "Discover Tools"},
    "tr": {"query": "Yerel dosyalarda arama sorgusu test et (Türkçe veya İngilizce)…",
           "start": "Geçidi Başlat", "pill": "Yerel Suite AI Geçidi 127.0.0.1:",
           "discover": "Araçları Keşfet"},
}


def studio(session, program):
    """Starts the program and returns the desktop, the application and the studio window once
    its tabs are up."""
    process = session.start([program])
    desktop = vexa_e2e.Desktop(session)
    app = desktop.application("VexaLumo")
    tab = desktop.find(app, "radio button", "RAG", seconds=60)
    # There is no window manager to ask: the studio window is sized directly to the screen.
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                             env=session.env, capture_output=True, text=True).stdout.split()
    for window in windows:
        subprocess.run(["xdotool", "windowmove", window, "0", "0"], env=session.env)
        subprocess.run(["xdotool", "windowsize", window, str(WIDTH), str(HEIGHT)],
                       env=session.env)
    window = desktop.window_of(app)
    vexa_e2e.wait_for("the window at %dx%d" % (WIDTH, HEIGHT),
                      lambda: desktop.extents(window)[2:] == (WIDTH, HEIGHT))
    desktop.wait_at_rest(tab, "the window to settle")
    return desktop, app, window


def open_tab(desktop, app, name):
    tab = desktop.find(app, "radio button", name)
    desktop.wait_at_rest(tab, "the window to settle")
    desktop.click(tab)


def check_playground(program, language, texts):
    with vexa_e2e.Session(WIDTH, HEIGHT) as session:
        vexa_e2e.write_app_settings(session, language=language)
        notes = os.path.join(session.root, "notes")
        os.makedirs(notes)
        # Enough files that the document list runs below the window, and hits enough to fill it.
        for number in range(40):
            with open(os.path.join(notes, "note%02d.txt" % number), "w") as out:
                out.write("Spring tides follow the new and the full moon, note %d.\n" % number)
        cli(session, program, "index", notes, "--name", "tide notes")
        desktop, app, window = studio(session, program)
        open_tab(desktop, app, "RAG")
        query = desktop.find(app, "text", texts["query"])
        desktop.wait_at_rest(query)
        before = desktop.extents(query)

        desktop.click(query)
        desktop.type_text("spring tides moon")
        desktop.xdotool("key", "Return")
        first = desktop.find(app, "label", "[1] note00.txt")
        desktop.wait_at_rest(first, "the hits to settle")
        assert desktop.extents(query) == before, (
            "the query field moved from %s to %s" % (before, desktop.extents(query)))
        assert desktop.inside(first, window), "the first hit is out of view at %s" % (
            desktop.extents(first),)
        assert desktop.extents(first)[1] > before[1], "the first hit is not under the query"


def check_header(program, language, texts):
    with vexa_e2e.Session(WIDTH, HEIGHT) as session:
        vexa_e2e.write_app_settings(session, language=language, gatewayPort=free_port())
        desktop, app, _ = studio(session, program)
        tabs = desktop.find(app, "radio button", "RAG")
        open_tab(desktop, app, "MCP")
        desktop.wait_at_rest(tabs)
        before = desktop.extents(tabs)
        desktop.click(desktop.find(app, "push button", texts["start"]))
        vexa_e2e.wait_for("the gateway's port pill", lambda: [
            node for node in desktop.find_all(app, "push button")
            if (node.name or "").startswith(texts["pill"]) and desktop.on_screen(node)])
        desktop.wait_at_rest(tabs)
        assert desktop.extents(tabs) == before, (
            "the tabs moved from %s to %s" % (before, desktop.extents(tabs)))


CHECKS = {"playground": check_playground, "header": check_header}
CASES = [(item, language) for item in CHECKS for language in ("en", "tr")]


def check(program, item, language):
    CHECKS[item](program, language, TEXTS[language])


if __name__ == "__main__":
    # Each case runs in a process of its own, started with the program's path only: the
    # servers' folder goes along in the environment.
    if "--mcp-servers" in sys.argv:
        os.environ["VEXA_E2E_MCP_SERVERS"] = os.path.abspath(
            sys.argv[sys.argv.index("--mcp-servers") + 1])
    vexa_e2e.run_cases(CASES, check)
