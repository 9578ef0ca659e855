"""The desktop entry that `make run` and `make install` put in place: a "vexalumo:" link handler
that starts the given program with the opened URLs and files (%U), quoted so that a path with
spaces or shell characters still names that program."""

import os
import subprocess
import sys
import tempfile

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "install-desktop-entry")


def entry_values(path):
    values = {}
    with open(path, encoding="utf-8") as entry:
        for line in entry.read().splitlines()[1:]:
            key, _, value = line.partition("=")
            values[key] = value
    return values


def main():
    failures = 0
    with tempfile.TemporaryDirectory(prefix="vexa-entry-") as root:
        env = dict(os.environ, HOME=root, XDG_DATA_HOME=os.path.join(root, "data"),
                   XDG_CONFIG_HOME=os.path.join(root, "config"))
        # program folder, the Exec value the entry must carry
        cases = [
            ("bin", '"%s/bin/VexaLumo" %%U' % root),
            ('odd $dir "quoted" `x`', '"%s/odd \\\\$dir \\\\"quoted\\\\" \\\\`x\\\\`/VexaLumo" %%U'
             % root),
        ]
        for folder, want in cases:
            program = os.path.join(root, folder, "VexaLumo")
            os.makedirs(os.path.dirname(program), exist_ok=True)
            with open(program, "w") as out:
                out.write("#!/bin/sh\n")
            os.chmod(program, 0o755)
            subprocess.run([SCRIPT, program], env=env, check=True, stdout=subprocess.DEVNULL)
            values = entry_values(os.path.join(root, "data", "applications", "vexalumo.desktop"))
            checks = {"Exec": want, "MimeType": "x-scheme-handler/vexalumo;",
                      "Type": "Application", "Name": "VexaLumo"}
            for key, value in checks.items():
                if values.get(key) != value:
                    print("desktop entry for %r: %s is %r, want %r" % (folder, key,
                                                                      values.get(key), value))
                    failures += 1
        # Something that is not an executable program is refused, and no entry is written.
        refused = subprocess.run([SCRIPT, os.path.join(root, "missing")], env=env,
                                 capture_output=True)
        if refused.returncode != 2:
            print("a missing program was not refused: %d" % refused.returncode)
            failures += 1
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
