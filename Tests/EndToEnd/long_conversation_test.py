"""A long conversation as a user meets it: a chat of 1,000 messages opens from the sidebar with
its first messages on screen, and dragging the list's scroll bar to the end shows the last."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

TITLE = "Long conversation"
COUNT = 1000

CASES = [("en",)]


def showing(desktop, messages, text):
    """The label of a message whose text is `text`, once it is drawn inside the list."""
    def probe():
        return next((node for node in desktop.find_all(messages, "label", text)
                     if desktop.shows_within(node, messages)), None)
    return vexa_e2e.wait_for('"%s" inside the message list' % text, probe, seconds=60)


def check(program, language):
    with vexa_e2e.Session() as session:
        turns = vexa_e2e.long_conversation_messages(COUNT)
        # A newer, empty chat is shown at launch; the long one is opened from the sidebar.
        vexa_e2e.write_conversations(session, [
            vexa_e2e.conversation("Fresh chat", [], "2026-03-02T10:00:00Z"),
            vexa_e2e.conversation(TITLE, turns, "2026-03-01T10:00:00Z"),
        ])
        vexa_e2e.write_app_settings(session, language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", TITLE, seconds=60))
        messages = desktop.find(app, "list", TITLE)
        # Opened at its top: the first question shows, the last answer is not drawn.
        showing(desktop, messages, turns[0][1])
        assert not any(desktop.shows_within(node, messages)
                       for node in desktop.find_all(messages, "label", turns[-1][1]))

        # The scroll bar beside the list, dragged from its top to past its bottom.
        bar = vexa_e2e.wait_for("the message list's scroll bar",
                                lambda: desktop.vertical_scroll_bar(app, messages))
        x, y, width, height = desktop.extents(bar)
        desktop.drag((x + width // 2, y + 6), (x + width // 2, y + height + 60))
        showing(desktop, messages, turns[-1][1].split("\n\n")[0])


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
