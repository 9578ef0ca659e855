"""What a closed window leaves on the studio: the Quick Ask panel closed with Escape while an answer
streams, and the tray popover closed over the header, must leave the studio's own picture behind,
not theirs. Each case reads the screen where the closed window was and compares it with the
studio's picture there before the window opened, or, when the studio changed meanwhile, with a
fresh frame the studio draws after a resize. Without a window manager, with the xcompmgr
compositor, and through the GPU's render path (Mesa's OpenGL)."""

import os
import shutil
import signal
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import Tray, logged, showing_named, write_settings  # noqa: E402
from quick_ask_test import start_runtime  # noqa: E402

try:
    from Xlib import X, display as xdisplay  # python3-xlib
except ImportError:  # reported as a missing tool below
    X = xdisplay = None

STUDIO_TITLE = "VexaLumo — by Trelvin"

# (what runs beside the app, extra environment for the app, language). Under openbox the panel
# at times did not take the keyboard from a click in full test runs, so no case runs there; the
# fault and its mend were seen under openbox in single runs, and the cover test runs under it.
CASES = [
    ((), {}, "en"),
    (("xcompmgr",), {}, "en"),
    ((), {"QSG_RHI_BACKEND": "opengl"}, "en"),
]
# With VEXA_SCREENSHOT_DIR set, scripts/screenshots runs these and keeps what the screen shows
# after each window closed.
SCREENSHOT_CASES = [((), {}, "en"), ((), {}, "tr")]

TEXTS = {
    "en": {"prompt": "Quick Ask prompt", "template": "Code Review", "open studio": "Open Studio"},
    "tr": {"prompt": "Hızlı Sor istemi", "template": "Kod İncelemesi",
           "open studio": "Stüdyoyu Aç"},
}

# The cover test starts the same helpers.
HELPERS = {
    "openbox": ["openbox", "--sm-disable"],
    "xcompmgr": ["xcompmgr"],
}


def require_helpers():
    missing = [name for name in HELPERS if shutil.which(name) is None]
    if X is None:
        missing.append("python3-xlib")
    if missing:
        print("e2e: skipped, missing " + ", ".join(missing))
        sys.exit(vexa_e2e.SKIP)


class Screen:
    """The X server's windows and pixels, read as a screenshot tool reads them."""

    def __init__(self, session):
        self.session = session
        self.display = xdisplay.Display(session.display)
        self.root = self.display.screen().root

    def _named_windows(self, window):
        """Every window under `window` that has a name (the clients, inside any frames)."""
        for child in window.query_tree().children:
            try:
                name = child.get_full_property(self.display.get_atom("_NET_WM_NAME"), 0)
                title = name.value.decode() if name else child.get_wm_name()
                if title:
                    yield child, title
                yield from self._named_windows(child)
            except Exception:  # gone while walking; the caller polls again
                continue

    def app_windows(self):
        """(title, (x, y, width, height)) of each of the app's windows on screen."""
        shown = []
        for window, title in self._named_windows(self.root):
            try:
                if window.get_attributes().map_state != X.IsViewable:
                    continue
                if (window.get_wm_class() or ("", ""))[1] != "VexaLumo":
                    continue
                geometry = window.get_geometry()
                origin = window.translate_coords(self.root, 0, 0)
            except Exception:
                continue
            if geometry.width > 1 and geometry.height > 1:
                shown.append((title, (-origin.x, -origin.y, geometry.width, geometry.height)))
        return shown

    def studio(self):
        return next((box for title, box in self.app_windows() if title == STUDIO_TITLE), None)

    def other_window(self):
        """The app's one window on screen besides the studio, or None."""
        others = [box for title, box in self.app_windows() if title != STUDIO_TITLE]
        return others[0] if len(others) == 1 else None

    def save_png(self, path):
        """The whole screen as an RGB PNG, for people to look at."""
        geometry = self.root.get_geometry()
        pixels = self.grab()
        rows = b"".join(
            b"\0" + bytes(channel for pixel in range(geometry.width)
                          for channel in pixels[(row * geometry.width + pixel) * 4:
                                                (row * geometry.width + pixel) * 4 + 3][::-1])
            for row in range(geometry.height))

        def chunk(kind, data):
            body = kind + data
            return (len(data).to_bytes(4, "big") + body +
                    zlib.crc32(body).to_bytes(4, "big"))
        header = (geometry.width.to_bytes(4, "big") + geometry.height.to_bytes(4, "big") +
                  bytes([8, 2, 0, 0, 0]))
        with open(path, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) +
                      chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))

    def grab(self, box=None):
        """The screen's pixels, as rows of 32-bit pixels, in `box` or all of it."""
        x, y, width, height = box or (0, 0, self.root.get_geometry().width,
                                      self.root.get_geometry().height)
        return self.root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF).data

    @staticmethod
    def crop(pixels, screen_width, box):
        x, y, width, height = box
        line = screen_width * 4
        return b"".join(pixels[(y + row) * line + x * 4:(y + row) * line + (x + width) * 4]
                        for row in range(height))

    def settled(self, what, box=None):
        """The pixels once three reads in a row agree: the studio at rest."""
        seen = {"last": None, "same": 0}

        def still():
            now = self.grab(box)
            seen["same"] = seen["same"] + 1 if now == seen["last"] else 0
            seen["last"] = now
            return now if seen["same"] >= 2 else None
        return vexa_e2e.wait_for(what, still, seconds=60, interval=0.25)

    def fresh_frame(self, studio_id, box):
        """The studio's picture of `box` drawn anew: a window resized by a pixel and back draws
        all of itself again."""
        x, y, width, height = self.studio()
        for size in ((width + 1, height), (width, height)):
            subprocess.run(["xdotool", "windowsize", studio_id, str(size[0]), str(size[1])],
                           env=self.session.env, check=True)
            vexa_e2e.wait_for("the studio at %dx%d" % size,
                              lambda: (self.studio() or (0, 0, 0, 0))[2:] == size)
        # Where it was: `box` still names the same part of it.
        assert self.studio() == (x, y, width, height), (self.studio(), (x, y, width, height))
        return self.settled("the studio's fresh frame", box)


def streaming(desktop, app):
    """Whether the panel shows the answer's second piece, with more to come."""
    stack = [app]
    while stack:
        node = stack.pop()
        try:
            name = node.name or ""
            if "Piece 2 of the answer." in name and "Piece 50 " not in name:
                return True
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:  # gone while walking; poll again
            continue
    return False


def check_uncovered(screen, studio_id, box, before, what):
    """The studio shows its own picture where the closed window was: the picture it showed there
    before the window opened or, when it changed there meanwhile, a fresh frame."""
    width = screen.root.get_geometry().width
    expected = screen.crop(before, width, box)
    try:
        vexa_e2e.wait_for("the studio to draw again where %s was" % what,
                          lambda: screen.grab(box) == expected, seconds=45)
        return
    except AssertionError:
        pass
    left = screen.grab(box)
    assert left == screen.fresh_frame(studio_id, box), (
        "%s stays painted over the studio at %s" % (what, box))


def keep_screen(screen, name, language):
    folder = os.environ.get("VEXA_SCREENSHOT_DIR")
    if folder:
        path = os.path.join(folder, "%s-%s.png" % (name, language))
        screen.save_png(path)
        print("screenshots: " + path)


def check(program, helpers, extra_env, language):
    require_helpers()
    pieces = [{"message": {"role": "assistant", "content": "Piece %d of the answer. " % n}}
              for n in range(1, 60)]
    answer = {"kind": "ndjson", "interval_ms": 250,
              "events": pieces + [{"done": True, "eval_count": 60, "eval_duration": 10 ** 9}]}
    width, height = 1280, 900
    with vexa_e2e.Session(width, height) as session:
        for helper in helpers:
            session._spawn(HELPERS[helper], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base, _ = start_runtime(session, {"routes": {"POST /api/chat": [answer]}})
        write_settings(session, endpoints={"ollama": base}, language=language)
        texts = TEXTS[language]
        tray = Tray(session)
        app_process = session.start([program], extra_env=extra_env)
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        screen = Screen(session)
        vexa_e2e.wait_for("the studio window", screen.studio)
        studio_id = vexa_e2e.wait_for("the studio's window id", lambda: subprocess.run(
            ["xdotool", "search", "--name", "^%s$" % STUDIO_TITLE], env=session.env,
            capture_output=True, text=True).stdout.split()[:1])[0]
        vexa_e2e.wait_for("the hot key", lambda: logged(
            session, "Registered global Quick Ask hotkey"))
        tray.wait_for_item()
        # The chat's empty state, once the provider check has put up its banner.
        vexa_e2e.wait_for("the studio's chat", showing_named(desktop, app, texts["template"]))

        # Off the studio and the windows over it, so that no hover shows anywhere.
        away = (width - 2, height - 2)
        desktop.xdotool("mousemove", "--sync", *away)
        before = screen.settled("the studio at rest")

        # Quick Ask, closed with Escape while the answer streams.
        desktop.xdotool("key", "ctrl+alt+m")
        panel = vexa_e2e.wait_for("the Quick Ask panel", screen.other_window)
        # Xvfb has no window manager: a click gives the panel the keyboard.
        prompt = desktop.find(app, "text", texts["prompt"])
        desktop.click(prompt)
        desktop.type_text("hi")
        vexa_e2e.wait_for("the prompt to hold what was typed",
                          lambda: desktop.text_of(prompt) == "hi")
        desktop.xdotool("key", "Return")
        vexa_e2e.wait_for("the answer streaming", lambda: streaming(desktop, app), seconds=60)
        desktop.xdotool("mousemove", "--sync", *away)
        desktop.xdotool("key", "Escape")
        vexa_e2e.wait_for("the panel to close on Escape", lambda: screen.other_window() is None)
        check_uncovered(screen, studio_id, panel, before, "the Quick Ask panel")
        keep_screen(screen, "studio-after-quick-ask", language)

        # The tray popover, opened under the pointer over the studio's header, closed again.
        before = screen.settled("the studio at rest again")
        x, y, studio_width, _ = screen.studio()
        desktop.xdotool("mousemove", "--sync", x + studio_width // 2, y + 60)
        tray.click()
        popover = vexa_e2e.wait_for("the popover", screen.other_window)
        desktop.find(app, "push button", texts["open studio"])
        desktop.xdotool("mousemove", "--sync", *away)
        tray.click()
        vexa_e2e.wait_for("the popover to close", lambda: screen.other_window() is None)
        check_uncovered(screen, studio_id, popover, before, "the tray popover")
        keep_screen(screen, "studio-after-popover", language)

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(SCREENSHOT_CASES if os.environ.get("VEXA_SCREENSHOT_DIR") else CASES,
                       check)
