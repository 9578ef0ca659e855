#!/usr/bin/env python3
"""Scripted model runtime for tests: plays back answers in Ollama's newline-delimited JSON or
OpenAI-style server-sent events, both with chunked transfer encoding, and logs every request.

Usage: fake_runtime.py --log LOG [--script SCRIPT]

Listens on 127.0.0.1 on a free port and prints that port as the first line of standard output.
Each request is logged to LOG as one JSON line {"method", "path", "headers", "body"}; the end of
a streamed answer adds {"event", "path", "sent"}: "completed", "disconnected" (the client went
away) or "dropped" (close_after), with the number of events sent.

SCRIPT is a JSON object {"routes": {"METHOD /path": [answer, ...]}}: each request to a route
takes the next answer and the last one repeats. An answer is an object with
  status       HTTP status (200)
  headers      extra response headers {name: value}
  kind         "ndjson", "sse" or "body" ("body")
  events       ndjson/sse: items sent one chunk each; an object is sent as JSON (one line, or one
               "data:" event), a text is sent exactly as written
  done         sse: end with "data: [DONE]" (true)
  body         body: a text sent as is, or any other JSON value sent as JSON
  delay_ms     wait before the status line (a slow model load)
  interval_ms  wait before each further event
  close_after  sse/ndjson: drop the connection after this many events, without ending the
               chunked body (a runtime that fails mid-stream)
A request without a route gets 404 {"error": "not found"}.
"""

import argparse
import json
import socket
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


class RequestLog:
    def __init__(self, path):
        self._path = path
        self._lock = threading.Lock()

    def write(self, entry):
        line = json.dumps(entry, ensure_ascii=False)
        with self._lock:
            with open(self._path, "a", encoding="utf-8") as handle:
                handle.write(line + "\n")


class Script:
    def __init__(self, routes):
        self._routes = {key: list(value) for key, value in routes.items()}
        self._lock = threading.Lock()

    def next_answer(self, method, path):
        route = path.split("?", 1)[0]
        with self._lock:
            answers = self._routes.get(f"{method} {route}")
            if not answers:
                return None
            return answers.pop(0) if len(answers) > 1 else answers[0]


def encode_event(kind, item):
    if isinstance(item, str):
        return item.encode("utf-8")
    text = json.dumps(item, ensure_ascii=False)
    if kind == "sse":
        return f"data: {text}\n\n".encode("utf-8")
    return (text + "\n").encode("utf-8")


class ScriptedHandler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeRuntime/1.0"

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def do_GET(self):
        self.handle_request()

    def do_POST(self):
        self.handle_request()

    def do_PUT(self):
        self.handle_request()

    def do_DELETE(self):
        self.handle_request()

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    def log_request_received(self, body):
        self.server.request_log.write(
            {
                "method": self.command,
                "path": self.path,
                "headers": [[name, value] for name, value in self.headers.items()],
                "body": body.decode("utf-8", errors="replace"),
            }
        )

    def handle_request(self):
        body = self.read_body()
        self.log_request_received(body)
        self.close_connection = True
        answer = self.answer_for(body)
        if answer is None:
            self.send_body(404, {}, json.dumps({"error": "not found"}))
            return
        time.sleep(answer.get("delay_ms", 0) / 1000)
        kind = answer.get("kind", "body")
        if kind == "body":
            payload = answer.get("body", "")
            text = payload if isinstance(payload, str) else json.dumps(payload)
            self.send_body(answer.get("status", 200), answer.get("headers", {}), text)
        else:
            self.send_events(answer, kind)

    def answer_for(self, body):
        return self.server.script.next_answer(self.command, self.path)

    def send_body(self, status, headers, text):
        data = text.encode("utf-8")
        self.send_response(status)
        if not any(name.lower() == "content-type" for name in headers):
            self.send_header("Content-Type", "application/json")
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(data)

    def send_events(self, answer, kind):
        content_type = "text/event-stream" if kind == "sse" else "application/x-ndjson"
        self.send_response(answer.get("status", 200))
        headers = answer.get("headers", {})
        if not any(name.lower() == "content-type" for name in headers):
            self.send_header("Content-Type", content_type)
        for name, value in headers.items():
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.send_header("Connection", "close")
        self.end_headers()
        events = [encode_event(kind, item) for item in answer.get("events", [])]
        if kind == "sse" and answer.get("done", True):
            events.append(b"data: [DONE]\n\n")
        interval = answer.get("interval_ms", 0) / 1000
        close_after = answer.get("close_after")
        sent = 0
        try:
            for index, data in enumerate(events):
                if close_after is not None and index >= close_after:
                    self.drop_connection()
                    self.server.request_log.write(
                        {"event": "dropped", "path": self.path, "sent": sent}
                    )
                    return
                if index > 0 and interval > 0:
                    time.sleep(interval)
                self.write_chunk(data)
                sent += 1
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except (BrokenPipeError, ConnectionResetError):
            self.server.request_log.write(
                {"event": "disconnected", "path": self.path, "sent": sent}
            )
            return
        self.server.request_log.write({"event": "completed", "path": self.path, "sent": sent})

    def write_chunk(self, data):
        if not data:
            return
        self.wfile.write(f"{len(data):x}\r\n".encode("ascii") + data + b"\r\n")
        self.wfile.flush()

    def drop_connection(self):
        self.wfile.flush()
        try:
            self.connection.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


class FakeServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, handler, request_log, script):
        super().__init__(("127.0.0.1", 0), handler)
        self.request_log = request_log
        self.script = script


def serve(handler, request_log, script, configure=None):
    server = FakeServer(handler, request_log, script)
    if configure is not None:
        configure(server)
    print(server.server_address[1], flush=True)
    server.serve_forever()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--log", required=True)
    parser.add_argument("--script")
    args = parser.parse_args()
    routes = {}
    if args.script:
        with open(args.script, encoding="utf-8") as handle:
            routes = json.load(handle).get("routes", {})
    serve(ScriptedHandler, RequestLog(args.log), Script(routes))


if __name__ == "__main__":
    sys.exit(main())
