#!/usr/bin/python3
"""vault_damage_bench: what a damaged search-index cache costs the desktop app and the client,
against the same programs on the sound cache in the same run. Only the ratios count.

  taskset -c 11,12 /usr/bin/python3 Benchmarks/vault_damage_bench.py \\
      --program build/bin/VexaLumo --cli build/bin/vexalumo

The knowledge base is made by the client in each case's fresh data folder, one collection a
folder of --knowledge (by default /usr/lib/python3.11, /usr/share/doc, /usr/lib/python3,
/usr/share/vim, /usr/share/perl, about 140,000 chunks), as a user would. Each case runs in a
private session bus with its own Xvfb (Tests/EndToEnd/vexa_e2e.py); the app is driven over AT-SPI
and xdotool on its RAG tab, whose playground searches the collection shown (the first):
- one: --repeats playground searches on the sound cache, each timed from the Search click (the
  pointer already there, the app idle) until the first hit shows, the median counting; then
  `.rag-index` is cut to half with truncate under the running app and one search is timed the
  same way: one read of the knowledge base anew. Its peak (VmHWM, started again from the resident
  size before the cut) and the app's CPU time are taken once the app is idle again.
- burst: a fresh app, a search of the last query on the sound cache (its hits are what the last
  answer must show), the same cut, and then --searches queries typed into the playground and
  each sent with Return at once (ctrl+a, the query, Return: no wait between them); the time until
  the last query's hits show, from the first Return, the peak and CPU time as above, and the
  threads the app started meanwhile and had at most at once. A Return starts a search on a worker of its own, and an
  earlier one's hits are dropped, not its work; once the app reads its files anew (its folder's
  watch saw the cut, or a search met the damage), searches wait for that and only the latest
  runs. Then --repeats searches as in the first case.
- unwatched: the same, but the cut file's time is touched every 0.1 s until the last answer
  shows, so that the folder's watch does not settle and read the files anew: every search meets
  the damage itself, together with the others, as under a disk's fault that nothing tells.
- gateway one: the app with its gateway on and a scripted runtime, no tab opened: --repeats
  grounded chat requests over every collection on the sound cache, one after the other; the same
  cut, and one grounded request, its peak and CPU time as above.
- gateway burst: the same, but --searches grounded requests sent at once after the cut, each on a
  connection of its own; the time until the last is answered, the peak and CPU time.
- client: `vexalumo rag-search` on the sound cache, --repeats times, the median counting; then
  three times: the cache cut to half, and two searches, the second of which counts.
The app's cases print what it logged of its knowledge base after the cut.
Goals: each burst's peak within 1.2 times that of one re-read (the gateway's against one grounded
request's); the searches after it within 2
times a search on the sound cache; the client's second search on a damaged cache as fast as one
on a sound cache (at most 1.2 times: one process's start and end vary that much).
"""

import argparse
import datetime
import json
import os
import statistics
import subprocess
import sys
import threading
import time
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Tests", "EndToEnd"))
import vexa_e2e  # noqa: E402
from app_bench import (process_cpu_clock, resident_mib, run_in_own_buses,  # noqa: E402
                       status_mib)
from app_shell_test import free_port, health  # noqa: E402

FOLDERS = ["/usr/lib/python3.11", "/usr/share/doc", "/usr/lib/python3", "/usr/share/vim",
           "/usr/share/perl"]
# Distinct queries that each find hits in the first collection (Python's library).
QUERIES = [
    "copyright license", "socket timeout", "thread lock", "unicode decode error",
    "file path join", "regular expression", "json encoder", "http request header",
    "subprocess pipe", "datetime timezone", "random seed", "hash digest", "zip archive",
    "email message", "logging handler", "argument parser", "temporary directory",
    "signal handler", "shared memory", "binary search", "queue worker", "xml element tree",
    "sqlite cursor", "base64 encode", "decimal context", "pickle protocol", "async event loop",
    "struct pack", "tar file member", "locale encoding",
]
PLACEHOLDER = "Test retrieval query against local files (English or Turkish)…"


def folder_of(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")


def cut_cache(session):
    """`.rag-index` cut to half in place, as `truncate -s` does under a reader."""
    path = os.path.join(folder_of(session), ".rag-index")
    subprocess.run(["truncate", "-s", str(os.path.getsize(path) // 2), path], check=True)


def make_knowledge_base(args, session):
    for folder in args.knowledge:
        subprocess.run([args.cli, "index", folder], env=session.env, check=True,
                       stdout=subprocess.DEVNULL)
    status = json.loads(subprocess.run([args.cli, "status", "--json"], env=session.env,
                                       check=True, capture_output=True, text=True).stdout)
    chunks = os.path.join(folder_of(session), "rag-chunks.json")
    return {"chunks": status["chunkCount"], "chunks file MiB": os.path.getsize(chunks) / 2**20}


class Watched:
    """The app from a moment on: its peak (VmHWM started again from its resident size through
    clear_refs), its CPU time (all its threads, to the nanosecond), the threads it started (each
    search and each reload runs on a worker of its own; sampled every 20 ms) and what it logged
    of its knowledge base."""

    def __init__(self, session, pid):
        self.session, self.pid = session, pid
        self.resident = resident_mib(pid)
        with open("/proc/%d/clear_refs" % pid, "w") as out:
            out.write("5")
        self.clock = process_cpu_clock(pid)
        self.cpu = time.clock_gettime(self.clock)
        self.wall = time.time()
        self.before = set(self._threads())
        self.started = set()
        self.most = len(self.before)
        self._watching = True
        self._sampler = threading.Thread(target=self._sample, daemon=True)
        self._sampler.start()

    def _threads(self):
        return os.listdir("/proc/%d/task" % self.pid)

    def _sample(self):
        while self._watching:
            threads = set(self._threads())
            self.started.update(threads - self.before)
            self.most = max(self.most, len(threads))
            time.sleep(0.02)

    def logged(self):
        """The app's "rag" log entries since, each with its seconds from the start."""
        entries = []
        folder = os.path.join(folder_of(self.session), "logs")
        for name in sorted(os.listdir(folder)):
            with open(os.path.join(folder, name)) as log:
                for line in log:
                    entry = json.loads(line)
                    at = datetime.datetime.strptime(entry["timestamp"], "%Y-%m-%dT%H:%M:%S.%fZ")
                    at = at.replace(tzinfo=datetime.timezone.utc).timestamp() - self.wall
                    if entry.get("category") == "rag" and at >= -0.001:
                        entries.append("%.2f s: %s" % (at, entry["message"]))
        return entries

    def figures(self):
        self._watching = False
        self._sampler.join()
        return {"resident before MiB": self.resident, "peak MiB": status_mib(self.pid, "VmHWM"),
                "resident after MiB": resident_mib(self.pid),
                "cpu s": time.clock_gettime(self.clock) - self.cpu,
                "threads started": len(self.started), "most threads": self.most,
                "logged": self.logged()}


def wait_idle(pid, quiet=0.5, seconds=300):
    """Until the app has used no CPU for `quiet` seconds: whatever an action left it to do (a
    reload, a cache written, the accessible tree told) is done."""
    clock = process_cpu_clock(pid)
    deadline = time.monotonic() + seconds
    used, since = time.clock_gettime(clock), time.monotonic()
    while time.monotonic() < deadline:
        time.sleep(0.05)
        now = time.clock_gettime(clock)
        # A few microseconds a poll are the accessibility bus and timers, not work.
        if now - used > 0.002:
            used, since = now, time.monotonic()
        elif time.monotonic() - since >= quiet:
            return
    raise AssertionError("the app did not come to rest")


class Playground:
    """The RAG tab's playground over AT-SPI. Its field, its Search button and its hits are
    children of one panel; a look at the hits reads only that panel's children, so that the
    polling takes as little of the app's main thread as it can."""

    def __init__(self, desktop, tree):
        self.desktop = desktop
        self.field = desktop.find(tree, "text", PLACEHOLDER, seconds=120)
        self.button = desktop.find(tree, "push button", "Search")
        self.panel = self.button.parent

    def hits(self):
        """The hit cards' texts, in order: what lies between the Search button and the next
        heading (the documents of the collection)."""
        texts, after = [], False
        try:
            for index in range(self.panel.childCount):
                node = self.panel.getChildAtIndex(index)
                if node is None:
                    continue
                if node == self.button:
                    after = True
                elif after:
                    if node.getRoleName() == "heading":
                        break
                    texts.append(node.name or "")
        except Exception:  # a card that went away while it was read: read again
            return None
        return texts

    def first_hit_shows(self):
        return any(text.startswith("[1] ") for text in self.hits() or [])

    def enter(self, query):
        """`query` in the field, replacing what was there; the results cleared first."""
        # Hits above a short list of documents carry the field off the top of the pane: the
        # first collection is Python's library, of hundreds of documents.
        if self.desktop.extents(self.field)[1] < 0:
            raise AssertionError("the query field is no longer on screen")
        self.desktop.click(self.field)
        self.desktop.xdotool("key", "ctrl+a", "BackSpace", "Return")
        vexa_e2e.wait_for("the hits cleared", lambda: self.hits() == [], seconds=120)
        if query:
            self.desktop.type_text(query)

    def timed_search(self, pid, query, before_click=None):
        """Seconds from the Search click until the first hit shows."""
        self.enter(query)
        x, y = self.desktop.centre(self.button)
        self.desktop.xdotool("mousemove", "--sync", x, y)
        wait_idle(pid)
        if before_click:
            before_click()
        started = time.monotonic()
        self.desktop.xdotool("click", "1")
        vexa_e2e.wait_for("the first hit of " + query, self.first_hit_shows, seconds=300,
                          interval=0.02)
        return time.monotonic() - started

    def burst(self, queries):
        """Each query typed and sent with Return, one straight after the other; returns when
        the last was sent."""
        self.desktop.click(self.field)
        for query in queries:
            self.desktop.xdotool("key", "ctrl+a")
            self.desktop.xdotool("type", "--delay", "4", query)
            self.desktop.xdotool("key", "Return")


def started_app(args, session):
    """The app on its RAG tab, the first collection shown: the playground searches it."""
    app = session.start([args.program])
    desktop = vexa_e2e.Desktop(session)
    tree = desktop.application("VexaLumo", seconds=120)
    desktop.click(desktop.find(tree, "radio button", "RAG", seconds=120))
    first = os.path.basename(args.knowledge[0].rstrip("/"))
    desktop.click(desktop.find(tree, "push button", first, seconds=120))
    desktop.find(tree, "heading", first + " · Documents", seconds=120)
    playground = Playground(desktop, tree)
    wait_idle(app.pid, quiet=1)
    return app, playground


def sound_searches(args, app, playground):
    return [playground.timed_search(app.pid, query) for query in QUERIES[:args.repeats]]


def case_one(args, session):
    app, playground = started_app(args, session)
    result = {"sound searches s": sound_searches(args, app, playground)}
    watched = []
    result["damaged search s"] = playground.timed_search(
        app.pid, QUERIES[args.repeats], lambda: (watched.append(Watched(session, app.pid)),
                                                 cut_cache(session)))
    wait_idle(app.pid)
    result["damaged search"] = watched[0].figures()
    result["searches after it s"] = [playground.timed_search(app.pid, query)
                                     for query in QUERIES[args.repeats + 1:2 * args.repeats + 1]]
    app.terminate()
    app.wait(timeout=60)
    return result


class Unsettled:
    """The cut file's time touched every 0.1 s through a descriptor of its own, also once a new
    cache is renamed over it: the folder's watch waits for a quiet 0.25 s that does not come, so
    the searches meet the damage themselves, together, as they do a disk's fault that no
    program's write tells."""

    def __init__(self, session):
        self.descriptor = os.open(os.path.join(folder_of(session), ".rag-index"), os.O_RDONLY)
        self.stopped = threading.Event()
        self.thread = threading.Thread(target=self._touch, daemon=True)
        self.thread.start()

    def _touch(self):
        while not self.stopped.wait(0.1):
            os.utime(self.descriptor)

    def stop(self):
        self.stopped.set()
        self.thread.join()
        os.close(self.descriptor)


def case_burst(args, session, unsettled=False):
    app, playground = started_app(args, session)
    queries = QUERIES[:args.searches]
    result = {}
    result["sound search of the last query s"] = playground.timed_search(app.pid, queries[-1])
    wait_idle(app.pid)
    expected = playground.hits()
    playground.enter("")
    wait_idle(app.pid)
    watched = Watched(session, app.pid)
    cut_cache(session)
    touching = Unsettled(session) if unsettled else None
    started = time.monotonic()
    playground.burst(queries)
    result["sent s"] = time.monotonic() - started
    vexa_e2e.wait_for("the last query's hits", lambda: playground.hits() == expected,
                      seconds=600, interval=0.02)
    result["last answer s"] = time.monotonic() - started
    if touching:
        touching.stop()
    wait_idle(app.pid)
    result["burst"] = watched.figures()
    result["searches after it s"] = sound_searches(args, app, playground)
    app.terminate()
    app.wait(timeout=60)
    return result


# The scripted runtime's answer to every chat: two pieces 50 ms apart, as a model that answers at
# once still streams; each request holds what it searched until its answer is home.
RUNTIME_SCRIPT = {"routes": {
    "POST /api/chat": [{"kind": "ndjson", "interval_ms": 50, "events": [
        {"message": {"content": "From your files: "}}, {"message": {"content": "see [1]."}},
        {"done": True, "eval_count": 4, "prompt_eval_count": 30}]}],
    "GET /api/tags": [{"body": {"models": [{"name": "llama3", "size": 1}]}}],
    "GET /api/ps": [{"body": {"models": [{"name": "llama3"}]}}],
}}


def grounded_request(port, query):
    """One grounded chat completion over every collection through the app's gateway: its seconds;
    fails unless it is answered 200 with citations."""
    body = json.dumps({"model": "llama3", "messages": [{"role": "user", "content": query}],
                       "vexa_rag_collection": "all"}).encode("utf-8")
    request = urllib.request.Request("http://127.0.0.1:%d/v1/chat/completions" % port, data=body,
                                     headers={"Content-Type": "application/json"})
    started = time.monotonic()
    with urllib.request.urlopen(request, timeout=600) as reply:
        answer = json.load(reply)
    if not answer.get("vexa_citations"):
        raise AssertionError("no citations for %r: %s" % (query, answer))
    return time.monotonic() - started


def case_gateway(args, session, at_once):
    port = session.gateway_port
    app = session.start([args.program])
    vexa_e2e.wait_for("the gateway", lambda: health(port), seconds=120)
    wait_idle(app.pid, quiet=1)
    result = {"sound requests s": [grounded_request(port, query)
                                   for query in QUERIES[:args.repeats]]}
    wait_idle(app.pid)
    queries = QUERIES[args.repeats:][:at_once]
    times, failures = [None] * len(queries), []
    start = threading.Barrier(len(queries) + 1)

    def send(index):
        start.wait()
        try:
            times[index] = grounded_request(port, queries[index])
        except Exception as failure:  # told below, after the others are done
            failures.append(failure)

    senders = [threading.Thread(target=send, args=(i,)) for i in range(len(queries))]
    for sender in senders:
        sender.start()
    watched = Watched(session, app.pid)
    cut_cache(session)
    started = time.monotonic()
    start.wait()
    for sender in senders:
        sender.join()
    if failures:
        raise failures[0]
    result["last answer s"] = time.monotonic() - started
    result["answers s"] = times
    wait_idle(app.pid)
    result["requests"] = watched.figures()
    result["requests after them s"] = [grounded_request(port, query)
                                       for query in QUERIES[:args.repeats]]
    app.terminate()
    app.wait(timeout=60)
    return result


def timed_client_search(args, session, query):
    started = time.monotonic()
    child = subprocess.Popen([args.cli, "rag-search", query], env=session.env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - started
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("vexalumo rag-search %r failed" % query)
    return seconds, usage.ru_maxrss / 1024


def case_client(args, session):
    sound = [timed_client_search(args, session, query) for query in QUERIES[:args.repeats]]
    rounds = []
    for number in range(3):
        cut_cache(session)
        rounds.append([timed_client_search(args, session, query)
                       for query in QUERIES[args.repeats + 2 * number:][:2]])
    return {"sound s": [s for s, _ in sound], "sound peak MiB": max(p for _, p in sound),
            "first on a damaged cache s": [r[0][0] for r in rounds],
            "second on a damaged cache s": [r[1][0] for r in rounds],
            "first on a damaged cache peak MiB": max(r[0][1] for r in rounds)}


CASES = {"one": case_one, "burst": case_burst, "client": case_client,
         "unwatched": lambda args, session: case_burst(args, session, unsettled=True),
         "gateway one": lambda args, session: case_gateway(args, session, 1),
         "gateway burst": lambda args, session: case_gateway(args, session, args.searches)}


def run_case(args, name):
    with vexa_e2e.Session() as session:
        # The app's own defaults, for the client's runs too.
        settings = {"ragChunkChars": 900, "ragChunkOverlap": 160}
        if name.startswith("gateway"):
            endpoint, _ = vexa_e2e.start_runtime(session, RUNTIME_SCRIPT)
            port = free_port()
            session.gateway_port = port
            settings.update(endpoints={"ollama": endpoint}, selectedModel="llama3",
                            gatewayEnabled=True, gatewayPort=port)
        vexa_e2e.write_app_settings(session, **settings)
        result = make_knowledge_base(args, session)
        result.update(CASES[name](args, session))
        return result


def report(args, results):
    one, burst, client = results["one"], results["burst"], results["client"]
    sound = statistics.median(one["sound searches s"])
    client_sound = statistics.median(client["sound s"])
    client_second = statistics.median(client["second on a damaged cache s"])
    print("%d chunks (chunks file %.0f MiB); cores %s" % (
        one["chunks"], one["chunks file MiB"], ",".join(map(str, sorted(args.cores)))))
    print()
    print("| figure | value | against | ratio | goal met |")
    print("|---|---|---|---|---|")

    def row(figure, value, against, ratio=None, goal=None, met=None):
        print("| %s | %s | %s | %s | %s |" % (
            figure, value, against, "-" if ratio is None else "%.2fx" % ratio,
            "-" if goal is None else "%s (%s)" % ("yes" if met else "no", goal)))

    row("app: playground search, sound cache (median of %d)" % len(one["sound searches s"]),
        "%.3f s" % sound, "-")
    one_read = one["damaged search"]
    row("app: one search after the cut (one re-read)",
        "%.2f s, peak %.0f MiB (from %.0f), CPU %.2f s" % (
            one["damaged search s"], one_read["peak MiB"], one_read["resident before MiB"],
            one_read["cpu s"]),
        "sound search %.3f s" % sound, one["damaged search s"] / sound)
    row("app: searches after the one re-read (median)",
        "%.3f s" % statistics.median(one["searches after it s"]), "sound search %.3f s" % sound,
        statistics.median(one["searches after it s"]) / sound)
    bursts = (("", burst), (", the folder's watch kept from settling", results["unwatched"]))
    for how, case in bursts:
        queued, after = case["burst"], statistics.median(case["searches after it s"])
        row("app: %d searches sent within %.1f s after the cut%s: peak" % (
            args.searches, case["sent s"], how),
            "%.0f MiB (from %.0f; CPU %.2f s; %d threads started, at most %d at once)" % (
                queued["peak MiB"], queued["resident before MiB"], queued["cpu s"],
                queued["threads started"], queued["most threads"]),
            "one re-read %.0f MiB" % one_read["peak MiB"],
            queued["peak MiB"] / one_read["peak MiB"], "at most 1.2x",
            queued["peak MiB"] <= 1.2 * one_read["peak MiB"])
        row("app: the same, until the last answer shows", "%.2f s" % case["last answer s"],
            "one re-read %.2f s" % one["damaged search s"],
            case["last answer s"] / one["damaged search s"])
        row("app: searches after them (median of %d)" % len(case["searches after it s"]),
            "%.3f s" % after, "sound search %.3f s" % sound, after / sound, "at most 2x",
            after <= 2 * sound)
    gateway_one, gateway_burst = results["gateway one"], results["gateway burst"]
    one_request = gateway_one["requests"]
    gateway_sound = statistics.median(gateway_one["sound requests s"])
    row("gateway: grounded request, sound cache (median of %d)" % len(
        gateway_one["sound requests s"]), "%.3f s" % gateway_sound, "-")
    row("gateway: one grounded request after the cut (one re-read)",
        "%.2f s, peak %.0f MiB (from %.0f), CPU %.2f s" % (
            gateway_one["last answer s"], one_request["peak MiB"],
            one_request["resident before MiB"], one_request["cpu s"]),
        "sound request %.3f s" % gateway_sound, gateway_one["last answer s"] / gateway_sound)
    many = gateway_burst["requests"]
    row("gateway: %d grounded requests at once after the cut: peak" % args.searches,
        "%.0f MiB (from %.0f; CPU %.2f s)" % (many["peak MiB"], many["resident before MiB"],
                                              many["cpu s"]),
        "one request %.0f MiB" % one_request["peak MiB"],
        many["peak MiB"] / one_request["peak MiB"], "at most 1.2x",
        many["peak MiB"] <= 1.2 * one_request["peak MiB"])
    row("gateway: the same, until the last answer", "%.2f s" % gateway_burst["last answer s"],
        "one request %.2f s" % gateway_one["last answer s"],
        gateway_burst["last answer s"] / gateway_one["last answer s"])
    after = statistics.median(gateway_burst["requests after them s"])
    row("gateway: grounded requests after them (median of %d)" % len(
        gateway_burst["requests after them s"]), "%.3f s" % after,
        "sound request %.3f s" % gateway_sound, after / gateway_sound, "at most 2x",
        after <= 2 * gateway_sound)
    row("client: rag-search on a sound cache (median of %d)" % len(client["sound s"]),
        "%.3f s" % client_sound, "-")
    row("client: the first search after the cut (median of 3)",
        "%.2f s, peak %.0f MiB" % (statistics.median(client["first on a damaged cache s"]),
                                   client["first on a damaged cache peak MiB"]),
        "sound %.3f s" % client_sound,
        statistics.median(client["first on a damaged cache s"]) / client_sound)
    row("client: the second search after the cut (median of 3)", "%.3f s" % client_second,
        "sound %.3f s" % client_sound, client_second / client_sound, "as fast, at most 1.2x",
        client_second <= 1.2 * client_sound)
    for name, figures in (("one re-read", one_read), ("searches sent at once", burst["burst"]),
                          ("the same, the watch kept from settling",
                           results["unwatched"]["burst"]),
                          ("one grounded gateway request", one_request),
                          ("grounded gateway requests at once", many)):
        print()
        print("The app's log after the cut, %s:" % name)
        for line in figures["logged"]:
            print("- " + line)
    print()
    print(json.dumps(results, indent=1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--knowledge", action="append",
                        help="a folder indexed as one collection (again for each)")
    parser.add_argument("--repeats", type=int, default=5,
                        help="searches on a sound cache, and after the damage; medians count")
    parser.add_argument("--searches", type=int, default=30, help="searches sent at once")
    # One case in a bus of its own, as the run starts it.
    parser.add_argument("--case", choices=sorted(CASES))
    parser.add_argument("--only", action="append", choices=sorted(CASES),
                        help="run only this case (again for more), printing its figures")
    parser.add_argument("--output")
    args = parser.parse_args()
    args.program = os.path.abspath(args.program)
    args.cli = os.path.abspath(args.cli)
    args.knowledge = args.knowledge or FOLDERS
    args.cores = os.sched_getaffinity(0)
    if 2 * args.repeats + 1 >= len(QUERIES) or args.searches > len(QUERIES):
        parser.error("at most %d searches and %d repeats" % (len(QUERIES), len(QUERIES) // 2 - 1))
    if args.case is not None:
        with open(args.output, "w") as out:
            json.dump(run_case(args, args.case), out)
        return
    vexa_e2e.require_tools()

    def case_argv(name, output):
        return [sys.executable, os.path.abspath(__file__), "--program", args.program, "--cli",
                args.cli, "--repeats", str(args.repeats), "--searches", str(args.searches),
                "--case", name, "--output", output] + sum(
                    (["--knowledge", folder] for folder in args.knowledge), [])

    parts = args.only or ("one", "burst", "unwatched", "gateway one", "gateway burst", "client")
    results = run_in_own_buses("vault-damage-bench-", parts, case_argv)
    if args.only:
        print(json.dumps(results, indent=1))
        return
    report(args, results)


if __name__ == "__main__":
    main()
