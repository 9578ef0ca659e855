"""The tools and gateway tab as a user meets it: open the tab, type a port, start the gateway;
settings.json holds the port and the gateway switched on, curl's /health answers 200 and the
card says it listens on that address. The memory report of the built-in tools runs and shows
its result. Then a real MCP server (the reference server the bridge's tests install from npm,
pinned) is added through the form, its tools discovered, and one of them called with JSON
arguments; last the Fetch preset adds its pinned record. mcp-servers.json and the screen show
each step. Once per interface language.

Usage: mcp_gateway_test.py --program VexaLumo --mcp-servers FOLDER
(FOLDER as Tests/Fakes/install-mcp-servers fills it; without it the test skips)."""

import json
import os
import shutil
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file  # noqa: E402

TEXTS = {
    "en": {"start": "Start Gateway", "listening": "Listening", "add": "Add Server",
           "name": "Server Name", "command": "Command", "arguments": "Arguments (space-separated)",
           "discover": "Discover Tools", "args": "Args JSON:", "run": "Run Tool",
           "not tested": "Not tested"},
    "tr": {"start": "Geçidi Başlat", "listening": "Dinliyor", "add": "Sunucu Ekle",
           "name": "Sunucu Adı", "command": "Komut", "arguments": "Argümanlar (boşlukla ayrılmış)",
           "discover": "Araçları Keşfet", "args": "Argüman JSON:", "run": "Aracı Çalıştır",
           "not tested": "Not tested"},
}
CASES = [("en",), ("tr",)]


def everything_server():
    """The reference server's entry point, or None when it is not installed."""
    folder = os.environ.get("VEXA_E2E_MCP_SERVERS")
    if not folder:
        return None
    path = os.path.join(folder, "node_modules", "@modelcontextprotocol", "server-everything",
                        "dist", "index.js")
    return path if os.path.exists(path) else None


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def replace_text(desktop, field, text):
    desktop.click(field)
    desktop.xdotool("key", "ctrl+a")
    desktop.xdotool("key", "BackSpace")
    desktop.type_text(text)


def open_whole_tab(session, program):
    """Starts the program in `session` (a Session(width=1280, height=1900)) and opens the tools
    and gateway tab, all of it at once: the program's windows as tall as the screen (there is no
    window manager to ask, so they are sized directly; only the studio's is shown). Returns the
    process, the desktop, the application and the tab's button."""
    app_process = session.start([program])
    desktop = vexa_e2e.Desktop(session)
    app = desktop.application("VexaLumo")
    tab = desktop.find(app, "radio button", "MCP", seconds=60)
    windows = subprocess.run(["xdotool", "search", "--pid", str(app_process.pid)],
                             env=session.env, capture_output=True, text=True).stdout.split()
    for window in windows:
        subprocess.run(["xdotool", "windowsize", window, "1260", "1880"], env=session.env,
                       capture_output=True)
    desktop.wait_at_rest(tab, "the window to settle")
    desktop.click(tab)
    return app_process, desktop, app, tab


def bring_into_view(desktop, app, node):
    """Scrolls the tab with the wheel until `node` is wholly inside the window."""
    window = desktop.window_of(app)

    def shown():
        box, around = desktop.box(node), desktop.box(window)
        if box is None or around is None:
            return False
        if box[1] >= around[1] + 110 and box[1] + box[3] <= around[1] + around[3]:
            return True
        x, y = around[0] + around[2] // 2, around[1] + around[3] // 2
        desktop.xdotool("mousemove", "--sync", x, y)
        desktop.xdotool("click", "5" if box[1] + box[3] > around[1] + around[3] else "4")
        return False

    vexa_e2e.wait_for("the control scrolled into view", shown, interval=0.3)
    desktop.wait_at_rest(node, "the tab to stop scrolling")


def check(program, language):
    texts = TEXTS[language]
    server_script = everything_server()
    with vexa_e2e.Session(width=1280, height=1900) as session:
        vexa_e2e.write_app_settings(session, language=language)
        app_process, desktop, app, _ = open_whole_tab(session, program)

        # The gateway: a port typed, Start, and it listens there.
        port = free_port()
        replace_text(desktop, desktop.find(app, "text", "Port:"), str(port))
        desktop.click(desktop.find(app, "push button", texts["start"]))
        vexa_e2e.wait_for("gatewayPort %d and gatewayEnabled in settings.json" % port,
                          lambda: (data_file(session, "settings.json") or {}).get(
                              "gatewayPort") == port and
                          data_file(session, "settings.json").get("gatewayEnabled") is True)
        desktop.find(app, "label", texts["listening"])
        desktop.find(app, "label", "http://127.0.0.1:%d/v1" % port)
        status = subprocess.run(
            ["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}",
             "http://127.0.0.1:%d/health" % port],
            capture_output=True, text=True, timeout=60, env=session.env).stdout
        assert status == "200", status
        # The request appears among the recent ones: its code, method and path.
        vexa_e2e.wait_for("the request among the recent ones", lambda: any(
            "200 GET /health" in (node.name or "") for node in desktop.find_all(app, "table row")))
        assert app_process.poll() is None, "the program ended"

        # A built-in suite tool: the memory report runs and its result shows under the tools.
        run = desktop.find(app, "push button", texts["run"])
        bring_into_view(desktop, app, run)
        desktop.click(run)
        vexa_e2e.wait_for("the tool's result", lambda: any(
            (node.name or "").startswith("Physical RAM: ")
            for node in desktop.find_all(app, "label")), seconds=60)
        desktop.find(app, "label", "suite_memory_status")

        if server_script is None:
            print("e2e: the reference MCP server is not installed; the tool-server part skipped")
        else:
            check_tool_server(desktop, app, session, texts, server_script, language)
        assert app_process.poll() is None, "the program ended"

        # A quick preset: its pinned record is stored and listed, not yet tested.
        fetch = desktop.find(app, "push button", "Fetch")
        bring_into_view(desktop, app, fetch)
        desktop.click(fetch)

        def fetch_servers():
            return [server for server in data_file(session, "mcp-servers.json") or []
                    if server.get("name") == "Fetch"]
        added = vexa_e2e.wait_for("the Fetch preset in mcp-servers.json", fetch_servers)
        assert [(server["command"], server["arguments"]) for server in added] == [
            ("uvx", ["mcp-server-fetch==2026.10.24"])], added
        desktop.find(app, "label", texts["not tested"])
        assert app_process.poll() is None, "the program ended"


def check_tool_server(desktop, app, session, texts, server_script, language):
    """A real tool server through the add form: added, its tools discovered, one called."""
    name = "everything-" + language
    add = desktop.find(app, "push button", texts["add"])
    bring_into_view(desktop, app, add)
    replace_text(desktop, desktop.find(app, "text", texts["name"]), name)
    replace_text(desktop, desktop.find(app, "text", texts["command"]), shutil.which("node"))
    replace_text(desktop, desktop.find(app, "text", texts["arguments"]),
                 server_script + " stdio")
    desktop.click(add)
    vexa_e2e.wait_for("the server in mcp-servers.json", lambda: any(
        server.get("name") == name for server in data_file(session, "mcp-servers.json") or []))

    discover = desktop.find(app, "push button", texts["discover"])
    bring_into_view(desktop, app, discover)
    desktop.click(discover)

    def discovered():
        for server in data_file(session, "mcp-servers.json") or []:
            if server.get("name") == name and server.get("lastStatus", "").startswith("OK ("):
                return server
        return None
    server = vexa_e2e.wait_for("the discovered tools in mcp-servers.json", discovered,
                               seconds=90)
    tools = [tool["name"] for tool in server["discoveredTools"]]
    assert "echo" in tools, tools
    assert server["lastStatus"] == "OK (%d tools)" % len(tools), server["lastStatus"]
    assert server["command"] == shutil.which("node") and server["arguments"] == [
        server_script, "stdio"], server
    desktop.find(app, "label", server["lastStatus"])

    # One of its tools called with JSON arguments: the result shows in the tools card.
    args = desktop.find(app, "text", texts["args"])
    bring_into_view(desktop, app, args)
    replace_text(desktop, args, '{"message": "hello from the tab"}')
    echo = desktop.find(app, "push button", "echo")
    bring_into_view(desktop, app, echo)
    desktop.click(echo)
    vexa_e2e.wait_for("the echoed text on screen", lambda: any(
        "hello from the tab" in (node.name or "")
        for node in desktop.find_all(app, "label")), seconds=90)


if __name__ == "__main__":
    # Each case runs in a process of its own, started with the program's path only: the
    # servers' folder goes along in the environment.
    if "--mcp-servers" in sys.argv:
        os.environ["VEXA_E2E_MCP_SERVERS"] = os.path.abspath(
            sys.argv[sys.argv.index("--mcp-servers") + 1])
    vexa_e2e.run_cases(CASES, check)
