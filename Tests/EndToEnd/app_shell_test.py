"""The desktop app as a user meets it, under Xvfb with a tray host on the session bus: the main
menus in the stored language, the tray item's tooltip, menu and popover (also from a tray host
that starts after the app and restarts, and opening where the host says the item was clicked),
Ctrl+Alt+M showing the Quick Ask panel, SIGTERM ending
with the shutdown log line; and with the gateway enabled, its health check answering while later
launches hand a "vexalumo:" ask link and two folders to the running app, and a hidden Dock icon
keeping the studio window off the taskbar."""

import glob
import json
import os
import signal
import socket
import subprocess
import sys
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

try:
    from gi.repository import Gio, GLib  # python3-gi comes with python3-pyatspi
except ImportError:  # the driver reports the missing tools and skips
    Gio = GLib = None

CASES = [
    ("language", "en", {"menus": ["File", "Edit", "Studio", "Window"],
            "quit": "Quit VexaLumo",
            "tray menu": ["Quick Ask Capsule (Ctrl+Alt+M)", "New Chat", "Open VexaLumo Studio", "",
                          "Start Loopback AI Gateway (:11439)",
                          "Index Local Folder (Offline RAG)…", "Refresh Local Models", "",
                          "Quit VexaLumo"],
            "open studio": "Open Studio",
            "tooltip": "VexaLumo • qwen3:8b • Gateway Off",
            "quick ask": "Quick Ask"}),
    ("language", "tr", {"menus": ["Dosya", "Düzen", "Stüdyo", "Pencere"],
            "quit": "VexaLumo'dan Çık",
            "tray menu": ["Hızlı Sor Kapsülü (Ctrl+Alt+M)", "Yeni Sohbet", "VexaLumo Stüdyo'yu Aç", "",
                          "Yerel AI Geçidini Başlat (:11439)",
                          "Yerel Klasör İndeksle (Çevrimdışı RAG)…", "Yerel Modelleri Yenile",
                          "", "VexaLumo'dan Çık"],
            "open studio": "Stüdyoyu Aç",
            "tooltip": "VexaLumo • qwen3:8b • Geçit Kapalı",
            "quick ask": "Hızlı Sor"}),
    ("commands",),
    ("menu bar only",),
    ("late tray",),
    ("tray placement",),
]


write_settings = vexa_e2e.write_app_settings


def log_lines(session):
    lines = []
    pattern = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "logs", "*")
    for path in sorted(glob.glob(pattern)):
        with open(path, encoding="utf-8") as log:
            lines.extend(log.read().splitlines())
    return lines


def logged(session, text):
    return any(text in line for line in log_lines(session))


class Tray:
    """The app's tray item, seen from the tray host's side of the bus."""

    def __init__(self, session):
        self.session = session
        self.record = os.path.join(session.root, "tray-items")
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        self.name = None
        self.start()

    def start(self):
        """Starts the tray host, as a panel does; it has seen no item yet."""
        if os.path.exists(self.record):
            os.remove(self.record)
        self.host = self.session._spawn(["/usr/bin/python3",
                                         os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                                      "status_notifier_watcher.py"), self.record])
        vexa_e2e.wait_for("the tray host on the bus", lambda: self._has_owner(
            "org.kde.StatusNotifierWatcher"))
        self.name = None

    def stop(self):
        """Ends the tray host, as a panel that quits or crashes."""
        self.host.terminate()
        self.host.wait(timeout=30)
        vexa_e2e.wait_for("the tray host to leave the bus", lambda: not self._has_owner(
            "org.kde.StatusNotifierWatcher"))

    def _has_owner(self, name):
        reply = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                   "org.freedesktop.DBus", "NameHasOwner",
                                   GLib.Variant("(s)", (name,)), GLib.VariantType("(b)"),
                                   Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def wait_for_item(self):
        def registered():
            if os.path.exists(self.record):
                with open(self.record) as record:
                    names = record.read().split()
                return names[-1] if names else None
            return None

        self.name = vexa_e2e.wait_for("the app's tray item", registered)

    def _get(self, interface, prop, path="/StatusNotifierItem"):
        reply = self.bus.call_sync(self.name, path, "org.freedesktop.DBus.Properties", "Get",
                                   GLib.Variant("(ss)", (interface, prop)),
                                   GLib.VariantType("(v)"), Gio.DBusCallFlags.NONE, 5000, None)
        return reply.unpack()[0]

    def tooltip(self):
        # (icon name, icon pixmaps, title, description)
        _, _, title, description = self._get("org.kde.StatusNotifierItem", "ToolTip")
        return title or description

    def menu_labels(self):
        path = self._get("org.kde.StatusNotifierItem", "Menu")
        reply = self.bus.call_sync(self.name, path, "com.canonical.dbusmenu", "GetLayout",
                                   GLib.Variant("(iias)", (0, -1, [])), None,
                                   Gio.DBusCallFlags.NONE, 5000, None)
        _, (_, _, children) = reply.unpack()
        labels = []
        for _, properties, _ in children:
            if properties.get("type") == "separator":
                labels.append("")
            else:
                labels.append(properties.get("label", "").replace("&&", "&"))
        return [label for label in labels if label is not None]

    def click(self, x=10, y=10):
        """A click on the item, as the panel tells it: with the pointer's place on the screen."""
        self.bus.call_sync(self.name, "/StatusNotifierItem", "org.kde.StatusNotifierItem",
                           "Activate", GLib.Variant("(ii)", (x, y)), None,
                           Gio.DBusCallFlags.NONE, 5000, None)


def names_under(desktop, root, role):
    return [node.name for node in desktop.find_all(root, role)]


def showing_named(desktop, app, name, role=None):
    """A probe for a showing node of that name (and role, when given)."""
    pyatspi = desktop.pyatspi

    def probe():
        stack = [app]
        while stack:
            node = stack.pop()
            try:
                if (node.name == name and (role is None or node.getRole() == role)
                        and node.getState().contains(pyatspi.STATE_SHOWING)):
                    return node
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:  # gone while walking; poll again
                continue
        return None
    return probe


def check_main_menus(desktop, app, texts):
    bar = vexa_e2e.wait_for("the menu bar",
                            lambda: next(iter(desktop.find_all(app, "menu bar")), None))
    vexa_e2e.wait_for("the four menus", lambda: [
        node.name for node in (bar.getChildAtIndex(i) for i in range(bar.childCount))
    ] == texts["menus"])
    # The app menu opens with its items, Quit last; Escape closes it again.
    def shown_items():
        showing = desktop.pyatspi.STATE_SHOWING
        return [node.name for node in desktop.find_all(app, "menu item")
                if node.parent.getRoleName() != "menu bar" and node.getState().contains(showing)]
    desktop.click(bar.getChildAtIndex(0))
    vexa_e2e.wait_for("the app menu's items", lambda: shown_items()[-1:] == [texts["quit"]])
    desktop.xdotool("key", "Escape")
    vexa_e2e.wait_for("the app menu to close", lambda: texts["quit"] not in shown_items())


def check(program, kind, *arguments):
    {"language": check_language, "commands": check_commands,
     "menu bar only": check_menu_bar_only,
     "late tray": check_late_tray, "tray placement": check_tray_placement}[kind](
        program, *arguments)


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def data_file(session, name):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", name)
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def health(port):
    try:
        with urllib.request.urlopen("http://127.0.0.1:%d/health" % port, timeout=5) as reply:
            return reply.status == 200
    except OSError:
        return False


def studio_skips_taskbar(session):
    """Whether the studio window carries the window-manager hint that keeps it off the taskbar;
    None while the window is not there yet."""
    found = subprocess.run(["xdotool", "search", "--name", "^VexaLumo — by Trelvin$"],
                           env=session.env, capture_output=True, text=True)
    ids = found.stdout.split()
    if not ids:
        return None
    state = subprocess.run(["xprop", "-id", ids[0], "_NET_WM_STATE"], env=session.env,
                           capture_output=True, text=True).stdout
    return "_NET_WM_STATE_SKIP_TASKBAR" in state


def launch_again(session, program, *arguments):
    """A later launch as a user types it; it must hand over and end. A busy machine may keep the
    running app from answering for a while: the launch waits up to a minute for it."""
    second = subprocess.run([program, *arguments], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                            timeout=180)
    assert second.returncode == 0, second.returncode


def check_commands(program):
    with vexa_e2e.Session() as session:
        port = free_port()
        write_settings(session, gatewayEnabled=True, gatewayPort=port, hideDockIcon=True)
        app_process = session.start([program])
        vexa_e2e.wait_for("the gateway's health check", lambda: health(port))
        # The hidden Dock icon keeps the studio window off the taskbar.
        vexa_e2e.wait_for("the studio window", lambda: studio_skips_taskbar(session) is not None)
        assert studio_skips_taskbar(session), "the studio window stays on the taskbar"

        launch_again(session, program, "vexalumo://ask?q=hello")

        def asked():
            for conversation in data_file(session, "conversations.json") or []:
                for message in conversation.get("messages", []):
                    if message.get("role") == "user" and message.get("content") == "hello":
                        return True
            return False
        vexa_e2e.wait_for("hello in conversations.json", asked)

        home = session.env["HOME"]
        for name in ("a", "b"):
            os.makedirs(os.path.join(home, name))
            with open(os.path.join(home, name, "notes.md"), "w") as notes:
                notes.write("# %s\n\nLocal notes of folder %s.\n" % (name, name))
        launch_again(session, program, os.path.join(home, "a"), os.path.join(home, "b"))
        vexa_e2e.wait_for("the collection a +1", lambda: [
            collection.get("name") for collection in data_file(session, "rag-collections.json")
            or []] == ["a +1"])

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


def check_menu_bar_only(program):
    """With a tray, a menu-bar-only start opens no window. The popover's Gateway button starts
    and stops the port, its Open Studio button opens the window, and its Quit ends the app."""
    with vexa_e2e.Session() as session:
        port = free_port()
        write_settings(session, startInMenuBarOnly=True, gatewayPort=port)
        tray = Tray(session)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        tray.wait_for_item()
        # The item is made in the same launch step that decides on the window.
        assert not desktop.find_all(app, "menu bar"), "the studio window opened"

        tray.click()
        desktop.click(desktop.find(app, "push button", "Gateway"))
        vexa_e2e.wait_for("the gateway", lambda: health(port))
        # The popover stays open and its button now names the port.
        toggle = desktop.find(app, "push button", ":%d" % port)
        # The settings are saved off the main thread, so the file may lag the port a little.
        vexa_e2e.wait_for("the gateway setting saved", lambda: (
            data_file(session, "settings.json") or {}).get("gatewayEnabled") is True)
        desktop.click(toggle)
        vexa_e2e.wait_for("the gateway to stop", lambda: not health(port))
        desktop.find(app, "push button", "Gateway")

        desktop.click(desktop.find(app, "push button", "Open Studio"))
        vexa_e2e.wait_for("the studio window", lambda: desktop.find_all(app, "menu bar"))

        tray.click()
        desktop.click(desktop.find(app, "push button", "Quit"))
        assert app_process.wait(timeout=60) == 0, app_process.returncode
        assert logged(session, "VexaLumo cleanly shut down"), log_lines(session)[-5:]


def check_late_tray(program):
    """A panel that starts after the app (the app starts at login, before it) still gets the
    tray item, with its tooltip and popover, and gets it again when the panel restarts."""
    with vexa_e2e.Session() as session:
        write_settings(session, startInMenuBarOnly=True)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        # No tray yet: the window shows, so a menu-bar-only start is still reachable.
        vexa_e2e.wait_for("the studio window", lambda: desktop.find_all(app, "menu bar"))

        tray = Tray(session)
        tray.wait_for_item()
        vexa_e2e.wait_for("the tooltip", lambda: tray.tooltip() ==
                          "VexaLumo • qwen3:8b • Gateway Off")
        tray.click()
        vexa_e2e.wait_for("the popover", showing_named(desktop, app, "Open Studio"))

        tray.stop()
        tray.start()
        tray.wait_for_item()
        vexa_e2e.wait_for("the tooltip after the restart", lambda: tray.tooltip() ==
                          "VexaLumo • qwen3:8b • Gateway Off")

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


def window_geometry(session, name):
    """(x, y, width, height) of the showing window of that exact title, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^%s$" % name],
                           env=session.env, capture_output=True, text=True)
    for window in found.stdout.split():
        shown = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                               env=session.env, capture_output=True, text=True)
        values = dict(line.split("=", 1) for line in shown.stdout.split() if "=" in line)
        if "X" in values:
            return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))
    return None


def check_tray_placement(program):
    """The popover opens at the point the tray host's click names, not where the pointer
    happens to be: under a click at the top right, above one at the bottom left, whole on the
    screen each time."""
    with vexa_e2e.Session(width=1600, height=1000) as session:
        write_settings(session, startInMenuBarOnly=True)
        tray = Tray(session)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        tray.wait_for_item()
        # The pointer rests far from both clicks.
        desktop.xdotool("mousemove", "800", "500")
        for (x, y), (left, top) in (((1500, 10), (1280, 14)), ((100, 950), (0, 494))):
            tray.click(x, y)
            vexa_e2e.wait_for("the popover", showing_named(desktop, app, "Open Studio"))
            vexa_e2e.wait_for("the popover at %d,%d for a click at %d,%d" % (left, top, x, y),
                              lambda: window_geometry(session, "VexaLumo") ==
                              (left, top, 320, 452))
            # A second click on the item closes it again.
            tray.click(x, y)
            vexa_e2e.wait_for("the popover to close",
                              lambda: window_geometry(session, "VexaLumo") is None)

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


def check_language(program, language, texts):
    with vexa_e2e.Session() as session:
        write_settings(session, language=language)
        tray = Tray(session)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        check_main_menus(desktop, app, texts)
        assert studio_skips_taskbar(session) is False, "the studio window left the taskbar"

        tray.wait_for_item()
        vexa_e2e.wait_for("the tooltip", lambda: tray.tooltip() == texts["tooltip"])
        vexa_e2e.wait_for("the tray menu", lambda: tray.menu_labels() == texts["tray menu"])
        # A click on the item opens the popover with its way to the studio.
        tray.click()
        vexa_e2e.wait_for("the popover", showing_named(desktop, app, texts["open studio"]))

        # Ctrl+Alt+M shows the Quick Ask panel once the key is grabbed.
        vexa_e2e.wait_for("the hot key", lambda: logged(
            session, "Registered global Quick Ask hotkey"))
        # The panel is the pane of that name; the studio and popover have buttons of that name.
        panel = showing_named(desktop, app, texts["quick ask"], desktop.pyatspi.ROLE_PANEL)
        assert not panel(), "panel shown too early"
        desktop.xdotool("key", "ctrl+alt+m")
        vexa_e2e.wait_for("the Quick Ask panel", panel)

        # A second launch without arguments hands over to the running app and ends at once.
        launch_again(session, program)

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode
        assert logged(session, "VexaLumo cleanly shut down"), log_lines(session)[-5:]


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
