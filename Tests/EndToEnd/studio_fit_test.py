"""Long names in the smallest studio window, as a user meets them under Xvfb, where no window
manager keeps a window at its minimum size:
- the studio asked to be 900 by 600 grows back to 1020 by 680, with the header's Quick Ask and
  Settings buttons inside it;
- in that window each row of the menu bar's menus shows its title and its shortcut apart and
  inside the menu, and a long model name on each side of the Arena is cut short inside its own
  menu button, clear of the other column and of the scoreboard drawer, its whole name in a
  tooltip.
Once per interface language."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

MINIMUM = (1020, 680)
MODEL_A = "hf.co/unsloth/DeepSeek-R1-Distill-Qwen-32B-GGUF:Q4_K_M"
MODEL_B = "hf.co/bartowski/Meta-Llama-3.1-70B-Instruct-GGUF:IQ2_XS"
TEXTS = {
    "en": {"settings": "Settings & API Keys (Ctrl+,)", "quick ask": "Quick Ask",
           "scoreboard": "Scoreboard (0)", "drawer": "Scoreboard & History",
           "column b": "Model B"},
    "tr": {"settings": "Ayarlar & API Anahtarları (Ctrl+,)", "quick ask": "Hızlı Sor",
           "scoreboard": "Skor Tablosu (0)", "drawer": "Skor Tablosu & Geçmiş",
           "column b": "Model B"},
}


def showing(desktop, root, role, name=None):
    return [node for node in desktop.find_all(root, role, name)
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING) and desktop.on_screen(node)]


def one(desktop, root, role, name):
    return vexa_e2e.wait_for("%s \"%s\" on screen" % (role, name),
                             lambda: next(iter(showing(desktop, root, role, name)), None), 60)


def labels(desktop, node):
    """The texts drawn inside `node`, with where they are."""
    return [(child.name, desktop.box(child)) for child in
            (node.getChildAtIndex(index) for index in range(node.childCount))
            if child is not None and child.getRoleName() == "label" and desktop.box(child)]


def within(inner, outer):
    x, y, width, height = inner
    ox, oy, owidth, oheight = outer
    return x >= ox and y >= oy and x + width <= ox + owidth and y + height <= oy + oheight


def check_held_at_minimum(session, desktop, app, window, texts):
    handle = vexa_e2e.wait_for("the studio's X window", lambda: subprocess.run(
        ["xdotool", "search", "--name", "^VexaLumo — by Trelvin$"], env=session.env,
        capture_output=True, text=True).stdout.split())[0]
    desktop.xdotool("windowsize", handle, 900, 600)
    try:
        vexa_e2e.wait_for("the window back at %dx%d" % MINIMUM,
                          lambda: desktop.extents(window)[2:] == MINIMUM)
    except AssertionError:
        raise AssertionError("the studio stays %dx%d" % desktop.extents(window)[2:])
    for name in (texts["quick ask"], texts["settings"]):
        button = one(desktop, app, "push button", name)
        vexa_e2e.wait_for("\"%s\" inside the window" % name,
                          lambda: desktop.inside(button, window))


def check_menus(desktop, app):
    bar = vexa_e2e.wait_for("the menu bar", lambda: next(iter(desktop.find_all(app, "menu bar")),
                                                         None))
    titles = [bar.getChildAtIndex(index) for index in range(bar.childCount)]
    assert titles, "no menus in the menu bar"
    for title in titles:
        desktop.click(title)
        menu = vexa_e2e.wait_for("the %s menu" % title.name,
                                 lambda: next(iter(showing(desktop, app, "popup menu")), None))
        rows = vexa_e2e.wait_for("the %s menu's rows" % title.name,
                                 lambda: showing(desktop, menu, "menu item"))
        desktop.wait_at_rest(rows[-1], "the %s menu to open" % title.name)
        around = desktop.box(menu)
        for row in rows:
            texts = labels(desktop, row)
            assert texts and texts[0][0] == row.name, (row.name, texts)
            for text, box in texts:
                assert within(box, desktop.box(row)) and within(box, around), (
                    "\"%s\" at %s runs out of its row %s in the menu %s" % (
                        text, box, desktop.box(row), around))
            if len(texts) == 2:
                (_, label), (shortcut, keys) = texts
                assert label[0] + label[2] < keys[0], (
                    "\"%s\" at %s runs into \"%s\" at %s" % (row.name, label, shortcut, keys))
        # Closed by its title, as it opened.
        desktop.click(title)
        vexa_e2e.wait_for("the %s menu to close" % title.name,
                          lambda: not showing(desktop, app, "popup menu"))


def check_arena(desktop, app, texts):
    desktop.click(one(desktop, app, "radio button", "Arena"))
    desktop.click(one(desktop, app, "push button", texts["scoreboard"]))
    drawer = one(desktop, app, "heading", texts["drawer"])
    column_b = one(desktop, app, "heading", texts["column b"])
    for model, clear_of in ((MODEL_A, column_b), (MODEL_B, drawer)):
        button = one(desktop, app, "push button", model)
        desktop.wait_at_rest(button, "the drawer to open")
        titles = labels(desktop, button)
        assert [text for text, _ in titles] == [model], titles
        title = titles[0][1]
        assert within(title, desktop.box(button)), (
            "%s at %s runs out of its button at %s" % (model, title, desktop.box(button)))
        edge = desktop.box(clear_of)[0]
        assert title[0] + title[2] < edge, "%s at %s runs over \"%s\" at x %d" % (
            model, title, clear_of.name, edge)
        # The whole name, while the pointer rests on the button.
        desktop.xdotool("mousemove", "--sync", *desktop.centre(button))
        one(desktop, app, "tool tip", model)


def check(program, language):
    texts = TEXTS[language]
    with vexa_e2e.Session() as session:
        script = {"routes": {
            "GET /api/tags": [{"body": {"models": [{"name": MODEL_A, "size": 1},
                                                   {"name": MODEL_B, "size": 1}]}}],
            "GET /api/ps": [{"body": {"models": [{"name": MODEL_A}]}}],
        }}
        endpoint, _ = vexa_e2e.start_runtime(session, script)
        vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint},
                                    selectedModel=MODEL_A, language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        one(desktop, app, "push button", texts["settings"])
        window = desktop.window_of(app)

        check_held_at_minimum(session, desktop, app, window, texts)
        check_menus(desktop, app)
        check_arena(desktop, app, texts)


if __name__ == "__main__":
    vexa_e2e.run_cases([("en",), ("tr",)], check)
