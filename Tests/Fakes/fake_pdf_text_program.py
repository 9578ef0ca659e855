#!/usr/bin/env python3
"""Stands in for the PDF text program (vexalumo-pdf-text) to look at the child it runs as. Its
arguments are the program's bounds and are ignored; its standard input is a command, and it
answers as the program does, with one page: the line "0 <byte count>" and the text.

  sleep        writes nothing and sleeps for five minutes, so a child that outlives its parent
               stays that long
  probe PORT   the page text is the NoNewPrivs and Seccomp lines of /proc/self/status, then
               "tcp connected" or "tcp refused <errno>" for a connection to 127.0.0.1:PORT
"""

import socket
import sys
import time


def main():
    command = sys.stdin.read().split()
    if command[0] == "sleep":
        time.sleep(300)
        return
    port = int(command[1])
    with open("/proc/self/status", encoding="utf-8") as handle:
        lines = [line.rstrip("\n") for line in handle
                 if line.startswith(("NoNewPrivs:", "Seccomp:"))]
    try:
        with socket.create_connection(("127.0.0.1", port), timeout=10):
            lines.append("tcp connected")
    except OSError as error:
        lines.append("tcp refused %d" % error.errno)
    text = "\n".join(lines).encode("utf-8")
    sys.stdout.buffer.write(b"0 %d\n" % len(text) + text)


if __name__ == "__main__":
    main()
