#!/usr/bin/python3
"""app_bench: how the desktop app draws, measured from outside under Xvfb against a plain Qt
Quick window (app_bench_control: one growing Text in a QQuickView) in the same run. Only the
ratios count: Xvfb renders in software, so absolute figures say little about a real desktop.

  /usr/bin/python3 Benchmarks/app_bench.py --program build/bin/VexaLumo \\
      --control build/bin/app_bench_control [--only start,streaming,long]

Each part runs in a private session bus with its own Xvfb, accessibility bus and keyring
(Tests/EndToEnd/vexa_e2e.py), on fixture data written for it:
- start: 200 conversations (about 7 MB); CPU time before the first frame, resident memory 30 s
  after start, then 30 s of idling: frames drawn and CPU time, as a rate per minute;
- streaming: a scripted runtime streams 2,000 pieces at 100 a second (20 s) into a question
  asked with a "vexalumo://ask" launch; the control gets the same pieces at the same rate, plain
  and as Text.MarkdownText, handed to its Text every 33 ms as the app's stream buffer does;
- answer: the same with a long answer, 20,000 pieces at 100 a second (200 s, about 140 KB); the
  app's CPU time in the stream's first and last 10 s, and its frame intervals;
- long: a 1,000-message conversation opened from the sidebar nine times, its scroll bar dragged
  to the end, to the top and back; how long until the first (or last) message shows, found over
  AT-SPI, and the frames drawn from 1 s after each input until 3 s after it.
Frames are the render loop's own lines (QSG_RENDER_TIMING; under Qt Quick's software renderer,
which the app draws with on a machine without a GPU, its renderer's per-frame line), stamped with
the boot clock (QT_MESSAGE_PATTERN), the clock time.monotonic() reads here. The start part also
runs the control under the software renderer, for information.
"""

import bisect
import ctypes
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "Tests", "EndToEnd"))
sys.path.insert(0, os.path.join(HERE, "..", "Tests", "Fakes"))
import vexa_e2e  # noqa: E402

FAKES = os.path.join(HERE, "..", "Tests", "Fakes")
PARTS = ("start", "streaming", "answer", "long")
RATE = 100
PIECES = 2000
LONG_PIECES = 20000
# The stretch at each end of the long answer whose CPU time is compared.
WINDOW_S = 10
TICKS = os.sysconf("SC_CLK_TCK")

MEASURED_ENV = {
    "QSG_RENDER_TIMING": "1",
    # The software renderer's threaded loop writes no frame lines; its renderer writes one a frame.
    "QT_LOGGING_RULES": "qt.scenegraph.time.renderer=true",
    "QT_MESSAGE_PATTERN": "%{time boot} %{category}: %{message}",
    "QT_QPA_PLATFORM": "xcb",
}


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


_libc = ctypes.CDLL("libc.so.6", use_errno=True)


def process_cpu_clock(pid):
    """The kernel's CPU clock of another process: all its threads, those that ended too, to the
    nanosecond (/proc counts in clock ticks)."""
    clock = ctypes.c_int()
    if _libc.clock_getcpuclockid(pid, ctypes.byref(clock)) != 0:
        raise OSError(ctypes.get_errno(), "clock_getcpuclockid")
    return clock.value


def status_mib(pid, field):
    """A size of /proc/PID/status (VmRSS, VmHWM) in MiB."""
    with open("/proc/%d/status" % pid) as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    return 0.0


def resident_mib(pid):
    return status_mib(pid, "VmRSS")


def render_thread_name(pid):
    """The software renderer's threaded loop draws on a thread of that name; its basic loop
    draws on the GUI thread."""
    for task in os.listdir("/proc/%d/task" % pid):
        try:
            with open("/proc/%d/task/%s/comm" % (pid, task)) as comm:
                if comm.read().strip() == "QSGSoftwareRend":
                    return "software, threaded"
        except OSError:
            continue
    return "software, basic"


class Measured:
    """A program started with the render loop's timing on; its log is read as it comes."""

    LINE = re.compile(r"^\s*(\d+\.\d+)\s+(\S+): (.*)$")

    # Where each program's log is copied, for a look afterwards (--logs); None keeps none.
    logs = None

    def __init__(self, session, argv, extra_env=None):
        env = dict(session.env, **MEASURED_ENV)
        env.update(extra_env or {})
        self.started = time.monotonic()
        self.process = subprocess.Popen(argv, env=env, stderr=subprocess.PIPE, text=True,
                                        errors="replace")
        session.processes.append(self.process)
        self.pid = self.process.pid
        # A frame of the OpenGL loops writes a render loop line and a renderer line; one of the
        # software renderer only the latter. Both are kept; `frames` is whichever loop drew.
        self.loop_frames = []
        self.renderer_frames = []
        self.events = []
        self.first_frame_cpu = None
        self.render_loop = None
        self._lock = threading.Lock()
        # The CPU clock read every millisecond: the first frame's CPU is taken at the frame's
        # own stamp, not when this reader happens to see its line.
        self._cpu_clock = process_cpu_clock(self.pid)
        self._cpu_samples = []
        self._sampling = True
        threading.Thread(target=self._sample_cpu, daemon=True).start()
        threading.Thread(target=self._read, daemon=True).start()

    def _sample_cpu(self):
        while self._sampling and self.process.poll() is None:
            try:
                cpu = time.clock_gettime(self._cpu_clock)
            except OSError:
                return
            with self._lock:
                self._cpu_samples.append((time.monotonic(), cpu))
            time.sleep(0.001)

    def _cpu_at(self, stamp):
        """The process's CPU seconds at a stamp of the boot clock, between the samples around it."""
        times = [sampled for sampled, _ in self._cpu_samples]
        at = bisect.bisect_right(times, stamp)
        if at == 0:
            return self._cpu_samples[0][1] if self._cpu_samples else cpu_seconds(self.pid)
        if at == len(times):
            return self._cpu_samples[-1][1]
        (t0, c0), (t1, c1) = self._cpu_samples[at - 1], self._cpu_samples[at]
        return c0 + (c1 - c0) * (stamp - t0) / (t1 - t0) if t1 > t0 else c0

    def _read(self):
        copy = None
        if Measured.logs:
            copy = open(os.path.join(Measured.logs, "%s-%d.log" % (
                os.path.basename(self.process.args[0]), self.pid)), "w")
        for line in self.process.stderr:
            if copy:
                copy.write(line)
            match = self.LINE.match(line)
            if not match:
                continue
            stamp, category, message = float(match[1]), match[2], match[3]
            with self._lock:
                loop_line = "frame rendered" in message.lower()
                renderer_line = message.startswith("time in renderer")
                if (loop_line or renderer_line) and self.first_frame_cpu is None:
                    self.first_frame_cpu = self._cpu_at(stamp)
                    self._sampling = False
                if loop_line:
                    if self.render_loop is None:
                        self.render_loop = ("threaded" if "[render thread" in message else
                                            "basic")
                    self.loop_frames.append(stamp)
                elif renderer_line:
                    if self.render_loop is None:
                        self.render_loop = render_thread_name(self.pid)
                    self.renderer_frames.append(stamp)
                elif category == "bench":
                    self.events.append((stamp, message.strip('"')))

    @property
    def frames(self):
        return self.loop_frames or self.renderer_frames

    def frames_between(self, start, end):
        with self._lock:
            return [t for t in self.frames if start <= t <= end]

    def event(self, name, seconds=60):
        def find():
            with self._lock:
                return next((t for t, message in self.events if message == name), None)
        return vexa_e2e.wait_for(name, find, seconds)

    def wait_first_frame(self, seconds=120):
        vexa_e2e.wait_for("the first frame", lambda: self.frames, seconds)
        return self.frames[0]


def intervals_ms(stamps):
    return [(b - a) * 1000 for a, b in zip(stamps, stamps[1:])]


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


def stream_figures(program, start, end):
    """Frame figures of a stream running from `start` to `end` (boot clock)."""
    frames = program.frames_between(start, end)
    gaps = intervals_ms(frames)
    first = intervals_ms(program.frames_between(start, start + 4))
    last = intervals_ms(program.frames_between(end - 4, end))
    return {
        "fps": len(frames) / (end - start),
        "median": statistics.median(gaps),
        "p95": percentile(gaps, 0.95),
        "worst": max(gaps),
        "over 16.7 ms": sum(gap > 16.7 for gap in gaps) / len(gaps),
        "first 4 s median": statistics.median(first),
        "last 4 s median": statistics.median(last),
    }


# --- fixtures ---------------------------------------------------------------------------------

def answer_pieces(count=PIECES):
    """`count` pieces of a long answer: words with bold and code spans, a paragraph break every
    80 pieces or so, and now and then a fenced block."""
    pieces = []
    for index in range(count):
        if index % 80 == 79:
            pieces.append("\n\n")
        elif index % 400 == 200:
            pieces.append("\n```python\nprint('step %d')\n```\n" % index)
        elif index % 17 == 5:
            pieces.append("**step %d** " % index)
        elif index % 23 == 7:
            pieces.append("`out-%d.txt` " % index)
        else:
            pieces.append("word%d " % (index % 97))
    return pieces


def many_conversations(count=200):
    """`count` conversations of 20 messages, about 6.8 MB together."""
    conversations = []
    paragraph = ("The notes list the larger changes of the release and the steps to try each "
                 "one, with the commands to run and what they should print. ") * 11
    for index in range(count):
        turns = [("user" if turn % 2 == 0 else "assistant",
                  "Turn %d of chat %d. %s" % (turn, index, paragraph)) for turn in range(20)]
        day = 1 + index % 28
        conversations.append(vexa_e2e.conversation(
            "Chat %d" % index, turns, "2026-02-%02dT%02d:%02d:00Z" % (day, index % 24, index % 60)))
    return conversations


# --- the parts --------------------------------------------------------------------------------

def part_start(args, session, results):
    conversations = many_conversations()
    newest = max(conversations, key=lambda conversation: conversation["updatedAt"])["title"]
    vexa_e2e.write_conversations(session, conversations)
    vexa_e2e.write_app_settings(session)
    folder = os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")
    results["data MB"] = os.path.getsize(os.path.join(folder, "conversations.json")) / 1e6
    software = {"QT_QUICK_BACKEND": "software", "QSG_RENDER_LOOP": "threaded"}
    for name, argv, env in (("app", [args.program], None),
                            ("control", [args.control], None),
                            ("control software", [args.control], software)):
        program = Measured(session, argv, env)
        first = program.wait_first_frame()
        time.sleep(max(0.0, program.started + 30 - time.monotonic()))
        rss = resident_mib(program.pid)
        # Idle: nothing is touched for 30 s.
        idle_start, cpu_start = time.monotonic(), cpu_seconds(program.pid)
        time.sleep(30)
        idle_end, cpu_end = time.monotonic(), cpu_seconds(program.pid)
        results[name] = {
            "first frame s": first - program.started,
            "cpu before first frame s": program.first_frame_cpu,
            "rss 30 s MiB": rss,
            "idle frames per minute": len(program.frames_between(idle_start, idle_end)) * 60 /
            (idle_end - idle_start),
            "idle cpu s per minute": (cpu_end - cpu_start) * 60 / (idle_end - idle_start),
            "render loop": program.render_loop,
        }
        program.process.terminate()
        program.process.wait(timeout=30)
    # Once more, with accessibility on (it costs the start more): when the stored conversations
    # show, found as the newest one's row over AT-SPI.
    program = Measured(session, [args.program],
                       {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
    desktop = vexa_e2e.Desktop(session)
    tree = desktop.application("VexaLumo", seconds=120)
    desktop.find(tree, "push button", newest, seconds=60)
    results["app"]["rows showing s"] = time.monotonic() - program.started
    program.process.terminate()
    program.process.wait(timeout=30)


class CpuSampler:
    """A process's CPU clock read every 50 ms, for its CPU time over any stretch afterwards."""

    def __init__(self, pid):
        self._clock = process_cpu_clock(pid)
        self._samples = []
        self._running = True
        self._thread = threading.Thread(target=self._sample, daemon=True)
        self._thread.start()

    def _sample(self):
        while self._running:
            try:
                self._samples.append((time.monotonic(), time.clock_gettime(self._clock)))
            except OSError:
                return
            time.sleep(0.05)

    def stop(self):
        self._running = False
        self._thread.join()

    def cpu_between(self, start, end):
        def at(stamp):
            times = [sampled for sampled, _ in self._samples]
            index = min(max(bisect.bisect_left(times, stamp), 1), len(times) - 1)
            (t0, c0), (t1, c1) = self._samples[index - 1], self._samples[index]
            return c0 + (c1 - c0) * (stamp - t0) / (t1 - t0) if t1 > t0 else c0
        return at(end) - at(start)


def stream_into_app(args, session, pieces):
    """The app asked a question over a "vexalumo://ask" launch, answered with `pieces` at RATE a
    second by the scripted runtime; returns the app, the stream's start and end (boot clock) and
    a CPU sampler that ran through it."""
    script = os.path.join(session.root, "script.json")
    with open(script, "w") as out:
        json.dump({"routes": {
            "POST /api/chat": [{"kind": "ndjson", "interval_ms": 1000 // RATE,
                                "events": [{"message": {"content": piece}} for piece in pieces] +
                                [{"done": True, "eval_count": len(pieces),
                                  "prompt_eval_count": 5}]}],
            "GET /api/tags": [{"body": {"models": [{"name": "llama3", "size": 1}]}}],
            "GET /api/ps": [{"body": {"models": [{"name": "llama3"}]}}],
        }}, out)
    log = os.path.join(session.root, "runtime.log")
    runtime = session._spawn(["/usr/bin/python3", os.path.join(FAKES, "fake_runtime.py"),
                              "--log", log, "--script", script],
                             stdout=subprocess.PIPE, text=True)
    port = int(runtime.stdout.readline().strip())
    vexa_e2e.write_app_settings(session, endpoints={"ollama": "http://127.0.0.1:%d" % port},
                                selectedModel="llama3")

    def logged(probe):
        try:
            with open(log, encoding="utf-8") as entries:
                return any(probe(json.loads(line)) for line in entries)
        except OSError:
            return False

    app = Measured(session, [args.program])
    app.wait_first_frame()
    time.sleep(5)
    sampler = CpuSampler(app.pid)
    subprocess.run([args.program, "vexalumo://ask?prompt=Write%20a%20long%20answer"],
                   env=session.env, timeout=60, check=True)
    vexa_e2e.wait_for("the question", lambda: logged(
        lambda entry: entry.get("path") == "/api/chat"), interval=0.005)
    start = time.monotonic()
    vexa_e2e.wait_for("the end of the stream", lambda: logged(
        lambda entry: entry.get("event") == "completed"),
        seconds=60 + 2 * len(pieces) / RATE, interval=0.005)
    end = time.monotonic()
    sampler.stop()
    return app, start, end, sampler


def part_streaming(args, session, results):
    pieces = answer_pieces()
    app, start, end, sampler = stream_into_app(args, session, pieces)
    # The first piece comes one interval after the request; the layout settles right after.
    results["app"] = stream_figures(app, start + 0.2, end)
    results["app"]["cores"] = sampler.cpu_between(start, end) / (end - start)
    app.process.terminate()
    app.process.wait(timeout=30)

    tokens = os.path.join(session.root, "pieces.json")
    with open(tokens, "w") as out:
        json.dump(pieces, out)
    for name, form in (("control plain", "plain"), ("control markdown", "markdown")):
        control = Measured(session, [args.control, "--format", form, "--tokens", tokens,
                                     "--rate", str(RATE), "--start-after", "3000"])
        started = control.event("stream started")
        cpu_start = cpu_seconds(control.pid)
        ended = control.event("stream ended", seconds=120)
        cpu_end = cpu_seconds(control.pid)
        results[name] = stream_figures(control, started + 0.2, ended)
        results[name]["cores"] = (cpu_end - cpu_start) / (ended - started)
        control.process.terminate()
        control.process.wait(timeout=30)


def part_answer(args, session, results):
    app, start, end, sampler = stream_into_app(args, session, answer_pieces(LONG_PIECES))
    results["app"] = stream_figures(app, start + 0.2, end)
    results["app"]["cores"] = sampler.cpu_between(start, end) / (end - start)
    results["app"]["first 10 s cpu s"] = sampler.cpu_between(start, start + WINDOW_S)
    results["app"]["last 10 s cpu s"] = sampler.cpu_between(end - WINDOW_S, end)
    first = intervals_ms(app.frames_between(start + 0.2, start + WINDOW_S))
    last = intervals_ms(app.frames_between(end - WINDOW_S, end))
    results["app"]["first 10 s median"] = statistics.median(first)
    results["app"]["last 10 s median"] = statistics.median(last)
    results["app"]["last 10 s p95"] = percentile(last, 0.95)
    app.process.terminate()
    app.process.wait(timeout=30)


def part_long(args, session, results):
    turns = vexa_e2e.long_conversation_messages(1000)
    vexa_e2e.write_conversations(session, [
        vexa_e2e.conversation("Fresh chat", [], "2026-03-02T10:00:00Z"),
        vexa_e2e.conversation("Long conversation", turns, "2026-03-01T10:00:00Z"),
    ])
    vexa_e2e.write_app_settings(session)
    app = Measured(session, [args.program], {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                                             "QT_ACCESSIBILITY": "1"})
    desktop = vexa_e2e.Desktop(session)
    tree = desktop.application("VexaLumo", seconds=120)
    first_text, last_text = turns[0][1], vexa_e2e.long_conversation_label(turns[-1][1])

    def shows(text, within):
        return any(desktop.shows_within(node, within)
                   for node in desktop.find_all(within, "label", text))

    def until(what, probe):
        vexa_e2e.wait_for(what, probe, seconds=60, interval=0.02)
        return time.monotonic()

    opens, scrolls, frames_after_input = [], [], []

    def settled(last_input):
        time.sleep(max(0.0, last_input + 3.2 - time.monotonic()))
        frames_after_input.append(len(app.frames_between(last_input + 1, last_input + 3)))

    long_row = desktop.find(tree, "push button", "Long conversation", seconds=60)
    fresh_row = desktop.find(tree, "push button", "Fresh chat")
    for _ in range(9):
        desktop.click(long_row)
        clicked = time.monotonic()
        messages = desktop.find(tree, "list", "Long conversation")
        opens.append(until("the first message", lambda: shows(first_text, messages)) - clicked)
        settled(clicked)
        desktop.click(fresh_row)
        settled(time.monotonic())
    desktop.click(long_row)
    messages = desktop.find(tree, "list", "Long conversation")
    until("the first message", lambda: shows(first_text, messages))
    settled(time.monotonic())

    for target, text in (("end", last_text), ("top", first_text), ("end", last_text)):
        bar = vexa_e2e.wait_for("the scroll bar",
                                lambda: desktop.vertical_scroll_bar(tree, messages))
        x, y, width, height = desktop.extents(bar)
        down = target == "end"
        desktop.drag((x + width // 2, y + (6 if down else height - 6)),
                     (x + width // 2, y + height + 60 if down else y - 60))
        released = time.monotonic()
        scrolls.append(until("the %s message" % target, lambda: shows(text, messages)) -
                       released)
        settled(released)
    results["app"] = {"open s": opens, "scroll s": scrolls,
                      "frames from 1 s after input": frames_after_input,
                      "render loop": app.render_loop}


# --- running and reporting --------------------------------------------------------------------

def run_in_own_buses(prefix, parts, argv):
    """Runs `argv(part, output)` for each of `parts` in a private session bus of its own (the
    accessibility registry is bound to one bus per process); returns the JSON each wrote to its
    `output`, by part."""
    results = {}
    with tempfile.TemporaryDirectory(prefix=prefix) as folder:
        config = os.path.join(folder, "bus.conf")
        with open(config, "w") as out:
            out.write(vexa_e2e.BUS_CONFIG)
        for part in parts:
            output = os.path.join(folder, part + ".json")
            subprocess.run(["dbus-run-session", "--config-file=" + config, "--"] +
                           argv(part, output), check=True)
            with open(output) as data:
                results[part] = json.load(data)
    return results


def run_part(args, part, output):
    results = {}
    Measured.logs = args.logs
    with vexa_e2e.Session() as session:
        {"start": part_start, "streaming": part_streaming, "answer": part_answer,
         "long": part_long}[part](
            args, session, results)
    with open(output, "w") as out:
        json.dump(results, out)


def ratio(value, reference):
    return value / reference if reference else float("inf")


def report(results):
    def row(goal, figure, reference, value, ref, limit, met):
        print("| %s | %s | %s | %s | %s |" % (
            goal, figure, reference, "%.2fx" % ratio(value, ref) if ref else "-",
            ("yes" if met else "no") + (" (%s)" % limit if limit else "")))

    print("| goal | app | control | ratio | goal met |")
    print("|---|---|---|---|---|")
    if "streaming" in results:
        s = results["streaming"]
        app, md, plain = s["app"], s["control markdown"], s["control plain"]
        row("streaming: median frame interval", "%.1f ms (%.0f fps)" % (app["median"], app["fps"]),
            "Markdown %.1f ms (%.0f fps); plain %.1f ms (%.0f fps)" % (
                md["median"], md["fps"], plain["median"], plain["fps"]),
            app["median"], md["median"], "at most 1.2x", app["median"] <= 1.2 * md["median"])
        row("streaming: p95 frame interval", "%.1f ms (worst %.0f)" % (app["p95"], app["worst"]),
            "Markdown %.1f ms (worst %.0f)" % (md["p95"], md["worst"]), app["p95"], md["p95"],
            "at most 2x", app["p95"] <= 2 * md["p95"])
        row("streaming: last 4 s against first 4 s (median)",
            "%.1f / %.1f ms" % (app["last 4 s median"], app["first 4 s median"]),
            "Markdown %.1f / %.1f ms" % (md["last 4 s median"], md["first 4 s median"]),
            app["last 4 s median"], app["first 4 s median"], "at most 1.2x",
            app["last 4 s median"] <= 1.2 * app["first 4 s median"])
        row("streaming: CPU", "%.2f cores" % app["cores"], "Markdown %.2f cores" % md["cores"],
            app["cores"], md["cores"], "information", True)
    if "answer" in results:
        app = results["answer"]["app"]
        row("long answer (%s pieces): CPU in the last 10 s against the first 10 s" % (
            format(LONG_PIECES, ",")), "%.2f / %.2f s" % (
            app["last 10 s cpu s"], app["first 10 s cpu s"]), "-", app["last 10 s cpu s"],
            app["first 10 s cpu s"], "at most 1.3x",
            app["last 10 s cpu s"] <= 1.3 * app["first 10 s cpu s"])
        row("long answer: median frame interval, last 10 s / first 10 s",
            "%.1f / %.1f ms (p95 of the last %.1f)" % (
                app["last 10 s median"], app["first 10 s median"], app["last 10 s p95"]), "-",
            app["last 10 s median"], app["first 10 s median"], "at most 1.2x",
            app["last 10 s median"] <= 1.2 * app["first 10 s median"])
        row("long answer: CPU", "%.2f cores" % app["cores"], "-", 0, 0, "information", True)
    if "long" in results:
        app = results["long"]["app"]
        row("1,000 messages: first rows showing after each open (worst of %d)" % len(
            app["open s"]), "%.2f s" % max(app["open s"]), "goal 1 s", max(app["open s"]), 1.0,
            "at most 1 s", max(app["open s"]) <= 1.0)
        row("1,000 messages: end, top and end showing after the drag (worst)",
            "%.2f s" % max(app["scroll s"]), "goal 1 s", max(app["scroll s"]), 1.0, "at most 1 s",
            max(app["scroll s"]) <= 1.0)
        row("1,000 messages: frames drawn 1 to 3 s after an input (most)",
            "%d" % max(app["frames from 1 s after input"]), "0", 0, 0, "none",
            max(app["frames from 1 s after input"]) == 0)
    if "start" in results:
        s = results["start"]
        app, control, software = s["app"], s["control"], s["control software"]
        row("start with 200 conversations (%.1f MB): CPU before the first frame" % s["data MB"],
            "%.2f s" % app["cpu before first frame s"],
            "%.2f s" % control["cpu before first frame s"], app["cpu before first frame s"],
            control["cpu before first frame s"], "at most 1.5x",
            app["cpu before first frame s"] <= 1.5 * control["cpu before first frame s"])
        row("the same, against the control on the software renderer",
            "%.2f s" % app["cpu before first frame s"],
            "%.2f s" % software["cpu before first frame s"], app["cpu before first frame s"],
            software["cpu before first frame s"], "information", True)
        row("start: first frame after launch", "%.2f s" % app["first frame s"],
            "%.2f s" % control["first frame s"], app["first frame s"], control["first frame s"],
            "information", True)
        row("start: the stored conversations' rows showing (AT-SPI)",
            "%.2f s" % app["rows showing s"], "-", 0, 0, "information", True)
        row("resident memory 30 s after start", "%.0f MiB" % app["rss 30 s MiB"],
            "%.0f MiB" % control["rss 30 s MiB"], app["rss 30 s MiB"], control["rss 30 s MiB"],
            "at most 200 MB", app["rss 30 s MiB"] * 1.048576 <= 200)
        row("the same, against the control on the software renderer",
            "%.0f MiB" % app["rss 30 s MiB"], "%.0f MiB" % software["rss 30 s MiB"],
            app["rss 30 s MiB"], software["rss 30 s MiB"], "information", True)
        row("idle: frames drawn per minute", "%.0f" % app["idle frames per minute"],
            "%.0f" % control["idle frames per minute"], 0, 0, "none",
            app["idle frames per minute"] == 0)
        row("idle: CPU per minute", "%.3f s" % app["idle cpu s per minute"],
            "%.3f s" % control["idle cpu s per minute"], app["idle cpu s per minute"],
            control["idle cpu s per minute"], "under 0.2 s",
            app["idle cpu s per minute"] < 0.2)
        print()
        print("render loop: app %s, control %s, control on the software renderer %s" % (
            app["render loop"], control["render loop"], software["render loop"]))
    print()
    print(json.dumps(results, indent=1))


def main():
    import argparse

    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--program", required=True)
    parser.add_argument("--control", required=True)
    parser.add_argument("--only", default=",".join(PARTS))
    parser.add_argument("--logs", help="a folder to keep the programs' logs in")
    parser.add_argument("--part")
    parser.add_argument("--output")
    args = parser.parse_args()
    if args.part:
        run_part(args, args.part, args.output)
        return
    vexa_e2e.require_tools()
    report(run_in_own_buses("app-bench-", args.only.split(","), lambda part, output: [
        sys.executable, os.path.abspath(__file__), "--program", os.path.abspath(args.program),
        "--control", os.path.abspath(args.control), "--part", part, "--output", output] +
        (["--logs", os.path.abspath(args.logs)] if args.logs else [])))


if __name__ == "__main__":
    main()
