"""The models tab as a user meets it, against the scripted model runtime: open the tab, read the
installed models, make another one active, then pull a model by its tag; the download's progress
shows on screen and the model ends in the installed list. Checked in settings.json and in what
the runtime received."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

TAG = "llama3.2:latest"
TAG_FIELD = "Custom Ollama tag (e.g. qwen3:8b, llama3.2:latest)…"

CASES = [("en",)]


def tags(*names):
    return {"body": {"models": [{"name": name, "size": 2_019_000_000} for name in names]}}


def runtime_script():
    # Each state is held long enough for a tree walk on a busy machine to see it.
    pull = {"kind": "ndjson", "interval_ms": 8000, "events": [
        {"status": "pulling manifest"},
        {"status": "downloading", "completed": 500_000_000, "total": 2_000_000_000},
        {"status": "success"},
    ]}
    return {"routes": {
        # The launch's listing, then the one after the download.
        "GET /api/tags": [tags("qwen3:8b", "llama3"), tags("qwen3:8b", "llama3", TAG)],
        "GET /api/ps": [{"body": {"models": [{"name": "qwen3:8b"}]}}],
        "POST /api/pull": [pull],
    }}


def saved_settings(session):
    path = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", "settings.json")
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # being replaced right now
        return None


def requests(log, method, path):
    with open(log, encoding="utf-8") as lines:
        entries = [json.loads(line) for line in lines if line.strip()]
    return [entry for entry in entries
            if entry.get("method") == method and entry.get("path") == path]


def showing(desktop, app, role, name):
    """The nodes of `role` named `name` that are drawn: hidden parts of the tab stay in the
    accessibility tree."""
    return [node for node in desktop.find_all(app, role, name)
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING)]


def select_button(desktop, app, model):
    """The Select button of `model`'s row, while it shows one."""
    buttons = [button for button in showing(desktop, app, "push button", "Select")
               if button.description == model]
    return buttons[0] if buttons else None


def check(program, language):
    with vexa_e2e.Session() as session:
        endpoint, log = vexa_e2e.start_runtime(session, runtime_script())
        vexa_e2e.write_app_settings(session, endpoints={"ollama": endpoint},
                                    selectedModel="qwen3:8b", language=language)
        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "radio button", "Models", seconds=60))
        desktop.find(app, "heading", "Ollama (Local) · Installed Models", seconds=60)
        vexa_e2e.wait_for("the runtime connected",
                          lambda: showing(desktop, app, "label", "Connected"), seconds=60)
        desktop.find(app, "label", "qwen3:8b")
        desktop.find(app, "label", "llama3")
        assert len(showing(desktop, app, "label", "Active")) == 1
        assert select_button(desktop, app, "qwen3:8b") is None, "the active row offers Select"
        assert not showing(desktop, app, "label", TAG), "listed before it was pulled"

        # Select on the llama3 row: it becomes the active model, in the settings file too.
        desktop.click(vexa_e2e.wait_for("Select on the llama3 row",
                                        lambda: select_button(desktop, app, "llama3")))
        vexa_e2e.wait_for("llama3 saved as the selected model",
                          lambda: (saved_settings(session) or {}).get("selectedModel") == "llama3")
        vexa_e2e.wait_for("Select on the qwen3:8b row instead",
                          lambda: select_button(desktop, app, "qwen3:8b"))

        # A pull by tag, typed with blanks around it.
        field = desktop.find(app, "text", TAG_FIELD)
        desktop.click(field)
        desktop.type_text("  " + TAG + "  ")
        desktop.click(desktop.find(app, "push button", "Pull Tag"))
        vexa_e2e.wait_for("the download's progress block",
                          lambda: showing(desktop, app, "label", "ollama pull " + TAG))
        vexa_e2e.wait_for("the download's byte counts",
                          lambda: showing(desktop, app, "label", "500.0 MB / 2.00 GB"))
        vexa_e2e.wait_for("the pulled model in the installed list",
                          lambda: showing(desktop, app, "label", TAG), seconds=60)
        vexa_e2e.wait_for("the progress block gone",
                          lambda: not showing(desktop, app, "label", "ollama pull " + TAG))

        pulls = requests(log, "POST", "/api/pull")
        assert len(pulls) == 1, pulls
        assert json.loads(pulls[0]["body"])["name"] == TAG, pulls
        assert (saved_settings(session) or {}).get("selectedModel") == "llama3"


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
