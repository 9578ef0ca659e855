"""Failures a user meets on a desktop without a browser or a file manager, and with the model
catalog down, each said where the user looks and logged: the catalog fetch as the providers tab
comes on screen is logged; Sync Catalog in the settings sheet says it failed, over the sheet;
Send Feedback & Ideas on the Version & Logs tab names the form's address, over the sheet; Folder
there and Show in File Manager in the chunk inspector name the path they could not show, over
their sheets. A link the app cannot use is logged and nothing is shown.

Usage: failure_notices_test.py --program VexaLumo"""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from version_logs_test import read_lines  # noqa: E402

CASES = [
    ("en", {"settings": "Settings & API Keys (Ctrl+,)", "heading": "VexaLumo Settings",
            "test active": "Test Active", "sync": "Sync Catalog",
            "sync failed": "Could not reach the AI model catalog; the catalog shown was kept.",
            "version tab": "Version & Logs", "pill": "Send Feedback & Ideas",
            "no browser": "No browser could be opened. Copy this address into one: ",
            "folder": "Folder", "close": "Close", "reveal": "Show in File Manager",
            "unshown": "Could not show {} in a file manager"}),
    ("tr", {"settings": "Ayarlar & API Anahtarları (Ctrl+,)", "heading": "VexaLumo Ayarları",
            "test active": "Aktifi Test Et", "sync": "Kataloğu Güncelle",
            "sync failed": "AI model kataloğuna ulaşılamadı; gösterilen katalog korundu.",
            "version tab": "Sürüm & Loglar", "pill": "Geri Bildirim & Fikir Gönder",
            "no browser": "Hiçbir tarayıcı açılamadı. Bu adresi bir tarayıcıya kopyalayın: ",
            "folder": "Klasör", "close": "Kapat", "reveal": "Dosya Yöneticisinde Göster",
            "unshown": "{} dosya yöneticisinde gösterilemedi"}),
]


def log_file(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "logs",
                        "vexalumo.log")


def logged(session, category):
    """The log's (level, message) pairs of `category`, oldest first."""
    found = []
    try:
        with open(log_file(session), encoding="utf-8") as lines:
            for line in lines:
                try:
                    entry = json.loads(line)
                except ValueError:  # a line still being written
                    continue
                if entry.get("category") == category:
                    found.append((entry["level"], entry["message"]))
    except OSError:
        pass
    return found


def wait_logged(session, category, level, starts, count=1):
    """Waits for the `count`th entry of `category` at `level` whose message starts with
    `starts`; returns the messages."""
    def probe():
        messages = [message for seen, message in logged(session, category)
                    if seen == level and message.startswith(starts)]
        return messages if len(messages) >= count else None
    return vexa_e2e.wait_for("%s %s \"%s…\" in the log" % (level, category, starts), probe,
                             seconds=60)


def shown(desktop, root, role, name):
    """The control of `role` and `name` the user can reach: drawn and under no sheet."""
    return vexa_e2e.wait_for("%s \"%s\" on screen" % (role, name), lambda: next(
        (node for node in desktop.find_all(root, role, name)
         if desktop.on_screen(node) and not desktop.covered(node)), None), seconds=60)


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language=language)
        # The catalog answers every fetch with an error.
        catalog, _ = vexa_e2e.start_catalog_server(
            session, [{"status": 503, "body": "down"}] * 4)
        # A knowledge base of one document, made by the client.
        notes = os.path.join(session.env["HOME"], "notes")
        os.makedirs(notes)
        guide = os.path.join(notes, "guide.md")
        with open(guide, "w", encoding="utf-8") as out:
            out.write("# Guide\n\nConnect the antenna.\n")
        client = os.path.join(os.path.dirname(os.path.abspath(program)), "vexalumo")
        subprocess.run([client, "index", notes], env=session.env, check=True,
                       capture_output=True, timeout=120)
        # An opener that finds nothing to open anything with, and no file manager on the bus.
        stubs, opened = vexa_e2e.stub_opener(session, exit_code=3)
        app_process = session.start([program], {"PATH": stubs + ":" + session.env["PATH"],
                                                "TRELVIN_AI_MODELS_URL": catalog})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        # The providers tab's card fetches the catalog as it comes on screen: only logged.
        desktop.click(desktop.find(app, "push button", texts["settings"], seconds=60))
        desktop.find(app, "heading", texts["heading"])
        wait_logged(session, "models", "warn", "Could not reach the AI model catalog at " +
                    catalog + " (HTTP 503)")
        assert not [node for node in desktop.find_all(app, "alert", texts["sync failed"])
                    if desktop.on_screen(node)], "the fetch at appearance was said on screen"

        # Sync Catalog: said over the sheet, and logged.
        x, y = desktop.centre(desktop.find(app, "push button", texts["test active"]))
        desktop.xdotool("mousemove", "--sync", x, y)
        desktop.xdotool("click", "--repeat", "25", "--delay", "30", "5")
        sync = desktop.find(app, "push button", texts["sync"])
        desktop.wait_at_rest(sync, "the sheet to stop scrolling")
        vexa_e2e.wait_for("Sync Catalog enabled", lambda: sync.getState().contains(
            desktop.pyatspi.STATE_ENABLED))
        desktop.click(sync)
        desktop.shown_alert(app, texts["sync failed"])
        wait_logged(session, "models", "error", "Could not reach the AI model catalog at " +
                    catalog + " (HTTP 503)")

        # Send Feedback & Ideas on the Version & Logs tab: the form's address, over the sheet.
        desktop.click(shown(desktop, app, "radio button", texts["version tab"]))
        desktop.click(shown(desktop, app, "push button", texts["pill"]))
        form = vexa_e2e.wait_for("the opener asked", lambda: (
            lambda seen: seen[0] if seen else None)(read_lines(opened)))
        desktop.shown_alert(app, texts["no browser"] + form)
        wait_logged(session, "feedback", "error", "No browser could open the feedback form " +
                    form)

        # Folder: the log's path, over the sheet.
        desktop.click(shown(desktop, app, "push button", texts["folder"]))
        live = log_file(session)
        desktop.shown_alert(app, texts["unshown"].format(live))
        wait_logged(session, "storage", "warn", "Could not show " + live + " in a file manager")
        desktop.click(shown(desktop, app, "push button", texts["close"]))
        vexa_e2e.wait_for("the sheet closed",
                          lambda: not desktop.find_all(app, "heading", texts["heading"]))

        # The chunk inspector's Show in File Manager: the document's path, over the inspector.
        desktop.click(shown(desktop, app, "radio button", "RAG"))
        desktop.click(shown(desktop, app, "push button", "guide.md"))
        inspector = vexa_e2e.wait_for("the chunk inspector", lambda: next(
            (node for node in desktop.find_all(app, "dialog") if desktop.on_screen(node)),
            None), seconds=60)
        reveal = shown(desktop, inspector, "push button", texts["reveal"])
        desktop.wait_at_rest(reveal, "the inspector to open")
        desktop.click(reveal)
        desktop.shown_alert(app, texts["unshown"].format(guide))
        wait_logged(session, "storage", "warn", "Could not show " + guide + " in a file manager")

        # A link the app cannot use: the later launch hands it over and ends; only logged.
        link = "vexalumo://bogus?x=1"
        later = subprocess.run([program, link], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                               timeout=180)
        assert later.returncode == 0, later.returncode
        wait_logged(session, "url", "warn", "Ignored a link VexaLumo cannot use: " + link)

        app_process.terminate()
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
