"""The kit's feedback sheet as a user meets it, in feedback-sheet-host against the scripted
feedback website: a kind chosen, the e-mail, title and details typed, a screenshot that another
program copied pasted (five at the most: the sixth paste is refused), an image chosen in the file
dialog (one over 5 MB is refused, a text file is not offered), and the note sent. The receipt
shows the reference code and the attachment count, and the website received the fields in order
with both screenshots; Send Another Note keeps the sender, and Done ends the program. With no
browser to open (xdg-open first on PATH ends with 3), Open in Browser says so in the sheet's
banner with the form's address, and the app's log has it.

Usage: feedback_sheet_test.py --program feedback-sheet-host --clipboard-owner PATH"""

import json
import os
import struct
import subprocess
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")

CASES = [
    ("en", {"bug": "Bug Report", "email": "Your Email *", "subject": "Short Title *",
            "details": "Details *", "paste": "Paste Clipboard",
            "pasted": "Screenshot pasted from clipboard.",
            "tooMany": "You can attach up to 5 screenshots.", "remove": "Remove screenshot",
            "choose": "Choose Image…", "tooLarge": "Each screenshot must be smaller than 5 MB.",
            "send": "Send Feedback", "thanks": "Thank you for sharing!",
            "reference": "Reference: VEXA-FB-OK", "another": "Send Another Note",
            "done": "Done"}),
    ("tr", {"bug": "Hata Bildirimi", "email": "E-posta Adresiniz *", "subject": "Kısa Başlık *",
            "details": "Detaylar / Fikriniz *", "paste": "Panodan Yapıştır",
            "pasted": "Panodaki ekran görüntüsü eklendi.",
            "tooMany": "En fazla 5 ekran görüntüsü ekleyebilirsiniz.",
            "remove": "Ekran görüntüsünü kaldır", "choose": "Görsel Seç…",
            "tooLarge": "Her ekran görüntüsü en fazla 5 MB olabilir.",
            "send": "Geri Bildirimi Gönder",
            "thanks": "Zaman ayırıp yazdığınız için teşekkürler!",
            "reference": "Takip Kodu: VEXA-FB-OK", "another": "Yeni Bildirim Gönder",
            "done": "Tamam"}),
    ("no browser", {"language": "en", "open": "Open in Browser",
                    "said": "No browser could be opened. Copy this address into one: "}),
    ("no browser", {"language": "tr", "open": "Tarayıcıda Aç",
                    "said": "Hiçbir tarayıcı açılamadı. Bu adresi bir tarayıcıya kopyalayın: "}),
]

EMAIL = "deniz@example.com"
SUBJECT = "Paste fails"
DETAILS = "Pasting a screenshot does nothing at all."


def png(width, height):
    """A small solid PNG, written without any imaging library."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))
    rows = b"".join(b"\x00" + b"\x40\x80\xc0" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def start_server(session):
    log = os.path.join(session.root, "feedback.jsonl")
    server = session._spawn(["/usr/bin/python3", os.path.join(FAKES, "fake_feedback_server.py"),
                             "--log", log], stdout=subprocess.PIPE, text=True)
    return "http://127.0.0.1:%d" % int(server.stdout.readline()), log


def own_clipboard(session, data):
    path = os.path.join(session.root, "copied.png")
    with open(path, "wb") as out:
        out.write(data)
    owner = session._spawn([os.environ["VEXA_E2E_CLIPBOARD_OWNER"], "image/png", path],
                           stdout=subprocess.PIPE, text=True)
    assert owner.stdout.readline().strip() == "ready", "the clipboard owner did not start"


def received(log):
    try:
        with open(log, encoding="utf-8") as data:
            return [json.loads(line) for line in data if line.strip()]
    except OSError:
        return []


def shown(desktop, root, role, name):
    return vexa_e2e.wait_for("%s \"%s\" on screen" % (role, name), lambda: next(
        (node for node in desktop.find_all(root, role, name) if desktop.on_screen(node)), None))


def click_again(desktop, node):
    """A click where the pointer already is: xdotool's synchronous move waits for a motion that
    never comes, so the pointer first leaves the spot."""
    x, y = desktop.centre(node)
    desktop.xdotool("mousemove", "--sync", x + 40, y + 40)
    desktop.click(node)


def type_into(desktop, app, role, name, text):
    field = shown(desktop, app, role, name)
    desktop.click(field)
    desktop.type_text(text)
    vexa_e2e.wait_for("%r in %s" % (text, name), lambda: desktop.text_of(field) == text)


def pictures_folder(session):
    """Where the file dialog opens: a small image, one over the limit and a text file."""
    folder = os.path.join(session.root, "Pictures")
    os.makedirs(folder)
    with open(os.path.join(folder, "small.png"), "wb") as out:
        out.write(png(30, 20))
    with open(os.path.join(folder, "huge.png"), "wb") as out:
        out.write(b"\0" * 6_000_000)
    with open(os.path.join(folder, "notes.txt"), "w") as out:
        out.write("not an image")
    return folder


def choose_file(desktop, app, texts, name):
    """Opens the file dialog, picks `name` in its list and opens it."""
    click_again(desktop, shown(desktop, app, "push button", texts["choose"]))
    dialog = desktop.find(app, "dialog", texts["choose"])
    vexa_e2e.wait_for("only images offered", lambda: (
        desktop.find_all(dialog, "label", "small.png") and
        not desktop.find_all(dialog, "label", "notes.txt")))
    desktop.click(shown(desktop, dialog, "label", name))
    desktop.click(shown(desktop, dialog, "push button", "Open"))
    vexa_e2e.wait_for("the dialog closed", lambda: not any(
        desktop.on_screen(node) for node in desktop.find_all(app, "dialog", texts["choose"])))


def check(program, language, texts):
    if language == "no browser":
        check_no_browser(program, texts)
    else:
        check_note(program, language, texts)


def check_no_browser(program, texts):
    with vexa_e2e.Session() as session:
        # As on a machine without a browser: xdg-open finds nothing to open with.
        stubs, record = vexa_e2e.stub_opener(session, exit_code=3)
        process = session.start([program, "--language", texts["language"],
                                 "--base-url", "https://w.example"],
                                {"PATH": stubs + ":" + session.env["PATH"]})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("feedback-sheet-host")
        desktop.click(shown(desktop, app, "push button", texts["open"]))

        def address():
            try:
                with open(record) as opened:
                    lines = opened.read().splitlines()
                return lines[0] if lines else None
            except OSError:
                return None
        url = vexa_e2e.wait_for("the opener asked", address)
        assert url.startswith("https://w.example/"), url
        shown(desktop, app, "alert", texts["said"] + url)
        logs = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "logs")

        def logged():
            for name in os.listdir(logs) if os.path.isdir(logs) else []:
                with open(os.path.join(logs, name), encoding="utf-8") as log:
                    for line in log:
                        entry = json.loads(line)
                        if entry["category"] == "feedback" and url in entry["message"]:
                            return entry
            return None
        assert vexa_e2e.wait_for("the log entry", logged)["level"] == "error"
        process.terminate()
        process.wait(timeout=60)


def check_note(program, language, texts):
    with vexa_e2e.Session() as session:
        base, log = start_server(session)
        picture = png(64, 40)
        own_clipboard(session, picture)
        process = session.start([program, "--language", language, "--base-url", base],
                                cwd=pictures_folder(session))
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("feedback-sheet-host")

        desktop.click(shown(desktop, app, "radio button", texts["bug"]))
        type_into(desktop, app, "text", texts["email"], EMAIL)
        type_into(desktop, app, "text", texts["subject"], SUBJECT)
        type_into(desktop, app, "text", texts["details"], DETAILS)

        paste = shown(desktop, app, "push button", texts["paste"])
        for count in range(1, 6):
            click_again(desktop, paste)
            vexa_e2e.wait_for("%d screenshots" % count, lambda: len(
                desktop.find_all(app, "push button", texts["remove"])) == count)
        desktop.find(app, "label", texts["pasted"])
        click_again(desktop, paste)
        desktop.find(app, "alert", texts["tooMany"])
        for count in range(4, 0, -1):
            click_again(desktop, shown(desktop, app, "push button", texts["remove"]))
            vexa_e2e.wait_for("%d screenshots" % count, lambda: len(
                desktop.find_all(app, "push button", texts["remove"])) == count)

        choose_file(desktop, app, texts, "huge.png")
        desktop.find(app, "alert", texts["tooLarge"])
        assert len(desktop.find_all(app, "push button", texts["remove"])) == 1
        choose_file(desktop, app, texts, "small.png")
        vexa_e2e.wait_for("the chosen image attached", lambda: len(
            desktop.find_all(app, "push button", texts["remove"])) == 2)

        desktop.click(shown(desktop, app, "push button", texts["send"]))
        desktop.find(app, "heading", texts["thanks"])
        desktop.find(app, "label", texts["reference"])
        desktop.find(app, "label", "📷 2")

        requests = received(log)
        assert len(requests) == 1, requests
        parts = requests[0]["parts"]
        assert [p["name"] for p in parts] == [
            "type", "program_slug", "program_name", "email", "subject", "message",
            "app_version", "os_info", "locale", "source", "screenshots[]", "screenshots[]"], parts
        values = {p["name"]: p["value"] for p in parts}
        assert values["type"] == "bug" and values["program_slug"] == "vexalumo", values
        assert values["email"] == EMAIL and values["subject"] == SUBJECT, values
        assert values["message"] == DETAILS and values["locale"] == language, values
        assert values["os_info"].startswith("Linux ") and values["source"] == "desktop_app"
        pasted, chosen = parts[-2:]
        assert pasted["filename"].startswith("clipboard-") and \
            pasted["filename"].endswith(".png"), pasted
        assert pasted["content_type"] == "image/png" and pasted["size"] == len(picture), pasted
        assert chosen["filename"] == "small.png" and chosen["size"] == len(png(30, 20)), chosen

        desktop.click(shown(desktop, app, "push button", texts["another"]))
        email = shown(desktop, app, "text", texts["email"])
        vexa_e2e.wait_for("the e-mail kept", lambda: desktop.text_of(email) == EMAIL)
        assert desktop.text_of(shown(desktop, app, "text", texts["subject"])) == ""
        assert not desktop.find_all(app, "push button", texts["remove"])

        # Done is on the receipt only: send again, then leave.
        type_into(desktop, app, "text", texts["details"], DETAILS)
        desktop.click(shown(desktop, app, "push button", texts["send"]))
        desktop.click(shown(desktop, app, "push button", texts["done"]))
        assert process.wait(timeout=60) == 0, process.returncode
        assert len(received(log)) == 2


if __name__ == "__main__":
    # Each case runs in a process of its own, started with the program's path only: the
    # clipboard owner goes along in the environment.
    if "--clipboard-owner" in sys.argv:
        os.environ["VEXA_E2E_CLIPBOARD_OWNER"] = os.path.abspath(
            sys.argv[sys.argv.index("--clipboard-owner") + 1])
    vexa_e2e.run_cases(CASES, check)
