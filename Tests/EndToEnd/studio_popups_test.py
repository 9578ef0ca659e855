"""The studio's popovers and pickers as a user meets them: the attach picker drawn inside its box
with a listing as fresh as the folder, the language list moved by the wheel and the arrow keys,
and the templates popover kept inside the window."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

ATTACH = "Attach & index a file, PDF, or folder into offline RAG for this chat"
PICKER = "Attach Files, PDFs, or Folders to Ground This Chat"

CASES = [("attach picker",), ("language list",), ("templates popover",)]


def start(session, program):
    vexa_e2e.write_app_settings(session, endpoints={"ollama": "http://127.0.0.1:9"},
                                selectedModel="llama3")
    session.start([program])
    desktop = vexa_e2e.Desktop(session)
    app = desktop.application("VexaLumo")
    desktop.find(app, "push button", ATTACH, seconds=60)
    return desktop, app


def entry(desktop, app, name):
    """A row of the picker's listing (Qt gives the row the role of a list item)."""
    return vexa_e2e.wait_for("the entry " + name, lambda: next(
        iter(desktop.find_all(app, "list item", name) + desktop.find_all(app, "check box", name)),
        None))


def check_attach_picker(desktop, app, session):
    os.mkdir(os.path.join(session.env["HOME"], "early-folder"))
    desktop.click(desktop.find(app, "push button", ATTACH))
    box = desktop.find(app, "dialog", PICKER)
    window = desktop.window_of(app)
    assert desktop.inside(box, window), (desktop.box(box), desktop.box(window))
    # The box is the picker's drawn background; its parts are drawn over it.
    parts = [desktop.find(app, "heading", PICKER), entry(desktop, app, "early-folder"),
             desktop.find(app, "push button", "Cancel"),
             desktop.find(app, "label", "Tick files or folders")]
    for part in parts:
        assert desktop.inside(part, box), (part.name, desktop.box(part), desktop.box(box))
    count, cancel = desktop.box(parts[3]), desktop.box(parts[2])
    assert not desktop.overlap(count, cancel), (count, cancel)

    # A folder made while the picker is closed is listed at its next opening.
    desktop.click(parts[2])
    vexa_e2e.wait_for("the picker closed", lambda: not desktop.find_all(app, "dialog", PICKER))
    os.mkdir(os.path.join(session.env["HOME"], "fresh-folder"))
    desktop.click(desktop.find(app, "push button", ATTACH))
    desktop.find(app, "dialog", PICKER)
    entry(desktop, app, "fresh-folder")


def language_entries(desktop, app, below):
    """The language list's rows shown in the list that opens under the node `below`, top
    first (rows scrolled out of it may stay in the tree)."""
    _, top, _, height = desktop.extents(below)
    top += height
    rows = [node for node in desktop.find_all(app, "list item")
            if node.name and desktop.on_screen(node) and
            top <= desktop.extents(node)[1] < top + 330]
    return sorted(rows, key=lambda node: desktop.extents(node)[1])


def check_language_list(desktop, app, session):
    desktop.click(desktop.find(app, "push button", "Settings & API Keys (Ctrl+,)"))
    desktop.click(desktop.find(app, "radio button", "General & Desktop"))
    picker = vexa_e2e.wait_for("the language picker", lambda: next(
        (node for node in desktop.find_all(app, "push button menu") + desktop.find_all(
            app, "push button") if node.name.startswith("Language: ")), None))
    desktop.click(picker)

    def top():
        rows = language_entries(desktop, app, picker)
        return rows[0].name if rows else None

    first = vexa_e2e.wait_for("the language list", top)

    # Arrow keys go down the list, which follows them, and back up to the top.
    desktop.xdotool("key", "--delay", "30", *(["Down"] * 30))
    vexa_e2e.wait_for("the list to follow the Down key", lambda: top() not in (None, first))
    desktop.xdotool("key", "--delay", "30", *(["Up"] * 45))
    vexa_e2e.wait_for("the list back at its top", lambda: top() == first)

    # The wheel over the list scrolls it.
    x, y = desktop.centre(language_entries(desktop, app, picker)[2])
    desktop.xdotool("mousemove", "--sync", x, y)
    desktop.xdotool("click", "--repeat", "8", "--delay", "40", "5")
    vexa_e2e.wait_for("the list to scroll with the wheel", lambda: top() not in (None, first))


def check_templates_popover(desktop, app, session):
    desktop.click(desktop.find(app, "push button", "Templates"))
    heading = desktop.find(app, "heading", "Prompt Templates (Ctrl+K)")
    window = desktop.window_of(app)
    assert desktop.inside(heading, window), (desktop.box(heading), desktop.box(window))
    # The template rows: the buttons drawn under the heading, on its left edge.
    top, left = desktop.extents(heading)[1], desktop.extents(heading)[0]
    rows = [node for node in desktop.find_all(app, "push button") if desktop.on_screen(node)
            and desktop.extents(node)[1] > top and abs(desktop.extents(node)[0] - left) < 40]
    assert rows, "no template rows under the heading"
    for row in rows:
        assert desktop.inside(row, window), (row.name, desktop.box(row), desktop.box(window))


CHECKS = {"attach picker": check_attach_picker, "language list": check_language_list,
          "templates popover": check_templates_popover}

def check(program, name):
    with vexa_e2e.Session() as session:
        desktop, app = start(session, program)
        CHECKS[name](desktop, app, session)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
