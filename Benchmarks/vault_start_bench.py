#!/usr/bin/python3
"""vault_start_bench: what a knowledge base costs the desktop app at start, against the same app
on an empty data folder in the same run. Only the differences and ratios count.

  /usr/bin/python3 Benchmarks/vault_start_bench.py --program build/bin/VexaLumo \\
      --cli build/bin/vexalumo --knowledge /usr/lib/python3 --knowledge /usr/share/doc,/usr/lib

Each --knowledge is one size: its folders (comma-separated) are indexed by the command-line
client into a fresh data folder, one collection each, as a user would. Then, for the empty folder
and each size, in a private session bus with its own Xvfb (Tests/EndToEnd/vexa_e2e.py):
- the app is started and left alone for --settle seconds (30): its resident size then, its peak
  (VmHWM) and its CPU time until then;
- it is started again with accessibility on: how long until the RAG tab, clicked as soon as it is
  there, lists the first collection (over AT-SPI); then the top card's Re-index is clicked, and
  timed until its report shows, against `vexalumo index` of the same folder straight after (a
  click and a toast found over AT-SPI cost the app's figure some tenths of a second).
Goals: settled size at most the empty app's plus 0.15 times the chunks file; CPU until settled at
most the empty app's plus 1 s; the app's unchanged re-index within 1.2 times the client's.
"""

import argparse
import json
import os
import re
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Tests", "EndToEnd"))
import vexa_e2e  # noqa: E402
from app_bench import cpu_seconds, resident_mib, status_mib  # noqa: E402


def peak_mib(pid):
    return status_mib(pid, "VmHWM")


def data_folder(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")


def index(args, session, folders):
    names = []
    for folder in folders:
        out = subprocess.run([args.cli, "index", folder, "--json"], env=session.env, check=True,
                             capture_output=True, text=True).stdout
        names.append(json.loads(out.strip().splitlines()[-1])["collectionName"])
    chunks = os.path.join(data_folder(session), "rag-chunks.json")
    status = json.loads(subprocess.run([args.cli, "status", "--json"], env=session.env,
                                       check=True, capture_output=True, text=True).stdout)
    return names, os.path.getsize(chunks) / 2**20, status["chunkCount"]


def settled_run(args, session):
    app = subprocess.Popen([args.program], env=session.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL)
    session.processes.append(app)
    started = time.monotonic()
    time.sleep(max(0.0, started + args.settle - time.monotonic()))
    figures = {"settled MiB": resident_mib(app.pid), "peak MiB": peak_mib(app.pid),
               "cpu until settled s": cpu_seconds(app.pid)}
    app.terminate()
    app.wait(timeout=60)
    return figures


def reindexed_in_app(desktop, tree, name):
    """Seconds from a click on the top card's Re-index until its report shows."""
    buttons = vexa_e2e.wait_for("the Re-index buttons", lambda: [
        node for node in desktop.find_all(tree, "push button", "Re-index")
        if desktop.on_screen(node)])
    top = min(buttons, key=lambda node: desktop.extents(node)[1])
    pattern = r"Indexed '%s': 0 updated, \d+ unchanged, \d+ chunks" % re.escape(name)
    started = time.monotonic()
    desktop.click(top)
    vexa_e2e.wait_for("the re-index report", lambda: any(
        re.fullmatch(pattern, label.name or "") for label in desktop.find_all(tree, "alert")),
        seconds=600)
    return time.monotonic() - started


def rag_tab_run(args, session, first, last):
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
    started = time.monotonic()
    app = session.start([args.program], extra_env=env)
    desktop = vexa_e2e.Desktop(session)
    tree = desktop.application("VexaLumo", seconds=120)
    desktop.click(desktop.find(tree, "radio button", "RAG", seconds=120))
    desktop.find(tree, "push button", first, seconds=120)
    listed = time.monotonic() - started
    reindex = reindexed_in_app(desktop, tree, last)
    app.terminate()
    app.wait(timeout=60)
    return listed, reindex


def run_case(args, folders):
    with vexa_e2e.Session() as session:
        # The app's own defaults, as a new user has them, for the client's runs too.
        vexa_e2e.write_app_settings(session, ragChunkChars=900, ragChunkOverlap=160)
        result = {"folders": folders}
        if folders:
            names, chunks_mib, chunk_count = index(args, session, folders)
            result.update({"chunks file MiB": chunks_mib, "chunks": chunk_count})
        result.update(settled_run(args, session))
        if folders:
            listed, reindex = rag_tab_run(args, session, names[0], names[-1])
            result["RAG tab lists the collections s"] = listed
            # The top card is the collection indexed last; the client re-indexes its folder.
            result["app unchanged re-index s"] = reindex
            started = time.monotonic()
            subprocess.run([args.cli, "index", folders[-1]], env=session.env, check=True,
                           capture_output=True)
            result["client unchanged re-index s"] = time.monotonic() - started
        return result


def report(empty, sizes):
    print("| knowledge base | chunks file | settled | peak | CPU until settled | RAG tab listed |"
          " settled goal | CPU goal | unchanged re-index, app / client |")
    print("|---|---|---|---|---|---|---|---|---|")
    print("| empty | - | %.0f MiB | %.0f MiB | %.2f s | - | - | - | - |" % (
        empty["settled MiB"], empty["peak MiB"], empty["cpu until settled s"]))
    for size in sizes:
        settled_limit = empty["settled MiB"] + 0.15 * size["chunks file MiB"]
        cpu_limit = empty["cpu until settled s"] + 1
        print("| %d chunks | %.0f MiB | %.0f MiB (+%.0f) | %.0f MiB | %.2f s (+%.2f) | %.2f s |"
              " %s (at most %.0f MiB) | %s (at most %.2f s) | %.2f s / %.2f s (%.2fx) |" % (
                  size["chunks"], size["chunks file MiB"], size["settled MiB"],
                  size["settled MiB"] - empty["settled MiB"], size["peak MiB"],
                  size["cpu until settled s"],
                  size["cpu until settled s"] - empty["cpu until settled s"],
                  size["RAG tab lists the collections s"],
                  "yes" if size["settled MiB"] <= settled_limit else "no", settled_limit,
                  "yes" if size["cpu until settled s"] <= cpu_limit else "no", cpu_limit,
                  size["app unchanged re-index s"], size["client unchanged re-index s"],
                  size["app unchanged re-index s"] / size["client unchanged re-index s"]))
    print()
    print(json.dumps({"empty": empty, "sizes": sizes}, indent=1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--knowledge", action="append", default=[],
                        help="comma-separated folders indexed into one knowledge base")
    parser.add_argument("--settle", type=float, default=30)
    # One case in a bus of its own, as the run starts it.
    parser.add_argument("--case")
    parser.add_argument("--output")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.cli = os.path.abspath(args.cli)
    if args.case is not None:
        with open(args.output, "w") as out:
            json.dump(run_case(args, args.case.split(",") if args.case else []), out)
        return
    vexa_e2e.require_tools()
    results = []
    with tempfile.TemporaryDirectory(prefix="vault-start-bench-") as folder:
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as out:
            out.write(vexa_e2e.BUS_CONFIG)
        for number, case in enumerate([""] + args.knowledge):
            output = os.path.join(folder, "%d.json" % number)
            subprocess.run(["dbus-run-session", "--config-file=" + config, "--",
                            sys.executable, os.path.abspath(__file__), "--program", args.program,
                            "--cli", args.cli, "--settle", str(args.settle), "--case", case,
                            "--output", output], check=True)
            with open(output) as data:
                results.append(json.load(data))
    report(results[0], results[1:])


if __name__ == "__main__":
    main()
