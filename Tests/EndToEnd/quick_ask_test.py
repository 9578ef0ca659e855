"""Quick Ask as a user meets it, against the scripted model runtime: Ctrl+Alt+M opens the
panel, "hi" and Return stream the answer with its speed figures, and "Continue in Studio"
turns the exchange into a conversation saved in conversations.json."""

import json
import os
import re
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file, logged, showing_named, write_settings  # noqa: E402

FAKES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Fakes")
METRICS = re.compile(r"^TTFT \d+ms · \d+\.\d tok/s$")

CASES = [
    ("continue in studio",),
]


def start_runtime(session, script):
    """The scripted runtime on a free loopback port; returns its base address and its log."""
    folder = tempfile.mkdtemp(prefix="runtime-", dir=session.root)
    script_path = os.path.join(folder, "script.json")
    log_path = os.path.join(folder, "requests.log")
    with open(script_path, "w") as out:
        json.dump(script, out)
    runtime = session._spawn(["/usr/bin/python3", os.path.join(FAKES, "fake_runtime.py"),
                              "--log", log_path, "--script", script_path],
                             stdout=subprocess.PIPE, text=True)
    port = int(runtime.stdout.readline())
    return "http://127.0.0.1:%d" % port, log_path


def requests_to(log_path, path):
    if not os.path.exists(log_path):
        return []
    with open(log_path, encoding="utf-8") as log:
        entries = [json.loads(line) for line in log if line.strip()]
    return [entry for entry in entries if entry.get("path") == path and "body" in entry]


def check(program, case):
    answer = {"kind": "ndjson", "interval_ms": 30, "events": [
        {"message": {"role": "assistant", "content": "", "thinking": "Greet back."}},
        {"message": {"role": "assistant", "content": "Hello! "}},
        {"message": {"role": "assistant", "content": "How can I help?"}},
        {"done": True, "eval_count": 6, "eval_duration": 150000000,
         "prompt_eval_count": 4, "total_duration": 400000000},
    ]}
    with vexa_e2e.Session() as session:
        base, requests = start_runtime(session, {"routes": {"POST /api/chat": [answer]}})
        write_settings(session, endpoints={"ollama": base})
        app_process = session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        vexa_e2e.wait_for("the hot key", lambda: logged(
            session, "Registered global Quick Ask hotkey"))
        desktop.xdotool("key", "ctrl+alt+m")
        vexa_e2e.wait_for("the Quick Ask panel",
                          showing_named(desktop, app, "Quick Ask", desktop.pyatspi.ROLE_PANEL))

        # Xvfb has no window manager: a click gives the panel the keyboard.
        desktop.click(desktop.find(app, "text", "Quick Ask prompt"))
        desktop.type_text("hi")
        desktop.xdotool("key", "Return")

        vexa_e2e.wait_for("the answer", showing_named(desktop, app, "Hello! How can I help?"))
        labels = lambda: [node.name for node in desktop.find_all(app, "label")]  # noqa: E731
        figures = vexa_e2e.wait_for(
            "the metrics footer", lambda: [name for name in labels() if METRICS.match(name)])
        assert len(figures) == 1, figures
        sent = json.loads(requests_to(requests, "/api/chat")[0]["body"])
        assert sent["messages"][-1] == {"role": "user", "content": "hi"}, sent["messages"]

        desktop.click(desktop.find(app, "push button", "Continue in Studio"))
        # The new conversation leads the stored list.
        moved = vexa_e2e.wait_for("the saved conversation", lambda: next(
            (c for c in data_file(session, "conversations.json") or [] if c["messages"]), None))
        messages = moved["messages"]
        assert [(m["role"], m["content"]) for m in messages] == [
            ("user", "hi"), ("assistant", "Hello! How can I help?")], messages
        assert messages[1]["reasoningContent"] == "Greet back.", messages[1]
        assert moved["title"] == "hi", moved["title"]
        assert data_file(session, "conversations.json")[0]["id"] == moved["id"]

        app_process.send_signal(signal.SIGTERM)
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
