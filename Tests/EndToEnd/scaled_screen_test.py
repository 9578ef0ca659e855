"""The studio on a screen smaller than its first-launch size, at a scale factor of 2 (QT_SCALE_FACTOR):
2400 by 1500 pixels (1200 by 750 of Qt's device-independent ones) and 2560 by 1600 (1280 by 800),
without a window manager and under openbox. At the first launch, and with a saved frame larger
than the screen, the window and the frame the window manager draws around it lie on the screen,
and so do the header's buttons and the composer; the settings sheet and the Quick Ask panel open
on the screen too. In English and Turkish."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import logged, showing_named  # noqa: E402
from studio_fit_test import within  # noqa: E402
from uncovered_redraw_test import HELPERS, STUDIO_TITLE, X, Screen, require_helpers  # noqa: E402

SCALE = 2
# (screen width, height, helpers beside the app, saved frame in device-independent pixels or
# None, language)
CASES = [
    (2400, 1500, (), None, "en"),
    (2560, 1600, ("openbox",), None, "tr"),
    (2400, 1500, ("openbox",), {"x": 40, "y": 30, "width": 1700, "height": 1100}, "en"),
    (2560, 1600, (), {"x": -20, "y": 10, "width": 1400, "height": 900}, "tr"),
]
# With VEXA_SCREENSHOT_DIR set, scripts/screenshots runs these and keeps the screen as the studio
# opened on it: 1280 by 800 at scale 2 under a window manager.
SCREENSHOT_CASES = [(2560, 1600, ("openbox",), None, "en"), (2560, 1600, ("openbox",), None, "tr")]

TEXTS = {
    "en": {"settings": "Settings & API Keys (Ctrl+,)", "quick ask": "Quick Ask",
           "heading": "VexaLumo Settings", "composer": "Ask VexaLumo anything locally…"},
    "tr": {"settings": "Ayarlar & API Anahtarları (Ctrl+,)", "quick ask": "Hızlı Sor",
           "heading": "VexaLumo Ayarları",
           "composer": "VexaLumo'ya yerel olarak istediğini sor…"},
}


def studio_frame(screen):
    """The studio's outermost window on the screen: the window manager's frame around it, or the
    window itself without one; None until it is mapped."""
    for child in screen.root.query_tree().children:
        try:
            if child.get_attributes().map_state != X.IsViewable:
                continue
            name = child.get_full_property(screen.display.get_atom("_NET_WM_NAME"), 0)
            if (name is None or name.value.decode() != STUDIO_TITLE) and not any(
                    title == STUDIO_TITLE for _, title in screen._named_windows(child)):
                continue
            geometry = child.get_geometry()
        except Exception:  # gone while walking; the caller polls again
            continue
        return geometry.x, geometry.y, geometry.width, geometry.height
    return None


def on_screen(desktop, app, role, name, area):
    """Waits for the showing node of `role` and `name` and for it to lie within `area`."""
    node = vexa_e2e.wait_for("%s \"%s\" showing" % (role, name), lambda: next(
        (node for node in desktop.find_all(app, role, name)
         if node.getState().contains(desktop.pyatspi.STATE_SHOWING) and desktop.on_screen(node)),
        None), 60)
    try:
        vexa_e2e.wait_for("%s \"%s\" within %s" % (role, name, area),
                          lambda: within(desktop.box(node), area))
    except AssertionError:
        raise AssertionError("%s \"%s\" at %s runs off %s" % (role, name, desktop.box(node), area))
    return node


def dialog_around(node):
    """The nearest dialog (a sheet) that holds `node`."""
    parent = node.parent
    while parent is not None and parent.getRoleName() != "dialog":
        parent = parent.parent
    assert parent is not None, "no dialog around \"%s\"" % node.name
    return parent


def write_saved_frame(session, frame):
    folder = os.path.join(session.env["XDG_CONFIG_HOME"], "Trelvin")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "com.trelvin.vexalumo.json"), "w") as out:
        json.dump({"com.trelvin.vexalumo.studioWindow": frame}, out)


def keep_screen(screen, width, height, language):
    folder = os.environ.get("VEXA_SCREENSHOT_DIR")
    if folder:
        path = os.path.join(folder, "studio-scale-2-%dx%d-%s.png" % (
            width // SCALE, height // SCALE, language))
        screen.save_png(path)
        print("screenshots: " + path)


def check(program, width, height, helpers, saved, language):
    require_helpers()
    texts = TEXTS[language]
    whole = (0, 0, width, height)
    with vexa_e2e.Session(width, height) as session:
        for helper in helpers:
            session._spawn(HELPERS[helper], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        vexa_e2e.write_app_settings(session, language=language)
        if saved:
            write_saved_frame(session, saved)
        session.start([program], extra_env={"QT_SCALE_FACTOR": str(SCALE)})
        desktop = vexa_e2e.Desktop(session, scale=SCALE)
        app = desktop.application("VexaLumo", 60)
        screen = Screen(session)
        vexa_e2e.wait_for("the studio on screen", screen.studio, 60)
        try:
            vexa_e2e.wait_for("the studio and its frame within the screen", lambda: (
                within(screen.studio() or whole, whole) and
                within(studio_frame(screen) or (-1, -1, 0, 0), whole)))
        except AssertionError:
            raise AssertionError("the studio at %s, framed at %s, runs off the %dx%d screen" % (
                screen.studio(), studio_frame(screen), width, height))
        window = screen.studio()
        for role, name in (("push button", texts["settings"]), ("push button", texts["quick ask"]),
                           ("text", texts["composer"])):
            on_screen(desktop, app, role, name, window)
        screen.settled("the studio drawn")
        keep_screen(screen, width, height, language)

        desktop.click(on_screen(desktop, app, "push button", texts["settings"], window))
        heading = on_screen(desktop, app, "heading", texts["heading"], window)
        sheet = dialog_around(heading)
        vexa_e2e.wait_for("the settings sheet within the window",
                          lambda: within(desktop.box(sheet), window))
        desktop.xdotool("key", "Escape")
        vexa_e2e.wait_for("the settings sheet closed",
                          lambda: not desktop.find_all(app, "heading", texts["heading"]))

        vexa_e2e.wait_for("the hot key", lambda: logged(
            session, "Registered global Quick Ask hotkey"))
        desktop.xdotool("key", "ctrl+alt+m")
        panel = vexa_e2e.wait_for("the Quick Ask panel", showing_named(
            desktop, app, texts["quick ask"], desktop.pyatspi.ROLE_PANEL))
        vexa_e2e.wait_for("the Quick Ask panel within the screen",
                          lambda: screen.other_window() and within(screen.other_window(), whole))
        assert within(desktop.box(panel), whole), desktop.box(panel)


if __name__ == "__main__":
    vexa_e2e.run_cases(SCREENSHOT_CASES if os.environ.get("VEXA_SCREENSHOT_DIR") else CASES,
                       check)
