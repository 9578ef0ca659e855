"""An answer the provider cuts off, as a user meets it: an OpenAI-compatible runtime drops the
connection after eight events of its answer. The text that came stays on screen and in
conversations.json as it arrived, and the user is told that it did not finish: the error toast
with the transfer's failure, and a mark on the answer. Once per interface language."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from chat_workspace_test import saved_turns  # noqa: E402

QUESTION = "Why is the sky blue?"
PIECES = ["This ", "answer ", "comes ", "slowly ", "from ", "a ", "provider ", "that",
          " never", " gets", " to", " its", " end."]
SENT = 8
PARTIAL = "".join(PIECES[:SENT])
MODEL = "slow-model"

CASES = [
    ("en", {"placeholder": "Ask VexaLumo anything locally…", "error": "Network error: ",
            "mark": "This answer is incomplete: the stream ended with an error."}),
    ("tr", {"placeholder": "VexaLumo'ya yerel olarak istediğini sor…", "error": "Ağ hatası: ",
            "mark": "Bu yanıt eksik: akış bir hatayla sona erdi."}),
]


def runtime_script():
    events = [{"choices": [{"index": 0, "delta": {"content": piece}}]} for piece in PIECES]
    return {"routes": {
        "GET /v1/models": [{"body": {"object": "list",
                                     "data": [{"id": MODEL, "object": "model"}]}}],
        "POST /v1/chat/completions": [{"kind": "sse", "events": events, "interval_ms": 120,
                                       "close_after": SENT}],
    }}


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        endpoint, log = vexa_e2e.start_runtime(session, runtime_script())
        vexa_e2e.write_app_settings(session, selectedProvider="lmStudio",
                                    endpoints={"lmStudio": endpoint}, selectedModel=MODEL,
                                    language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        field = desktop.find(app, "text", texts["placeholder"], seconds=60)
        desktop.click(field)
        desktop.type_text(QUESTION)
        desktop.xdotool("key", "Return")

        # The failure is told: the error toast with what ended the transfer.
        toast = vexa_e2e.wait_for("the error toast on screen", lambda: next(
            (node for node in desktop.find_all(app, "alert")
             if node.name.startswith(texts["error"]) and desktop.on_screen(node)), None),
            seconds=60)
        assert "transfer closed" in toast.name, toast.name
        # The text that came stays the answer, and the answer says it did not finish.
        answer, mark = (vexa_e2e.wait_for("\"%s\" on screen" % name, lambda name=name: next(
            (node for node in desktop.find_all(app, "label", name)
             if desktop.on_screen(node) and not desktop.covered(node)), None), seconds=60)
            for name in (PARTIAL, texts["mark"]))
        assert desktop.extents(mark)[1] >= desktop.extents(answer)[1], "the mark is above the text"

        # Stored as it arrived: the partial text, no error text, no field of the app's own.
        stored = vexa_e2e.wait_for("the answer in conversations.json",
                                   lambda: saved_turns(session))[1]
        assert stored["content"] == PARTIAL, stored
        assert set(stored) <= {"id", "role", "content", "reasoningContent", "citations",
                               "createdAt", "metrics"}, stored
        with open(log, encoding="utf-8") as requests:
            entries = [json.loads(line) for line in requests]
        assert {"event": "dropped", "path": "/v1/chat/completions", "sent": SENT} in entries, \
            entries


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
