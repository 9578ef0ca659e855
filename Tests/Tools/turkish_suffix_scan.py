"""Reads every string literal of the sources (C++ and QML) and fails on a suffix written after a
product name, as Turkish does ("VexaLumo'yu", "ReriDevev'den"), that does not follow the name's
sound: a buffer consonant after a final vowel and none after a consonant, "t" for "d" only after
a voiceless consonant, and the vowel harmony of the name's last spoken vowel. A product name met
with a suffix but missing from the table below is a fault too: its sound has to be written down.

    turkish_suffix_scan.py SOURCE_ROOT
"""

import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from platform_texts_scan import source_string_literals  # noqa: E402

# How each name ends when spoken: its last vowel and its last sound ("vowel", "voiced" or
# "voiceless"). Names read as English words take the vowel they are spoken with.
SOUNDS = {
    "VexaLumo": ("o", "vowel"),
    "vexalumo": ("o", "vowel"),
    "Stüdyo": ("o", "vowel"),
    "Trelvin": ("i", "voiced"),
    "VexaKill": ("i", "voiced"),
    "VexaMail": ("e", "voiced"),  # "meyl"
    "VexaRead": ("i", "voiced"),  # "riid"
    "ReriDevev": ("e", "voiced"),
    "RodeDOZ": ("o", "voiced"),
    "Ollama": ("a", "vowel"),
}

VOWELS = "aeıioöuü"
FRONT = "eiöü"
ROUNDED = "oöuü"
HIGH = "ıiuü"

# A product name of the suite (or a runtime it speaks to) with an apostrophe and a suffix.
SUFFIXED = re.compile(r"(?<![\w])((?:[Vv]exa|Reri|Rode)\w+|Trelvin|Ollama|Stüdyo)['’]([a-zçğıöşü]+)")

# English contractions and possessives that follow names in English texts.
ENGLISH = {"s", "ll", "re", "ve", "d", "m", "t"}


def suffix_fault(name, suffix):
    """Why `suffix` does not fit after `name`, or None."""
    if suffix in ENGLISH:
        return None
    if name not in SOUNDS:
        return "no sound for this name in the table"
    last_vowel, ending = SOUNDS[name]
    first = suffix[0]
    if ending == "vowel" and first in VOWELS:
        return "a name ending in a vowel needs a buffer consonant"
    if ending != "vowel" and first in "yns" and len(suffix) > 1 and suffix[1] in VOWELS:
        return "a buffer consonant after a name ending in a consonant"
    if ending == "voiceless" and first == "d":
        return "'d' after a voiceless consonant is 't'"
    if ending != "voiceless" and first == "t" and len(suffix) > 1 and suffix[1] in VOWELS:
        return "'t' after a voiced sound is 'd'"
    vowel = next((char for char in suffix if char in VOWELS), None)
    if vowel is None:
        return None
    if (vowel in FRONT) != (last_vowel in FRONT):
        return "front and back vowels do not match"
    if vowel in HIGH and (vowel in ROUNDED) != (last_vowel in ROUNDED):
        return "rounded and unrounded vowels do not match"
    return None


def main():
    root = sys.argv[1]
    found = []
    for path, text in source_string_literals(root):
        for match in SUFFIXED.finditer(text):
            why = suffix_fault(match.group(1), match.group(2))
            if why:
                found.append("%s: %r in %r: %s" % (
                    os.path.relpath(path, root), match.group(0), text, why))
    for line in found:
        print("turkish suffixes: " + line)
    print("turkish suffixes: %d fault(s)" % len(found))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
