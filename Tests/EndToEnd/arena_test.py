"""The Arena tab as a user meets it, against the scripted model runtime serving two models: open
the tab, type a prompt, press Return; both columns stream their answers, arena-history.json
holds both, the vote for side A is stored as "winner" and the scoreboard counts it."""

import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

FAKES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "Fakes")

PROMPT = "Name a prime"
ANSWER = "Seven is prime."
PLACEHOLDER = ("Enter a challenging coding, reasoning, or Turkish/English prompt to race both "
               "models…")


def runtime_script():
    pieces = [{"message": {"content": word}} for word in ("Seven ", "is ", "prime.")]
    pieces.append({"done": True, "eval_count": 3, "prompt_eval_count": 5})
    answer = {"kind": "ndjson", "events": pieces, "interval_ms": 150}
    return {"routes": {
        # One answer per side.
        "POST /api/chat": [answer, answer],
        "GET /api/tags": [{"body": {"models": [{"name": "llama3", "size": 1},
                                               {"name": "qwen3", "size": 1}]}}],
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
    return "http://127.0.0.1:%d" % port


def arena_history(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo",
                        "arena-history.json")
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def named(desktop, root, name):
    """A probe for a showing node of that name, whatever its role."""
    def probe():
        found = []

        def visit(node, depth):
            if node is None or depth > 60 or found:
                return
            try:
                if node.name == name:
                    found.append(node)
                    return
                for index in range(node.childCount):
                    visit(node.getChildAtIndex(index), depth + 1)
            except Exception:
                return

        visit(root, 0)
        return found[0] if found else None
    return probe


def check(program, language):
    with vexa_e2e.Session() as session:
        endpoint = start_runtime(session)
        vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint},
                                    selectedModel="llama3", language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(vexa_e2e.wait_for("the Arena tab", named(desktop, app, "Arena"), 60))
        vexa_e2e.wait_for("the scoreboard toggle", named(desktop, app, "Scoreboard (0)"), 60)
        # The model refresh gives side A the first listed model and side B the second.
        vexa_e2e.wait_for("side B on qwen3", named(desktop, app, "qwen3"), 60)
        field = desktop.find(app, "text", PLACEHOLDER)
        desktop.click(field)
        desktop.type_text(PROMPT)
        desktop.xdotool("key", "Return")

        # Both columns show the answer.
        vexa_e2e.wait_for("both answers on screen",
                          lambda: len(desktop.find_all(app, "label", ANSWER)) == 2 or None, 60)
        saved = vexa_e2e.wait_for(
            "both answers in arena-history.json",
            lambda: (lambda h: h if h and h[0].get("responseA") == ANSWER
                     and h[0].get("responseB") == ANSWER else None)(arena_history(session)))
        assert saved[0]["prompt"] == PROMPT, saved[0]
        assert (saved[0]["modelA"], saved[0]["modelB"]) == ("llama3", "qwen3"), saved[0]
        assert "winner" not in saved[0], saved[0]

        desktop.click(vexa_e2e.wait_for("side A's vote", named(desktop, app, "A · llama3")))
        voted = vexa_e2e.wait_for(
            "the vote in arena-history.json",
            lambda: (lambda h: h if h and h[0].get("winner") == "modelA" else None)(
                arena_history(session)))
        assert len(voted) == 1, voted
        vexa_e2e.wait_for("the toggle's count", named(desktop, app, "Scoreboard (1)"))
        vexa_e2e.wait_for("side A's win pill", named(desktop, app, "A: 1"))


if __name__ == "__main__":
    vexa_e2e.run_cases([("en",)], check)
