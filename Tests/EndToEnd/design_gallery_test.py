"""The design gallery as a user meets it, in English and in Turkish: a button click shows the
toast that follows, an icon-only button is named by its help text, a click on a segment of the
context-length control selects its value, the stepper's plus button steps to its bound and
stops there, and in the unified AI settings card a search without a match says so and a
model of the installed chip becomes the host's configuration. On the suite page, the
quick-actions strip runs the RAM app's tool (a stub on PATH) and Disk Lab writes the RAM app's
command file and announces it on the session bus; the pill and banner read their fixtures. On
the language page, a Hebrew choice mirrors the sample and is stored, and the follow-system
choice stores "system"."""

import json
import os
import shutil
import stat
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from language_switch_test import menu_buttons, stored_preference  # noqa: E402

CASES = [
    # page, language, texts the screen shows in that language
    ("components", "en", {"toast button": "Show Toast", "toast": "Saved to your library.", "delete": "Delete",
            "selection": "Selection: ", "stepper": "Top-K retrieved snippets",
            "increase": "Increase", "search": "Search models (trelvin-auto, Claude, GPT, "
            "Gemini, Qwen, Llama…)", "empty": "No models match this filter.",
            "clear search": "Clear search", "installed": "Installed", "model id": "Model ID",
            "ollama tile": "Local Ollama"}),
    ("components", "tr", {"toast button": "Bildirim Göster", "toast": "Kitaplığınıza kaydedildi.",
            "delete": "Sil", "selection": "Seçim: ", "stepper": "Getirilen en iyi K parça",
            "increase": "Artır", "search": "Model ara (trelvin-auto, Claude, GPT, Gemini, Qwen, "
            "Llama…)", "empty": "Bu filtreyle eşleşen model bulunamadı.",
            "clear search": "Aramayı temizle", "installed": "Yüklü", "model id": "Model Kimliği",
            "ollama tile": "Yerel Ollama"}),
    ("suite", "en", {"offload": "Smart RAM Offload", "disk lab chip": "Virtual Disk Lab",
                     "opening": "Opening RodeDOZ Virtual Disk Lab", "disk lab": "Disk Lab",
                     "pills": ["VM ON", "VM: Swap 1.50 GB"], "badge": "STEP 2/4"}),
    ("suite", "tr", {"offload": "Akıllı RAM Aç", "disk lab chip": "Sanal Disk Lab",
                     "opening": "RodeDOZ Sanal Disk Laboratuvarı açılıyor", "disk lab": "Disk Lab",
                     "pills": ["Sanal Bellek ON", "Sanal Bellek: Swap 1.50 GB"],
                     "badge": "ADIM 2/4"}),
    ("language", "en", {}),
]


def find_named(root, name):
    """The first showing node called `name`, whatever its role (containers differ by platform
    version)."""
    def probe():
        stack = [root]
        while stack:
            node = stack.pop(0)
            try:
                if node.name == name:
                    return node
                stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
            except Exception:  # gone while walking; poll again
                continue
        return None
    return vexa_e2e.wait_for('a node named "%s"' % name, probe)


def has_state(node, state):
    return node.getState().contains(state)


def check_toast(desktop, app, texts):
    toast_text = texts["toast"]
    assert not desktop.find_all(app, "alert", toast_text), "toast shown before the click"
    desktop.click(desktop.find(app, "push button", texts["toast button"]))
    toast = desktop.find(app, "alert", toast_text)
    assert toast.name == toast_text, toast.name
    # Icon-only buttons carry their help text as their name.
    desktop.find(app, "push button", texts["delete"])


def check_segmented(desktop, app, texts):
    pyatspi = desktop.pyatspi
    # A selection that no option carries selects no segment.
    desktop.find(app, "label", texts["selection"] + "1234")
    segment = desktop.find(app, "radio button", "16K")
    assert not has_state(segment, pyatspi.STATE_CHECKED), "16K checked before the click"
    desktop.click(segment)
    desktop.find(app, "label", texts["selection"] + "16384")
    vexa_e2e.wait_for("16K checked", lambda: has_state(segment, pyatspi.STATE_CHECKED))
    for other in ("4K", "8K", "32K"):
        node = desktop.find(app, "radio button", other)
        assert not has_state(node, pyatspi.STATE_CHECKED), other + " checked too"


def check_stepper(desktop, app, texts):
    stepper = find_named(app, texts["stepper"])
    plus = desktop.find(stepper, "push button", texts["increase"])
    desktop.find(stepper, "label", "7")
    for want in ("12", "17", "20"):
        desktop.click(plus)
        desktop.find(stepper, "label", want)
    # At the bound the plus button no longer moves the value. (Qt 6.4 reports no disabled
    # state for Quick items over AT-SPI; the in-process view test checks the button itself.)
    desktop.click(plus)
    desktop.find(stepper, "label", "20")


def check_unified_card(desktop, app, texts):
    pyatspi = desktop.pyatspi
    # The card is the gallery's last section: scroll there with the wheel over the gallery's
    # margin, where no card or list takes the wheel.
    window = desktop.window_of(app)
    x, y, _, height = desktop.extents(window)
    desktop.xdotool("mousemove", "--sync", x + 10, y + height // 2)
    desktop.xdotool("click", "--repeat", "80", "--delay", "20", "5")
    model_field = desktop.find(app, "text", texts["model id"])
    desktop.wait_at_rest(model_field, "the gallery to stop scrolling")
    assert desktop.text_of(model_field) == "gpt-4o-mini", desktop.text_of(model_field)

    desktop.click(desktop.find(app, "text", texts["search"]))
    desktop.type_text("zzzz")
    desktop.find(app, "label", texts["empty"])
    desktop.click(desktop.find(app, "push button", texts["clear search"]))

    desktop.click(desktop.find(app, "push button", texts["installed"]))
    row = desktop.find(app, "push button", "mistral:7b (Ollama)")
    desktop.wait_at_rest(row, "the list to settle")
    desktop.click(row)
    vexa_e2e.wait_for("the row's model in the Model ID field",
                      lambda: desktop.text_of(model_field) == "mistral:7b")
    tile = desktop.find(app, "push button", texts["ollama tile"])
    vexa_e2e.wait_for("the Ollama tile chosen", lambda: has_state(tile, pyatspi.STATE_CHECKED))


def check_components(program, language, texts):
    with vexa_e2e.Session() as session:
        session.start([program, "--language", language])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("design-gallery")
        check_toast(desktop, app, texts)
        check_segmented(desktop, app, texts)
        check_stepper(desktop, app, texts)
        check_unified_card(desktop, app, texts)


STUB_TOOL = """#!/usr/bin/python3
import json, sys
with open(sys.argv[0] + ".args", "a") as out:
    out.write(" ".join(sys.argv[1:]) + "\\n")
print(json.dumps({"summary": "Offloaded 1.20 GB gently"}))
"""


def stub_suite(session):
    """A folder for PATH with the RAM app's stub tool, and the RAM app itself running: a copy of
    sleep under its name, which is also what the installed check finds on PATH."""
    folder = os.path.join(session.root, "suite-bin")
    os.makedirs(folder)
    tool = os.path.join(folder, "rodedoz-cli")
    with open(tool, "w") as out:
        out.write(STUB_TOOL)
    os.chmod(tool, stat.S_IRWXU)
    ram_app = os.path.join(folder, "RodeDOZ")
    shutil.copy("/bin/sleep", ram_app)
    session._spawn([ram_app, "600"])
    return folder, tool


def command_path(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "SuiteTelemetry", "Commands",
                        "rodedoz-cmd.json")


def command_file(session):
    try:
        with open(command_path(session), encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def topmost(desktop, app, role, name):
    """The highest showing node of that role and name (the strip comes before the card)."""
    nodes = vexa_e2e.wait_for('%s "%s"' % (role, name), lambda: [
        node for node in desktop.find_all(app, role, name) if desktop.on_screen(node)])
    return min(nodes, key=lambda node: desktop.extents(node)[1])


def check_suite(program, language, texts):
    with vexa_e2e.Session(width=1600, height=1100) as session:
        folder, tool = stub_suite(session)
        # Every notification posted on the session bus, as the RAM app would receive it.
        signals = os.path.join(session.root, "signals.log")
        with open(signals, "w") as log:
            session._spawn(["dbus-monitor", "--session",
                            "type='signal',interface='com.trelvin.DistributedNotifications'"],
                           stdout=log, stderr=subprocess.DEVNULL)
        session.start([program, "--page", "suite", "--language", language],
                      extra_env={"PATH": folder + os.pathsep + session.env["PATH"]})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("design-gallery")

        for text in texts["pills"] + [texts["badge"]]:
            topmost(desktop, app, "push button" if text in texts["pills"] else "label", text)
        desktop.find(app, "label", "38%")

        # Smart RAM Offload runs the RAM app's tool with the gentle offload, and shows what it
        # said.
        desktop.click(topmost(desktop, app, "push button", texts["offload"]))
        desktop.find(app, "alert", "Offloaded 1.20 GB gently")
        vexa_e2e.wait_for("the tool's arguments", lambda: os.path.exists(tool + ".args"))
        with open(tool + ".args") as recorded:
            assert recorded.read() == "offload --mode gentle --json\n"

        def announced():
            with open(signals, encoding="utf-8", errors="replace") as log:
                return log.read().count('"com.trelvin.suite.command.rodedoz"')

        # The strip's Disk Lab: the command file for the running RAM app, and its notification.
        desktop.click(topmost(desktop, app, "push button", texts["disk lab chip"]))
        desktop.find(app, "alert", texts["opening"])
        command = vexa_e2e.wait_for("rodedoz-cmd.json", lambda: command_file(session))
        assert command["kind"] == "ramOpenDiskLab", command
        assert (command["sourceApp"], command["targetApp"]) == ("VexaLumo", "RodeDOZ"), command
        vexa_e2e.wait_for("the command notification", lambda: announced() >= 1)

        # The gauge card's Disk Lab does the same, with a command of its own.
        os.remove(command_path(session))
        desktop.click(topmost(desktop, app, "push button", texts["disk lab"]))
        second = vexa_e2e.wait_for("a second rodedoz-cmd.json", lambda: command_file(session))
        assert second["kind"] == "ramOpenDiskLab" and second["id"] != command["id"], second
        vexa_e2e.wait_for("the second command notification", lambda: announced() >= 2)


def check_language_page(program, language, texts):
    with vexa_e2e.Session() as session:
        session.start([program, "--page", "language", "--language", language],
                      extra_env={"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C"})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("design-gallery")
        window = desktop.window_of(app)
        desktop.click(window)
        pickers = vexa_e2e.wait_for("the two pickers", lambda: [
            node for node in menu_buttons(desktop, app)
            if node.name == "Language: System Language (English)"] or None)
        bare = max(pickers, key=lambda node: desktop.extents(node)[1])
        first = desktop.find(app, "label", "First")
        second = desktop.find(app, "label", "Second")
        assert desktop.extents(first)[0] < desktop.extents(second)[0]

        # Down the list from the follow-system entry to Hebrew, the sixteenth language.
        desktop.click(bare)
        desktop.find(app, "list item", "System Language (English)")
        desktop.xdotool("key", "--delay", "40", *(["Down"] * 16), "Return")
        desktop.find(app, "label", "Chosen: he")
        vexa_e2e.wait_for('"he" stored', lambda: stored_preference(session) == "he")
        # The sample now reads right to left, and the menu button shows the code.
        vexa_e2e.wait_for("the sample mirrored", lambda: (
            desktop.extents(first)[0] > desktop.extents(second)[0]))
        chip = vexa_e2e.wait_for("the menu button", lambda: next(
            (node for node in menu_buttons(desktop, app) if node.name == "Language: HE"), None))

        # The menu button lists the follow-system item, then the languages by English name.
        desktop.click(chip)
        menu = vexa_e2e.wait_for("the menu", lambda: next(
            (node for node in desktop.find_all(app, "popup menu") if desktop.on_screen(node)),
            None))

        def shown_items():
            rows = [node for node in desktop.find_all(menu, "list item")
                    if desktop.inside(node, menu)]
            return [node.name for node in sorted(rows, key=lambda n: desktop.extents(n)[1])]

        # It opens on the chosen language, among its neighbours in English-name order.
        items = vexa_e2e.wait_for("the menu's items", lambda: shown_items() or None)
        assert "עברית (Hebrew)" in items, items
        assert items.index("Ελληνικά (Greek)") < items.index("עברית (Hebrew)") < items.index(
            "हिन्दी (Hindi)"), items
        desktop.xdotool("key", "Escape")

        # Back up to the follow-system entry: "system" is stored, English shown and unmirrored.
        desktop.click(bare)
        desktop.find(app, "list item", "עברית (Hebrew)")
        desktop.xdotool("key", "--delay", "40", *(["Up"] * 20), "Return")
        vexa_e2e.wait_for('"system" stored', lambda: stored_preference(session) == "system")
        desktop.find(app, "label", "Chosen: en")
        vexa_e2e.wait_for("the sample unmirrored", lambda: (
            desktop.extents(first)[0] < desktop.extents(second)[0]))


CHECKS = {"components": check_components, "suite": check_suite, "language": check_language_page}


def check(program, page, language, texts):
    CHECKS[page](program, language, texts)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
