"""The Markdown export as a user meets it: the header's export button, or a sidebar row's menu,
opens the save dialog over the studio window with the conversation's title as the file name and
the folder's files with their sizes and dates in the interface language; Save writes the
conversation to that file, which the test reads back."""

import json
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

TITLE = "Rust ownership"
QUESTION = "How does ownership work in Rust?"
ANSWER = "Every value has a single owner."

CASES = [
    # From the control strip's button above the chat.
    ("en", "button", {"export": "Export Markdown", "title": "Export Markdown",
                      "file name": "File name", "save": "Save", "up": "Parent Folder",
                      "exported": "Exported Rust ownership.md",
                      "size": "2.53 KiB", "date": "25 Dec 2026 06:09:26"}),
    # From the row's menu in the sidebar.
    ("tr", "row menu", {"actions": "Sohbet işlemleri", "export": "Markdown Dışa Aktar…",
                        "title": "Sohbeti Markdown Olarak Dışa Aktar",
                        "file name": "Dosya adı", "save": "Kaydet", "up": "Üst Klasör",
                        "exported": "Dışa aktarıldı: Rust ownership.md",
                        "size": "2,53 KiB", "date": "25.12.2026 06:09"}),
]


def write_conversation(session):
    stamp = "2026-01-05T10:00:00Z"
    message = {"citations": [], "createdAt": stamp, "reasoningContent": ""}
    conversation = {
        "id": "6F1C1D8E-0B6A-4C3E-9B1F-2A7D5E4C3B21", "title": TITLE,
        "messages": [dict(message, id="6F1C1D8E-0B6A-4C3E-9B1F-2A7D5E4C3B22", role="user",
                          content=QUESTION),
                     dict(message, id="6F1C1D8E-0B6A-4C3E-9B1F-2A7D5E4C3B23",
                          role="assistant", content=ANSWER)],
        "modelName": "llama3", "provider": "ollama", "systemPrompt": "",
        "activeCollectionIDs": [], "isPinned": False, "createdAt": stamp, "updatedAt": stamp,
    }
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "conversations.json"), "w", encoding="utf-8") as out:
        json.dump([conversation], out)


def write_listed_file(session):
    """A file the dialog lists beside the proposed one: 2,590 bytes, last changed on 25 December
    2026 at 06:09:26 local time."""
    path = os.path.join(session.env["HOME"], "notes.md")
    with open(path, "wb") as out:
        out.write(b"n" * 2590)
    stamp = time.mktime((2026, 12, 25, 6, 9, 26, 0, 0, -1))
    os.utime(path, (stamp, stamp))


def exported(path):
    try:
        with open(path, encoding="utf-8") as data:
            return data.read()
    except OSError:  # not written yet
        return None


def check(program, language, route, texts):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, endpoints={"ollama": "http://127.0.0.1:9"},
                                    selectedModel="llama3", language=language)
        write_conversation(session)
        write_listed_file(session)
        # A system language of its own, so the dialog's forms come from the interface language.
        session.start([program], extra_env={"LANGUAGE": "", "LC_ALL": "", "LANG": "C"})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        desktop.find(app, "label", ANSWER, seconds=60)

        if route == "button":
            desktop.click(desktop.find(app, "push button", texts["export"]))
        else:
            row = desktop.find(app, "push button", TITLE)
            _, row_y = desktop.centre(row)
            actions = vexa_e2e.wait_for("the row's actions", lambda: min(
                desktop.find_all(app, "push button menu", texts["actions"]) +
                desktop.find_all(app, "push button", texts["actions"]),
                key=lambda node: abs(desktop.centre(node)[1] - row_y), default=None))
            desktop.click(actions)
            desktop.click(desktop.find(app, "menu item", texts["export"]))

        # The dialog shows over the studio window with the proposed name in its file name field,
        # which its label names.
        dialog = desktop.find(app, "dialog", texts["title"])
        window = desktop.window_of(app)
        assert desktop.inside(dialog, window), (desktop.box(dialog), desktop.box(window))
        field = desktop.find(dialog, "text", texts["file name"])
        vexa_e2e.wait_for("the proposed file name",
                          lambda: desktop.text_of(field) == TITLE + ".md")
        # The listed file's size and date, as the interface language writes them.
        for what in ("size", "date"):
            vexa_e2e.wait_for("the listed file's " + what + " " + texts[what],
                              lambda: desktop.find_all(dialog, "label", texts[what]) or None)
        # A save, with its way up the folders named; then the Save drawn in the dialog.
        desktop.find(dialog, "push button", texts["up"])
        assert not desktop.find_all(dialog, "push button", "Open")
        save = vexa_e2e.wait_for("the dialog's Save", lambda: next(iter(
            node for node in desktop.find_all(dialog, "push button", texts["save"])
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING)), None))
        assert desktop.inside(save, dialog), (desktop.box(save), desktop.box(dialog))
        desktop.click(save)

        path = os.path.join(session.env["HOME"], TITLE + ".md")
        markdown = vexa_e2e.wait_for("the exported file " + path, lambda: exported(path))
        assert markdown.startswith("# " + TITLE + "\n"), markdown
        assert QUESTION in markdown and ANSWER in markdown, markdown
        assert markdown.index(QUESTION) < markdown.index(ANSWER), markdown
        desktop.find(app, "alert", texts["exported"])


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
