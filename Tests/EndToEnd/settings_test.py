"""The settings sheet as a user meets it, under Xvfb with a keyring on the session bus: opened
from the studio's header, a key typed with blanks around it shows accessibility clients only its
mask and is saved trimmed into the keyring and shown as saved, a stepper click lands in the
settings file, and Clear removes the key."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file, write_settings  # noqa: E402

CASES = [("en",)]

KEY_ITEM = ["service", "com.trelvin.vexalumo", "account", "provider.apikey.openAICompatible"]


def keyring_lookup(session):
    """The key as `secret-tool` reads it from the session's keyring; None when there is none."""
    result = subprocess.run(["secret-tool", "lookup", *KEY_ITEM], env=session.env,
                            capture_output=True, text=True, timeout=30)
    return result.stdout if result.returncode == 0 else None


def files_holding(root, secret):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            try:
                with open(path, "rb") as data:
                    if secret.encode() in data.read():
                        found.append(path)
            except OSError:
                continue
    return found


def scroll_providers_down(desktop, app):
    """The last provider rows are below the sheet's fold, with the catalog card below them: a
    user scrolls with the wheel until the OpenAI-compatible row is in view under the tabs, and
    clicks once the sheet came to rest."""
    tabs = desktop.extents(desktop.find(app, "radio button", "Providers & Keyring"))
    below_tabs = tabs[1] + tabs[3]
    x, y = desktop.centre(desktop.find(app, "push button", "Test Active"))
    row = desktop.find(app, "panel", "OpenAI-Compatible API")
    desktop.xdotool("mousemove", "--sync", x, y)

    def in_view():
        _, top, _, height = desktop.extents(row)
        # The sheet shows well over 400 points below its tabs.
        if below_tabs < top and top + height <= below_tabs + 400:
            return True
        desktop.xdotool("click", "5" if top > below_tabs else "4")
        return False
    vexa_e2e.wait_for("the OpenAI-compatible row in view", in_view, interval=0.4)
    desktop.wait_at_rest(row, "the sheet to stop scrolling")


def check(program, language):
    with vexa_e2e.Session() as session:
        write_settings(session, language=language, maxTokens=2000)
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", "Settings & API Keys (Ctrl+,)"))
        desktop.find(app, "heading", "VexaLumo Settings")

        scroll_providers_down(desktop, app)
        # The key field of the row, found within it (its own name is checked elsewhere).
        row = desktop.find(app, "panel", "OpenAI-Compatible API")
        field = vexa_e2e.wait_for("the key field", lambda: next(
            iter(desktop.find_all(row, "password text")), None))
        desktop.click(field)
        typed = "  sk-t  "
        desktop.type_text(typed)
        # Screen readers and any other accessibility client read the field: only the mask.
        vexa_e2e.wait_for("the typed key's length in the field",
                          lambda: len(desktop.text_of(field)) == len(typed))
        shown = desktop.text_of(field)
        assert len(set(shown)) == 1 and shown[0] not in typed, \
            "the key field shows accessibility clients %r" % shown
        desktop.click(desktop.find(app, "push button", "Save API Key OpenAI-Compatible API"))
        vexa_e2e.wait_for("the key in the keyring", lambda: keyring_lookup(session) == "sk-t")
        desktop.find(app, "label", "Keyring Saved")
        desktop.find(app, "alert", "Saved API key securely in the system keyring")
        leaked = [path for folder in (session.env["XDG_DATA_HOME"] + "/Trelvin",
                                      session.env["XDG_CONFIG_HOME"])
                  for path in files_holding(folder, "sk-t")]
        assert not leaked, "the key was written to " + ", ".join(leaked)

        # A stepper click off the grid stays off it and is saved at once.
        desktop.click(desktop.find(app, "radio button", "Inference & RAG"))
        tokens = desktop.find(app, "panel", "Max Output Tokens")
        desktop.find(tokens, "label", "2000 tok")
        desktop.click(desktop.find(tokens, "push button", "Increase"))
        vexa_e2e.wait_for("maxTokens 2256 in settings.json", lambda: (
            data_file(session, "settings.json") or {}).get("maxTokens") == 2256)
        desktop.find(tokens, "label", "2256 tok")

        desktop.click(desktop.find(app, "radio button", "Providers & Keyring"))
        scroll_providers_down(desktop, app)
        desktop.click(desktop.find(app, "push button", "Clear API Key OpenAI-Compatible API"))
        vexa_e2e.wait_for("the key gone from the keyring", lambda: keyring_lookup(session) is None)
        vexa_e2e.wait_for("the saved pill gone",
                          lambda: not desktop.find_all(app, "label", "Keyring Saved"))

        desktop.click(desktop.find(app, "push button", "Close"))
        vexa_e2e.wait_for("the sheet closed",
                          lambda: not desktop.find_all(app, "heading", "VexaLumo Settings"))

        app_process.terminate()
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
