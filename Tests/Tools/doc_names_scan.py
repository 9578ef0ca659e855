"""Checks that the code names a document writes in backticks are still the sources' names, and
that the source files and folders it names are there, so that a renamed or removed constant,
type or function cannot stay in the document unnoticed.

    doc_names_scan.py SOURCE_ROOT DOCUMENT...

Which backticked spans are names: an identifier or a qualified one (`LumoRAGChunkTable::kRowBytes`),
also after "struct " or "class " and before "()". Byte values and examples (`0xFFFFFFFF`,
`03 01 02`), refusal texts (`bad text`), expressions and data file names are not names, and
neither are the words in NOT_CODE below. A span that ends in .hpp, .cpp, .{hpp,cpp} or / is a
source path.

What a name must be: each of its parts a whole word of the code under SOURCE_ROOT/Sources, with
comments left out (string literals count: JSON keys and magic values live there). A qualified
name must also appear as it is written, or its last part must stand, not qualified by another
scope, inside the braces of a class, struct or namespace named as the part before it. A source
path must end the path of a file or folder under Sources.
"""

import os
import re
import sys

# Words a document writes in backticks that are not the code's, each with why it keeps them.
NOT_CODE = {
    "u8": "the format's notation for a fixed-width number",
    "u32": "the format's notation for a fixed-width number",
    "u64": "the format's notation for a fixed-width number",
    "i64": "the format's notation for a fixed-width number",
    "f64": "the format's notation for a binary64 number",
    "str": "the format's notation for a length-prefixed text",
    "varint": "the format's notation for an LEB128 number",
    "V": "the first byte of the magic",
    "startState": "a key older builds wrote into .rag-stamp, named so a reader knows it is ignored",
}

SOURCE_SUFFIXES = (".hpp", ".cpp", ".hpp.in")
NAME = re.compile(r"[A-Za-z_]\w*(?:::[A-Za-z_]\w*)*")
SOURCE_PATH = re.compile(r"[\w./-]*(?:\.hpp|\.cpp|\.\{hpp,cpp\}|/)")

# Comments, and the literals inside which "//" or "/*" open none. A char literal is short, so a
# digit separator (1'000'000) cannot pair with a quote further on.
CODE_PARTS = re.compile(
    r"""(?P<comment>//[^\n]*|/\*.*?\*/)"""
    r"""|(?<![\w])(?:u8|u|U|L)?R"(?P<delimiter>[^(\s"\\]{0,16})\(.*?\)(?P=delimiter)\""""
    r"""|"(?:\\.|[^"\\\n])*\""""
    r"""|'(?:\\[^'\n]{1,9}|[^'\\\n]{1,4})'""",
    re.DOTALL,
)


def without_comments(text):
    return CODE_PARTS.sub(lambda part: " " if part.group("comment") else part.group(0), text)


def without_literals(code):
    """The code with every literal emptied, so that its braces are the code's own."""
    return CODE_PARTS.sub(lambda part: '""', code)


def read_sources(root):
    """{path relative to root: the code without comments} of every C++ source under Sources."""
    sources = {}
    for folder, _, files in os.walk(os.path.join(root, "Sources")):
        for name in sorted(files):
            if name.endswith(SOURCE_SUFFIXES):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    sources[os.path.relpath(path, root)] = without_comments(source.read())
    return sources


def scope_bodies(code, scope):
    """The text between the braces of each class, struct or namespace `scope` in `code`."""
    opening = re.compile(
        r"\b(?:class|struct|namespace)\s+(?:\w+::)*%s\b(?!::)[^;{}()]*\{" % re.escape(scope))
    for match in opening.finditer(code):
        depth, at = 1, match.end()
        while depth and at < len(code):
            depth += {"{": 1, "}": -1}.get(code[at], 0)
            at += 1
        yield code[match.end():at]


def backticked_spans(markdown):
    """(line number, text) of every inline code span outside fenced blocks."""
    spans = []
    fenced = False
    for number, line in enumerate(markdown.splitlines(), 1):
        if line.lstrip().startswith("```"):
            fenced = not fenced
            continue
        if not fenced:
            spans.extend((number, span) for span in re.findall(r"`([^`]+)`", line))
    return spans


def name_of(span):
    """The name a span writes, or None when it is not a name."""
    text = re.sub(r"^(?:struct|class|enum class|namespace) ", "", span.strip())
    text = text[:-2] if text.endswith("()") else text
    return text if NAME.fullmatch(text) else None


class Sources:
    def __init__(self, root):
        self.code = read_sources(root)
        self.skeletons = [without_literals(text) for text in self.code.values()]
        self.words = set()
        for text in self.code.values():
            self.words.update(re.findall(r"\w+", text))
        self.paths = [path.replace(os.sep, "/") for path in self.code]
        self.folders = set()
        for path in self.paths:
            while "/" in path:
                path = path.rsplit("/", 1)[0]
                self.folders.add(path + "/")

    def has_name(self, name):
        parts = name.split("::")
        if not all(part in self.words for part in parts):
            return False
        written = re.compile(r"\b%s\b" % re.escape(name))
        if len(parts) == 1 or any(written.search(text) for text in self.code.values()):
            return True
        scope, member = parts[-2], parts[-1]
        member_word = re.compile(r"(?<!::)\b%s\b" % re.escape(member))
        return any(member_word.search(body)
                   for skeleton in self.skeletons for body in scope_bodies(skeleton, scope))

    def has_path(self, path):
        if path.endswith("/"):
            return any(("/" + folder).endswith("/" + path) for folder in self.folders)
        names = ([path[:-len("{hpp,cpp}")] + suffix for suffix in ("hpp", "cpp")]
                 if path.endswith(".{hpp,cpp}") else [path])
        return all(any(("/" + each).endswith("/" + name) for each in self.paths)
                   for name in names)


def faults(sources, markdown):
    for number, span in backticked_spans(markdown):
        if span in NOT_CODE:
            continue
        if SOURCE_PATH.fullmatch(span):
            if not sources.has_path(span):
                yield number, span, "no such source file or folder"
            continue
        name = name_of(span)
        if name is not None and not sources.has_name(name):
            yield number, span, "not a name in the sources"


def main():
    root, documents = sys.argv[1], sys.argv[2:]
    if not documents:
        sys.exit("usage: doc_names_scan.py SOURCE_ROOT DOCUMENT...")
    sources = Sources(root)
    found = 0
    for document in documents:
        with open(os.path.join(root, document), encoding="utf-8") as text:
            for number, span, why in faults(sources, text.read()):
                print("%s:%d: `%s`: %s" % (document, number, span, why))
                found += 1
    print("doc names: %d fault(s)" % found)
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
