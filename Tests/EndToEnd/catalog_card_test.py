"""The providers tab's model catalog card as a user meets it, against the scripted catalog
server: the card lists the served catalog, the first click on a filter chip narrows it, Sync
Catalog fetches it again and the toast counts its models, a search that matches nothing says so,
and a click on a model makes it the active one. Checked on screen, in settings.json and in what
the catalog server received."""

import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import data_file  # noqa: E402

TEXTS = {
    "en": {
        "settings": "Settings & API Keys (Ctrl+,)",
        "heading": "VexaLumo Settings",
        "test active": "Test Active",
        "sync": "Sync Catalog",
        "subtitle": "{} · {} models · 0 local installed",
        "synced": "Synced centralized AI model catalog (3 models)",
        "search": "Search catalog (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)",
        "empty": "No catalog models match this filter.",
        "clear": "Clear",
        "active": "Active: OpenAI API · e2e-router-api",
        "local": "Local",
        "all": "All",
    },
    "tr": {
        "settings": "Ayarlar & API Anahtarları (Ctrl+,)",
        "heading": "VexaLumo Ayarları",
        "test active": "Aktifi Test Et",
        "sync": "Kataloğu Güncelle",
        "subtitle": "{} · {} model · 0 yerel yüklü",
        "synced": "Merkezi AI model kataloğu güncellendi (3 model)",
        "search": "Katalogda ara (trelvin-auto, Claude, GPT, Gemini, Qwen, Llama…)",
        "empty": "Bu filtreyle eşleşen model bulunamadı.",
        "clear": "Temizle",
        "active": "Aktif: OpenAI API · e2e-router-api",
        "local": "Yerel",
        "all": "Tümü",
    },
}

CASES = [("en",), ("tr",)]

CAPABILITIES = ["toolCalling", "parallelToolCalling", "vision", "reasoning", "structuredOutputs",
                "jsonMode", "streaming", "systemPrompt", "promptCaching", "webSearch",
                "computerUse", "codeExecution", "pdfInput", "audioInput", "audioOutput"]


def text(en, tr=""):
    return {"en": en, "tr": tr}


def provider(identifier, base):
    return {"id": identifier, "name": identifier, "shortName": identifier, "deployment": "cloud",
            "apiFormat": "openai-compatible", "defaultBaseUrl": base,
            "chatPath": "/chat/completions", "modelsPath": "/models", "authType": "bearer",
            "authHeader": "Authorization", "requiresApiKey": True, "apiKeyPrefix": "sk-",
            "website": "https://e2e.test", "apiKeyUrl": "https://e2e.test/keys",
            "docsUrl": "https://e2e.test/docs", "status": "active", "accentColor": "#336699",
            "sortOrder": 1, "description": text("A provider")}


def model(name, title, sort_order):
    return {"id": "e2e/" + name, "providerId": "e2e", "apiModelId": name + "-api",
            "aliases": [], "displayName": title, "family": "e2e", "vendor": "E2E Labs",
            "tier": "small", "deployment": "cloud", "status": "active", "contextWindow": 64000,
            "maxOutputTokens": 4096, "defaultMaxOutputTokens": 1024, "defaultTemperature": 0.7,
            "supportsTemperature": True, "usesMaxCompletionTokens": False,
            "modalities": {"input": ["text"], "output": ["text"]},
            "capabilities": {key: key == "reasoning" for key in CAPABILITIES},
            "reasoningEffortLevels": [], "recommendedFor": [], "tags": [], "sortOrder": sort_order,
            "summary": text("A model the test serves.", "Testin sunduğu bir model."),
            "strengths": {"en": [], "tr": []}, "limitations": {"en": [], "tr": []}}


def catalog(version, models):
    return json.dumps({"schemaVersion": 1, "catalogVersion": version,
                       "updatedAt": "2025-06-01T00:00:00Z", "ttlSeconds": 21600,
                       "source": "https://trelvin.example/api/v1/ai/models.json",
                       "providers": [provider("e2e", "https://api.e2e.test/v1")],
                       "models": models})


def catalog_requests(log):
    with open(log, encoding="utf-8") as lines:
        return [json.loads(line) for line in lines if line.strip()]


def showing(desktop, app, role, name):
    return [node for node in desktop.find_all(app, role, name)
            if node.getState().contains(desktop.pyatspi.STATE_SHOWING)]


def check(program, language):
    texts = TEXTS[language]
    first = [model("e2e-router", "E2E Router Model", 1), model("e2e-small", "E2E Small", 2)]
    served = first + [model("e2e-large", "E2E Large", 3)]
    with vexa_e2e.Session() as session:
        address, log = vexa_e2e.start_catalog_server(session, [
            # The card's first, unforced refresh; then the sync the user asks for.
            {"body": catalog("e2e-1", first), "etag": "\"1\""},
            {"body": catalog("e2e-2", served), "etag": "\"2\""},
        ])
        vexa_e2e.write_app_settings(session, language=language)
        app_process = session.start([program], {"TRELVIN_AI_MODELS_URL": address})
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")

        desktop.click(desktop.find(app, "push button", texts["settings"], seconds=60))
        desktop.find(app, "heading", texts["heading"])
        # Five rows: the three pinned gateway models and the served catalog's two.
        desktop.find(app, "label", texts["subtitle"].format("e2e-1", 5), seconds=60)

        # The card is the tab's last: a user scrolls down to it.
        def scroll_to_card():
            x, y = desktop.centre(desktop.find(app, "push button", texts["test active"]))
            desktop.xdotool("mousemove", "--sync", x, y)
            desktop.xdotool("click", "--repeat", "25", "--delay", "30", "5")
            sync = desktop.find(app, "push button", texts["sync"])
            desktop.wait_at_rest(sync, "the sheet to stop scrolling")
            return sync

        # The first click on a filter chip filters: the served catalog has no local model. A
        # click on All brings the rows back (the sheet's end moves with the card's height).
        scroll_to_card()
        desktop.click(desktop.find(app, "push button", texts["local"]))
        desktop.find(app, "label", texts["empty"])
        assert not desktop.find_all(app, "push button", "E2E Router Model")
        every = desktop.find(app, "push button", texts["all"])
        desktop.wait_at_rest(every, "the sheet to settle")
        desktop.click(every)
        vexa_e2e.wait_for("the rows back", lambda: desktop.find_all(app, "push button",
                                                                    "E2E Router Model"))

        sync = scroll_to_card()
        desktop.click(sync)
        desktop.find(app, "alert", texts["synced"], seconds=60)
        desktop.find(app, "label", texts["subtitle"].format("e2e-2", 6))
        requests = catalog_requests(log)
        assert len(requests) == 2, requests
        # Forced: the cached copy's entity tag is not offered.
        assert requests[1]["if_none_match"] is None, requests[1]

        field = desktop.find(app, "text", texts["search"])
        desktop.click(field)
        desktop.type_text("zzzz")
        desktop.find(app, "label", texts["empty"])
        assert not showing(desktop, app, "push button", "E2E Router Model")

        clear = vexa_e2e.wait_for("the search field's clear button",
                                  lambda: next(iter(showing(desktop, app, "push button",
                                                            texts["clear"])), None))
        desktop.click(clear)
        vexa_e2e.wait_for("the rows back", lambda: showing(desktop, app, "push button",
                                                           "Trelvin Auto (Smart Cost Router)"
                                                           if language == "en" else
                                                           "Trelvin Auto (Akıllı Maliyet "
                                                           "Yönlendirici)"))
        desktop.click(field)
        desktop.type_text("router model")
        row = vexa_e2e.wait_for("the served model's row",
                                lambda: next(iter(showing(desktop, app, "push button",
                                                          "E2E Router Model")), None))
        desktop.wait_at_rest(row, "the list to settle")
        desktop.click(row)
        desktop.find(app, "alert", texts["active"])

        def activated():
            settings = data_file(session, "settings.json") or {}
            return (settings.get("selectedProvider") == "openAICompatible" and
                    settings.get("selectedModel") == "e2e-router-api" and
                    settings.get("endpoints", {}).get("openAICompatible") ==
                    "https://api.e2e.test/v1")
        vexa_e2e.wait_for("the model active in settings.json", activated)

        app_process.terminate()
        assert app_process.wait(timeout=60) == 0, app_process.returncode


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
