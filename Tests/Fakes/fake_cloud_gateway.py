#!/usr/bin/env python3
"""Fake of the maker's metered cloud gateway for tests: the OpenAI-compatible chat and model
list under "/v1/ai", with a bearer token check, the remaining balance in response headers and
in a "trelvin_billing" event, and the payment-required (402) answers. Logs every request.

Usage: fake_cloud_gateway.py --log LOG --token TOKEN [--config CONFIG]

Listens on 127.0.0.1 on a free port and prints that port as the first line of standard output;
requests are logged as fake_runtime.py logs them.

POST /v1/ai/chat/completions
  no "Authorization: Bearer TOKEN"  401 {"error": {"code": "unauthorized", ...}}
  model "budget-exceeded"           402 with the error code "app_budget_exceeded"
  model "no-credits"                402 with the error code "insufficient_credits"
  any other model                   200, server-sent events: the reply pieces, then one event
                                    with usage and "trelvin_billing", then "data: [DONE]"
GET /v1/ai/models                   the gateway's model-list record (same token check)

CONFIG (JSON, every key optional) overrides the defaults below: "reply" (list of texts),
"headers" (balance headers of the chat answer), "billing" (the "trelvin_billing" object),
"usage", "models" (the model-list record).
"""

import argparse
import json
import sys

from fake_runtime import RequestLog, Script, ScriptedHandler, serve

DEFAULTS = {
    "reply": ["Hello", " from", " the cloud"],
    "headers": {"X-Trelvin-Available-Usd": "4.5", "X-Trelvin-Credits-Available": "4500"},
    "billing": {"available_micros": 4250000, "credits_available": "4250"},
    "usage": {"prompt_tokens": 7, "completion_tokens": 3, "total_tokens": 10},
    "models": {
        "credit_unit_micros": 1000,
        "aliases": ["smart"],
        "providers": [
            {
                "id": "acme",
                "name": "Acme",
                "description": "Acme models",
                "status": "active",
                "price_multiplier": 1.0,
                "hold_usd": 0.01,
                "models": ["b-model", "a-model"],
            }
        ],
    },
}

BUDGET_BODY = {
    "error": {
        "code": "app_budget_exceeded",
        "message": "Daily limit reached",
        "app": "VexaLumo",
    }
}
CREDITS_BODY = {"error": {"code": "insufficient_credits", "message": "Balance too low"}}
UNAUTHORIZED_BODY = {"error": {"code": "unauthorized", "message": "Invalid or missing token"}}


class GatewayHandler(ScriptedHandler):
    server_version = "FakeGateway/1.0"

    def answer_for(self, body):
        config = self.server.config
        route = self.path.split("?", 1)[0]
        if self.headers.get("Authorization") != f"Bearer {self.server.token}":
            return {"status": 401, "body": UNAUTHORIZED_BODY}
        if self.command == "GET" and route == "/v1/ai/models":
            return {"body": config["models"]}
        if self.command != "POST" or route != "/v1/ai/chat/completions":
            return None
        try:
            model = json.loads(body or b"{}").get("model")
        except ValueError:
            return {"status": 400, "body": {"error": {"message": "body is not JSON"}}}
        if model == "budget-exceeded":
            return {"status": 402, "body": BUDGET_BODY}
        if model == "no-credits":
            return {"status": 402, "body": CREDITS_BODY}
        events = [
            {"choices": [{"index": 0, "delta": {"content": piece}}]} for piece in config["reply"]
        ]
        events.append({"choices": [], "usage": config["usage"], "trelvin_billing": config["billing"]})
        return {"kind": "sse", "headers": config["headers"], "events": events}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True)
    parser.add_argument("--token", required=True)
    parser.add_argument("--config")
    args = parser.parse_args()
    config = dict(DEFAULTS)
    if args.config:
        with open(args.config, encoding="utf-8") as handle:
            config.update(json.load(handle))

    def configure(server):
        server.config = config
        server.token = args.token

    serve(GatewayHandler, RequestLog(args.log), Script({}), configure)


if __name__ == "__main__":
    sys.exit(main())
