#!/usr/bin/env python3
"""Scripted model-catalog server for tests: serves a catalog document with an entity tag,
answers 304 to a matching If-None-Match, and plays back failures. Logs every request.

Usage: fake_catalog_server.py --log LOG --config CONFIG

Listens on 127.0.0.1 on a free port and prints that port as the first line of standard output.
Requests are logged as fake_runtime.py logs them, plus "if_none_match": the request's
If-None-Match header, or null when it sent none.

CONFIG is a JSON object {"path": "/api/v1/ai/models.json", "answers": [answer, ...]}: each GET of
the path takes the next answer and the last one repeats. An answer is an object with
  status    HTTP status (200)
  body      the document as a text, sent byte for byte ("")
  etag      the ETag header to send (none when absent)
  delay_ms  wait before the status line
An answer with an etag equal to the request's If-None-Match is sent as 304 without a body.
Any other request gets 404.
"""

import argparse
import json
import sys

from fake_runtime import RequestLog, Script, ScriptedHandler, serve


class CatalogHandler(ScriptedHandler):
    server_version = "FakeCatalog/1.0"

    def log_request_received(self, body):
        self.server.request_log.write(
            {
                "method": self.command,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "if_none_match": self.headers.get("If-None-Match"),
                "body": body.decode("utf-8", errors="replace"),
            }
        )

    def answer_for(self, body):
        route = self.path.split("?", 1)[0]
        if self.command != "GET" or route != self.server.catalog_path:
            return None
        answer = self.server.script.next_answer("GET", self.server.catalog_path)
        etag = answer.get("etag")
        headers = {"ETag": etag} if etag is not None else {}
        delay = {"delay_ms": answer.get("delay_ms", 0)}
        if etag is not None and self.headers.get("If-None-Match") == etag:
            return {"status": 304, "headers": headers, "body": "", **delay}
        return {
            "status": answer.get("status", 200),
            "headers": headers,
            "body": answer.get("body", ""),
            **delay,
        }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True)
    parser.add_argument("--config", required=True)
    args = parser.parse_args()
    with open(args.config, encoding="utf-8") as handle:
        config = json.load(handle)
    path = config.get("path", "/api/v1/ai/models.json")
    answers = config.get("answers") or [{"status": 500, "body": "no answers scripted"}]

    def configure(server):
        server.catalog_path = path

    serve(CatalogHandler, RequestLog(args.log), Script({f"GET {path}": answers}), configure)


if __name__ == "__main__":
    sys.exit(main())
