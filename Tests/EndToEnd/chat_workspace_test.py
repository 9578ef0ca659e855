"""The chat workspace as a user meets it, against the scripted model runtime: click the composer,
type a question, press Return; the answer streams onto the screen with its reasoning shown
apart, and both turns land in conversations.json. Once per interface language."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")

QUESTION = "What is a haiku?"
REASONING = "Recall the form first."
ANSWER = "A short poem in three lines."

CASES = [
    ("en", "Ask VexaLumo anything locally…", "Reasoning Trace (<think>), 22 chars"),
    ("tr", "VexaLumo'ya yerel olarak istediğini sor…", "Akıl Yürütme İzi (<think>), 22 chars"),
]


def runtime_script():
    pieces = [{"message": {"content": "", "thinking": REASONING}}]
    pieces += [{"message": {"content": word}} for word in
               ("A short ", "poem ", "in three ", "lines.")]
    pieces.append({"done": True, "eval_count": 7, "prompt_eval_count": 5})
    return {"routes": {
        "POST /api/chat": [{"kind": "ndjson", "events": pieces, "interval_ms": 150}],
        "GET /api/tags": [{"body": {"models": [{"name": "llama3", "size": 1}]}}],
        "GET /api/ps": [{"body": {"models": [{"name": "llama3"}]}}],
    }}


def start_runtime(session):
    script = os.path.join(session.root, "script.json")
    with open(script, "w") as out:
        json.dump(runtime_script(), out)
    log = os.path.join(session.root, "runtime.log")
    runtime = session._spawn(["/usr/bin/python3", os.path.join(FAKES, "fake_runtime.py"),
                              "--log", log, "--script", script],
                             stdout=subprocess.PIPE, text=True)
    port = int(runtime.stdout.readline().strip())
    return "http://127.0.0.1:%d" % port, log


def saved_turns(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo",
                        "conversations.json")
    try:
        with open(path, encoding="utf-8") as data:
            conversations = json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None
    for conversation in conversations:
        messages = conversation.get("messages", [])
        if len(messages) == 2 and messages[1].get("content"):
            return messages
    return None


def check(program, language, placeholder, reasoning_card):
    with vexa_e2e.Session() as session:
        endpoint, log = start_runtime(session)
        vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint},
                                    selectedModel="llama3", language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        field = desktop.find(app, "text", placeholder, seconds=60)
        desktop.click(field)
        desktop.type_text(QUESTION)
        desktop.xdotool("key", "Return")

        # The answer on screen, the reasoning apart from it, the question above both.
        desktop.find(app, "label", ANSWER, seconds=60)
        desktop.click(desktop.find(app, "push button", reasoning_card))
        desktop.find(app, "label", REASONING)
        desktop.find(app, "label", QUESTION)
        # The field emptied when the message went out.
        assert desktop.text_of(field) in ("", placeholder), desktop.text_of(field)

        messages = vexa_e2e.wait_for("both turns in conversations.json",
                                     lambda: saved_turns(session))
        assert messages[0]["role"] == "user" and messages[0]["content"] == QUESTION, messages
        assert messages[1]["role"] == "assistant", messages
        assert messages[1]["content"] == ANSWER, messages
        assert messages[1]["reasoningContent"] == REASONING, messages

        with open(log, encoding="utf-8") as requests:
            entries = [json.loads(line) for line in requests]
        chats = [entry for entry in entries
                 if entry.get("method") == "POST" and entry["path"] == "/api/chat"]
        assert len(chats) == 1, chats
        assert {"event": "completed", "path": "/api/chat", "sent": 6} in entries, entries
        sent = json.loads(chats[0]["body"])
        assert sent["model"] == "llama3", sent
        last = sent["messages"][-1]
        assert (last["role"], last["content"]) == ("user", QUESTION), sent


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
