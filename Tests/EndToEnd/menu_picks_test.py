"""The app's menus as a user meets them: a pick in any menu does what it says and the menu closes
at once, with no Escape. The chat's provider and model menus, the Arena's, Quick Ask's model
menu, a sidebar row's ellipsis and context menus and the main menu bar, against the scripted
model runtime; the picks are checked in settings.json and conversations.json."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file, logged, showing_named  # noqa: E402

CASES = [("chat menus",), ("arena menus",), ("quick ask menu",), ("sidebar and main menus",)]


def runtime_script():
    tags = {"body": {"models": [{"name": "llama3", "size": 1}, {"name": "qwen3", "size": 1}]}}
    return {"routes": {
        "GET /api/tags": [tags],
        "GET /api/ps": [{"body": {"models": [{"name": "llama3"}]}}],
    }}


def showing(desktop, root, role, name=None):
    return [node for node in desktop.find_all(root, role, name)
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING)]


def menu_button(desktop, app, name):
    """The leftmost showing pull-down button named `name`."""
    def probe():
        # A pull-down button reads as a push button over AT-SPI.
        found = showing(desktop, app, "push button", name)
        return min(found, key=lambda node: desktop.extents(node)[0], default=None)
    return vexa_e2e.wait_for("the menu button " + name, probe)


def right_of(desktop, app, button):
    """The showing push button next on the right of `button`, on its line."""
    x, y = desktop.centre(button)

    def probe():
        beside = [node for node in showing(desktop, app, "push button")
                  if abs(desktop.centre(node)[1] - y) <= 2 and desktop.centre(node)[0] > x]
        return min(beside, key=lambda node: desktop.centre(node)[0], default=None)
    return vexa_e2e.wait_for("the button right of " + button.name, probe)


def pick(desktop, app, opener, item):
    """Opens a menu with a click on `opener` (a node), picks `item` from it and waits until the
    menu is gone: no item of that name is drawn any more."""
    desktop.click(opener)
    row = vexa_e2e.wait_for("the menu item " + item,
                            lambda: next(iter(showing(desktop, app, "menu item", item)), None))
    desktop.wait_at_rest(row, "the menu to open")
    desktop.click(row)
    vexa_e2e.wait_for("the menu to close after picking " + item,
                      lambda: not showing(desktop, app, "menu item", item))


def settings_say(session, **wanted):
    settings = data_file(session, "settings.json") or {}
    return all(settings.get(key) == value for key, value in wanted.items())


def start(session, program):
    endpoint, _ = vexa_e2e.start_runtime(session, runtime_script())
    vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint}, selectedModel="llama3")
    session.start([program])
    desktop = vexa_e2e.Desktop(session)
    app = desktop.application("VexaLumo")
    # The studio is up once its header is: a busy machine takes its time.
    desktop.find(app, "push button", "Settings & API Keys (Ctrl+,)", seconds=60)
    return desktop, app


def check_chat_menus(session, desktop, app):
    pick(desktop, app, menu_button(desktop, app, "Ollama"), "Trelvin Credits")
    vexa_e2e.wait_for("the credits provider saved",
                      lambda: settings_say(session, selectedProvider="trelvinCredits"))
    menu_button(desktop, app, "VexaCredits")

    pick(desktop, app, menu_button(desktop, app, "llama3"), "trelvin-agent-pro")
    vexa_e2e.wait_for("the managed model saved",
                      lambda: settings_say(session, selectedModel="trelvin-agent-pro"))

    # Back to the local runtime, and one of its installed models.
    pick(desktop, app, menu_button(desktop, app, "VexaCredits"), "Ollama (Local)")
    vexa_e2e.wait_for("the local provider saved",
                      lambda: settings_say(session, selectedProvider="ollama"))
    provider = menu_button(desktop, app, "Ollama")
    pick(desktop, app, right_of(desktop, app, provider), "qwen3")
    vexa_e2e.wait_for("the installed model saved",
                      lambda: settings_say(session, selectedModel="qwen3"))


def check_arena_menus(session, desktop, app):
    desktop.click(desktop.find(app, "radio button", "Arena", seconds=60))
    # Side A races llama3 and side B qwen3; side A takes qwen3 too, then the credits provider.
    pick(desktop, app, menu_button(desktop, app, "llama3"), "qwen3")
    vexa_e2e.wait_for("side A on qwen3",
                      lambda: not showing(desktop, app, "push button", "llama3"))
    pick(desktop, app, menu_button(desktop, app, "Ollama"), "Trelvin Credits")
    menu_button(desktop, app, "VexaCredits")


def check_quick_ask_menu(session, desktop, app):
    vexa_e2e.wait_for("the hot key", lambda: logged(
        session, "Registered global Quick Ask hotkey"))
    desktop.xdotool("key", "ctrl+alt+m")
    panel = vexa_e2e.wait_for("the Quick Ask panel", showing_named(
        desktop, app, "Quick Ask", desktop.pyatspi.ROLE_PANEL))
    pick(desktop, app, menu_button(desktop, panel, "llama3"), "qwen3")
    vexa_e2e.wait_for("the picked model saved",
                      lambda: settings_say(session, selectedModel="qwen3"))


def check_sidebar_and_main_menus(session, desktop, app):
    # The menu bar's Studio menu opens the templates popover.
    bar = vexa_e2e.wait_for("the menu bar", lambda: next(iter(desktop.find_all(app, "menu bar")),
                                                         None))
    studio = vexa_e2e.wait_for("the Studio menu", lambda: next(
        (node for node in (bar.getChildAtIndex(i) for i in range(bar.childCount))
         if node.name == "Studio"), None))
    pick(desktop, app, studio, "Prompt Templates")
    desktop.find(app, "heading", "Prompt Templates (Ctrl+K)")
    desktop.xdotool("key", "Escape")
    vexa_e2e.wait_for("the templates popover closed", lambda: not showing(
        desktop, app, "heading", "Prompt Templates (Ctrl+K)"))

    def pinned():
        return [c["isPinned"] for c in data_file(session, "conversations.json") or []]

    # The chat's row: its ellipsis menu pins it, its context menu unpins it.
    def row():
        return next(iter(node for node in showing(desktop, app, "push button", "New Chat")
                         if node.description), None)
    _, row_y = desktop.centre(vexa_e2e.wait_for("the chat's row", row))
    actions = vexa_e2e.wait_for("the row's actions", lambda: min(
        showing(desktop, app, "push button", "Conversation actions"),
        key=lambda node: abs(desktop.centre(node)[1] - row_y), default=None))
    pick(desktop, app, actions, "Pin")
    vexa_e2e.wait_for("the chat pinned", lambda: pinned() == [True])

    x, y = desktop.centre(vexa_e2e.wait_for("the pinned row", row))
    desktop.xdotool("mousemove", "--sync", x, y)
    desktop.xdotool("click", "3")
    unpin = vexa_e2e.wait_for("the context menu's Unpin",
                              lambda: next(iter(showing(desktop, app, "menu item", "Unpin")), None))
    desktop.wait_at_rest(unpin, "the context menu to open")
    desktop.click(unpin)
    vexa_e2e.wait_for("the context menu to close after picking Unpin",
                      lambda: not showing(desktop, app, "menu item", "Unpin"))
    vexa_e2e.wait_for("the chat unpinned", lambda: pinned() == [False])


CHECKS = {"chat menus": check_chat_menus, "arena menus": check_arena_menus,
          "quick ask menu": check_quick_ask_menu,
          "sidebar and main menus": check_sidebar_and_main_menus}


def check(program, name):
    with vexa_e2e.Session() as session:
        desktop, app = start(session, program)
        CHECKS[name](session, desktop, app)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
