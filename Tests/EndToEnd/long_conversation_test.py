"""A long conversation as a user meets it: a chat of 1,000 messages opens from the sidebar with
its first messages on screen, and dragging the list's scroll bar to the end shows the last. In a
chat of 4,000, once a press on the list gave it the keyboard, End and Ctrl+End show the last
message, Home and Ctrl+Home the first, Page Down and Page Up move by a page, and a wheel notch
moves the list as far as Qt's lists move for one."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

TITLE = "Long conversation"

CASES = [("scroll bar", 1000), ("keys", 4000)]
# Qt's lists move three wheel lines of 24 points for a notch.
WHEEL_STEP = 72


def showing(desktop, messages, text):
    """The label of a message whose text is `text`, once it is drawn inside the list."""
    def probe():
        return next((node for node in desktop.find_all(messages, "label", text)
                     if desktop.shows_within(node, messages)), None)
    return vexa_e2e.wait_for('"%s" inside the message list' % text, probe, seconds=60)


def drawn(desktop, messages, text):
    return any(desktop.shows_within(node, messages)
               for node in desktop.find_all(messages, "label", text))


def top_of(desktop, messages, text):
    """Where the label of `text` stands on screen, once the list came to rest."""
    node = showing(desktop, messages, text)
    desktop.wait_at_rest(node)
    return desktop.extents(node)[1]


def check_keys(desktop, messages, turns):
    first, last = turns[0][1], vexa_e2e.long_conversation_label(turns[-1][1])
    x, y, _, height = desktop.extents(messages)
    # A press beside the rows gives the list the keyboard.
    desktop.xdotool("mousemove", "--sync", x + 4, y + height // 2)
    desktop.xdotool("click", "1")
    vexa_e2e.wait_for("the list with the keyboard", lambda: messages.getState().contains(
        desktop.pyatspi.STATE_FOCUSED))
    for key, shown, gone in (("End", last, first), ("Home", first, last),
                             ("ctrl+End", last, first), ("ctrl+Home", first, last)):
        desktop.xdotool("key", key)
        showing(desktop, messages, shown)
        vexa_e2e.wait_for('"%s" gone after %s' % (gone, key),
                          lambda: not drawn(desktop, messages, gone))
    # A page down and back up: the first question leaves and comes back.
    desktop.xdotool("key", "Page_Down")
    vexa_e2e.wait_for("the first question paged away", lambda: not drawn(desktop, messages, first))
    desktop.xdotool("key", "Page_Up")
    showing(desktop, messages, first)

    # One notch of the wheel, over the list at its top: the first answer moves up by a step.
    answer = vexa_e2e.long_conversation_label(turns[1][1])
    before = top_of(desktop, messages, answer)
    desktop.xdotool("mousemove", "--sync", x + 40, y + height // 2)
    desktop.xdotool("click", "5")
    vexa_e2e.wait_for("the first answer a notch higher",
                      lambda: abs(before - WHEEL_STEP - top_of(desktop, messages, answer)) <= 1)


def check(program, way, count):
    with vexa_e2e.Session() as session:
        turns = vexa_e2e.long_conversation_messages(count)
        # A newer, empty chat is shown at launch; the long one is opened from the sidebar.
        vexa_e2e.write_conversations(session, [
            vexa_e2e.conversation("Fresh chat", [], "2026-03-02T10:00:00Z"),
            vexa_e2e.conversation(TITLE, turns, "2026-03-01T10:00:00Z"),
        ])
        vexa_e2e.write_app_settings(session, language="en")
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", TITLE, seconds=60))
        messages = desktop.find(app, "list", TITLE)
        # Opened at its top: the first question shows, the last answer is not drawn.
        showing(desktop, messages, turns[0][1])
        assert not any(desktop.shows_within(node, messages) for node in desktop.find_all(
            messages, "label", vexa_e2e.long_conversation_label(turns[-1][1])))

        if way == "keys":
            check_keys(desktop, messages, turns)
            return
        # The scroll bar beside the list, dragged from its top to past its bottom.
        bar = vexa_e2e.wait_for("the message list's scroll bar",
                                lambda: desktop.vertical_scroll_bar(app, messages))
        x, y, width, height = desktop.extents(bar)
        desktop.drag((x + width // 2, y + 6), (x + width // 2, y + height + 60))
        showing(desktop, messages, vexa_e2e.long_conversation_label(turns[-1][1]))


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
