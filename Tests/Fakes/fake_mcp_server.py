#!/usr/bin/env python3
"""Scripted MCP tool server on standard input and output, for the faults a real server does not
show: silence, banners, CRLF or Content-Length framing, a header split across writes, a flood on
standard error, malformed and stray messages, early exit, a server that ignores SIGTERM, helpers
that leave its session or keep its output open, a long tool call, and very long tool lists and
results.

Usage: fake_mcp_server.py --log LOG [--script SCRIPT]

LOG gets one JSON line per event: first {"pid", "pgid", "argv", "environ"} (environ as the
process was started, read from /proc/self/environ), then {"line": text, "lf": bool} for every
line read from standard input (raw bytes decoded as UTF-8 with replacement, without the line
feed; "lf" says whether one ended it), then {"helper": pid} when a helper was started.

SCRIPT is a JSON object; every member is optional:
  framing       "line" (default), "crlf", "content-length" or "split-header" (Content-Length
                whose header line, blank line and body are written apart, with pauses)
  banner        texts written to standard output, one per line, before anything is read
  stderr_bytes  this many bytes written to standard error before anything is read
  stderr_text   this text written to standard error first, before exit_at_start
  silent        read and log the input but never answer
  exit_at_start exit at once with status 3, reading nothing
  ignore_term   ignore SIGTERM
  helper        start "sleep 300" in this process group (it ignores SIGTERM too) and log its pid
  session_helper  start "sleep 300" in a session of its own (setsid) and log its pid
  exit_at_request  on the request after initialize, start "sleep 300" holding standard output
                open, log its pid and exit with status 0 without replying
  tool_count    the tools/list reply names this many tools, "tool-00001" onwards
  call_sleep    sleep this many seconds on the request after initialize before answering it
  result_bytes  the tools/call reply is one text part of this many bytes (numbered lines)
  one_line      with result_bytes: the text has no line feeds
  id_as_text    answer with the request's id as a text
  initialize    the initialize reply's "result" ({"protocolVersion": "2024-11-05", ...})
  initialize_error  answer initialize with this "error" object instead
  after_initialize  raw texts written in the same write right after the initialize reply
  before_reply  raw texts written, each as given, before the reply to the request
  reply         the request's reply members besides "jsonrpc" and "id" (default: for
                "tools/list" one "echo" tool; for "tools/call" a text part holding the call's
                params as JSON with sorted keys)
  raw_reply     a text written instead of the whole reply (no framing added)
"""

import argparse
import json
import os
import signal
import subprocess
import sys
import time


def log(path, entry):
    with open(path, "a", encoding="utf-8") as handle:
        handle.write(json.dumps(entry, ensure_ascii=False) + "\n")


def start_environ():
    with open("/proc/self/environ", "rb") as handle:
        raw = handle.read()
    result = {}
    for entry in raw.split(b"\0"):
        if entry:
            name, _, value = entry.decode("utf-8", "replace").partition("=")
            result[name] = value
    return result


class Output:
    def __init__(self, framing):
        self.framing = framing
        self.stream = sys.stdout.buffer

    def raw(self, data):
        self.stream.write(data.encode("utf-8") if isinstance(data, str) else data)
        self.stream.flush()

    def frame(self, message):
        body = json.dumps(message).encode("utf-8")
        if self.framing == "crlf":
            return body + b"\r\n"
        if self.framing == "content-length":
            return b"Content-Type: application/json\r\ncontent-length:%d\r\n\r\n" % len(body) + body
        return body + b"\n"

    def send(self, message, trailing=()):
        if self.framing == "split-header":
            body = json.dumps(message).encode("utf-8")
            for piece in (b"Content-Length: %d\r\n" % len(body), b"\r\n", body[:5], body[5:]):
                self.raw(piece)
                time.sleep(0.15)
            for extra in trailing:
                self.raw(extra)
            return
        self.raw(self.frame(message) + b"".join(t.encode("utf-8") for t in trailing))


def many_tools(count):
    return {"result": {"tools": [
        {"name": "tool-%05d" % number, "description": "Scripted tool number %d" % number,
         "inputSchema": {"type": "object", "properties": {"query": {"type": "string"}}}}
        for number in range(1, count + 1)]}}


def long_text(size, separator):
    lines, total, number = [], 0, 0
    while total < size:
        number += 1
        line = "line %08d of the scripted result, padded to a typical width......." % number
        lines.append(line + separator)
        total += len(line) + 1
    return "".join(lines)[:size]


def default_reply(method, params, script):
    if method == "tools/list" and "tool_count" in script:
        return many_tools(int(script["tool_count"]))
    if method == "tools/call" and "result_bytes" in script:
        return {"result": {"content": [{"type": "text",
                                        "text": long_text(int(script["result_bytes"]),
                                                          " " if script.get("one_line")
                                                          else "\n")}]}}
    if method == "tools/list":
        return {"result": {"tools": [{"name": "echo", "description": "Echoes its arguments",
                                      "inputSchema": {"type": "object"}}]}}
    return {"result": {"content": [{"type": "text",
                                    "text": json.dumps(params, sort_keys=True)}]}}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--script")
    args = parser.parse_args()
    script = {}
    if args.script:
        with open(args.script, encoding="utf-8") as handle:
            script = json.load(handle)

    log(args.log, {"pid": os.getpid(), "pgid": os.getpgid(0), "argv": sys.argv,
                   "environ": start_environ()})
    if "stderr_text" in script:
        sys.stderr.buffer.write(script["stderr_text"].encode("utf-8"))
        sys.stderr.buffer.flush()
    if script.get("exit_at_start"):
        sys.exit(3)
    if script.get("ignore_term"):
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
    if script.get("helper"):
        helper = subprocess.Popen(["sleep", "300"],
                                  preexec_fn=lambda: signal.signal(signal.SIGTERM, signal.SIG_IGN))
        log(args.log, {"helper": helper.pid})
    if script.get("session_helper"):
        helper = subprocess.Popen(["sleep", "300"], start_new_session=True,
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL)
        log(args.log, {"helper": helper.pid})

    out = Output(script.get("framing", "line"))
    for line in script.get("banner", []):
        out.raw(line + "\n")
    if script.get("stderr_bytes"):
        sys.stderr.buffer.write(b"e" * int(script["stderr_bytes"]))
        sys.stderr.buffer.flush()

    for raw in sys.stdin.buffer:
        ended = raw.endswith(b"\n")
        text = raw[:-1] if ended else raw
        log(args.log, {"line": text.decode("utf-8", "replace"), "lf": ended})
        if script.get("silent"):
            continue
        try:
            message = json.loads(text)
        except ValueError:
            continue
        if "id" not in message:
            continue
        answer_id = str(message["id"]) if script.get("id_as_text") else message["id"]
        method = message.get("method")
        if method == "initialize":
            reply = {"jsonrpc": "2.0", "id": answer_id}
            if "initialize_error" in script:
                reply["error"] = script["initialize_error"]
            else:
                reply["result"] = script.get("initialize", {
                    "protocolVersion": "2024-11-05", "capabilities": {"tools": {}},
                    "serverInfo": {"name": "fake", "version": "0"}})
            out.send(reply, script.get("after_initialize", []))
            continue
        if script.get("exit_at_request"):
            helper = subprocess.Popen(["sleep", "300"], stdin=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
            log(args.log, {"helper": helper.pid})
            os._exit(0)
        if "call_sleep" in script:
            time.sleep(float(script["call_sleep"]))
        for extra in script.get("before_reply", []):
            out.raw(extra)
        if "raw_reply" in script:
            out.raw(script["raw_reply"])
            continue
        reply = {"jsonrpc": "2.0", "id": answer_id}
        if "reply" in script:
            reply.update(script["reply"])
        else:
            reply.update(default_reply(method, message.get("params"), script))
        out.send(reply)

    # Input closed: a silent or stubborn server stays until it is stopped.
    if script.get("silent") or script.get("ignore_term"):
        while True:
            time.sleep(1)


if __name__ == "__main__":
    main()
