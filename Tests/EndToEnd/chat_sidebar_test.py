"""The chat sidebar as a user meets it: New Chat adds a conversation, the row menu renames one
(the typed title trimmed), pins it (its update time kept) and deletes them, and deleting the last
leaves one fresh "New Chat"; each step checked in conversations.json. Once per interface
language."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [
    ("en", {"new chat": "New Chat", "actions": "Conversation actions", "rename": "Rename…",
            "title field": "Conversation title…", "pin": "Pin", "delete": "Delete"}),
    ("tr", {"new chat": "Yeni Sohbet", "actions": "Sohbet işlemleri",
            "rename": "Yeniden Adlandır…", "title field": "Sohbet başlığı…", "pin": "Sabitle",
            "delete": "Sil"}),
]

TITLE = "Sprint notes"


def saved(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo",
                        "conversations.json")
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def saved_where(session, what, probe):
    """The stored list once `probe` holds for it."""
    return vexa_e2e.wait_for(what, lambda: (lambda list_: list_ if list_ is not None and
                                            probe(list_) else None)(saved(session)))


def lowest(desktop, app, name):
    """The lowest push button named `name`: a row titled like the New Chat button above the
    list is the lower of the two."""
    return vexa_e2e.wait_for('push button "%s"' % name, lambda: max(
        desktop.find_all(app, "push button", name), key=lambda node: desktop.centre(node)[1],
        default=None))


def row_action(desktop, app, texts, title):
    """Opens the actions menu of the lowest row titled `title`: the actions button on its line."""
    _, row_y = desktop.centre(lowest(desktop, app, title))

    def button():
        buttons = (desktop.find_all(app, "push button menu", texts["actions"]) +
                   desktop.find_all(app, "push button", texts["actions"]))
        return min(buttons, key=lambda node: abs(desktop.centre(node)[1] - row_y), default=None)
    desktop.click(vexa_e2e.wait_for("the actions of " + title, button))


def choose(desktop, app, item):
    desktop.click(desktop.find(app, "menu item", item))


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        # No runtime answers at the endpoint: the sidebar needs none.
        vexa_e2e.write_app_settings(session, endpoints={"ollama": "http://127.0.0.1:9"},
                                    selectedModel="llama3", language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        new_chat = texts["new chat"]

        # The studio starts with one unsaved "New Chat"; the button above the list adds a second
        # and saves.
        desktop.find(app, "push button", new_chat, seconds=60)
        desktop.click(min(desktop.find_all(app, "push button", new_chat),
                          key=lambda node: desktop.centre(node)[1]))
        chats = saved_where(session, "two chats", lambda chats: len(chats) == 2)
        assert [chat["title"] for chat in chats] == [new_chat, new_chat], chats
        first_id = chats[1]["id"]

        # Rename the lower row, the older chat; the typed blanks around the title go.
        row_action(desktop, app, texts, new_chat)
        choose(desktop, app, texts["rename"])
        field = desktop.find(app, "text", texts["title field"])
        desktop.click(field)
        desktop.xdotool("key", "ctrl+a")
        desktop.type_text("  %s  " % TITLE)
        desktop.xdotool("key", "Return")
        chats = saved_where(session, "the new title",
                            lambda chats: any(chat["title"] == TITLE for chat in chats))
        renamed = next(chat for chat in chats if chat["title"] == TITLE)
        assert renamed["id"] == first_id, chats

        # Pin it: the flag is saved, the update time stays.
        row_action(desktop, app, texts, TITLE)
        choose(desktop, app, texts["pin"])
        chats = saved_where(session, "the pin", lambda chats: any(
            chat["id"] == first_id and chat["isPinned"] for chat in chats))
        pinned = next(chat for chat in chats if chat["id"] == first_id)
        assert pinned["updatedAt"] == renamed["updatedAt"], (pinned, renamed)

        # Delete the other chat, then the pinned one: one fresh "New Chat" is left.
        row_action(desktop, app, texts, new_chat)
        choose(desktop, app, texts["delete"])
        chats = saved_where(session, "one chat left", lambda chats: len(chats) == 1)
        assert chats[0]["id"] == first_id, chats
        row_action(desktop, app, texts, TITLE)
        choose(desktop, app, texts["delete"])
        chats = saved_where(session, "a fresh chat", lambda chats: len(chats) == 1 and
                            chats[0]["id"] != first_id)
        assert chats[0]["title"] == new_chat and not chats[0]["isPinned"], chats
        desktop.find(app, "push button", new_chat)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
