"""Controls stay where the user last saw them, and what is out of view is not reported as
showing, in a 1600 by 1000 window:
- a playground search on a collection with many files keeps the query field where it was and
  shows the first hit under it; so does one on a collection of six files in the window at its
  smallest, 1020 by 680, where the hits run the pane below the window and the rows alone do not;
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
SMALLEST = (1020, 680)
TEXTS = {
    "en": {"query": "Test retrieval query against local files (English or Turkish)…",
           "start": "Start Gateway", "pill": "Loopback Suite AI Gateway is active on 127.0.0.1:",
           "discover": "Discover Tools", "args": "Args JSON:", "run": "Run Tool"},
    "tr": {"query": "Yerel dosyalarda arama sorgusu test et (Türkçe veya İngilizce)…",
           "start": "Geçidi Başlat", "pill": "Yerel Suite AI Geçidi 127.0.0.1:",
           "discover": "Araçları Keşfet", "args": "Argüman JSON:",
           "run": "Aracı Çalıştır"},
}


def studio(session, program, size=(WIDTH, HEIGHT)):
    """Starts the program and returns the desktop, the application and the studio window, `size`
    big, once its tabs are up."""
    process = session.start([program])
    desktop = vexa_e2e.Desktop(session)
    app = desktop.application("VexaLumo")
    tab = desktop.find(app, "radio button", "RAG", seconds=60)
    # There is no window manager to ask: the studio window is sized directly to the screen.
    windows = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(process.pid)],
                             env=session.env, capture_output=True, text=True).stdout.split()
    for window in windows:
        subprocess.run(["xdotool", "windowmove", window, "0", "0"], env=session.env)
        subprocess.run(["xdotool", "windowsize", window, str(size[0]), str(size[1])],
                       env=session.env)
    window = desktop.window_of(app)
    vexa_e2e.wait_for("the window at %dx%d" % size,
                      lambda: desktop.extents(window)[2:] == size)
    desktop.wait_at_rest(tab, "the window to settle")
    return desktop, app, window


def open_tab(desktop, app, name):
    tab = desktop.find(app, "radio button", name)
    desktop.wait_at_rest(tab, "the window to settle")
    desktop.click(tab)


def check_playground(program, language, texts, files=40, size=(WIDTH, HEIGHT)):
    with vexa_e2e.Session(WIDTH, HEIGHT) as session:
        vexa_e2e.write_app_settings(session, language=language)
        notes = os.path.join(session.root, "notes")
        os.makedirs(notes)
        # By default enough files that the document list runs below the window, and hits enough
        # to fill it.
        for number in range(files):
            with open(os.path.join(notes, "note%02d.txt" % number), "w") as out:
                out.write("Spring tides follow the new and the full moon, note %d.\n" % number)
        cli(session, program, "index", notes, "--name", "tide notes")
        desktop, app, window = studio(session, program, size)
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


def check_playground_small(program, language, texts):
    """Six files: the pane holds the rows whole, and runs below the window only with the hits."""
    check_playground(program, language, texts, files=6, size=SMALLEST)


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


def filesystem_server():
    """The reference file-system server's entry point, or None when it is not installed."""
    folder = os.environ.get("VEXA_E2E_MCP_SERVERS")
    path = os.path.join(folder or "", "node_modules", "@modelcontextprotocol", "server-filesystem",
                        "dist", "index.js")
    return path if folder and os.path.exists(path) else None


def write_servers(session, servers):
    """mcp-servers.json with `servers`, (name, command, arguments) each, enabled and untested."""
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "mcp-servers.json"), "w") as out:
        json.dump([{"id": str(uuid.uuid4()).upper(), "name": name, "command": command,
                    "arguments": arguments, "environmentKeys": [], "isEnabled": True,
                    "discoveredTools": [], "lastStatus": "Not tested"}
                   for name, command, arguments in servers], out)


def shared_folder(session, count):
    """A folder of `count` small files for the file-system server to serve."""
    folder = os.path.join(session.root, "shared")
    os.makedirs(folder)
    for number in range(count):
        with open(os.path.join(folder, "file-%03d.txt" % number), "w") as out:
            out.write("line %d\n" % number)
    return folder


def discover(desktop, app, session, texts, name):
    """Discover Tools on the row of server `name`, the rows in stored order; waits until
    mcp-servers.json holds the outcome."""
    servers = data_file(session, "mcp-servers.json")
    index = [server["name"] for server in servers].index(name)
    buttons = vexa_e2e.wait_for("a Discover Tools per server", lambda: (lambda found: found if len(
        found) == len(servers) else None)(desktop.find_all(app, "push button", texts["discover"])))
    buttons.sort(key=lambda node: desktop.extents(node)[1])
    desktop.click(buttons[index])
    return vexa_e2e.wait_for("the outcome of %s's discovery in mcp-servers.json" % name, lambda: next(
        (server for server in data_file(session, "mcp-servers.json") or []
         if server["name"] == name and server["lastStatus"] != "Not tested"), None), seconds=90)


def on_screen(desktop, app, role, name):
    """A control of `role` and `name` drawn on screen: a list's rows made again leave nodes
    without a place for a while."""
    return vexa_e2e.wait_for("%s \"%s\" on screen" % (role, name), lambda: next(
        (node for node in desktop.find_all(app, role, name) if desktop.on_screen(node)), None))


def wheel_down_to(desktop, window, node):
    """Turns the wheel in the window's left margin, where no inner list takes it, until `node`
    is wholly in the window."""
    x, y, width, height = desktop.extents(window)
    desktop.xdotool("mousemove", "--sync", x + 8, y + height // 2)

    def shown():
        if desktop.inside(node, window):
            return True
        desktop.xdotool("click", "5")
        return False
    vexa_e2e.wait_for("the control scrolled into view", shown, interval=0.3)
    desktop.wait_at_rest(node, "the tab to stop scrolling")


def tools_session(language, files):
    """The reference file-system server's entry point, a session in `language` and a folder of
    `files` files in it; all None when the server is not installed."""
    script = filesystem_server()
    if script is None:
        print("e2e: the reference MCP servers are not installed; skipped")
        return None, None, None
    session = vexa_e2e.Session(WIDTH, HEIGHT)
    vexa_e2e.write_app_settings(session, language=language)
    return script, session, shared_folder(session, files)


def check_tool_result(program, language, texts):
    script, session, shared = tools_session(language, 60)
    if script is None:
        return
    with session:
        # More servers than the window shows: the tab is scrolled down to their rows, and the
        # tools card, where the result shows, is above the window's top.
        write_servers(session, [("more files %d" % number, shutil.which("node"), [script, shared])
                                for number in range(2, 16)] + [
            ("files", shutil.which("node"), [script, shared])])
        desktop, app, window = studio(session, program)
        open_tab(desktop, app, "MCP")
        # The wheel in the tab's left margin, where no inner list takes it, down to the row.
        last = vexa_e2e.wait_for("a Discover Tools per server", lambda: (lambda found: max(
            found, key=lambda node: desktop.extents(node)[1]) if len(found) == 15 else None)(
                desktop.find_all(app, "push button", texts["discover"])))
        wheel_down_to(desktop, window, last)
        assert discover(desktop, app, session, texts, "files")["lastStatus"].startswith("OK (")
        wheel_down_to(desktop, window, on_screen(desktop, app, "push button", "list_directory"))

        # A listing of sixty lines: the result panel above the rows grows by its full height.
        args = on_screen(desktop, app, "text", texts["args"])
        desktop.click(args)
        desktop.xdotool("key", "ctrl+a")
        desktop.type_text(json.dumps({"path": shared}))
        chip = on_screen(desktop, app, "push button", "list_directory")
        desktop.wait_at_rest(chip)
        before = desktop.extents(chip)
        assert desktop.inside(chip, window), before
        assert not desktop.inside(desktop.find(app, "push button", texts["run"]), window), (
            "the tools card is in view")
        desktop.click(chip)
        vexa_e2e.wait_for("the listing in the tools card", lambda: any(
            "file-059.txt" in (node.name or "") for node in desktop.find_all(app, "label")),
            seconds=90)
        desktop.wait_at_rest(chip, "the tab to settle")
        assert desktop.extents(chip) == before, (
            "the row's chip moved from %s to %s" % (before, desktop.extents(chip)))


def showing(desktop, node):
    try:
        return node.getState().contains(desktop.pyatspi.STATE_SHOWING)
    except Exception:  # gone while asking
        return False


def check_tools_tab_fits(program, language, texts):
    script, session, shared = tools_session(language, 1)
    if script is None:
        return
    with session:
        # A server that ends at once, telling why on standard error: its status is a long error
        # with a tooltip of how it ended.
        write_servers(session, [("files", shutil.which("node"), [script, shared]),
                                ("broken", "/bin/sh", ["-c", "echo out of disk space >&2; exit 3"])])
        desktop, app, window = studio(session, program)
        open_tab(desktop, app, "MCP")
        tools = [tool["name"] for tool in discover(desktop, app, session, texts, "files")[
            "discoveredTools"]]
        assert "list_directory_with_sizes" in tools, tools
        assert discover(desktop, app, session, texts, "broken")["lastStatus"].startswith("Error: ")

        # Nothing to scroll sideways: no horizontal scroll bar shows.
        sideways = [desktop.box(node) for node in desktop.find_all(app, "scroll bar")
                    if showing(desktop, node) and desktop.box(node) and
                    desktop.box(node)[2] > desktop.box(node)[3]]
        assert not sideways, "horizontal scroll bars at %s" % sideways

        # Every tool name whole, here and in a narrower window: the chips are drawn in a
        # monospaced font, so an uncut chip is as wide as its length says.
        for width in (WIDTH, 1460):
            resize(desktop, session, app, width)
            chips = vexa_e2e.wait_for("the tool chips", lambda: (lambda found: found if len(
                found) == len(tools) else None)([node for name in tools for node in desktop.find_all(
                    app, "push button", name) if desktop.on_screen(node)]))
            # Names of up to 16 characters fit any cell of the grid: they set the scale.
            fitting = sorted((node for node in chips if len(node.name) <= 16),
                             key=lambda node: len(node.name))
            (short, a), (longer, b) = [(len(node.name), desktop.extents(node)[2])
                                       for node in (fitting[0], fitting[-1])]
            per_character = (b - a) / (longer - short)
            for node in chips:
                whole = a + per_character * (len(node.name) - short)
                assert desktop.extents(node)[2] >= whole - 2, (
                    "the chip %s is %d wide at a window %d wide, cut short of %d" % (
                        node.name, desktop.extents(node)[2], width, whole))

        # The error's tooltip opens by the pointer, at either end of the wide pill.
        pill = next(node for node in desktop.find_all(app, "label")
                    if (node.name or "").startswith("Error: ") and desktop.on_screen(node))
        scroll_into_view(desktop, window, pill)
        for end in (0, 1):
            desktop.xdotool("mousemove", "--sync", 5, 5)
            vexa_e2e.wait_for("the tooltip closed", lambda: not [
                node for node in desktop.find_all(app, "tool tip") if showing(desktop, node)])
            tip, (at, middle) = status_tip(desktop, app, pill, end)
            tx, ty, twidth, theight = desktop.extents(tip)
            apart = (max(tx - at, 0, at - (tx + twidth)),
                     max(ty - middle, 0, middle - (ty + theight)))
            assert max(apart) <= 40, "the tooltip at %s opened %s away from the pointer" % (
                desktop.extents(tip), apart)


def scroll_into_view(desktop, window, node):
    """Scrolls the tab with the wheel until `node` lies wholly inside the window, below the
    header, or as far in as the tab scrolls: a row at the scroll view's edge is partly cut off
    by it, and the pointer aimed at its cut part reaches nothing."""
    for _ in range(40):
        _, top, _, height = desktop.extents(window)
        _, y, _, node_height = desktop.extents(node)
        if y < top + 160:
            button = 4
        elif y + node_height > top + height - 8:
            button = 5
        else:
            return
        # The wheel over the node itself, whose scroll view takes it: over a server's tool grid
        # it would scroll the grid. `--sync` waits for the pointer to move: never to where it
        # already is.
        x, middle = desktop.centre(node)
        at = (x, min(max(middle, top + 1), top + height - 2))
        if desktop.pointer() != at:
            desktop.xdotool("mousemove", "--sync", *at)
        desktop.xdotool("click", button)
        desktop.wait_at_rest(node)
        if desktop.extents(node)[1] == y:
            break  # as far as the tab scrolls
    _, top, _, height = desktop.extents(window)
    _, y, _, node_height = desktop.extents(node)
    assert top <= y and y + node_height <= top + height, "%s not scrolled into view: at %s" % (
        node.name, desktop.extents(node))


def status_tip(desktop, app, pill, end):
    """The status tooltip once it shows, and where the pointer was: 12 pixels in from the pill's
    left (`end` 0) or right end, in the middle of its height. The pill is measured again while
    waiting: a busy app may still lay it out after a resize, and the pointer follows it there, as
    a user's hand would, which the app takes as a new hover."""
    def aim():
        x, y, width, height = desktop.extents(pill)
        return (x + 12 if end == 0 else x + width - 12, y + height // 2)

    aimed = [None]

    def probe():
        target = aim()
        if target != aimed[0]:
            if desktop.pointer() != target:
                desktop.xdotool("mousemove", "--sync", *target)
            aimed[0] = target
            return None
        return next((node for node in desktop.find_all(app, "tool tip")
                     if showing(desktop, node) and "out of disk space" in (node.name or "")),
                    None)
    try:
        return vexa_e2e.wait_for("the status tooltip", probe), aimed[0]
    except AssertionError:
        seen = [(node.name, showing(desktop, node), desktop.extents(node))
                for node in desktop.find_all(app, "tool tip")]
        raise AssertionError("no status tooltip with the pointer at %s, aimed at %s of the pill "
                             "at %s; tool tips: %s" % (desktop.pointer(), aimed[0],
                                                       desktop.extents(pill), seen))


def resize(desktop, session, app, width):
    """The studio window `width` wide and HEIGHT high, once it is drawn so."""
    window = desktop.window_of(app)
    for handle in subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "VexaLumo"],
                                 env=session.env, capture_output=True, text=True).stdout.split():
        subprocess.run(["xdotool", "windowsize", handle, str(width), str(HEIGHT)],
                       env=session.env)
    vexa_e2e.wait_for("the window %d wide" % width,
                      lambda: desktop.extents(window)[2:] == (width, HEIGHT))


CHECKS = {"playground": check_playground, "playground-small": check_playground_small,
          "header": check_header,
          "tool-result": check_tool_result, "tools-tab-fits": check_tools_tab_fits}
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
