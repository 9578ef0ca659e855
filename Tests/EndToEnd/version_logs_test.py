"""The studio header's version badge as a user meets it, on a log of 500 lines with five rotated
files: the badge opens the version-and-logs sheet, which lists the newest 120 entries; the level
filter narrows them; Copy puts the newest 250 lines on the clipboard in the exported format (read
back by another X client); Folder asks the file manager on the session bus to show the log; Clear
deletes the log and its rotations and empties the list. Both feedback buttons, the sheet's and the
header's, open the web feedback form (a stub xdg-open records the address).

Usage: version_logs_test.py --program VexaLumo --clipboard-owner PATH"""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")

CASES = [
    ("en", {"heading": "VexaLumo · Version & Logs", "logs": "Rotating Runtime Logs",
            "all": "All", "copy": "Copy", "copied": "Copied", "folder": "Folder",
            "clear": "Clear", "close": "Close", "badge": "Click to view Release History & Logs",
            "empty": "No runtime log entries match the filter yet.",
            "pill": "Send Feedback & Ideas",
            "compact": "Listening to you — Report a bug or share an idea",
            "form": "/en/feedback?"}),
    ("tr", {"heading": "VexaLumo · Sürüm & Loglar", "logs": "Uygulama Çalışma Logları",
            "all": "Tümü", "copy": "Kopyala", "copied": "Kopyalandı", "folder": "Klasör",
            "clear": "Temizle", "close": "Kapat",
            "badge": "Sürüm Geçmişi ve Logları görmek için tıklayın",
            "empty": "Filtreye uyan çalışma logu henüz yok.",
            "pill": "Geri Bildirim & Fikir Gönder",
            "compact": "Sizi dinliyoruz — Hata bildir veya fikir paylaş",
            "form": "/tr/geri-bildirim?"}),
]

EXPORTED = re.compile(r"^\[[^\]]+\] \[(DEBUG|INFO|WARN|ERROR)\] \[v[^#\]]*#[^\]]*\] \[[^\]]*\] ")


def log_folder(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "logs")


def write_log(session, count):
    """`count` entries, oldest first: every 50th an error, every 10th else a warning."""
    folder = log_folder(session)
    os.makedirs(folder, mode=0o700, exist_ok=True)
    live = os.path.join(folder, "vexalumo.log")
    with open(live, "w", encoding="utf-8") as out:
        for number in range(1, count + 1):
            level = "error" if number % 50 == 0 else "warn" if number % 10 == 0 else "info"
            out.write(json.dumps({
                "id": "FIXTURE-%04d" % number, "level": level, "category": "fixture",
                "timestamp": "2026-01-05T10:%02d:%02d.000Z" % (number // 60, number % 60),
                "message": "Fixture line %03d" % number, "version": "1.0.0", "build": "100",
            }) + "\n")
    for number in range(1, 6):
        with open(live + "." + str(number), "w", encoding="utf-8") as out:
            out.write("{}\n")
    return live


def entries(live):
    """The log's entries as the app reads them, oldest first."""
    found = []
    try:
        with open(live, encoding="utf-8") as data:
            for line in data:
                try:
                    found.append(json.loads(line))
                except ValueError:
                    continue
    except OSError:
        pass
    return found


def exported(entry):
    return "[%s] [%s] [v%s#%s] [%s] %s" % (entry["timestamp"], entry["level"].upper(),
                                            entry["version"], entry["build"], entry["category"],
                                            entry["message"])


def read_lines(path):
    try:
        with open(path, encoding="utf-8") as data:
            text = data.read()
    except OSError:
        return []
    return text.splitlines() if text.endswith("\n") else text.splitlines()[:-1]


def clipboard_text(session):
    owner = os.environ["VEXA_E2E_CLIPBOARD_OWNER"]
    return subprocess.run([owner, "--print"], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                          capture_output=True, text=True, timeout=60).stdout


def shown(desktop, root, role, name):
    """The node of `role` and `name` drawn on screen: other views hold controls of the same
    name that are not shown."""
    return vexa_e2e.wait_for("%s \"%s\" on screen" % (role, name), lambda: next(
        (node for node in desktop.find_all(root, role, name) if desktop.on_screen(node)), None))


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language=language)
        live = write_log(session, 500)
        revealed = os.path.join(session.root, "file-manager.txt")
        manager = session._spawn(["/usr/bin/python3", os.path.join(FAKES, "fake_file_manager.py"),
                                  revealed], stdout=subprocess.PIPE, text=True)
        assert manager.stdout.readline().strip() == "ready", "the file manager did not start"
        stubs, opened = vexa_e2e.stub_opener(session)
        session.start([program], {"PATH": stubs + ":" + session.env["PATH"]})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        badge = vexa_e2e.wait_for("the version badge", lambda: next(
            (node for node in desktop.find_all(app, "push button")
             if node.name.startswith("v") and texts["badge"] in (node.description or "")),
            None))
        desktop.click(badge)
        desktop.find(app, "heading", texts["heading"])
        logs = desktop.find(app, "list", texts["logs"])
        vexa_e2e.wait_for("120 log rows", lambda: len(desktop.find_all(logs, "list item")) == 120)
        rows = desktop.find_all(logs, "list item")
        newest = entries(live)[-1]["message"]
        assert rows[0].name.endswith(newest), (rows[0].name, newest)

        # The filter: errors only, then all again.
        desktop.click(shown(desktop, app, "radio button", "ERROR"))
        errors = [e for e in entries(live) if e["level"] == "error"]
        vexa_e2e.wait_for("the error rows only", lambda: len(
            desktop.find_all(logs, "list item")) == min(120, len(errors)))
        assert all(" ERROR " in row.name for row in desktop.find_all(logs, "list item"))
        desktop.click(shown(desktop, app, "radio button", texts["all"]))
        vexa_e2e.wait_for("120 log rows again",
                          lambda: len(desktop.find_all(logs, "list item")) == 120)

        # Copy: the newest 250 lines, oldest first, in the exported form.
        desktop.click(shown(desktop, app, "push button", texts["copy"]))
        shown(desktop, app, "push button", texts["copied"])
        copied = vexa_e2e.wait_for("the copied lines", lambda: clipboard_text(session))
        lines = copied.split("\n")
        assert len(lines) == 250, len(lines)
        assert all(EXPORTED.match(line) for line in lines), lines[:3]
        logged = [exported(e) for e in entries(live)]
        end = logged.index(lines[-1]) + 1
        assert lines == logged[end - 250:end], "the copy is not the log's newest 250 lines"

        # Folder: the file manager is asked to show the log file.
        desktop.click(shown(desktop, app, "push button", texts["folder"]))
        vexa_e2e.wait_for("the log shown in the file manager", lambda: any(
            line.startswith("ShowItems file://") and line.endswith("/logs/vexalumo.log")
            for line in read_lines(revealed)))

        # The sheet's feedback pill opens the web form.
        desktop.click(shown(desktop, app, "push button", texts["pill"]))
        vexa_e2e.wait_for("the form opened from the sheet", lambda: read_lines(opened))

        # Clear: the log and its rotations go, the list empties.
        desktop.click(shown(desktop, app, "push button", texts["clear"]))
        vexa_e2e.wait_for("the log and its rotations deleted", lambda: not any(
            os.path.exists(path) for path in
            [live] + [live + "." + str(number) for number in range(1, 6)]))
        desktop.find(app, "label", texts["empty"])
        assert not desktop.find_all(logs, "list item")

        desktop.click(shown(desktop, app, "push button", texts["close"]))
        vexa_e2e.wait_for("the sheet closed",
                          lambda: not desktop.find_all(app, "heading", texts["heading"]))

        # The header's compact feedback button opens the same form.
        desktop.click(shown(desktop, app, "push button", texts["compact"]))
        urls = vexa_e2e.wait_for("both forms opened", lambda: (
            lambda seen: seen if len(seen) >= 2 else None)(read_lines(opened)))
        for url in urls:
            assert url.startswith("https://www.trelvin.example" + texts["form"] +
                                  "type=feature&source=desktop_app&os=Linux%20"), url
            assert "&app=vexalumo&version=" in url, url
        assert urls[0] == urls[1], urls


if __name__ == "__main__":
    # Each case runs in a process of its own, started with the program's path only: the
    # clipboard reader goes along in the environment.
    if "--clipboard-owner" in sys.argv:
        os.environ["VEXA_E2E_CLIPBOARD_OWNER"] = os.path.abspath(
            sys.argv[sys.argv.index("--clipboard-owner") + 1])
    vexa_e2e.run_cases(CASES, check)
