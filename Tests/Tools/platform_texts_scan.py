"""Reads every string literal of the sources (C++ and QML) and every text of the bundled
resources, in all their languages, and fails on one that tells a Linux user about a macOS key,
program or machine: a view in a state no offscreen walk reaches still shows only what the code
holds. Identifiers that are not texts (stored keys, notification names) are listed below.

    platform_texts_scan.py SOURCE_ROOT
"""

import json
import os
import sys

FORBIDDEN = ("⌘", "⌥", "⌃", "macOS", "Finder", "Dock", "Apple Silicon")

# Literals that no user reads, each with why it keeps its word.
NOT_TEXTS = {
    "hideDockIcon": "the settings file's key, shared with the command-line client",
    "hideDockIconRow": "an objectName for tests",
    "isDockedInsideVexaTask": "a key of the suite's live records",
    "isFocusDockedInside": "a key of the suite's live records",
    "com.trelvin.suite.focusDockHover": "a suite notification name",
    "taskDockFocusHUD": "a suite command's raw value",
    "VexaFinder": "a sibling app's name",
    # The name of a kind of server, which may run on another machine.
    "MLX Server (Apple Silicon)": "a provider's name",
}


def string_literals(text):
    """The contents of the double- and single-quoted and raw string literals of C++ or QML
    source, comments left out."""
    literals = []
    index, end = 0, len(text)
    while index < end:
        char = text[index]
        if text.startswith("//", index):
            index = text.find("\n", index)
            index = end if index < 0 else index
        elif text.startswith("/*", index):
            index = text.find("*/", index + 2)
            index = end if index < 0 else index + 2
        elif text.startswith('R"', index) and (index == 0 or not text[index - 1].isalnum()):
            open_paren = text.find("(", index)
            delimiter = ")" + text[index + 2:open_paren] + '"'
            close = text.find(delimiter, open_paren)
            literals.append(text[open_paren + 1:close])
            index = close + len(delimiter)
        elif char == "'" and index > 0 and text[index - 1].isalnum():
            index += 1  # a C++ digit separator: 1'000
        elif char in "\"'`":
            start, index = index + 1, index + 1
            while index < end and text[index] != char:
                index += 2 if text[index] == "\\" else 1
            literals.append(text[start:index])
            index += 1
        else:
            index += 1
    return literals


def source_string_literals(root):
    """(path, literal) for every string literal of the C++ and QML files under root/Sources."""
    for folder, _, files in os.walk(os.path.join(root, "Sources")):
        for name in sorted(files):
            if not name.endswith((".cpp", ".hpp", ".qml")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as source:
                for text in string_literals(source.read()):
                    yield path, text


def json_texts(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for key, item in value.items():
            yield key
            yield from json_texts(item)
    elif isinstance(value, list):
        for item in value:
            yield from json_texts(item)


def faults(texts):
    for text in texts:
        rest = text
        for allowed in NOT_TEXTS:
            rest = rest.replace(allowed, "")
        for word in FORBIDDEN:
            if word in rest:
                yield word, text


def main():
    root = sys.argv[1]
    found = []
    for path, literal in source_string_literals(root):
        for word, text in faults([literal]):
            found.append("%s: %r in %r" % (os.path.relpath(path, root), word, text))
    for folder, _, files in os.walk(os.path.join(root, "Resources")):
        for name in sorted(files):
            if not name.endswith((".json", ".jsonl")):
                continue
            path = os.path.join(folder, name)
            with open(path, encoding="utf-8") as data:
                if name.endswith(".json"):
                    values = [json.load(data)]
                else:
                    values = [json.loads(line) for line in data if line.strip()]
            for value in values:
                for word, text in faults(json_texts(value)):
                    found.append("%s: %r in %r" % (os.path.relpath(path, root), word, text))
    for line in found:
        print("platform texts: " + line)
    print("platform texts: %d fault(s)" % len(found))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
