"""End-to-end driver: runs a program as a user would meet it and drives it from outside.

The program runs under its own Xvfb, in a private D-Bus session with the accessibility bus and
a keyring, with temporary HOME and XDG folders. Controls are found through AT-SPI by role and
accessible name, clicked with xdotool at their on-screen extents, typed into with xdotool, and
read back through AT-SPI.

Run with Debian's /usr/bin/python3 (python3-pyatspi). A test hands its cases to `run_cases`.
"""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import uuid

SKIP = 77  # CTest's SKIP_RETURN_CODE for a machine without the tools


def require_tools():
    missing = [t for t in ("Xvfb", "xdotool", "dbus-run-session", "gnome-keyring-daemon")
               if shutil.which(t) is None]
    if not os.path.exists("/usr/libexec/at-spi-bus-launcher"):
        missing.append("at-spi-bus-launcher")
    try:
        import pyatspi  # noqa: F401
    except ImportError:
        missing.append("pyatspi for " + sys.executable)
    if missing:
        print("e2e: skipped, missing " + ", ".join(missing))
        sys.exit(SKIP)


# A session bus that starts no service on demand: nothing from the user's own setup runs, and
# every service the test needs is started by the driver itself.
BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <keep_umask/>
  <listen>unix:tmpdir=/tmp</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def run_cases(cases, check):
    """Runs `check(program, *case)` for each case, each in a private session bus of its own
    (the accessibility registry is bound to one bus per process). The script is called with
    `--program PATH`; it calls itself again with `--case N` inside `dbus-run-session`."""
    program = sys.argv[sys.argv.index("--program") + 1]
    if "--case" in sys.argv:
        index = int(sys.argv[sys.argv.index("--case") + 1])
        check(program, *cases[index])
        return
    require_tools()
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vexa-e2e-bus-") as folder:
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as out:
            out.write(BUS_CONFIG)
        for index, case in enumerate(cases):
            code = subprocess.call(
                ["dbus-run-session", "--config-file=" + config, "--", sys.executable,
                 os.path.abspath(sys.argv[0]), "--program", program, "--case", str(index)])
            print("e2e: case %d %s: %s" % (index, case, "passed" if code == 0 else "FAILED"))
            failures += code != 0
    sys.exit(1 if failures else 0)


class Deadline:
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def expired(self):
        return time.monotonic() > self.end


def wait_for(what, probe, seconds=30, interval=0.1):
    """Polls `probe` until it returns something truthy; fails with `what` after a generous
    deadline, so a slow machine waits and a broken program still ends the test."""
    deadline = Deadline(seconds)
    while True:
        value = probe()
        if value:
            return value
        if deadline.expired():
            raise AssertionError("timed out waiting for " + what)
        time.sleep(interval)


class Session:
    """Xvfb, the accessibility bus, a keyring and temporary folders for one test."""

    def __init__(self, width=1280, height=900):
        self.processes = []
        self.root = tempfile.mkdtemp(prefix="vexa-e2e-")
        self.env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "config"),
                          ("XDG_DATA_HOME", "data"), ("XDG_CACHE_HOME", "cache"),
                          ("XDG_STATE_HOME", "state"), ("XDG_RUNTIME_DIR", "runtime")):
            path = os.path.join(self.root, sub)
            os.makedirs(path, mode=0o700)
            self.env[name] = path
        self.display = self._start_xvfb(width, height)
        self.env["DISPLAY"] = self.display
        self.env.pop("WAYLAND_DISPLAY", None)
        # These tests check what a user sees and what lands on disk. Under the sanitizers, the
        # leak check at exit of a whole desktop program reports what Qt's QML engine and the GL
        # driver (unloaded by then, so no suppression can name it) keep until exit; the unit
        # tests keep checking our own code for leaks. Memory errors still fail the program.
        options = self.env.get("ASAN_OPTIONS", "")
        self.env["ASAN_OPTIONS"] = (options + ":" if options else "") + "detect_leaks=0"
        self._start_accessibility_bus()
        self._start_keyring()

    def _spawn(self, argv, **kwargs):
        process = subprocess.Popen(argv, env=self.env, **kwargs)
        self.processes.append(process)
        return process

    def _start_xvfb(self, width, height):
        read_end, write_end = os.pipe()
        self._spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", "%dx%dx24" % (width, height)],
                    pass_fds=(write_end,), stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            while not number.endswith(b"\n"):
                chunk = pipe.read(1)
                if not chunk:
                    raise AssertionError("Xvfb did not start")
                number += chunk
        return ":" + number.decode().strip()

    def _start_accessibility_bus(self):
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        def bus_address():
            result = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                 "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                env=self.env, capture_output=True, text=True)
            return result.returncode == 0 and "unix:" in result.stdout

        wait_for("the accessibility bus", bus_address)
        # pyatspi reads DISPLAY and the session bus from the environment at import.
        os.environ.update({k: self.env[k] for k in ("DISPLAY", "XDG_RUNTIME_DIR")})

    def _start_keyring(self):
        keyring = self._spawn(["gnome-keyring-daemon", "--foreground", "--unlock",
                               "--components=secrets"],
                              stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
        keyring.stdin.write(b"vexa-e2e-keyring")
        keyring.stdin.close()

    def start(self, argv, extra_env=None, cwd=None):
        """Starts the program under test with accessibility always on, in `cwd` when given."""
        env = dict(self.env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                   QT_ACCESSIBILITY="1")
        env.update(extra_env or {})
        process = subprocess.Popen(argv, env=env, cwd=cwd)
        self.processes.append(process)
        return process

    def close(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.root, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Desktop:
    """What a user sees, through AT-SPI; import after the session exists. `scale` is the program's
    QT_SCALE_FACTOR: Qt reports extents over AT-SPI in its device-independent pixels, which this
    class turns into the screen's pixels, as xdotool and the X server count them."""

    def __init__(self, session, scale=1):
        import pyatspi  # noqa: import here, once DISPLAY and the bus are set

        self.pyatspi = pyatspi
        self.session = session
        self.scale = scale

    def application(self, name, seconds=30):
        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for index in range(desktop.childCount):
                app = desktop.getChildAtIndex(index)
                if app is not None and app.name == name:
                    return app
            return None

        return wait_for("application " + name + " on the accessibility bus", find, seconds)

    def nodes(self, root):
        """`root` and every node under it, parents first; a node that goes away while walking
        ends its branch (the caller polls again)."""
        found = []

        def visit(node, depth):
            if node is None or depth > 60:
                return
            try:
                found.append(node)
                for index in range(node.childCount):
                    visit(node.getChildAtIndex(index), depth + 1)
            except Exception:  # a node that went away while walking
                return

        visit(root, 0)
        return found

    def find_all(self, root, role, name=None):
        """Every showing node of `role` (an AT-SPI role name such as "push button") whose name
        is `name` (any name when None)."""
        found = []
        for node in self.nodes(root):
            try:
                if node.getRoleName() == role and (name is None or node.name == name):
                    found.append(node)
            except Exception:  # a node that went away while walking; the caller polls again
                continue
        return found

    def find(self, root, role, name, seconds=30):
        return wait_for("%s \"%s\"" % (role, name),
                        lambda: next(iter(self.find_all(root, role, name)), None), seconds)

    def extents(self, node):
        """(x, y, width, height) on the screen."""
        box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return tuple(round(value * self.scale) for value in (box.x, box.y, box.width, box.height))

    def on_screen(self, node):
        """Whether `node` is drawn with a size (some nodes have no geometry at all)."""
        box = self.box(node)
        return box is not None and box[2] > 0 and box[3] > 0

    def centre(self, node):
        x, y, width, height = self.extents(node)
        return x + width // 2, y + height // 2

    def window_of(self, app):
        """The application's largest top-level window on screen (a frame, or a plain window):
        the main window rather than a hidden panel."""
        def shown():
            windows = [node for node in app if node is not None and
                       node.getState().contains(self.pyatspi.STATE_SHOWING)]
            return max(windows, key=lambda node: self.extents(node)[2] * self.extents(node)[3],
                       default=None)

        return wait_for("a window of " + app.name, shown)

    def box(self, node):
        """The node's extents, or None for a node drawn without any geometry."""
        try:
            return self.extents(node)
        except NotImplementedError:
            return None

    def inside(self, node, outer):
        """Whether `node` is drawn wholly within `outer`."""
        inner, around = self.box(node), self.box(outer)
        if inner is None or around is None:
            return False
        x, y, width, height = inner
        ox, oy, owidth, oheight = around
        return (x >= ox and y >= oy and x + width <= ox + owidth and
                y + height <= oy + oheight)

    def covered(self, node):
        """Whether a sheet or dialog lies over `node`: one that Qt lists after it (a window's
        popups come after its content, in the order they opened, as they are drawn), does not
        hold it, and shares pixels with it."""
        box = self.box(node)
        if box is None:
            return False
        ancestors = []
        parent = node.parent
        while parent is not None and parent.getRoleName() != "application":
            ancestors.append(parent)
            parent = parent.parent
        window = ancestors[-1] if ancestors else node
        # A dialog inside the node's own sheet is that sheet, not one over it.
        own_sheets = [a for a in ancestors if a.getRoleName() == "dialog"]

        def in_own_sheet(current):
            parent = current.parent
            while parent is not None and parent != window:
                if parent in own_sheets:
                    return True
                parent = parent.parent
            return False
        state = {"seen": False, "covered": False}

        def visit(current, depth):
            if current is None or depth > 60 or state["covered"]:
                return
            try:
                if current == node:
                    state["seen"] = True
                elif (state["seen"] and current.getRoleName() == "dialog" and
                      current not in ancestors and not in_own_sheet(current) and
                      current.getState().contains(self.pyatspi.STATE_SHOWING)):
                    over = self.box(current)
                    if over is not None and self.overlap(box, over):
                        state["covered"] = True
                        return
                for index in range(current.childCount):
                    visit(current.getChildAtIndex(index), depth + 1)
            except Exception:  # a node that went away while walking
                return

        visit(window, 0)
        return state["covered"]

    def shown_alert(self, root, name, seconds=60):
        """The alert (a toast, a notice) named `name` as the user sees it: drawn, and not lying
        under a sheet or dialog."""
        return wait_for("the alert \"%s\" on screen" % name, lambda: next(
            (node for node in self.find_all(root, "alert", name)
             if self.on_screen(node) and not self.covered(node)), None), seconds)

    @staticmethod
    def overlap(a, b):
        """Whether two extents tuples share any pixel."""
        return (a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and
                a[1] < b[1] + b[3] and b[1] < a[1] + a[3])

    def xdotool(self, *arguments):
        subprocess.run(["xdotool"] + [str(a) for a in arguments], env=self.session.env,
                       check=True)

    def pointer(self):
        """Where the pointer is: (x, y) on the screen."""
        result = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=self.session.env,
                                capture_output=True, text=True, check=True)
        place = dict(line.split("=", 1) for line in result.stdout.split())
        return int(place["X"]), int(place["Y"])

    def click(self, node):
        x, y = self.centre(node)
        # A synced move to where the pointer already is waits about 15 s for a motion that never
        # comes: a second click on the same control.
        if self.pointer() != (x, y):
            self.xdotool("mousemove", "--sync", x, y)
        self.xdotool("click", "1")

    def type_text(self, text):
        self.xdotool("type", "--delay", "20", text)

    def shows_within(self, node, area):
        """Whether `node` is drawn, at least in part, inside `area` (a scrolled list)."""
        try:
            inner, around = self.box(node), self.box(area)
        except Exception:  # gone while asking
            return False
        return (inner is not None and around is not None and inner[3] > 0 and
                self.overlap(inner, around))

    def vertical_scroll_bar(self, root, area):
        """The scroll bar drawn along the right edge of `area`, or None."""
        x, y, width, height = self.extents(area)
        for node in self.find_all(root, "scroll bar"):
            bar = self.box(node)  # the other bar of a view has no geometry
            if bar is None:
                continue
            bar_x, bar_y, bar_width, bar_height = bar
            if (bar_height > bar_width and x + width // 2 <= bar_x <= x + width and
                    y <= bar_y + bar_height // 2 <= y + height):
                return node
        return None

    def wait_at_rest(self, node, what="the view to stop scrolling"):
        """Waits until `node` stays put on screen for a few polls: a scroll has come to rest and
        a click lands where it aims."""
        seen = {"at": None, "still": 0}

        def at_rest():
            now = self.centre(node)
            seen["still"] = seen["still"] + 1 if now == seen["at"] else 0
            seen["at"] = now
            return seen["still"] >= 3
        wait_for(what, at_rest)

    def drag(self, start, end, steps=12):
        """Presses at `start`, moves to `end` in steps, releases: a drag as a hand does it."""
        (x0, y0), (x1, y1) = start, end
        self.xdotool("mousemove", "--sync", x0, y0)
        self.xdotool("mousedown", "1")
        for step in range(1, steps + 1):
            self.xdotool("mousemove", "--sync", x0 + (x1 - x0) * step // steps,
                         y0 + (y1 - y0) * step // steps)
        self.xdotool("mouseup", "1")

    def text_of(self, node):
        try:
            text = node.queryText()
            return text.getText(0, text.characterCount)
        except NotImplementedError:
            return node.name


def stub_opener(session, exit_code=0):
    """A folder with an xdg-open that records its argument, one a line, and ends with
    `exit_code` (3: it found nothing to open with); returns (folder, record)."""
    folder = os.path.join(session.root, "stub-bin")
    os.makedirs(folder)
    record = os.path.join(session.root, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as out:
        out.write("#!/bin/sh\nprintf '%%s\\n' \"$1\" >> '%s'\nexit %d\n" % (record, exit_code))
    os.chmod(script, 0o700)
    return folder, record


def start_runtime(session, script):
    """The scripted model runtime (Tests/Fakes/fake_runtime.py) on a free loopback port, playing
    `script`; returns its base address and the log of what it received."""
    fakes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")
    folder = tempfile.mkdtemp(prefix="runtime-", dir=session.root)
    script_path = os.path.join(folder, "script.json")
    log_path = os.path.join(folder, "requests.log")
    with open(script_path, "w") as out:
        json.dump(script, out)
    runtime = session._spawn(["/usr/bin/python3", os.path.join(fakes, "fake_runtime.py"),
                              "--log", log_path, "--script", script_path],
                             stdout=subprocess.PIPE, text=True)
    port = int(runtime.stdout.readline())
    return "http://127.0.0.1:%d" % port, log_path


def start_catalog_server(session, answers, path="/api/v1/ai/models.json"):
    """The scripted model-catalog server (Tests/Fakes/fake_catalog_server.py) on a free loopback
    port, playing `answers` in turn; returns the catalog address and the log of what it
    received."""
    fakes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")
    folder = tempfile.mkdtemp(prefix="catalog-", dir=session.root)
    config_path = os.path.join(folder, "config.json")
    log_path = os.path.join(folder, "requests.log")
    with open(config_path, "w") as out:
        json.dump({"path": path, "answers": answers}, out)
    server = session._spawn(["/usr/bin/python3", os.path.join(fakes, "fake_catalog_server.py"),
                             "--log", log_path, "--config", config_path],
                            stdout=subprocess.PIPE, text=True)
    port = int(server.stdout.readline())
    return "http://127.0.0.1:%d%s" % (port, path), log_path


def write_app_settings(session, **changes):
    """The desktop app's stored settings for a session, every key given (the store reads them
    strictly): the defaults with `changes` applied."""
    settings = {
        "selectedProvider": "ollama", "endpoints": {}, "selectedModel": "qwen3:8b",
        "temperature": 0.7, "topP": 0.9, "maxTokens": 2048, "systemPrompt": "",
        "ragTopK": 5, "ragChunkChars": 1200, "ragChunkOverlap": 200, "gatewayEnabled": False,
        "gatewayPort": 11439, "gatewayInjectActiveRAG": True, "startInMenuBarOnly": False,
        "hideDockIcon": False, "language": "en",
    }
    settings.update(changes)
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "settings.json"), "w") as out:
        json.dump(settings, out)


def conversation(title, messages, updated, model="qwen3:8b"):
    """A stored conversation record: `messages` are (role, content) pairs, `updated` a whole
    second "YYYY-MM-DDTHH:MM:SSZ"."""
    return {
        "id": str(uuid.uuid4()).upper(), "title": title, "modelName": model,
        "provider": "ollama", "systemPrompt": "", "activeCollectionIDs": [], "isPinned": False,
        "createdAt": updated, "updatedAt": updated,
        "messages": [{"id": str(uuid.uuid4()).upper(), "role": role, "content": content,
                      "reasoningContent": "", "citations": [], "createdAt": updated}
                     for role, content in messages],
    }


def write_conversations(session, conversations):
    """The desktop app's stored conversations for a session."""
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "conversations.json"), "w") as out:
        json.dump(conversations, out)


def long_conversation_label(text):
    """The first paragraph of a message of long_conversation_messages as a screen reader reads
    it: as drawn, without the Markdown marks its answers use."""
    return text.split("\n\n")[0].replace("**", "").replace("`", "")


def long_conversation_messages(count):
    """`count` turns of varied height: short questions, answers of one to three paragraphs,
    every seventh with a code block. Each text is unique, so a reader can find any of them."""
    messages = []
    for index in range(count):
        number = index + 1
        if index % 2 == 0:
            messages.append(("user", "Question %d: how does step %d work?" % (number, number)))
            continue
        text = "Answer %d: step %d reads the **notes** and writes `out-%d.txt`." % (
            number, number // 2, number)
        if index % 3 == 0:
            text += "\n\nIt keeps the order of the lines, and skips the empty ones."
        if index % 7 == 0:
            text += "\n```python\nfor line in open('in'):\n    print(line)\n```\nDone."
        messages.append(("assistant", text))
    return messages
