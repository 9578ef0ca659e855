"""The design gallery as a user meets it, in English and in Turkish: a button click shows the
toast that follows, an icon-only button is named by its help text, a click on a segment of the
context-length control selects its value, the stepper's plus button steps to its bound and
stops there, and in the unified AI settings card a search without a match says so and a
model of the installed chip becomes the host's configuration."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [
    # language, texts the screen shows in that language
    ("en", {"toast button": "Show Toast", "toast": "Saved to your library.", "delete": "Delete",
            "selection": "Selection: ", "stepper": "Top-K retrieved snippets",
            "increase": "Increase", "search": "Search models (trelvin-auto, Claude, GPT, "
            "Gemini, Qwen, Llama…)", "empty": "No models match this filter.",
            "clear search": "Clear search", "installed": "Installed", "model id": "Model ID",
            "ollama tile": "Local Ollama"}),
    ("tr", {"toast button": "Bildirim Göster", "toast": "Kitaplığınıza kaydedildi.",
            "delete": "Sil", "selection": "Seçim: ", "stepper": "Getirilen en iyi K parça",
            "increase": "Artır", "search": "Model ara (trelvin-auto, Claude, GPT, Gemini, Qwen, "
            "Llama…)", "empty": "Bu filtreyle eşleşen model bulunamadı.",
            "clear search": "Aramayı temizle", "installed": "Yüklü", "model id": "Model Kimliği",
            "ollama tile": "Yerel Ollama"}),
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


def check_language(program, language, texts):
    with vexa_e2e.Session() as session:
        session.start([program, "--language", language])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("design-gallery")
        check_toast(desktop, app, texts)
        check_segmented(desktop, app, texts)
        check_stepper(desktop, app, texts)
        check_unified_card(desktop, app, texts)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check_language)
