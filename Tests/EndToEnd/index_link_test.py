"""A "vexalumo:" index link as any web page can send it, handed to the running app by a later
launch: a relative path is refused with a toast and no question; a folder is named in a dialog
first, Cancel indexes nothing, and Index indexes it into rag-collections.json."""

import json
import os
import signal
import subprocess
import sys
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [("en",)]


def collections(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "rag-collections.json")
    try:
        with open(path, encoding="utf-8") as data:
            return [collection["name"] for collection in json.load(data)]
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def send_link(session, program, path):
    """A later launch with the link, as the desktop hands it over; it must pass it on and end."""
    link = "vexalumo://index?path=" + urllib.parse.quote(path, safe="/~")
    second = subprocess.run([program, link], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                            timeout=180)
    assert second.returncode == 0, second.returncode


def shown(desktop, app, role, name):
    return [node for node in desktop.find_all(app, role, name) if desktop.on_screen(node)]


def check(program, language):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language=language)
        home = session.env["HOME"]
        for name in ("private", "notes"):
            os.makedirs(os.path.join(home, name))
            with open(os.path.join(home, name, "readme.md"), "w") as out:
                out.write("# %s\n\nThe %s folder.\n" % (name, name))
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        desktop.find(app, "radio button", "RAG", seconds=60)

        # Resolved against the app's own folder, the path could name anything: refused.
        send_link(session, program, "../../../../etc")
        vexa_e2e.wait_for("the refusal's toast", lambda: shown(
            desktop, app, "alert",
            "Not indexed: the link names '../../../../etc', which is not a full path."),
            seconds=60)
        assert not shown(desktop, app, "dialog", "Index this folder?")

        # The folder is named; Cancel leaves it unread.
        private = os.path.join(home, "private")
        send_link(session, program, private)
        desktop.find(app, "dialog", "Index this folder?", seconds=60)
        desktop.find(app, "label", private)
        desktop.click(vexa_e2e.wait_for("Cancel", lambda: shown(
            desktop, app, "push button", "Cancel"))[0])
        vexa_e2e.wait_for("the dialog to close",
                          lambda: not shown(desktop, app, "dialog", "Index this folder?"))

        # The next link's Index indexes that folder, and only that one ever was.
        send_link(session, program, "~/notes")
        desktop.find(app, "dialog", "Index this folder?", seconds=60)
        desktop.find(app, "label", os.path.join(home, "notes"))
        desktop.click(vexa_e2e.wait_for("Index", lambda: shown(
            desktop, app, "push button", "Index"))[0])
        vexa_e2e.wait_for("notes in rag-collections.json",
                          lambda: collections(session) == ["notes"], seconds=90)
        desktop.find(app, "push button", "notes")
        assert not shown(desktop, app, "push button", "private")

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode
        assert collections(session) == ["notes"], collections(session)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
