"""The knowledge base's files changed under the running app by another program, as a user's
machine meets it. Three folders are indexed with the command-line client before the app starts;
the RAG tab's playground finds two files of one of them and the chunk inspector shows a third's
chunk. Then, in a fresh app each:
- the search-index cache emptied, or cut to half: the app lives, the playground finds the same
  hits and the inspector the same chunk, and no notice tells of a cache nobody needs to know of;
- rag-chunks.json cut to half: the app lives, the search finds nothing and the lasting notice
  names the file and its folder (in English and in Turkish); its bytes written back and the
  client's index run make the next search find the hits again, and the notice goes;
- 128 random bytes written into rag-chunks.json: the same notice and no chunks; a good copy put
  back by a rename, as a restore from a backup or a sync tool does, with no client run and no
  notice of a change: every chunk shows again, the search finds its hits and the notice goes;
- rag-collections.json replaced by a rename with a copy in which a collection has another
  name: the collection shows under its new name, with its chunks;
- rag-chunks.json rewritten in place with leading spaces: the same hits, read from it anew, and
  no notice, as nothing it holds is lost;
- a chat grounded in the collection, sent after the cache was emptied: the request the scripted
  runtime receives carries the grounding with the file's text;
- every record of rag-chunks.json with a field more (as a later version may write them) and no
  cache, the app started with its gateway on: a grounded gateway request over every collection is
  answered with the file cited, and the app lives on to answer the playground's search.
"""

import json
import os
import re
import subprocess
import sys
import urllib.error
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import vexa_e2e  # noqa: E402
from app_shell_test import free_port  # noqa: E402

# Three collections of distinct words; the one searched holds three files, two of which match
# the query and a third that the inspector opens, so its chunk is never a hit's excerpt too.
FOLDERS = {
    "orchard": {"pears.txt": "Pear trees blossom beside the cider press.",
                "apples.txt": "Apple crates are stacked in the cool barn.",
                "bees.txt": "Bee hives hum between the plum rows."},
    "quarry": {"granite.txt": "Granite blocks are split with iron wedges.",
               "chalk.txt": "Chalk dust settles on the cutters' boots."},
    "harbour": {"lantern.txt": "Lighthouse keepers polish the brass lantern every dusk.",
                "boats.txt": "Fishing boats return with mackerel at noon.",
                "nets.txt": "Torn nets are mended on the quay in winter."},
}
TOTAL_CHUNKS = sum(len(files) for files in FOLDERS.values())
COLLECTION = "harbour"
QUERY = "brass lantern mackerel"
HITS = ["[1] lantern.txt", "[2] boats.txt"]
INSPECTED = "nets.txt"

QUESTION = "Who polishes the brass lantern?"
ANSWER = "The lighthouse keepers do."
GROUNDING = ("Use the following local offline knowledge snippets to answer accurately. Cite "
             "supporting facts inline using [1], [2], etc. Do not invent citations that are not "
             "listed below:")

TEXTS = {
    "en": {"query": "Test retrieval query against local files (English or Turkish)…",
           "search": "Search", "chunks": "{} chunks", "chat": "Chat",
           "composer": "Ask VexaLumo anything locally…",
           "notice": "VexaLumo could not read or save some of your data",
           "line": "rag-chunks.json in {folder} could not be read, so what it holds is not "
                   "shown: "},
    "tr": {"query": "Yerel dosyalarda arama sorgusu test et (Türkçe veya İngilizce)…",
           "search": "Ara", "chunks": "{} parça", "chat": "Sohbet",
           "composer": "VexaLumo'ya yerel olarak istediğini sor…",
           "notice": "VexaLumo verilerinizin bir kısmını okuyamadı veya kaydedemedi",
           "line": "{folder} klasöründeki rag-chunks.json okunamadı, içindekiler "
                   "gösterilmiyor: "},
}

CASES = [
    ("cache emptied", "en"),
    ("cache halved", "en"),
    ("chunks halved", "en"),
    ("chunks halved", "tr"),
    ("chunks shifted", "en"),
    ("chunks restored by a rename", "en"),
    ("collections replaced by a rename", "en"),
    ("grounded chat", "en"),
    ("a field more, through the gateway", "en"),
]


def data_folder(session):
    return os.path.join(session.env["XDG_DATA_HOME"], "Trelvin", "VexaLumo")


def data_file(session, name):
    return os.path.join(data_folder(session), name)


def cli(session, program, *arguments):
    vexalumo = os.path.join(os.path.dirname(program), "vexalumo")
    result = subprocess.run([vexalumo] + list(arguments) + ["--json"], env=session.env,
                            capture_output=True, text=True, timeout=120)
    assert result.returncode == 0, (arguments, result.stdout, result.stderr)
    return json.loads(result.stdout)


def read_json(path):
    try:
        with open(path, encoding="utf-8") as data:
            return json.load(data)
    except (OSError, ValueError):  # not written yet, or being replaced right now
        return None


def cut_to_half(path):
    """Cuts the file to half its length where it lies; returns the length left."""
    half = os.path.getsize(path) // 2
    os.truncate(path, half)
    return half


def write_in_place(path, data):
    """Overwrites the file's bytes where it lies, as an editor that keeps the inode does."""
    with open(path, "r+b") as out:
        out.write(data)
        out.truncate()


def write_random_bytes(path, count):
    """Writes `count` random bytes into the file a third of the way in, keeping its size, as a
    disk fault or `dd conv=notrunc` leaves it."""
    with open(path, "r+b") as out:
        out.seek(os.path.getsize(path) // 3)
        out.write(os.urandom(count))


def put_by_rename(path, data):
    """Puts `data` in the file's place by a rename, as a restore from a backup or a sync tool
    does: written beside it under another name first."""
    staged = path + ".restored"
    with open(staged, "wb") as out:
        out.write(data)
    os.rename(staged, path)


class Studio:
    """The running app's RAG tab, failing at once with the app's exit status when it is gone."""

    def __init__(self, session, program, language):
        self.session = session
        self.texts = TEXTS[language]
        self.process = session.start([program])
        self.desktop = vexa_e2e.Desktop(session)
        self.app = self.desktop.application("VexaLumo", seconds=60)

    def require_alive(self, after):
        code = self.process.poll()
        assert code is None, "VexaLumo ended (status %s) after %s" % (code, after)

    def wait(self, what, probe, seconds=60):
        def alive_and_probed():
            self.require_alive("waiting for " + what)
            return probe()

        return vexa_e2e.wait_for(what, alive_and_probed, seconds)

    def shown(self, role, name):
        return [node for node in self.desktop.find_all(self.app, role, name)
                if self.desktop.on_screen(node)]

    def find(self, role, name):
        return self.wait("%s \"%s\"" % (role, name),
                         lambda: next(iter(self.shown(role, name)), None))

    def labels(self):
        return [node.name or "" for node in self.desktop.find_all(self.app, "label")]

    def hits(self):
        """The playground's hits as shown: their titles and scores, in order."""
        names = self.labels()
        return ([name for name in names if re.fullmatch(r"\[\d+\] .+", name)],
                [name for name in names if re.fullmatch(r"Score \d\.\d\d", name)])

    def open_vault(self):
        self.desktop.click(self.find("radio button", "RAG"))
        self.desktop.click(self.find("push button", COLLECTION))
        self.find("push button", INSPECTED)

    def search(self, query):
        field = self.find("text", self.texts["query"])
        self.desktop.click(field)
        self.desktop.xdotool("key", "ctrl+a")
        self.desktop.type_text(query)
        self.wait("the query typed", lambda: self.desktop.text_of(field) == query)
        self.desktop.click(self.find("push button", self.texts["search"]))

    def clear_hits(self):
        """A blank query clears the hits, so that the hits seen next are a new search's."""
        self.search("   ")
        self.wait("the hits cleared", lambda: self.hits() == ([], []))

    def wait_hits(self, what, expected):
        """Waits for hits and returns them; `expected`, when given, is what they must be."""
        found = self.wait(what, lambda: (lambda hits: hits if hits[0] else None)(self.hits()))
        if expected is not None:
            assert found == expected, (what, found, expected)
        return found

    def inspect(self, file_name, content):
        """The document's inspector shows its one chunk; Escape closes it."""
        self.desktop.click(self.find("push button", file_name))
        self.wait("the chunk of %s in the inspector" % file_name,
                  lambda: content in self.labels() and "#1" in self.labels())
        self.desktop.xdotool("key", "Escape")
        self.wait("the inspector closed", lambda: not self.shown("label", "#1"))

    def notice_lines(self):
        return [name for name in self.labels() if "rag-chunks.json" in name]

    def expect_notice(self):
        """The lasting notice over the studio, with one line naming rag-chunks.json, its folder
        and a reason."""
        self.find("alert", self.texts["notice"])
        prefix = self.texts["line"].format(folder=data_folder(self.session))
        lines = self.notice_lines()
        assert len(lines) == 1 and lines[0].startswith(prefix) and len(lines[0]) > len(prefix), (
            lines, prefix)

    def expect_no_notice(self):
        # A cache is the app's own business: nothing a user lost, nothing to tell.
        assert not self.shown("alert", self.texts["notice"]), self.labels()
        assert not self.notice_lines(), self.notice_lines()

    def wait_notice_gone(self, what):
        self.wait(what, lambda: not self.shown("alert", self.texts["notice"]) and
                  not self.notice_lines())


def index_folders(session, program):
    """Writes the folders and indexes each with the client; returns the collections' ids."""
    ids = {}
    for folder, files in FOLDERS.items():
        path = os.path.join(session.root, folder)
        os.makedirs(path)
        for name, text in files.items():
            with open(os.path.join(path, name), "w", encoding="utf-8") as out:
                out.write(text + "\n")
        ids[folder] = cli(session, program, "index", path)["collectionID"]
    return ids


def check(program, case, language):
    with vexa_e2e.Session() as session:
        ids = index_folders(session, program)
        settings = {"language": language}
        if case == "grounded chat":
            endpoint, log = vexa_e2e.start_runtime(session, runtime_script())
            settings.update(endpoints={"ollama": endpoint}, selectedModel="llama3")
            chat = vexa_e2e.conversation("Harbour questions", [], "2026-03-01T10:00:00Z",
                                         model="llama3")
            chat["activeCollectionIDs"] = [ids[COLLECTION]]
            vexa_e2e.write_conversations(session, [chat])
        cache = data_file(session, ".rag-index")
        chunks = data_file(session, "rag-chunks.json")
        assert os.path.getsize(cache) > 0 and os.path.getsize(chunks) > 0
        stored = {c["fileName"]: c["content"] for c in read_json(chunks)}
        if case == "a field more, through the gateway":
            endpoint, log = vexa_e2e.start_runtime(session, runtime_script())
            port = free_port()
            settings.update(endpoints={"ollama": endpoint}, selectedModel="llama3",
                            gatewayEnabled=True, gatewayPort=port)
            add_a_field_to_every_record(chunks)
            os.remove(cache)
        vexa_e2e.write_app_settings(session, **settings)

        studio = Studio(session, program, language)
        if case == "a field more, through the gateway":
            check_grounded_gateway_request(studio, port, log, stored)
        # What the app has mapped at start answers first, as it stands.
        studio.open_vault()
        studio.find("label", studio.texts["chunks"].format(TOTAL_CHUNKS))
        studio.search(QUERY)
        before = studio.wait_hits("the first search's hits", None)
        assert before[0] == HITS, before
        assert stored["lantern.txt"] in studio.labels(), studio.labels()
        studio.inspect(INSPECTED, stored[INSPECTED])

        if case == "cache emptied":
            os.truncate(cache, 0)
            studio.clear_hits()
            studio.search(QUERY)
            studio.wait_hits("the hits over an emptied cache", before)
            studio.inspect(INSPECTED, stored[INSPECTED])
            expect_cache_remade(studio, cache, 0)
        elif case == "cache halved":
            half = cut_to_half(cache)
            # The inspector reads first this time, then the search.
            studio.inspect(INSPECTED, stored[INSPECTED])
            studio.clear_hits()
            studio.search(QUERY)
            studio.wait_hits("the hits over a halved cache", before)
            expect_cache_remade(studio, cache, half)
        elif case == "chunks halved":
            check_chunks_halved(session, program, studio, chunks, stored, before)
        elif case == "chunks shifted":
            with open(chunks, "rb") as data:
                original = data.read()
            write_in_place(chunks, b" " * 7 + original)
            studio.clear_hits()
            studio.search(QUERY)
            studio.wait_hits("the hits over the rewritten chunks file", before)
            assert stored["lantern.txt"] in studio.labels(), studio.labels()
            studio.inspect(INSPECTED, stored[INSPECTED])
            # Changed under the app, and read anew: all it holds is shown.
            studio.expect_no_notice()
        elif case == "chunks restored by a rename":
            check_chunks_restored(studio, chunks, stored, before)
        elif case == "collections replaced by a rename":
            check_collections_replaced(session, studio)
        elif case == "grounded chat":
            os.truncate(cache, 0)
            check_grounded_chat(session, studio, log, chunks)
        studio.require_alive(case)
        if case in ("cache emptied", "cache halved", "grounded chat"):
            studio.expect_no_notice()


def expect_cache_remade(studio, cache, damaged_size):
    """The damaged cache replaced by a whole one, made from rag-chunks.json."""
    def size():
        try:
            return os.path.getsize(cache)
        except OSError:  # removed as distrusted, the new one not in place yet
            return 0

    studio.wait("the search-index cache made again", lambda: size() > damaged_size)


def check_chunks_halved(session, program, studio, chunks, stored, before):
    with open(chunks, "rb") as data:
        original = data.read()
    cut_to_half(chunks)
    expect_chunks_unreadable(studio)

    # Mended, and the client's run tells the app to read the knowledge base again.
    write_in_place(chunks, original)
    cli(session, program, "index", os.path.join(session.root, COLLECTION))
    studio.find("label", studio.texts["chunks"].format(TOTAL_CHUNKS))
    studio.search(QUERY)
    studio.wait_hits("the hits after the mended file was read again", before)
    studio.inspect(INSPECTED, stored[INSPECTED])
    # The file reads again: nothing it holds is missing any longer.
    studio.wait_notice_gone("the notice gone once the mended file was read")


def expect_chunks_unreadable(studio):
    """Searched again over the hits shown: none of them stays, the lasting notice names the
    file, and the RAG tab counts no chunk."""
    studio.search(QUERY)
    studio.wait("the hits gone", lambda: studio.hits() == ([], []))
    studio.expect_notice()
    studio.find("label", studio.texts["chunks"].format(0))


def check_chunks_restored(studio, chunks, stored, before):
    with open(chunks, "rb") as data:
        original = data.read()
    write_random_bytes(chunks, 128)
    expect_chunks_unreadable(studio)

    # Restored behind the app's back: no client runs, and nothing tells the app of a change.
    put_by_rename(chunks, original)
    studio.find("label", studio.texts["chunks"].format(TOTAL_CHUNKS))
    studio.wait_notice_gone("the notice gone once the restored file was read")
    studio.clear_hits()
    studio.search(QUERY)
    studio.wait_hits("the hits over the restored file", before)
    studio.inspect(INSPECTED, stored[INSPECTED])


def check_collections_replaced(session, studio):
    path = data_file(session, "rag-collections.json")
    collections = read_json(path)
    renamed = COLLECTION + " (restored)"
    for collection in collections:
        if collection["name"] == COLLECTION:
            collection["name"] = renamed
    put_by_rename(path, json.dumps(collections, indent=2).encode("utf-8"))
    studio.desktop.click(studio.find("push button", renamed))
    studio.find("push button", INSPECTED)
    assert not studio.shown("push button", COLLECTION), studio.labels()
    studio.find("label", studio.texts["chunks"].format(TOTAL_CHUNKS))


def add_a_field_to_every_record(chunks):
    """Each record of the chunks file with one field more, as a later version may write it."""
    records = read_json(chunks)
    for record in records:
        record["addedLater"] = {"kind": "note", "weights": [1, 2.5]}
    with open(chunks, "w", encoding="utf-8") as out:
        json.dump(records, out, indent=2)


def gateway_post(port, body):
    """POSTs a chat completion to the app's gateway; its status and decoded answer, or None
    while nothing answers."""
    request = urllib.request.Request(
        "http://127.0.0.1:%d/v1/chat/completions" % port, data=json.dumps(body).encode("utf-8"),
        headers={"Content-Type": "application/json"}, method="POST")
    try:
        with urllib.request.urlopen(request, timeout=60) as reply:
            return reply.status, json.load(reply)
    except urllib.error.HTTPError as refused:
        return refused.code, json.load(refused)
    except OSError:
        return None


def check_grounded_gateway_request(studio, port, log, stored):
    """The first grounded gateway request, over every collection, is answered with the file it
    asks of cited and its text sent to the runtime; the app lives on."""
    body = {"model": "llama3", "messages": [{"role": "user", "content": QUESTION}],
            "vexa_rag_collection": "all"}
    status, answer = studio.wait("the gateway's answer", lambda: gateway_post(port, body))
    studio.require_alive("the grounded gateway request")
    assert status == 200, (status, answer)
    cited = [os.path.basename(c["path"]) for c in answer.get("vexa_citations", [])]
    assert cited and cited[0] == "lantern.txt", answer
    sent = studio.wait("the gateway's request at the runtime", lambda: chat_requests(log))
    assert stored["lantern.txt"] in sent[-1]["messages"][0]["content"], sent


def runtime_script():
    pieces = [{"message": {"content": word}} for word in ("The lighthouse ", "keepers do.")]
    pieces.append({"done": True, "eval_count": 4, "prompt_eval_count": 30})
    return {"routes": {
        "POST /api/chat": [{"kind": "ndjson", "events": pieces, "interval_ms": 50}],
        "GET /api/tags": [{"body": {"models": [{"name": "llama3", "size": 1}]}}],
        "GET /api/ps": [{"body": {"models": [{"name": "llama3"}]}}],
    }}


def chat_requests(log):
    try:
        with open(log, encoding="utf-8") as requests:
            entries = [json.loads(line) for line in requests if line.strip()]
    except OSError:
        return []
    return [json.loads(entry["body"]) for entry in entries
            if entry.get("method") == "POST" and entry.get("path") == "/api/chat"]


def check_grounded_chat(session, studio, log, chunks):
    texts = studio.texts
    stored = {c["fileName"]: c for c in read_json(chunks)}
    studio.desktop.click(studio.find("radio button", texts["chat"]))
    studio.desktop.click(studio.find("text", texts["composer"]))
    studio.desktop.type_text(QUESTION)
    studio.desktop.xdotool("key", "Return")
    studio.find("label", ANSWER)

    sent = studio.wait("the chat request at the runtime", lambda: chat_requests(log))
    assert len(sent) == 1, sent
    system = sent[0]["messages"][0]
    assert system["role"] == "system", sent
    lantern = stored["lantern.txt"]
    entry = "[1] lantern.txt (%s) \u2014 %s\n%s" % (lantern["lineOrPage"], lantern["filePath"],
                                                    lantern["content"])
    assert system["content"].startswith(GROUNDING + "\n\n" + entry), system
    last = sent[0]["messages"][-1]
    assert (last["role"], last["content"]) == ("user", QUESTION), sent

    # The answer keeps what grounded it.
    def answered():
        for chat in read_json(data_file(session, "conversations.json")) or []:
            messages = chat.get("messages", [])
            if len(messages) == 2 and messages[1].get("content") == ANSWER:
                return messages[1]
        return None

    answer = studio.wait("the answer in conversations.json", answered)
    cited = answer["citations"][0]
    assert (cited["documentTitle"], cited["excerpt"]) == ("lantern.txt", lantern["content"]), (
        answer)


if __name__ == "__main__":
    vexa_e2e.run_cases(CASES, check)
