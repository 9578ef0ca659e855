"""The studio's menu bar as a user meets it, without a window manager and under openbox: after a
menu is closed with Escape, the first click on another title opens that title's menu; only the
open menu's title is highlighted, and none once the menus are closed and the pointer has left
the bar. Alt and a title's mnemonic (Alt+F for File, Alt+Ü for Turkish "Düzen") open its menu
without typing into the composer, Right moves on to the next menu, and after Escape the
keyboard is back in the composer."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from uncovered_redraw_test import HELPERS, Screen, require_helpers  # noqa: E402

CASES = [("en", ()), ("en", ("openbox",)), ("tr", ())]

TEXTS = {
    "en": {"first rows": ["Settings & API Keys…", "Undo", "New Chat", "Minimize"],
           "composer": "Ask VexaLumo anything locally…",
           "mnemonics": [("alt+f", 0), ("alt+w", 3)]},
    "tr": {"first rows": ["Ayarlar & API Anahtarları…", "Geri Al", "Yeni Sohbet", "Küçült"],
           "composer": "VexaLumo'ya yerel olarak istediğini sor…",
           # "Dosya" takes the D, so "Düzen" has its ü.
           "mnemonics": [("alt+d", 0), ("alt+udiaeresis", 1)]},
}


def showing(desktop, root, role, name=None):
    return [node for node in desktop.find_all(root, role, name)
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING) and desktop.on_screen(node)]


def open_menus(desktop, app):
    return showing(desktop, app, "popup menu")


def selected(desktop, title):
    return title.getState().contains(desktop.pyatspi.STATE_SELECTED)


def wait_menu_of(desktop, app, titles, texts, index, why):
    """Waits until the menu of title `index`, and only it, is open and at rest, its title the
    only one highlighted."""
    row_name = texts["first rows"][index]
    row = vexa_e2e.wait_for("the %s menu open %s" % (titles[index].name, why), lambda: next(
        iter(showing(desktop, app, "menu item", row_name)), None))
    desktop.wait_at_rest(row, "the %s menu to open" % titles[index].name)
    vexa_e2e.wait_for("only the %s title highlighted" % titles[index].name, lambda: [
        selected(desktop, title) for title in titles] == [i == index for i in range(len(titles))])
    assert len(open_menus(desktop, app)) == 1, "more than one menu open %s" % why


def escape_closes(desktop, app, titles, why):
    desktop.xdotool("key", "Escape")
    vexa_e2e.wait_for("the menu closed by Escape " + why, lambda: not open_menus(desktop, app))
    vexa_e2e.wait_for("no title highlighted " + why,
                      lambda: not any(selected(desktop, title) for title in titles))


def check(program, language, helpers):
    require_helpers()
    texts = TEXTS[language]
    with vexa_e2e.Session() as session:
        for helper in helpers:
            session._spawn(HELPERS[helper], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        vexa_e2e.write_app_settings(session, language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo", 60)
        bar = vexa_e2e.wait_for("the menu bar", lambda: next(
            iter(desktop.find_all(app, "menu bar")), None), 60)
        titles = vexa_e2e.wait_for("the menu titles", lambda: [
            bar.getChildAtIndex(i) for i in range(bar.childCount)] if bar.childCount == 4
            else None)
        field = desktop.find(app, "text", texts["composer"], seconds=60)
        screen = Screen(session)
        away = desktop.centre(field)

        def pointer_away():
            desktop.xdotool("mousemove", "--sync", away[0], away[1] - 120)

        # How each title looks at rest, before any menu opened.
        pointer_away()
        at_rest = [screen.settled("the %s title at rest" % title.name, desktop.box(title))
                   for title in titles]

        for index in range(len(titles)):
            following = (index + 1) % len(titles)
            desktop.click(titles[index])
            wait_menu_of(desktop, app, titles, texts, index, "on a click")
            escape_closes(desktop, app, titles, "on " + titles[index].name)
            # The first click on the next title opens its menu, and it stays open.
            desktop.click(titles[following])
            wait_menu_of(desktop, app, titles, texts, following,
                         "on the first click after Escape")
            escape_closes(desktop, app, titles, "on " + titles[following].name)
            pointer_away()
            for title, before in zip(titles, at_rest):
                now = screen.settled("the %s title with the pointer away" % title.name,
                                     desktop.box(title))
                assert now == before, "the %s title stays highlighted after %s closed" % (
                    title.name, titles[following].name)

        # The mnemonics, from the composer: each opens its menu and types nothing.
        desktop.click(field)
        desktop.type_text("hi")
        vexa_e2e.wait_for("the composer holding what was typed",
                          lambda: desktop.text_of(field) == "hi")
        for keys, index in texts["mnemonics"]:
            desktop.xdotool("key", keys)
            wait_menu_of(desktop, app, titles, texts, index, "by " + keys)
            escape_closes(desktop, app, titles, "after " + keys)
            assert desktop.text_of(field) == "hi", "%s typed into the composer: %r" % (
                keys, desktop.text_of(field))
        # Right from an open menu opens the next one.
        keys, index = texts["mnemonics"][0]
        desktop.xdotool("key", keys)
        wait_menu_of(desktop, app, titles, texts, index, "by " + keys)
        desktop.xdotool("key", "Right")
        wait_menu_of(desktop, app, titles, texts, index + 1, "by Right")
        escape_closes(desktop, app, titles, "after Right")
        # The keyboard is the composer's again.
        desktop.type_text("!")
        vexa_e2e.wait_for("the composer taking keys again",
                          lambda: desktop.text_of(field) == "hi!")


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
