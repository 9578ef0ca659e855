"""The interface language chosen in the settings sheet, on the real program: Turkish, picked in
the kit's language picker, switches every open view at once (the sheet and the studio window
behind it: its header and its workspace tabs) and lands in the settings file and the shared
preference; following the system afterwards stores "system" and brings back the system's
language. (The menu bar keeps the language it was built in until the next start.)"""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file  # noqa: E402

CASES = [()]

# The system's language for the run: none of its variables names one, so it is English.
NO_SYSTEM_LANGUAGE = {"LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": "", "LANG": "C"}

ENGLISH = {"heading": "VexaLumo Settings", "settings": "Settings & API Keys (Ctrl+,)",
           "workspaces": ["Chat", "Models"], "tab": "General & Desktop"}
TURKISH = {"heading": "VexaLumo Ayarları", "settings": "Ayarlar & API Anahtarları (Ctrl+,)",
           "workspaces": ["Sohbet", "Modeller"], "tab": "Genel & Masaüstü"}


def stored_preference(session):
    path = os.path.join(session.env["XDG_CONFIG_HOME"], "Trelvin", "com.trelvin.vexalumo.json")
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data).get("com.trelvin.preferredLanguage")
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def menu_buttons(desktop, app):
    """Buttons that open a menu: Qt 6.4 reports some as plain push buttons."""
    return desktop.find_all(app, "push button menu") + desktop.find_all(app, "push button")


def settings_language(session):
    return (data_file(session, "settings.json") or {}).get("language")


def picker(desktop, app):
    """The language picker's button, named "Language: …" in the sheet's language."""
    def find():
        for node in menu_buttons(desktop, app):
            if node.name.startswith(("Language: ", "Dil: ")) and desktop.on_screen(node):
                return node
        return None
    return vexa_e2e.wait_for("the language picker", find)


def shows_every_view_in(desktop, app, texts):
    """The sheet and the studio window's header button and workspace tabs all read `texts`."""
    desktop.find(app, "heading", texts["heading"])
    for workspace in texts["workspaces"]:
        desktop.find(app, "radio button", workspace)
    desktop.find(app, "push button", texts["settings"])
    desktop.find(app, "radio button", texts["tab"])


def check(program):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language="en")
        session.start([program], extra_env=NO_SYSTEM_LANGUAGE)
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", ENGLISH["settings"], seconds=60))
        desktop.find(app, "heading", ENGLISH["heading"])
        desktop.click(desktop.find(app, "radio button", ENGLISH["tab"]))
        button = picker(desktop, app)
        assert button.name == "Language: System Language (English)", button.name

        # The list opens on the follow-system entry; Turkish is the 35th language down.
        desktop.click(button)
        desktop.find(app, "list item", "System Language (English)")
        desktop.xdotool("key", "--delay", "40", *(["Down"] * 35))
        vexa_e2e.wait_for("Türkçe (Turkish) in view", lambda: any(
            desktop.on_screen(node) for node in desktop.find_all(app, "list item",
                                                                 "Türkçe (Turkish)")))
        desktop.xdotool("key", "Return")

        shows_every_view_in(desktop, app, TURKISH)
        vexa_e2e.wait_for('"tr" in settings.json', lambda: settings_language(session) == "tr")
        vexa_e2e.wait_for('"tr" as the shared preference',
                          lambda: stored_preference(session) == "tr")
        vexa_e2e.wait_for("the picker in Turkish",
                          lambda: picker(desktop, app).name == "Dil: Türkçe (Turkish)")

        # Back up to the follow-system entry: "system" is stored, the system's English shown.
        desktop.click(picker(desktop, app))
        # It opens on Turkish now.
        vexa_e2e.wait_for("the list open on Turkish", lambda: any(
            desktop.on_screen(node) for node in desktop.find_all(app, "list item",
                                                                 "Türkçe (Turkish)")))
        desktop.xdotool("key", "--delay", "40", *(["Up"] * 40), "Return")
        vexa_e2e.wait_for('"system" as the shared preference',
                          lambda: stored_preference(session) == "system")
        shows_every_view_in(desktop, app, ENGLISH)
        vexa_e2e.wait_for('"en" in settings.json', lambda: settings_language(session) == "en")
        vexa_e2e.wait_for("the picker following the system", lambda: picker(
            desktop, app).name == "Language: System Language (English)")


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
