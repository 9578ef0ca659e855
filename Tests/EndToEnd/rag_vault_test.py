"""The retrieval vault tab as a user meets it. What the command-line client indexed before the
app started is listed at once; a folder "docs" of three files is picked with "Index Folder /
PDF…" and indexed into a card that reads "3 files" and "Active", with the run's toast; the
command-line client finds it; the document filter, the chunk inspector's copy and the
playground find its files; a re-index reports "0 updated, 3 unchanged" and keeps the card's id and
place; its delete leaves no trace in rag-collections.json or conversations.json. Once per interface
language."""

import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402

CASES = [
    ("en", {"index": "Index Folder / PDF…", "folder": "Folder", "accept": "Index Offline",
            "files": "3 files", "active": "Active", "reindex": "Re-index",
            "remove": "Remove RAG collection", "removed": "Removed RAG collection",
            "filter": "Filter documents…", "copy": "Copy",
            "query": "Test retrieval query against local files (English or Turkish)…",
            "search": "Search",
            "report": r"Indexed 'docs': (\d+) updated, (\d+) unchanged, (\d+) chunks"}),
    ("tr", {"index": "Klasör / PDF İndeksle…", "folder": "Klasör",
            "accept": "Çevrimdışı İndeksle", "files": "3 dosya", "active": "Aktif",
            "reindex": "Yenile", "remove": "RAG koleksiyonunu sil",
            "removed": "RAG koleksiyonu silindi",
            "filter": "Dokümanları filtrele…", "copy": "Kopyala",
            "query": "Yerel dosyalarda arama sorgusu test et (Türkçe veya İngilizce)…",
            "search": "Ara",
            "report": r"'docs' indekslendi: (\d+) güncel, (\d+) değişmedi, (\d+) parça"}),
]


def data_file(session, name):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo", name)


def read_json(session, name):
    try:
        with open(data_file(session, name), encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def cli(session, program, *arguments):
    vexalumo = os.path.join(os.path.dirname(program), "vexalumo")
    result = subprocess.run([vexalumo] + list(arguments) + ["--json"], env=session.env,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, (arguments, result.stdout, result.stderr)
    return json.loads(result.stdout)


def report(desktop, app, pattern):
    """The toast that matches `pattern`, as its numbers."""
    def shown():
        for label in desktop.find_all(app, "alert"):
            match = re.fullmatch(pattern, label.name or "")
            if match:
                return tuple(int(group) for group in match.groups())
        return None

    return vexa_e2e.wait_for("the toast " + pattern, shown, seconds=90)


def topmost(desktop, app, role, name):
    """The first of several like-named controls on screen: the top card's."""
    nodes = vexa_e2e.wait_for("%s \"%s\"" % (role, name), lambda: [
        node for node in desktop.find_all(app, role, name) if desktop.on_screen(node)])
    return min(nodes, key=lambda node: desktop.extents(node)[1])


def check(program, language, texts):
    with vexa_e2e.Session() as session:
        vexa_e2e.write_app_settings(session, language=language)
        notes = os.path.join(session.root, "notes")
        docs = os.path.join(session.root, "docs")
        os.makedirs(notes)
        os.makedirs(docs)
        with open(os.path.join(notes, "tides.txt"), "w") as out:
            out.write("Spring tides follow the new and the full moon.\n")
        for name, text in (("alpha.md", "# Alpha\nAzure lagoons glitter at dawn.\n"),
                           ("beta.txt", "Basalt columns rise above the bay.\n"),
                           ("gamma.md", "Cedar forests cover the northern ridge.\n")):
            with open(os.path.join(docs, name), "w") as out:
                out.write(text)
        # Indexed by the command-line client before the app starts.
        cli(session, program, "index", notes, "--name", "tide notes")

        session.start([program])
        desktop = vexa_e2e.Desktop(session)
        app = desktop.application("VexaLumo")
        desktop.click(desktop.find(app, "radio button", "RAG", seconds=60))
        desktop.find(app, "push button", "tide notes")

        desktop.click(desktop.find(app, "push button", texts["index"]))
        path = desktop.find(app, "text", texts["folder"])
        desktop.click(path)
        desktop.xdotool("key", "ctrl+a")
        desktop.type_text(session.root)
        desktop.xdotool("key", "Return")
        # The picker's entries read as list items; a click ticks one.
        desktop.click(desktop.find(app, "list item", "docs"))
        desktop.click(desktop.find(app, "push button", texts["accept"]))

        updated, unchanged, chunks = report(desktop, app, texts["report"])
        assert (updated, unchanged) == (3, 0), (updated, unchanged)
        desktop.find(app, "label", texts["files"])
        desktop.find(app, "push button", texts["active"])
        collections = vexa_e2e.wait_for(
            "docs in rag-collections.json",
            lambda: (lambda stored: stored if stored and stored[0]["name"] == "docs" else None)(
                read_json(session, "rag-collections.json")))
        docs_id = collections[0]["id"]
        assert [c["name"] for c in collections] == ["docs", "tide notes"], collections
        stored_chunks = [c for c in read_json(session, "rag-chunks.json")
                         if c["collectionID"] == docs_id]
        assert len(stored_chunks) == chunks, (len(stored_chunks), chunks)
        # The chat the run attached to is saved by the studio's writer, after the run's own save.
        vexa_e2e.wait_for("docs active in conversations.json", lambda: any(
            docs_id in c["activeCollectionIDs"]
            for c in read_json(session, "conversations.json") or []))

        # What the app indexed, the command-line client finds.
        found = cli(session, program, "search", "basalt", "columns")
        assert any(c["documentTitle"] == "beta.txt" for c in found["citations"]), found

        # The documents of "docs", filtered as typed: only beta.txt, one of three. The list
        # changes with the first letter; the field keeps the focus and every key after it.
        field = desktop.find(app, "text", texts["filter"])
        desktop.click(field)
        desktop.type_text("  BETA ")
        desktop.find(app, "label", "1/3")
        vexa_e2e.wait_for("the filter holding every key typed",
                          lambda: desktop.text_of(field) == "  BETA ")
        vexa_e2e.wait_for("beta.txt alone in the list", lambda: [
            node.name for node in desktop.find_all(app, "push button")
            if node.name in ("alpha.md", "beta.txt", "gamma.md") and desktop.on_screen(node)] == [
                "beta.txt"])

        # Its chunks in the inspector; Copy takes the whole chunk (its "Copied" mark lasts less
        # than a tree walk may take on a busy machine: the view tests read it); Escape closes
        # the sheet.
        desktop.click(desktop.find(app, "push button", "beta.txt"))
        desktop.find(app, "label", "#1")
        desktop.click(desktop.find(app, "push button", texts["copy"]))
        desktop.xdotool("key", "Escape")
        vexa_e2e.wait_for("the inspector closed", lambda: not [
            node for node in desktop.find_all(app, "push button", texts["copy"])
            if desktop.on_screen(node)])

        # The copied chunk pasted into the playground and searched with Return finds its file;
        # a blank query clears the hits.
        content = next(c["content"] for c in read_json(session, "rag-chunks.json")
                       if c["fileName"] == "beta.txt")
        query = desktop.find(app, "text", texts["query"])
        desktop.click(query)
        desktop.xdotool("key", "ctrl+v")
        vexa_e2e.wait_for("the chunk pasted", lambda: desktop.text_of(query) == content.strip())
        desktop.xdotool("key", "Return")
        desktop.find(app, "label", "[1] beta.txt")
        assert any(re.fullmatch(r"Score \d\.\d\d", node.name or "")
                   for node in desktop.find_all(app, "label")), "no score shown"
        desktop.xdotool("key", "ctrl+a")
        desktop.type_text("   ")
        desktop.click(desktop.find(app, "push button", texts["search"]))
        vexa_e2e.wait_for("the hits cleared",
                          lambda: not desktop.find_all(app, "label", "[1] beta.txt"))

        desktop.click(topmost(desktop, app, "push button", texts["reindex"]))
        assert report(desktop, app, texts["report"].replace(r"(\d+) updated", "(0) updated")
                      .replace(r"(\d+) güncel", "(0) güncel"))[:2] == (0, 3)
        # The same id in the same place, on screen and on disk.
        desktop.find(app, "label", texts["files"])
        vexa_e2e.wait_for("docs first in rag-collections.json", lambda: [
            c["id"] for c in read_json(session, "rag-collections.json") or []] == [
                docs_id, collections[1]["id"]])

        desktop.click(topmost(desktop, app, "push button", texts["remove"]))
        desktop.find(app, "alert", texts["removed"])

        def gone():
            stored = read_json(session, "rag-collections.json")
            chats = read_json(session, "conversations.json")
            if stored is None or chats is None:
                return False
            return (all(c["id"] != docs_id for c in stored) and
                    all(docs_id not in c["activeCollectionIDs"] for c in chats))

        vexa_e2e.wait_for("docs gone from rag-collections.json and conversations.json", gone)
        assert [c["name"] for c in read_json(session, "rag-collections.json")] == ["tide notes"]


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
