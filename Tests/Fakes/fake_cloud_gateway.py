#!/usr/bin/env python3
"""Fake of the maker's metered cloud gateway for tests: the OpenAI-compatible chat and model
list under "/v1/ai", with a bearer token check, the remaining balance in response headers and
in a "trelvin_billing" event, and the payment-required (402) answers; and the account side: the
profile, this app's spending caps, sign-out and both sign-in flows, which hand out TOKEN. Logs
every request.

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
GET /v1/me                          the account profile (same token check)
PUT /v1/app-budgets                 the caps become the profile's current-app budget's
DELETE /v1/app-budgets/APP          the profile's current-app budget loses its caps
POST /v1/logout                     200 (same token check)
POST /v1/connect/token              {"access_token": TOKEN} for the code "connect-code" with any
                                    verifier, else 400 {"error": "invalid_grant"}
POST /v1/device/code                the device sign-in's start record
POST /v1/device/token               "authorization_pending" for the first polls, then the
                                    device outcome: {"access_token": TOKEN}, or the error
                                    "access_denied" or "expired_token"

CONFIG (JSON, every key optional) overrides the defaults below: "reply" (list of texts),
"headers" (balance headers of the chat answer), "billing" (the "trelvin_billing" object),
"usage", "models" (the model-list record), "profile", "device" (the start record),
"device_pending_polls", "device_outcome" ("approved", "denied" or "expired").
"""

import argparse
import copy
import json
import sys
import threading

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

DEFAULTS.update({
    "profile": {
        "email": "ada@example.com",
        "available_micros": 12500000,
        "held_micros": 0,
        "credit_unit_micros": 1000000,
        "current_app_budget": {
            "app": "VexaLumo",
            "daily_limit_credits": 10,
            "spent_today_credits": 3,
            "spent_month_credits": 12.5,
        },
    },
    "device": {
        "device_code": "device-1",
        "user_code": "WXYZ-4821",
        "verification_uri": "https://trelvin.example/cihaz",
        "verification_uri_complete": "https://trelvin.example/cihaz?code=WXYZ-4821",
        "expires_in": 600,
        "interval": 3,
    },
    "device_pending_polls": 1,
    "device_outcome": "approved",
})

DEVICE_ERRORS = {"denied": "access_denied", "expired": "expired_token"}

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
        signing_in = self.sign_in_answer(route, body)
        if signing_in is not None:
            return signing_in
        if self.headers.get("Authorization") != f"Bearer {self.server.token}":
            return {"status": 401, "body": UNAUTHORIZED_BODY}
        if self.command == "GET" and route == "/v1/ai/models":
            return {"body": config["models"]}
        account = self.account_answer(route, body)
        if account is not None:
            return account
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

    def sign_in_answer(self, route, body):
        """The sign-in requests, which carry no token."""
        if self.command != "POST":
            return None
        config = self.server.config
        if route == "/v1/connect/token":
            request = json.loads(body or b"{}")
            if request.get("code") == "connect-code" and request.get("code_verifier"):
                return {"body": {"access_token": self.server.token}}
            return {"status": 400, "body": {"error": "invalid_grant"}}
        if route == "/v1/device/code":
            return {"body": config["device"]}
        if route == "/v1/device/token":
            with self.server.lock:
                self.server.device_polls += 1
                polls = self.server.device_polls
            if polls <= config["device_pending_polls"]:
                return {"status": 400, "body": {"error": "authorization_pending"}}
            outcome = config["device_outcome"]
            if outcome in DEVICE_ERRORS:
                return {"status": 400, "body": {"error": DEVICE_ERRORS[outcome]}}
            return {"body": {"access_token": self.server.token}}
        return None

    def account_answer(self, route, body):
        """The signed-in account's requests: its profile, caps and sign-out."""
        with self.server.lock:
            profile = self.server.profile
            if self.command == "GET" and route == "/v1/me":
                return {"body": profile}
            if self.command == "POST" and route == "/v1/logout":
                return {"body": {}}
            budget = profile.setdefault("current_app_budget", {"app": "VexaLumo"})
            if self.command == "PUT" and route == "/v1/app-budgets":
                caps = json.loads(body or b"{}")
                for key in ("daily_limit_credits", "monthly_limit_credits"):
                    if caps.get(key) is None:
                        budget.pop(key, None)
                    else:
                        budget[key] = caps[key]
                return {"body": budget}
            if self.command == "DELETE" and route.startswith("/v1/app-budgets/"):
                budget.pop("daily_limit_credits", None)
                budget.pop("monthly_limit_credits", None)
                return {"body": {}}
        return None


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
        server.lock = threading.Lock()
        server.profile = copy.deepcopy(config["profile"])
        server.device_polls = 0

    serve(GatewayHandler, RequestLog(args.log), Script({}), configure)


if __name__ == "__main__":
    sys.exit(main())
