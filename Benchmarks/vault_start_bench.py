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
  there, lists the first collection (over AT-SPI); then the top card's Re-index (the newest
  collection) is clicked, once the app has used no CPU for 0.2 s (a scroll's rows made and told),
  and timed until its report shows, --repeats times (5), the first run and
  the median counting, and then the oldest collection's card's the same way, with the resident
  size before the first and after the last; a small folder is
  added through an index link, timed from the dialog's Index to its report (both from the click,
  the pointer already there, until the app logs the report; its toast is looked for after), and
  removed again, until the files no longer list it; then a playground query, until its first
  hit shows. Each action's peak (VmHWM, started again from the resident size before it). The
  client then re-indexes the newest and the oldest folder as often and adds a small folder of its
  own.
With --change-oldest, the app instead re-indexes the oldest collection (the first --knowledge
folder) unchanged and then again after one of its files changed (--change-file, relative to that
folder; a line appended, taken out again at the end), each click once the app has used no CPU
for 2 s: the resident size before each run and after it, once the app has again used no CPU for
2 s (its anonymous and file-backed parts too), and the run's peak; then the client's same two
runs, their time and peak. Goal: the app's resident size after the changed run within 1.1 times
the size before it, as after the unchanged one.
Goals: settled size at most the empty app's plus 0.15 times the chunks file; CPU until settled at
most the empty app's plus 1 s; the app's unchanged re-index and add within 1.2 times the
client's; in each program the oldest collection's unchanged re-index within 1.5 times the
newest's, first run and median, time and peak; the app's resident size after the re-indexes
within 1.1 times the size before.
"""

import argparse
import datetime
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.parse

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Tests", "EndToEnd"))
import vexa_e2e  # noqa: E402
from app_bench import cpu_seconds, resident_mib, status_mib  # noqa: E402


def peak_mib(pid):
    return status_mib(pid, "VmHWM")


def reset_peak(pid):
    """The peak starts again from the resident size (Linux's clear_refs)."""
    with open("/proc/%d/clear_refs" % pid, "w") as out:
        out.write("5")


def collection_names(session):
    try:
        with open(os.path.join(data_folder(session), "rag-collections.json")) as data:
            return [collection["name"] for collection in json.load(data)]
    except (OSError, ValueError):  # being replaced right now
        return None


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


def timed_client_runs(args, session, folder, repeats=None):
    """The client's runs over `folder`: each one's seconds and the largest peak (its own
    rusage, so only that child counts)."""
    times, peak = [], 0.0
    for _ in range(repeats or args.repeats):
        started = time.monotonic()
        child = subprocess.Popen([args.cli, "index", folder], env=session.env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        _, status, usage = os.wait4(child.pid, 0)
        times.append(time.monotonic() - started)
        child.returncode = os.waitstatus_to_exitcode(status)
        if child.returncode != 0:
            raise RuntimeError("vexalumo index %s exited with %d" % (folder, child.returncode))
        peak = max(peak, usage.ru_maxrss / 1024)
    return times, peak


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


def shown(desktop, tree, role, name):
    return [node for node in desktop.find_all(tree, role, name) if desktop.on_screen(node)]


def logged_after(session, pattern, wall):
    """The wall-clock time of the app's first "rag" log entry matching `pattern` at or after
    `wall`, or None."""
    folder = os.path.join(data_folder(session), "logs")
    for name in sorted(os.listdir(folder)):
        with open(os.path.join(folder, name)) as log:
            for line in log:
                try:
                    entry = json.loads(line)
                except ValueError:
                    continue
                if entry.get("category") != "rag" or not re.fullmatch(pattern,
                                                                       entry.get("message", "")):
                    continue
                stamp = datetime.datetime.strptime(entry["timestamp"], "%Y-%m-%dT%H:%M:%S.%fZ")
                at = stamp.replace(tzinfo=datetime.timezone.utc).timestamp()
                if at >= wall - 0.001:
                    return at
    return None


def clicked_until_toast(desktop, tree, button, pattern, session=None):
    """Seconds from a click on `button` (the pointer moved there first) until a toast matching
    `pattern` shows; with `session`, until the app logged the same report. While an action is
    timed by its log entry, only the log is read: walking the app's accessible tree meanwhile
    would take the app's main thread and, on two cores, its worker's time. The toast is looked
    for once the entry is there."""
    x, y = desktop.centre(button)
    desktop.xdotool("mousemove", "--sync", x, y)
    started, wall = time.monotonic(), time.time()
    desktop.xdotool("click", "1")
    toast = lambda: any(  # noqa: E731
        re.fullmatch(pattern, label.name or "") for label in desktop.find_all(tree, "alert"))
    if session is None:
        vexa_e2e.wait_for("the toast " + pattern, toast, seconds=600, interval=0.02)
        return time.monotonic() - started
    logged = vexa_e2e.wait_for("the log entry " + pattern,
                               lambda: logged_after(session, pattern, wall), seconds=600,
                               interval=0.02)
    vexa_e2e.wait_for("the toast " + pattern, toast, seconds=60, interval=0.1)
    return logged - wall


def top_card_button(desktop, tree, name):
    buttons = vexa_e2e.wait_for(name, lambda: shown(desktop, tree, "push button", name))
    return min(buttons, key=lambda node: desktop.extents(node)[1])


def card_button(desktop, tree, collection, name, wheel_at):
    """The `name` button of the card that shows `collection` (the oldest, the last card),
    scrolled into view: the list is scrolled to its end with the wheel at `wheel_at`, a point
    over the list."""
    def in_its_card(title):
        # A card is no node of its own: its controls are its list's children, in card order.
        parent, at = title.parent, title.getIndexInParent()
        for index in range(at + 1, parent.childCount if parent is not None else 0):
            node = parent.getChildAtIndex(index)
            if node is not None and node.getRoleName() == "push button" and node.name == name:
                return node
        return None

    buttons = [vexa_e2e.wait_for("the %s button of %s" % (name, collection), lambda: next(
        filter(None, map(in_its_card, desktop.find_all(tree, "push button", collection))),
        None))]
    desktop.xdotool("mousemove", "--sync", *wheel_at)
    desktop.xdotool("click", "--repeat", "40", "--delay", "20", "5")
    desktop.wait_at_rest(buttons[0])
    return buttons[0]


def idle(pid, quiet=0.2, seconds=30):
    """Waits until the app has used no CPU for `quiet` seconds: what a scroll or the last run
    left it to do (rows made, the accessible tree told) is done before the next click is timed."""
    deadline = time.monotonic() + seconds
    used, since = cpu_seconds(pid), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = cpu_seconds(pid)
        if now != used:
            used, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return


def timed_reindexes(args, session, desktop, tree, collection, button, pid):
    times = []
    for _ in range(args.repeats):
        target = button()
        idle(pid)
        times.append(clicked_until_toast(
            desktop, tree, target,
            r"Indexed '%s': 0 updated, \d+ unchanged, \d+ chunks" % re.escape(collection),
            session))
        time.sleep(1)  # the new view mapped and the old one let go before the next
    return times


def app_runs(args, session, desktop, tree, first, last, pid):
    """The app's unchanged re-index of the top card (the newest collection) and of the oldest's,
    an add of one small file through an index link, the removal of what it added and a
    playground query, each with its peak from the resident size before it."""
    figures = {"resident before the actions MiB": resident_mib(pid)}
    reset_peak(pid)
    times = timed_reindexes(args, session, desktop, tree, last,
                            lambda: top_card_button(desktop, tree, "Re-index"), pid)
    figures["app unchanged re-index s"] = statistics.median(times)
    figures["app unchanged re-indexes s"] = times
    figures["re-index peak MiB"] = peak_mib(pid)
    reset_peak(pid)
    wheel_at = desktop.centre(top_card_button(desktop, tree, "Re-index"))
    times = timed_reindexes(args, session, desktop, tree, first,
                            lambda: card_button(desktop, tree, first, "Re-index", wheel_at), pid)
    figures["app oldest re-indexes s"] = times
    figures["oldest re-index peak MiB"] = peak_mib(pid)
    figures["resident after the re-indexes MiB"] = resident_mib(pid)
    # The same collection shown as before them: a re-index shows its own collection, whose
    # document rows are the app's to hold while it is shown.
    desktop.xdotool("mousemove", "--sync", *wheel_at)
    desktop.xdotool("click", "--repeat", "40", "--delay", "20", "4")
    desktop.click(top_card_button(desktop, tree, last))
    vexa_e2e.wait_for("the newest collection's documents", lambda: any(
        heading.name == last + " · Documents" for heading in desktop.find_all(tree, "heading")),
        seconds=120)
    time.sleep(2)  # its rows made and the others let go on the release worker
    figures["resident with the same collection shown MiB"] = resident_mib(pid)
    added = os.path.join(session.root, "added-by-app")
    os.makedirs(added)
    with open(os.path.join(added, "note.md"), "w") as out:
        out.write("# A note\n\nThe harbour tide turns at noon.\n")
    link = "vexalumo://index?path=" + urllib.parse.quote(added, safe="/~")
    subprocess.run([args.program, link], env=dict(session.env, QT_QPA_PLATFORM="xcb"),
                   timeout=180, check=True)
    desktop.find(tree, "dialog", "Index this folder?", seconds=60)
    index = vexa_e2e.wait_for("Index", lambda: shown(desktop, tree, "push button", "Index"))[0]
    reset_peak(pid)
    figures["app add of one file s"] = clicked_until_toast(
        desktop, tree, index, r"Indexed 'added-by-app': 1 updated, 0 unchanged, \d+ chunks",
        session)
    figures["add peak MiB"] = peak_mib(pid)
    reset_peak(pid)
    clicked_until_toast(desktop, tree, top_card_button(desktop, tree, "Remove RAG collection"),
                        "Removed RAG collection")
    vexa_e2e.wait_for("the removal saved", lambda: "added-by-app" not in (
        collection_names(session) or ["added-by-app"]), seconds=600, interval=0.02)
    figures["deletion peak MiB"] = peak_mib(pid)
    figures["resident before the query MiB"] = resident_mib(pid)
    field = desktop.find(tree, "text",
                         "Test retrieval query against local files (English or Turkish)…")
    desktop.click(field)
    desktop.type_text("copyright license")
    reset_peak(pid)
    search = desktop.find(tree, "push button", "Search")
    started = time.monotonic()
    desktop.click(search)
    vexa_e2e.wait_for("the hits", lambda: any(
        (label.name or "").startswith("[1] ") for label in desktop.find_all(tree, "label")),
        seconds=120, interval=0.02)
    figures["playground query s"] = time.monotonic() - started
    figures["playground peak MiB"] = peak_mib(pid)
    return figures


def settled_sizes(pid):
    """The resident size once the app has used no CPU for 2 s (what a run freed given back on
    its release worker by then), with its anonymous and file-backed parts, in MiB."""
    idle(pid, quiet=2.0, seconds=180)
    return {field: status_mib(pid, field) for field in ("VmRSS", "RssAnon", "RssFile")}


def changed_file(args, folder):
    if args.change_file:
        return os.path.join(folder, args.change_file)
    for root, dirs, files in os.walk(folder):
        dirs.sort()
        for name in sorted(files):
            path = os.path.join(root, name)
            if name.endswith((".py", ".md", ".txt")) and not os.path.islink(path):
                return path
    raise RuntimeError("no file to change in " + folder)


def oldest_change_runs(session, desktop, tree, first, pid, path):
    """The oldest collection re-indexed unchanged, then once `path`, one of its files, changed:
    the app's resident size before and after each, settled, and each run's peak."""
    wheel_at = desktop.centre(top_card_button(desktop, tree, "Re-index"))
    figures = {}
    for kind, updated in (("unchanged", 0), ("changed", 1)):
        if updated:
            with open(path, "a") as out:
                out.write("\n# The harbour tide turns at noon.\n")
        target = card_button(desktop, tree, first, "Re-index", wheel_at)
        figures[kind + " before"] = settled_sizes(pid)
        reset_peak(pid)
        figures[kind + " s"] = clicked_until_toast(
            desktop, tree, target, r"Indexed '%s': %d updated, \d+ unchanged, \d+ chunks" % (
                re.escape(first), updated), session)
        figures[kind + " peak MiB"] = peak_mib(pid)
        figures[kind + " after"] = settled_sizes(pid)
    return figures


def oldest_change_case(args, session, folders, names):
    path = changed_file(args, folders[0])
    with open(path, "rb") as original:
        kept = original.read()
    try:
        app = session.start([args.program])
        desktop = vexa_e2e.Desktop(session)
        tree = desktop.application("VexaLumo", seconds=120)
        desktop.click(desktop.find(tree, "radio button", "RAG", seconds=120))
        desktop.find(tree, "push button", names[0], seconds=120)
        figures = {"changed file": path}
        figures.update(oldest_change_runs(session, desktop, tree, names[0], app.pid, path))
        app.terminate()
        app.wait(timeout=60)
        # The client's same two runs: the file is as the app's changed run left it, so it is
        # changed once more.
        (figures["client unchanged s"],), figures["client unchanged peak MiB"] = \
            timed_client_runs(args, session, folders[0], 1)
        with open(path, "a") as out:
            out.write("# The tide turns again.\n")
        (figures["client changed s"],), figures["client changed peak MiB"] = \
            timed_client_runs(args, session, folders[0], 1)
    finally:
        with open(path, "wb") as restored:
            restored.write(kept)
    return figures


def report_oldest_change(sizes):
    print("| knowledge base | oldest collection's run | app: before | peak | after, settled |"
          " after against before | anonymous / file-backed, before -> after | client |"
          " goal met (at most 1.1x) |")
    print("|---|---|---|---|---|---|---|---|---|")
    for size in sizes:
        for kind in ("unchanged", "changed"):
            before, after = size[kind + " before"], size[kind + " after"]
            ratio = after["VmRSS"] / before["VmRSS"]
            print("| %d chunks | %s, %.2f s | %.0f MiB | %.0f MiB | %.0f MiB | %.2fx |"
                  " %.0f / %.0f -> %.0f / %.0f MiB | %.2f s, %.0f MiB | %s |" % (
                      size["chunks"], kind, size[kind + " s"], before["VmRSS"],
                      size[kind + " peak MiB"], after["VmRSS"], ratio, before["RssAnon"],
                      before["RssFile"], after["RssAnon"], after["RssFile"],
                      size["client %s s" % kind], size["client %s peak MiB" % kind],
                      "yes" if ratio <= 1.1 else "no"))
    print()
    print(json.dumps({"sizes": sizes}, indent=1))


def rag_tab_run(args, session, first, last):
    env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
    started = time.monotonic()
    app = session.start([args.program], extra_env=env)
    desktop = vexa_e2e.Desktop(session)
    tree = desktop.application("VexaLumo", seconds=120)
    desktop.click(desktop.find(tree, "radio button", "RAG", seconds=120))
    desktop.find(tree, "push button", first, seconds=120)
    figures = {"RAG tab lists the collections s": time.monotonic() - started}
    figures.update(app_runs(args, session, desktop, tree, first, last, app.pid))
    app.terminate()
    app.wait(timeout=60)
    return figures


def run_case(args, folders):
    with vexa_e2e.Session() as session:
        # The app's own defaults, as a new user has them, for the client's runs too.
        vexa_e2e.write_app_settings(session, ragChunkChars=900, ragChunkOverlap=160)
        result = {"folders": folders}
        if folders:
            names, chunks_mib, chunk_count = index(args, session, folders)
            result.update({"chunks file MiB": chunks_mib, "chunks": chunk_count})
        if args.change_oldest:
            result.update(oldest_change_case(args, session, folders, names))
            return result
        result.update(settled_run(args, session))
        if folders:
            result.update(rag_tab_run(args, session, names[0], names[-1]))
            # The top card is the collection indexed last; the client re-indexes its folder,
            # then adds a small file of its own.
            times, result["client newest re-index peak MiB"] = timed_client_runs(
                args, session, folders[-1])
            result["client unchanged re-index s"] = statistics.median(times)
            result["client unchanged re-indexes s"] = times
            result["client oldest re-indexes s"], result["client oldest re-index peak MiB"] = \
                timed_client_runs(args, session, folders[0])
            added = os.path.join(session.root, "added-by-client")
            os.makedirs(added)
            with open(os.path.join(added, "note.md"), "w") as out:
                out.write("# A note\n\nThe harbour tide turns at noon.\n")
            result["client add of one file s"] = timed_client_runs(args, session, added, 1)[0][0]
        return result


def report(empty, sizes):
    print("| knowledge base | chunks file | settled | peak | CPU until settled | RAG tab listed |"
          " settled goal | CPU goal |")
    print("|---|---|---|---|---|---|---|---|")
    print("| empty | - | %.0f MiB | %.0f MiB | %.2f s | - | - | - |" % (
        empty["settled MiB"], empty["peak MiB"], empty["cpu until settled s"]))
    for size in sizes:
        settled_limit = empty["settled MiB"] + 0.15 * size["chunks file MiB"]
        cpu_limit = empty["cpu until settled s"] + 1
        print("| %d chunks | %.0f MiB | %.0f MiB (+%.0f) | %.0f MiB | %.2f s (+%.2f) | %.2f s |"
              " %s (at most %.0f MiB) | %s (at most %.2f s) |" % (
                  size["chunks"], size["chunks file MiB"], size["settled MiB"],
                  size["settled MiB"] - empty["settled MiB"], size["peak MiB"],
                  size["cpu until settled s"],
                  size["cpu until settled s"] - empty["cpu until settled s"],
                  size["RAG tab lists the collections s"],
                  "yes" if size["settled MiB"] <= settled_limit else "no", settled_limit,
                  "yes" if size["cpu until settled s"] <= cpu_limit else "no", cpu_limit))
    print()
    print("| knowledge base | unchanged re-index, app / client | add of one file, app / client |")
    print("|---|---|---|")
    for size in sizes:
        reindex, add = size["app unchanged re-index s"], size["app add of one file s"]
        print("| %d chunks | %.2f s / %.2f s (%.2fx) | %.2f s / %.2f s (%.2fx) |" % (
            size["chunks"], reindex, size["client unchanged re-index s"],
            reindex / size["client unchanged re-index s"], add, size["client add of one file s"],
            add / size["client add of one file s"]))
    print()
    print("| knowledge base | program | unchanged re-index of the newest, first / median | of the"
          " oldest, first / median | oldest against newest, first / median | peak, newest /"
          " oldest | goal met (at most 1.5x) |")
    print("|---|---|---|---|---|---|---|")
    for size in sizes:
        for program, newest, oldest, peaks in (
                ("app", size["app unchanged re-indexes s"], size["app oldest re-indexes s"],
                 (size["re-index peak MiB"], size["oldest re-index peak MiB"])),
                ("client", size["client unchanged re-indexes s"],
                 size["client oldest re-indexes s"],
                 (size["client newest re-index peak MiB"],
                  size["client oldest re-index peak MiB"]))):
            ratios = (oldest[0] / newest[0],
                      statistics.median(oldest) / statistics.median(newest))
            # The app's peaks are its whole process's, from the resident size before each.
            peak_ratio = peaks[1] / peaks[0]
            met = all(ratio <= 1.5 for ratio in ratios + (peak_ratio,))
            print("| %d chunks | %s | %.3f / %.3f s | %.3f / %.3f s | %.2fx / %.2fx |"
                  " %.0f / %.0f MiB (%.2fx) | %s |" % (
                      size["chunks"], program, newest[0], statistics.median(newest), oldest[0],
                      statistics.median(oldest), ratios[0], ratios[1], peaks[0], peaks[1],
                      peak_ratio, "yes" if met else "no"))
    print()
    print("| knowledge base | app resident before the re-indexes | after them | with the same"
          " collection shown again | ratio | goal met (at most 1.1x) |")
    print("|---|---|---|---|---|---|")
    for size in sizes:
        before = size["resident before the actions MiB"]
        after = size["resident after the re-indexes MiB"]
        again = size["resident with the same collection shown MiB"]
        print("| %d chunks | %.0f MiB | %.0f MiB | %.0f MiB | %.2fx | %s |" % (
            size["chunks"], before, after, again, again / before,
            "yes" if again <= 1.1 * before else "no"))
    print()
    print("| knowledge base | resident before | re-index peak | add peak | deletion peak |"
          " playground query peak | goal: at most the resident size + a quarter of the file |")
    print("|---|---|---|---|---|---|---|")
    for size in sizes:
        base = size["resident before the actions MiB"]
        limit = base + size["chunks file MiB"] / 4
        peaks = [size[key] for key in ("re-index peak MiB", "add peak MiB", "deletion peak MiB",
                                       "playground peak MiB")]
        print("| %d chunks | %.0f MiB | %s | at most %.0f MiB |" % (
            size["chunks"], base, " | ".join(
                "%.0f MiB (%s)" % (peak, "met" if peak <= limit else "not met") for peak in peaks),
            limit))
    print()
    print(json.dumps({"empty": empty, "sizes": sizes}, indent=1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--knowledge", action="append", default=[],
                        help="comma-separated folders indexed into one knowledge base")
    parser.add_argument("--settle", type=float, default=30)
    parser.add_argument("--repeats", type=int, default=5,
                        help="unchanged re-indexes by each program; their median counts")
    parser.add_argument("--change-oldest", action="store_true",
                        help="the oldest collection re-indexed unchanged and after one of its"
                        " files changed, and the app's resident size before and after each")
    parser.add_argument("--change-file",
                        help="the file changed, relative to the first folder of each"
                        " --knowledge (the first .py, .md or .txt file there unless given)")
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
        # The changes of the oldest collection need no empty app to compare with.
        cases = args.knowledge if args.change_oldest else [""] + args.knowledge
        for number, case in enumerate(cases):
            output = os.path.join(folder, "%d.json" % number)
            mode = ["--change-oldest"] if args.change_oldest else []
            if args.change_file:
                mode += ["--change-file", args.change_file]
            subprocess.run(["dbus-run-session", "--config-file=" + config, "--",
                            sys.executable, os.path.abspath(__file__), "--program", args.program,
                            "--cli", args.cli, "--settle", str(args.settle), "--repeats",
                            str(args.repeats), "--case", case, "--output", output] + mode,
                           check=True)
            with open(output) as data:
                results.append(json.load(data))
    if args.change_oldest:
        report_oldest_change(results)
    else:
        report(results[0], results[1:])


if __name__ == "__main__":
    main()
