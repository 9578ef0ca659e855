"""What a screen reader meets, through AT-SPI, in English and Turkish: answer prose read as it is
shown (no Markdown symbols), the settings, rename, export, attach and version sheets named by
their titles, every scroll bar named after what it scrolls, the memory bars and an installed
model's load dot as labels with their status, and the attach picker's ticks as check boxes that
carry their checked state. A walk of each workspace and sheet finds no control without a name
and no node of the role "unknown"."""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

TITLE = "Sky colours"
QUESTION = "What colour is the sky?"
ANSWER = ("The sky is **sky blue**, see `rayleigh` and [the notes](https://example.com/notes)."
          "\n\nA *second* paragraph.")
SHOWN = ["The sky is sky blue, see rayleigh and the notes.", "A second paragraph."]

CASES = [
    ("en", {"settings": "Settings & API Keys (Ctrl+,)", "settings title": "VexaLumo Settings",
            "actions": "Conversation actions", "rename": "Rename…",
            "rename title": "Rename Conversation", "export": "Export Markdown",
            "export title": "Export Markdown", "cancel": "Cancel",
            "attach": "Attach & index a file, PDF, or folder into offline RAG for this chat",
            "attach title": "Attach Files, PDFs, or Folders to Ground This Chat",
            "conversations": "Conversations", "models": "Models",
            "models page": "Models & Memory", "installed": "Ollama (Local) · Installed Models",
            "used": "Used ", "loaded": "Hot-loaded in Memory",
            "version title": "VexaLumo · Version & Logs", "templates": "Templates",
            "quick ask": "Quick Ask"}),
    ("tr", {"settings": "Ayarlar & API Anahtarları (Ctrl+,)",
            "settings title": "VexaLumo Ayarları", "actions": "Sohbet işlemleri",
            "rename": "Yeniden Adlandır…", "rename title": "Sohbeti Yeniden Adlandır",
            "export": "Markdown Dışa Aktar", "export title": "Markdown Dışa Aktar",
            "cancel": "İptal",
            "attach": "Bu sohbet için çevrimdışı RAG'a dosya, PDF veya klasör ekle & indeksle",
            "attach title": "Bu Sohbeti Desteklemek için Dosya, PDF veya Klasör Ekle",
            "conversations": "Sohbetler", "models": "Modeller",
            "models page": "Modeller & Bellek", "installed": "Ollama (Local) · Kurulu Modeller",
            "used": "Kullanılan ", "loaded": "Bellekte yüklü",
            "version title": "VexaLumo · Sürüm & Loglar", "templates": "Şablonlar",
            "quick ask": "Hızlı Sor"}),
]

# Roles a user operates or reads as a thing of its own: each must say what it is.
NAMED_ROLES = {"push button", "toggle button", "check box", "radio button", "scroll bar",
               "dialog", "text", "password text", "combo box", "list", "list item", "menu item",
               "popup menu",
               "page tab", "page tab list", "slider", "spin button", "progress bar", "alert",
               "heading", "label"}


def runtime_script():
    tags = {"body": {"models": [{"name": name, "size": 2_019_000_000}
                                for name in ("qwen3:8b", "llama3")]}}
    return {"routes": {"GET /api/tags": [tags],
                       "GET /api/ps": [{"body": {"models": [{"name": "qwen3:8b"}]}}]}}


def write_conversation(session):
    vexa_e2e.write_conversations(session, [vexa_e2e.conversation(
        TITLE, [("user", QUESTION), ("assistant", ANSWER)], "2026-01-05T10:00:00Z")])


def nameless(desktop, root):
    """Every drawn node that says nothing: of the role "unknown", or of a role in NAMED_ROLES
    without a name. A combo box's own text field is read through the combo box."""
    found = []
    for node in desktop.nodes(root):
        try:
            role = node.getRoleName()
            showing = node.getState().contains(desktop.pyatspi.STATE_SHOWING)
            inside_combo = node.parent is not None and node.parent.getRoleName() == "combo box"
            if showing and desktop.on_screen(node) and (
                    role == "unknown" or
                    (role in NAMED_ROLES and not node.name and not inside_combo)):
                found.append("%s under %s %r at %s" % (role, node.parent.getRoleName(),
                                                        node.parent.name, desktop.box(node)))
        except Exception:  # a node that went away while walking; the caller polls again
            continue
    return found


def expect_all_named(desktop, root, where):
    """Waits for the view to settle with every node named; a node that stays nameless fails
    with the list of those found last."""
    last = {"found": None}

    def all_named():
        last["found"] = nameless(desktop, root)
        return not last["found"]
    try:
        vexa_e2e.wait_for("every control named in " + where, all_named, seconds=20, interval=0.5)
    except AssertionError:
        raise AssertionError("nameless in %s:\n  %s" % (where, "\n  ".join(last["found"])))


def shown_dialog(desktop, app, name):
    return vexa_e2e.wait_for("the dialog \"%s\" on screen" % name, lambda: next(
        (node for node in desktop.find_all(app, "dialog", name) if desktop.on_screen(node)),
        None), seconds=60)


def closed(desktop, app, name):
    vexa_e2e.wait_for("the dialog \"%s\" closed" % name, lambda: not any(
        desktop.on_screen(node) for node in desktop.find_all(app, "dialog", name)))


def is_checked(desktop, node):
    return node.getState().contains(desktop.pyatspi.STATE_CHECKED)


def check_chat(desktop, app, texts):
    for text in SHOWN:
        desktop.find(app, "label", text, seconds=60)
    raw = [node.name for node in desktop.find_all(app, "label")
           if "**" in (node.name or "") or "`" in (node.name or "")]
    assert not raw, "labels read out Markdown: %r" % raw
    conversations = desktop.find(app, "list", texts["conversations"])
    desktop.find(conversations, "scroll bar", texts["conversations"])
    messages = desktop.find(app, "list", TITLE)
    desktop.find(messages, "scroll bar", TITLE)
    expect_all_named(desktop, app, "the chat")


def check_sheets(desktop, app, texts):
    desktop.click(desktop.find(app, "push button", texts["settings"]))
    sheet = shown_dialog(desktop, app, texts["settings title"])
    desktop.find(sheet, "scroll bar", texts["settings title"])
    expect_all_named(desktop, sheet, "the settings sheet")
    desktop.xdotool("key", "Escape")
    closed(desktop, app, texts["settings title"])

    desktop.click(desktop.find(app, "push button", texts["actions"]))
    desktop.click(desktop.find(app, "menu item", texts["rename"]))
    rename = shown_dialog(desktop, app, texts["rename title"])
    expect_all_named(desktop, rename, "the rename sheet")
    desktop.xdotool("key", "Escape")
    closed(desktop, app, texts["rename title"])

    desktop.click(desktop.find(app, "push button", texts["export"]))
    export = shown_dialog(desktop, app, texts["export title"])
    desktop.find(export, "list item", "notes.md")
    expect_all_named(desktop, export, "the export sheet")
    # Qt's own Cancel stays in the tree, hidden behind the app's.
    desktop.click(vexa_e2e.wait_for("the export's Cancel", lambda: next(
        (node for node in desktop.find_all(export, "push button", texts["cancel"])
         if desktop.on_screen(node)), None)))
    closed(desktop, app, texts["export title"])

    desktop.click(desktop.find(app, "push button", texts["attach"]))
    picker = shown_dialog(desktop, app, texts["attach title"])
    tick = desktop.find(picker, "check box", "notes.md")
    assert not is_checked(desktop, tick), "a tick is checked before it was clicked"
    desktop.click(tick)
    vexa_e2e.wait_for("the tick checked", lambda: is_checked(desktop, tick))
    expect_all_named(desktop, picker, "the attach picker")
    desktop.click(tick)
    vexa_e2e.wait_for("the tick cleared", lambda: not is_checked(desktop, tick))
    desktop.xdotool("key", "Escape")
    closed(desktop, app, texts["attach title"])

    desktop.click(desktop.find(app, "push button", "v1.0.0"))
    logs = shown_dialog(desktop, app, texts["version title"])
    expect_all_named(desktop, logs, "the version sheet")
    desktop.xdotool("key", "Escape")
    closed(desktop, app, texts["version title"])


def check_popovers(desktop, app, texts):
    """The chat's templates popover and provider menu, each opened from its button and walked
    while it shows."""
    def shown_surfaces():
        return sum(desktop.on_screen(node) for role in ("dialog", "popup menu", "frame")
                   for node in desktop.find_all(app, role))
    for button, what in ((texts["templates"], "the templates popover"),
                         ("Ollama", "the provider menu")):
        before = shown_surfaces()
        desktop.click(vexa_e2e.wait_for("the button " + button, lambda: next(
            (node for node in desktop.find_all(app, "push button", button)
             if desktop.on_screen(node)), None)))
        vexa_e2e.wait_for(what + " open", lambda: shown_surfaces() > before)
        expect_all_named(desktop, app, what)
        desktop.xdotool("key", "Escape")
        vexa_e2e.wait_for(what + " closed", lambda: shown_surfaces() == before)


def check_workspaces(desktop, app, texts):
    tabs = [node for node in desktop.find_all(app, "radio button") if desktop.on_screen(node)]
    for tab in [node.name for node in tabs[1:5]]:
        desktop.click(desktop.find(app, "radio button", tab))
        vexa_e2e.wait_for("the %s tab chosen" % tab, lambda: is_checked(
            desktop, desktop.find(app, "radio button", tab)))
        if tab == texts["models"]:
            desktop.find(app, "heading", texts["installed"], seconds=60)
            desktop.find(app, "scroll bar", texts["models page"])
            vexa_e2e.wait_for("the memory bar as a label with its figures", lambda: any(
                (node.name or "").startswith(texts["used"])
                for node in desktop.find_all(app, "label")))
            desktop.find(app, "label", texts["loaded"], seconds=60)
        expect_all_named(desktop, app, "the %s workspace" % tab)


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        endpoint, _ = vexa_e2e.start_runtime(session, runtime_script())
        vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint},
                                    selectedModel="qwen3:8b", language=language)
        write_conversation(session)
        with open(os.path.join(session.env["HOME"], "notes.md"), "w") as out:
            out.write("notes\n")
        session.start([program], extra_env={"LANGUAGE": "", "LC_ALL": "", "LANG": "C"})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        desktop.find(app, "label", QUESTION, seconds=60)

        check_chat(desktop, app, texts)
        check_sheets(desktop, app, texts)
        check_popovers(desktop, app, texts)
        check_workspaces(desktop, app, texts)

        # The Quick Ask panel, a window of its own, from the header's button.
        desktop.click(desktop.find(app, "push button", texts["quick ask"]))
        panel = vexa_e2e.wait_for("the Quick Ask panel", lambda: next(
            (node for node in desktop.find_all(app, "panel", texts["quick ask"])
             if desktop.on_screen(node)), None))
        expect_all_named(desktop, panel, "the Quick Ask panel")


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
