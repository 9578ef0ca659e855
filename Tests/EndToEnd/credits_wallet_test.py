"""The credits wallet as a user meets it, under Xvfb with a keyring on the session bus and the
scripted cloud gateway: the header's Credits pill opens the wallet, which offers the three ways
to sign in; a browser sign-in (the desktop's browser is a stub that records the page it was
asked to open, and the test answers the loopback callback as the portal would) or an approved
device code brings the balance, today's and this month's spending onto the screen and the token
into the shared account file, never into the keyring; Sign Out removes it again."""

import json
import os
import re
import stat
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [("browser", "en"), ("device", "tr")]
TOKEN = "e2e-shared-token-7f3a"

TEXTS = {
    "en": {"pill": "Credits", "title": "Trelvin Credits", "browser": "Sign In via Browser",
           "device": "Device Code", "token": "Manual Token",
           "waiting": "Complete sign-in in your browser…", "amount": "12.5 cr",
           "dollars": "≈ $12.50", "today": "3 / 10 cr (30%)", "month": "12.5 cr · No cap",
           "sign out": "Sign Out"},
    "tr": {"pill": "Kredi", "title": "Trelvin Kredisi", "browser": "Tarayıcı Üzerinden Giriş Yap",
           "device": "Cihaz Kodu", "token": "Manuel Jeton",
           "waiting": "Tarayıcıda cihaz onayı bekleniyor…", "amount": "12,5 kr",
           "dollars": "≈ $12.50", "today": "3 / 10 kr (30%)", "month": "12,5 kr · Limitsiz",
           "sign out": "Çıkış"},
}


def start_gateway(session):
    """The scripted cloud gateway on a free loopback port; its address and request log."""
    fakes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")
    log = os.path.join(session.root, "gateway.log")
    gateway = session._spawn(["/usr/bin/python3", os.path.join(fakes, "fake_cloud_gateway.py"),
                              "--log", log, "--token", TOKEN], stdout=subprocess.PIPE, text=True)
    return "http://127.0.0.1:%d" % int(gateway.stdout.readline()), log


def stub_browser(session):
    """A folder for PATH whose xdg-open only writes down what it was asked to open."""
    folder = tempfile.mkdtemp(prefix="browser-", dir=session.root)
    opened = os.path.join(folder, "opened.txt")
    script = os.path.join(folder, "xdg-open")
    with open(script, "w") as out:
        out.write("#!/bin/sh\nprintf '%%s\\n' \"$@\" >> '%s'\n" % opened)
    os.chmod(script, 0o755)
    return folder, opened


def opened_pages(path):
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [line.strip() for line in lines if line.endswith("\n")]


def account_file(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "account.json")


def stored_token(session, gateway):
    try:
        with open(account_file(session)) as data:
            return json.load(data).get("account-token " + gateway)
    except (OSError, ValueError):
        return None


def keyring_secrets():
    """Every secret the session's keyring holds, in any collection."""
    import gi
    gi.require_version("Secret", "1")
    from gi.repository import Secret
    service = Secret.Service.get_sync(
        Secret.ServiceFlags.OPEN_SESSION | Secret.ServiceFlags.LOAD_COLLECTIONS, None)
    found = []
    for collection in service.get_collections() or []:
        collection.load_items_sync(None)
        for item in collection.get_items() or []:
            item.load_secret_sync(None)
            secret = item.get_secret()
            if secret is not None:
                found.append(secret.get_text())
    return found


def answer_callback(url):
    """What the portal does after the user approved: the browser goes to the loopback address
    with a code and the state it was given."""
    query = urllib.parse.parse_qs(urllib.parse.urlsplit(url).query)
    redirect = query["redirect_uri"][0]
    assert re.fullmatch(r"http://127\.0\.0\.1:\d+", redirect), redirect
    callback = redirect + "/?" + urllib.parse.urlencode(
        {"code": "connect-code", "state": query["state"][0]})
    with urllib.request.urlopen(callback, timeout=60) as reply:
        return reply.read().decode()


def check(program, flow, language):
    texts = TEXTS[language]
    with vexa_e2e.Session() as session:
        gateway, log = start_gateway(session)
        browser, opened = stub_browser(session)
        vexa_e2e.write_app_settings(session, language=language,
                                    endpoints={"ollama": "http://127.0.0.1:9"})
        app_process = session.start([program], extra_env={
            "TRELVIN_API_URL": gateway, "PATH": browser + ":" + session.env["PATH"]})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", texts["pill"], seconds=60))
        desktop.find(app, "heading", texts["title"])
        for name in ("browser", "device", "token"):
            desktop.find(app, "push button", texts[name])

        if flow == "browser":
            desktop.click(desktop.find(app, "push button", texts["browser"]))
            page = vexa_e2e.wait_for("the sign-in page in the browser",
                                     lambda: next(iter(opened_pages(opened)), None))
            assert page.startswith("https://trelvin.example/baglan?"), page
            desktop.find(app, "label", texts["waiting"])
            reply = answer_callback(page)
            assert "Trelvin Account Connected" in reply, reply
        else:
            desktop.click(desktop.find(app, "push button", texts["device"]))
            desktop.find(app, "label", "WXYZ-4821")
            desktop.find(app, "label", texts["waiting"])
            vexa_e2e.wait_for("the verification page in the browser", lambda: opened_pages(
                opened) == ["https://trelvin.example/cihaz?code=WXYZ-4821"])

        # Signed in: the wallet shows the account, and so does the pill.
        desktop.find(app, "label", texts["amount"], seconds=60)
        desktop.find(app, "label", texts["dollars"])
        desktop.find(app, "label", "ada@example.com")
        desktop.find(app, "label", texts["today"])
        desktop.find(app, "label", texts["month"])
        desktop.find(app, "push button", texts["amount"])
        assert stored_token(session, gateway) == TOKEN, stored_token(session, gateway)
        mode = stat.S_IMODE(os.stat(account_file(session)).st_mode)
        assert mode == 0o600, oct(mode)
        assert TOKEN not in keyring_secrets(), "the account token went into the keyring"
        with open(log) as requests:
            profile_reads = [json.loads(line) for line in requests if '"/v1/me"' in line]
        assert any(["Authorization", "Bearer " + TOKEN] in read["headers"]
                   for read in profile_reads), profile_reads

        desktop.click(desktop.find(app, "push button", texts["sign out"]))
        desktop.find(app, "push button", texts["browser"])
        desktop.find(app, "push button", texts["pill"])
        vexa_e2e.wait_for("the token gone from the account file",
                          lambda: stored_token(session, gateway) is None)
        assert TOKEN not in keyring_secrets(), "the account token went into the keyring"

        app_process.terminate()
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
