#!/usr/bin/env python3
"""Scripted feedback website for tests: takes the multipart upload at POST /api/v1/feedback the
way the maker's site does, logs every part it received, and answers as scripted.

Usage: fake_feedback_server.py --log LOG [--script SCRIPT]

Listens on 127.0.0.1 on a free port and prints that port as the first line of standard output.
Each request is logged to LOG as one JSON line {"method", "path", "headers" (name and value
pairs), "parts"}; a part is {"name", "filename", "content_type", "size", "value"}, with the text
value of a field (null for a file) and the byte size of either, in the order the parts came.

SCRIPT is a JSON list of answers; each request takes the next and the last one repeats. An
answer is {"status": 201, "body": {...}, "delay_ms": 0}; a body of null sends nothing. Without a
script every upload gets 201 {"reference_code": "VEXA-FB-OK", "attachments_count": <the number
of files received>}. Another path gets 404.
"""

import argparse
import json
import threading
import time
from email.parser import BytesParser
from email.policy import HTTP
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def multipart_parts(content_type, body):
    """The parts of a multipart/form-data body, in order."""
    message = BytesParser(policy=HTTP).parsebytes(
        b"Content-Type: " + content_type.encode("latin-1") + b"\r\n\r\n" + body)
    if not message.is_multipart():
        return []
    parts = []
    for part in message.iter_parts():
        payload = part.get_payload(decode=True) or b""
        filename = part.get_param("filename", header="content-disposition")
        parts.append({
            "name": part.get_param("name", header="content-disposition"),
            "filename": filename,
            "content_type": part.get_content_type() if filename is not None else None,
            "size": len(payload),
            "value": None if filename is not None else payload.decode("utf-8", "replace"),
        })
    return parts


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, log, script):
        super().__init__(("127.0.0.1", 0), Handler)
        self.log_path = log
        self.script = list(script) if script else None
        self.lock = threading.Lock()

    def next_answer(self, files):
        with self.lock:
            if not self.script:
                return {"status": 201,
                        "body": {"reference_code": "VEXA-FB-OK", "attachments_count": files}}
            return self.script.pop(0) if len(self.script) > 1 else self.script[0]

    def record(self, entry):
        with self.lock:
            with open(self.log_path, "a", encoding="utf-8") as out:
                out.write(json.dumps(entry, ensure_ascii=False) + "\n")


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeFeedback/1.0"

    def log_message(self, format, *args):  # noqa: A002 - the base class names it so
        pass

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        content_type = self.headers.get("Content-Type", "")
        parts = multipart_parts(content_type, body) if content_type.startswith(
            "multipart/form-data") else []
        self.server.record({"method": "POST", "path": self.path,
                            "headers": [[k, v] for k, v in self.headers.items()],
                            "parts": parts})
        if self.path.split("?", 1)[0] != "/api/v1/feedback":
            self.answer({"status": 404, "body": {"message": "not found"}})
            return
        self.answer(self.server.next_answer(sum(1 for p in parts if p["filename"] is not None)))

    def answer(self, answer):
        time.sleep(answer.get("delay_ms", 0) / 1000)
        body = answer.get("body")
        data = b"" if body is None else json.dumps(body).encode("utf-8")
        self.send_response(answer.get("status", 201))
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--script")
    arguments = parser.parse_args()
    script = None
    if arguments.script:
        with open(arguments.script, encoding="utf-8") as source:
            script = json.load(source)
    server = Server(arguments.log, script)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
