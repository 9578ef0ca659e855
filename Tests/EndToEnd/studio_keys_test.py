"""The studio's keys as a keyboard user meets them, in English and Turkish: Escape closes the
settings sheet after its language list was opened and closed again; Tab reaches a message's
hover-only Copy button with the pointer elsewhere and the button is drawn, ring and all; and the
menu's Ctrl+, opens the settings while the focus is in an Arena answer or a chat answer."""

import json
import os
import sys
import uuid

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from arena_test import named  # noqa: E402
from uncovered_redraw_test import Screen, X  # noqa: E402

CASES = [("settings escape", "en"), ("settings escape", "tr"), ("row actions", "en"),
         ("row actions", "tr"), ("menu keys in answers", "en")]

TEXTS = {
    "en": {"settings": "Settings & API Keys (Ctrl+,)", "heading": "VexaLumo Settings",
           "tab": "General & Desktop", "picker": "Language: ", "copy": "Copy"},
    "tr": {"settings": "Ayarlar & API Anahtarları (Ctrl+,)", "heading": "VexaLumo Ayarları",
           "tab": "Genel & Masaüstü", "picker": "Dil: ", "copy": "Kopyala"},
}

QUESTION = "Which prime comes after seven?"
ANSWER = "Eleven comes after seven."


def focused(desktop, node):
    return node.getState().contains(desktop.pyatspi.STATE_FOCUSED)


def sheet_open(desktop, app, texts):
    """Whether the sheet is open, in either language: a choice in its list may switch it."""
    return any(desktop.find_all(app, "heading", language["heading"])
               for language in TEXTS.values())


def wait_sheet_closed(desktop, app, texts, why):
    vexa_e2e.wait_for("the settings sheet closed " + why,
                      lambda: not sheet_open(desktop, app, texts))


def language_picker(desktop, app, texts):
    def find():
        for role in ("push button menu", "push button"):
            for node in desktop.find_all(app, role):
                if node.name.startswith(texts["picker"]) and desktop.on_screen(node):
                    return node
        return None
    return vexa_e2e.wait_for("the language picker", find)


def list_shown(desktop, app):
    """Whether the language list is open: its entries on screen (the sheet shows no others)."""
    return sum(desktop.on_screen(node) for node in desktop.find_all(app, "list item")) >= 3


def check_settings_escape(desktop, app, texts):
    desktop.click(desktop.find(app, "push button", texts["settings"], seconds=60))
    desktop.find(app, "heading", texts["heading"])
    # Each way of closing the list leaves Escape to the sheet: Escape in the list, and a choice.
    for close_list in ("Escape", "Return"):
        desktop.click(desktop.find(app, "radio button", texts["tab"]))
        desktop.click(language_picker(desktop, app, texts))
        # The list opens on the entry in effect, where Return chooses it again.
        vexa_e2e.wait_for("the language list open", lambda: list_shown(desktop, app))
        desktop.xdotool("key", close_list)
        vexa_e2e.wait_for("the language list closed", lambda: not list_shown(desktop, app))
        assert sheet_open(desktop, app, texts), "the list's %s closed the sheet" % close_list
        desktop.xdotool("key", "Escape")
        wait_sheet_closed(desktop, app, texts, "by Escape after the list's " + close_list)
        # Opened again from the menu's key, the focus still in the studio window.
        desktop.xdotool("key", "ctrl+comma")
        vexa_e2e.wait_for("the settings sheet open again", lambda: sheet_open(desktop, app, texts))


def check_row_actions(session, desktop, app, texts):
    screen = Screen(session)
    messages = desktop.find(app, "list", "Primes", seconds=60)
    question = desktop.find(messages, "label", QUESTION)
    copy = desktop.find(messages, "push button", texts["copy"])
    box = desktop.extents(copy)
    # The keyboard in the list (a press beside the rows), the pointer then off the messages.
    x, y, _, height = desktop.extents(messages)
    desktop.xdotool("mousemove", "--sync", x + 4, y + height - 4)
    desktop.xdotool("click", "1")
    desktop.xdotool("mousemove", "--sync", 4, 4)
    vexa_e2e.wait_for("the list with the keyboard", lambda: focused(desktop, messages))
    hidden = screen.settled("the question's Copy button hidden", box)

    def tab_to_copy():
        if focused(desktop, copy):
            return True
        desktop.xdotool("key", "Tab")
        return False
    vexa_e2e.wait_for("Tab on the question's Copy button", tab_to_copy, interval=0.3)
    shown = vexa_e2e.wait_for(
        "the focused Copy button drawn",
        lambda: (lambda now: now if now != hidden else None)(
            screen.settled("the Copy button at rest", box)))
    # Hovered, it is drawn without the focus ring; focused, with it.
    desktop.xdotool("key", "Tab")
    vexa_e2e.wait_for("the focus past Copy", lambda: not focused(desktop, copy))
    desktop.xdotool("mousemove", "--sync", *desktop.centre(question))
    hovered = screen.settled("the hovered Copy button", box)
    assert hovered not in (hidden, shown), "the focused Copy button shows no focus of its own"


def check_menu_keys(session, desktop, app, texts):
    # An answer of the Arena, loaded from its history, holds the focus.
    desktop.click(vexa_e2e.wait_for("the Arena tab", named(desktop, app, "Arena"), 60))
    desktop.click(vexa_e2e.wait_for("the scoreboard toggle", named(desktop, app, "Scoreboard (1)")))
    desktop.click(desktop.find(app, "push button", "Name a prime"))
    for answer, back in (("Seven is prime.", None), (ANSWER, "Chat")):
        if back:
            desktop.click(vexa_e2e.wait_for("the %s tab" % back, named(desktop, app, back)))
        text = vexa_e2e.wait_for('"%s" on screen' % answer, lambda: next(
            (node for node in desktop.find_all(app, "label", answer) if desktop.on_screen(node)),
            None))
        desktop.click(text)
        vexa_e2e.wait_for('"%s" with the focus' % answer, lambda: focused(desktop, text))
        desktop.xdotool("key", "ctrl+comma")
        vexa_e2e.wait_for("the settings sheet from Ctrl+, in " + answer,
                          lambda: sheet_open(desktop, app, texts))
        desktop.xdotool("key", "Escape")
        wait_sheet_closed(desktop, app, texts, "by Escape")


def write_arena_history(session):
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    with open(os.path.join(folder, "arena-history.json"), "w") as out:
        json.dump([{"id": str(uuid.uuid4()).upper(), "prompt": "Name a prime",
                    "modelA": "llama3", "providerA": "ollama", "modelB": "qwen3",
                    "providerB": "ollama", "responseA": "Seven is prime.", "reasoningA": "",
                    "responseB": "Eleven is prime.", "reasoningB": "",
                    "createdAt": "2026-03-01T10:00:00Z"}], out)


def check(program, what, language):
    if X is None:
        print("e2e: skipped, missing python3-xlib")
        sys.exit(vexa_e2e.SKIP)
    texts = TEXTS[language]
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language=language)
        vexa_e2e.write_conversations(session, [vexa_e2e.conversation(
            "Primes", [("user", QUESTION), ("assistant", ANSWER)], "2026-03-01T10:00:00Z")])
        write_arena_history(session)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        if what == "settings escape":
            check_settings_escape(desktop, app, texts)
        elif what == "row actions":
            check_row_actions(session, desktop, app, texts)
        else:
            check_menu_keys(session, desktop, app, texts)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
