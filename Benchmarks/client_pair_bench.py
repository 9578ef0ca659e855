#!/usr/bin/python3
"""client_pair_bench: two builds of the command-line client, side by side, on the same knowledge
base: what a change costs the commands a user runs over it.

  /usr/bin/python3 Benchmarks/client_pair_bench.py --before OLD/vexalumo --after build/bin/vexalumo \\
      --data DATA_HOME [--rounds 9] [--cpus 13,14]

DATA_HOME is an XDG data folder holding Trelvin/VexaLumo, made by either client. It is copied once
for each build (each keeps its own cache, as the builds may write the cache in other forms), and
each copy is read once by its build (`search`, then `status`) before anything is timed. Then, in
alternating rounds, each build runs, as a whole process pinned to --cpus:
- an unchanged re-index of the newest collection and of the oldest (their first root folders);
- an add of one small new file as a collection of its own;
- a search for a common and for a rare term.
Each figure is the median of the rounds, with its spread, and the ratio after / before of the
medians.
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def run(program, home, args, cpus):
    env = dict(os.environ, XDG_DATA_HOME=home["data"], XDG_CONFIG_HOME=home["config"],
               HOME=home["root"])
    command = ([shutil.which("taskset"), "-c", cpus] if cpus else []) + [program] + args
    start = time.monotonic()
    done = subprocess.run(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    seconds = time.monotonic() - start
    if done.returncode != 0:
        sys.exit("client_pair_bench: %s %s failed: %s" % (program, args, done.stderr.decode()))
    return seconds


def roots_of(home):
    path = os.path.join(home["data"], "Trelvin", "VexaLumo", "rag-collections.json")
    with open(path) as collections:
        listed = json.load(collections)
    # The newest first, as the files list them.
    return [c["rootPaths"][0] for c in listed if c.get("rootPaths")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--before", required=True)
    parser.add_argument("--after", required=True)
    parser.add_argument("--data", required=True, help="an XDG data folder with Trelvin/VexaLumo")
    parser.add_argument("--rounds", type=int, default=9)
    parser.add_argument("--cpus", default="")
    parser.add_argument("--only", default="",
                        help="run only the figures whose names hold this text")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="client-pair-bench.")
    try:
        homes = {}
        for side in ("before", "after"):
            root = os.path.join(work, side)
            home = {"root": root, "data": os.path.join(root, "data"),
                    "config": os.path.join(root, "config")}
            os.makedirs(home["config"])
            shutil.copytree(options.data, home["data"], symlinks=True)
            homes[side] = home
        programs = {"before": options.before, "after": options.after}
        # A search makes the cache in the build's own form; `status` then notes what the files
        # hold, so that the timed searches read no collections file.
        for side in programs:
            run(programs[side], homes[side], ["search", "license"], options.cpus)
            run(programs[side], homes[side], ["status"], options.cpus)
        roots = roots_of(homes["before"])
        actions = {
            "re-index, newest collection": lambda n: ["index", roots[0]],
            "re-index, oldest collection": lambda n: ["index", roots[-1]],
            "add one small file": None,
            "search, a common term": lambda n: ["search", "license"],
            "search, a rare term": lambda n: ["search", "zlib compression"],
        }
        actions = {a: f for a, f in actions.items() if options.only in a}
        times = {a: {s: [] for s in programs} for a in actions}
        for round_number in range(options.rounds):
            for action, args_of in actions.items():
                for side in (("before", "after") if round_number % 2 == 0 else ("after", "before")):
                    if args_of is None:
                        folder = os.path.join(homes[side]["root"], "small%d" % round_number)
                        os.makedirs(folder)
                        with open(os.path.join(folder, "note.txt"), "w") as note:
                            note.write("a small note %d\n" % round_number)
                        args = ["index", folder]
                    else:
                        args = args_of(round_number)
                    seconds = run(programs[side], homes[side], args, options.cpus)
                    times[action][side].append(seconds)

        print("client_pair_bench: %d rounds%s; before %s, after %s" % (
            options.rounds, " on cpus " + options.cpus if options.cpus else "", options.before,
            options.after))
        for action in actions:
            before = times[action]["before"]
            after = times[action]["after"]
            print("%-30s before %8.1f ms (%.1f to %.1f)   after %8.1f ms (%.1f to %.1f)   "
                  "after / before %.2fx" % (
                      action, 1000 * statistics.median(before), 1000 * min(before),
                      1000 * max(before), 1000 * statistics.median(after), 1000 * min(after),
                      1000 * max(after), statistics.median(after) / statistics.median(before)))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
