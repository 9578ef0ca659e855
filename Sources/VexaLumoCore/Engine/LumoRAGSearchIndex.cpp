#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "VexaLumoCore/Engine/LumoRAGScoring.hpp"
#include "VexaLumoCore/Engine/LumoTokenizer.hpp"

namespace {

using TermCount = std::pair<std::string_view, std::int64_t>;

std::string documentKey(std::string_view collectionID, std::string_view documentID) {
    std::string key(collectionID);
    key.push_back('\n');
    key.append(documentID);
    return key;
}

[[noreturn]] void fail(const char* what) { throw LumoRAGSearchIndex::DecodeError(what); }

// A varint of at most 32 bits at `at`, which it passes; throws DecodeError when it is cut short
// or longer.
[[gnu::noinline]] std::uint32_t longVarint(const unsigned char*& at, const unsigned char* end) {
    std::uint32_t value = 0;
    for (int shift = 0; shift < 35; shift += 7) {
        if (at == end) fail("bad posting");
        const unsigned char byte = *at++;
        if (shift == 28 && byte > 0x0F) fail("bad posting");
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
    fail("bad posting");
}

// Hands each of the `count` postings in `list` to `onPosting`; throws DecodeError unless they
// fill it exactly and each names one of `chunkCount` chunks. Gives the last chunk.
template <class OnPosting>
std::uint32_t forEachPosting(std::string_view list, std::size_t count, std::size_t chunkCount,
                             OnPosting&& onPosting) {
    const auto* at = reinterpret_cast<const unsigned char*>(list.data());
    const auto* const end = at + list.size();
    // Mostly a single byte: a small gap or count.
    const auto varint = [&]() -> std::uint32_t {
        if (at != end && *at < 0x80) return *at++;
        return longVarint(at, end);
    };
    std::uint32_t chunk = 0;
    for (std::size_t p = 0; p < count; ++p) {
        chunk += varint();
        const std::uint32_t postingCount = varint();
        if (chunk >= chunkCount) fail("bad posting");
        onPosting(LumoRAGSearchIndex::Posting{chunk, postingCount});
    }
    if (at != end) fail("bad posting");
    return chunk;
}

// What a term table's entry keeps to rule out most other terms without reading theirs: the
// size (at most 255) in the top byte, and 24 bits of `hash`, the term's lumo_text::termHash.
std::uint32_t termCheck(std::string_view term, std::size_t hash) {
    const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(term.size(), 255));
    return (size << 24) | static_cast<std::uint32_t>((hash >> 40) & 0xFFFFFF);
}

// A chunk's length as the ranking counts it, from its token count.
std::uint64_t lengthOf(std::int64_t tokenCount) {
    return static_cast<std::uint64_t>(std::max<std::int64_t>(tokenCount, 1));
}
std::uint64_t lengthOf(const LumoRAGSearchIndex::Chunk& chunk) {
    return lengthOf(chunk.tokenCount);
}

bool isJSONSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The end of the JSON string whose opening quote is at `quote`: the index of its closing quote.
std::size_t closingQuote(std::string_view json, std::size_t quote) {
    std::size_t at = quote + 1;
    while (true) {
        const void* found = std::memchr(json.data() + at, '"', json.size() - at);
        if (!found) fail("unterminated text");
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - json.data());
        std::size_t backslashes = 0;
        while (end - backslashes > quote + 1 && json[end - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return end;
        at = end + 1;
    }
}

// The elements of the top-level array, each an object found by bracket depth outside strings.
// Only the framing is checked here; each element is parsed fully on its own.
template <class OnElement>
void forEachTopLevelObject(std::string_view json, OnElement&& onElement) {
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < json.size() && isJSONSpace(json[at])) ++at;
    };
    skipSpace();
    if (at >= json.size() || json[at] != '[') fail("not a list");
    ++at;
    skipSpace();
    bool first = true;
    while (true) {
        if (at >= json.size()) fail("unterminated list");
        if (json[at] == ']' && first) break;
        if (json[at] != '{') fail("an element is not an object");
        const std::size_t start = at;
        int depth = 0;
        while (true) {
            if (at >= json.size()) fail("unterminated object");
            const char c = json[at];
            if (c == '"') {
                at = closingQuote(json, at) + 1;
                continue;
            }
            if (c == '{' || c == '[') ++depth;
            if ((c == '}' || c == ']') && --depth == 0) break;
            ++at;
        }
        ++at;
        onElement(start, at - start);
        first = false;
        skipSpace();
        if (at < json.size() && json[at] == ',') {
            ++at;
            skipSpace();
            continue;
        }
        if (at < json.size() && json[at] == ']') break;
        fail("elements are not separated");
    }
    ++at;
    skipSpace();
    if (at != json.size()) fail("text after the list");
}

// A JSON number that is a whole int64, as the records decoder takes it.
std::int64_t wholeNumber(simdjson::ondemand::value value) {
    simdjson::ondemand::number number;
    if (value.get_number().get(number)) fail("not a number");
    if (number.is_int64()) return number.get_int64();
    if (number.is_uint64()) fail("out of range");
    const double real = number.get_double();
    if (!std::isfinite(real) || std::trunc(real) != real || real < -9.223372036854775808e18 ||
        real >= 9.223372036854775808e18) {
        fail("not a whole number");
    }
    return static_cast<std::int64_t>(real);
}

}  // namespace

// Per term slot, its postings as varints of the chunk's distance from the one before and of the
// count (at most kLargeCount), with how many there are: well under half their plain size.
struct LumoRAGSearchIndex::PackedPostings {
    // What a posting adds to its list reads one entry.
    struct List {
        std::string bytes;
        std::uint32_t size = 0;
        std::uint32_t lastChunk = 0;
    };
    std::vector<List> lists;

    // Postings of a term come in chunk order.
    void add(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        const Posting posting{chunk, count};
        add(slot, std::span(&posting, 1), 0);
    }

    // A term's postings, in chunk order, with `base` added to their chunks.
    void add(std::uint32_t slot, std::span<const Posting> postings, std::uint32_t base) {
        if (slot >= lists.size()) lists.resize(slot + 1);
        List& list = lists[slot];
        // Encoded a piece at a time, so the list grows once per piece rather than per byte.
        std::array<char, 128> piece;
        std::size_t filled = 0;
        for (const Posting& posting : postings) {
            const std::uint32_t chunk = base + posting.chunk;
            if (list.size > 0 && chunk <= list.lastChunk) {
                throw std::logic_error("postings are packed in chunk order");
            }
            filled = putVarint(piece.data(), filled, chunk - list.lastChunk);
            filled = putVarint(piece.data(), filled, posting.count);
            list.lastChunk = chunk;
            ++list.size;
            if (filled > piece.size() - 2 * kVarintBytesAtMost) {
                list.bytes.append(piece.data(), filled);
                filled = 0;
            }
        }
        list.bytes.append(piece.data(), filled);
    }

    // Hints for add(slot, ...) soon: the list's entry, and the end of its bytes.
    void prefetchList(std::uint32_t slot) const {
        if (slot < lists.size()) __builtin_prefetch(&lists[slot], 1);
    }
    void prefetchListEnd(std::uint32_t slot) const {
        if (slot < lists.size()) {
            const std::string& bytes = lists[slot].bytes;
            __builtin_prefetch(bytes.data() + bytes.size(), 1);
        }
    }

    // The lists of chunks that can be read twice go into one block instead: a first pass
    // measures each list and a second writes it in place, so no list keeps the slack of growing
    // or a header of its own. Per slot, its list's end in the block. Most counts are 1, so a
    // posting there is the chunk's distance shifted up by a bit that says so, and only another
    // count follows it. The ends are 32-bit, as a list's length is in the binary form: a block
    // past 4 GiB would take records of tens of gigabytes held in memory.
    std::string block;
    std::vector<std::uint32_t> blockEnds;

    // The first pass: a term's postings come in chunk order, as with add().
    void measure(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        if (slot >= blockEnds.size()) {
            blockEnds.resize(slot + 1);
            lastChunks_.resize(slot + 1);
        }
        // Every posting measures at least a byte, so a list measured so far has one.
        if (blockEnds[slot] > 0 && chunk <= lastChunks_[slot]) {
            throw std::logic_error("postings are packed in chunk order");
        }
        const std::uint64_t end =
            blockEnds[slot] + blockPostingSize(chunk - lastChunks_[slot], count);
        if (end > UINT32_MAX) throw std::length_error("the postings outgrow their block");
        blockEnds[slot] = static_cast<std::uint32_t>(end);
        lastChunks_[slot] = chunk;
    }
    // Between the passes: each list's end becomes its start, where the second pass writes it.
    void startFilling() {
        std::uint64_t total = 0;
        for (std::uint32_t& end : blockEnds) {
            total += std::exchange(end, static_cast<std::uint32_t>(total));
            if (total > UINT32_MAX) throw std::length_error("the postings outgrow their block");
        }
        block.assign(total, '\0');
        std::ranges::fill(lastChunks_, 0);
    }
    // The second pass, given the same postings in the same order: each list's start moves on to
    // its end.
    void fill(std::uint32_t slot, std::uint32_t chunk, std::uint32_t count) {
        std::size_t at = blockEnds[slot];
        const std::uint64_t distance = chunk - lastChunks_[slot];
        at = putVarint(block.data(), at, (distance << 1) | (count == 1 ? 1 : 0));
        if (count != 1) at = putVarint(block.data(), at, count);
        blockEnds[slot] = static_cast<std::uint32_t>(at);
        lastChunks_[slot] = chunk;
    }
    void finishFilling() { lastChunks_ = {}; }

    // The terms by slot, their bytes back to back and each one's end: the index keeps no map of
    // its own. With the block, also the table the builder looked them up in, where queries look
    // them up too; packed as they come, the builder's own table finds them.
    std::string terms;
    std::vector<std::uint32_t> termEnds;
    // Per entry, a slot and a check of its term: the size (at most 255) in the top byte and 24
    // bits of the hash; at most 70% full.
    struct TermEntry {
        std::uint32_t slot;
        std::uint32_t check;
    };
    std::vector<TermEntry> termTable;

    std::string_view term(std::uint32_t slot) const {
        const std::uint32_t from = slot == 0 ? 0 : termEnds[slot - 1];
        return std::string_view(terms).substr(from, termEnds[slot] - from);
    }
    // The slot of `term` (`hash` its lumo_text::termHash), the next one when it is new.
    std::uint32_t slotAdding(std::string_view term, std::size_t hash) {
        if (10 * (termEnds.size() + 1) > 7 * termTable.size()) growTable();
        TermEntry& entry = entryOf(*this, termTable, term, hash);
        if (entry.slot == kNoTermSlot) entry = {appendTerm(term), termCheck(term, hash)};
        return entry.slot;
    }
    // The next slot's term.
    std::uint32_t appendTerm(std::string_view term) {
        if (terms.size() + term.size() > UINT32_MAX) throw std::length_error("too many terms");
        terms.append(term);
        termEnds.push_back(static_cast<std::uint32_t>(terms.size()));
        return static_cast<std::uint32_t>(termEnds.size() - 1);
    }
    std::optional<std::uint32_t> slotOf(std::string_view wanted) const {
        if (termTable.empty()) return std::nullopt;
        const TermEntry& entry = entryOf(*this, termTable, wanted, lumo_text::termHash(wanted));
        if (entry.slot == kNoTermSlot) return std::nullopt;
        return entry.slot;
    }

    // Of lists packed as they came; a block's lists are only read through.
    std::uint32_t size(std::size_t slot) const {
        if (!blockEnds.empty()) throw std::logic_error("a block's lists keep no size");
        return slot < lists.size() ? lists[slot].size : 0;
    }
    std::size_t slotCount() const { return blockEnds.empty() ? lists.size() : blockEnds.size(); }

    // A slot's list in the block once it is filled, which queries read in place.
    std::string_view blockList(std::size_t slot) const {
        if (slot >= blockEnds.size()) return {};
        const std::size_t from = slot == 0 ? 0 : blockEnds[slot - 1];
        return std::string_view(block).substr(from, blockEnds[slot] - from);
    }
    // The posting at `at` in a block list whose last one was of `chunk`; both move on past it.
    static Posting takeBlockPosting(const unsigned char*& at, std::uint32_t& chunk) {
        const std::uint64_t entry = takeVarint<std::uint64_t>(at);
        chunk += static_cast<std::uint32_t>(entry >> 1);
        return {chunk, (entry & 1) != 0 ? 1 : takeVarint<std::uint32_t>(at)};
    }

    void unpack(std::size_t slot, std::vector<Posting>& into) const {
        into.clear();
        if (slot >= slotCount()) return;
        std::uint32_t chunk = 0;
        if (!blockEnds.empty()) {
            // Queries read out their terms' lists each time, so this is on their path. A posting
            // takes a byte at least, which bounds how many the list holds.
            const std::string_view list = blockList(slot);
            into.reserve(list.size());
            auto* at = reinterpret_cast<const unsigned char*>(list.data());
            while (at != reinterpret_cast<const unsigned char*>(list.data() + list.size())) {
                into.push_back(takeBlockPosting(at, chunk));
            }
            return;
        }
        into.resize(size(slot));
        const auto* at = reinterpret_cast<const unsigned char*>(lists[slot].bytes.data());
        for (Posting& posting : into) {
            chunk += takeVarint<std::uint32_t>(at);
            posting = {chunk, takeVarint<std::uint32_t>(at)};
        }
    }

private:
    static constexpr std::size_t kVarintBytesAtMost = 5;

    static std::size_t varintSize(std::uint64_t value) {
        std::size_t size = 1;
        for (; value >= 0x80; value >>= 7) ++size;
        return size;
    }
    static std::size_t blockPostingSize(std::uint64_t distance, std::uint32_t count) {
        return varintSize((distance << 1) | 1) + (count == 1 ? 0 : varintSize(count));
    }

    std::vector<std::uint32_t> lastChunks_;  // while the block is built
    static constexpr std::uint32_t kNoTermSlot = UINT32_MAX;

    // The entry of `term` in `table`, or the free one where it would go.
    template <class Table>
    static auto entryOf(const PackedPostings& postings, Table& table, std::string_view term,
                        std::size_t hash) -> decltype(table[0]) {
        const std::uint32_t check = termCheck(term, hash);
        const std::size_t mask = table.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            auto& entry = table[at];
            if (entry.slot == kNoTermSlot ||
                (entry.check == check && postings.term(entry.slot) == term)) {
                return entry;
            }
        }
    }
    void growTable() {
        std::size_t capacity = std::max<std::size_t>(termTable.size(), 1024);
        while (7 * capacity < 10 * (termEnds.size() + 1)) capacity *= 2;
        termTable.assign(capacity, TermEntry{kNoTermSlot, 0});
        const std::size_t mask = capacity - 1;
        for (std::uint32_t slot = 0; slot < termEnds.size(); ++slot) {
            const std::string_view text = term(slot);
            const std::size_t hash = lumo_text::termHash(text);
            std::size_t at = hash & mask;
            while (termTable[at].slot != kNoTermSlot) at = (at + 1) & mask;
            termTable[at] = {slot, termCheck(text, hash)};
        }
    }

    static std::size_t putVarint(char* out, std::size_t at, std::uint64_t value) {
        while (value >= 0x80) {
            out[at++] = static_cast<char>((value & 0x7F) | 0x80);
            value >>= 7;
        }
        out[at++] = static_cast<char>(value);
        return at;
    }
    template <class Value>
    static Value takeVarint(const unsigned char*& at) {
        Value value = *at++;
        if (value < 0x80) return value;
        value &= 0x7F;
        for (int shift = 7;; shift += 7) {
            const unsigned char byte = *at++;
            value |= static_cast<Value>(byte & 0x7F) << shift;
            if ((byte & 0x80) == 0) return value;
        }
    }
};

class LumoRAGSearchIndex::Builder {
public:
    // Where the postings go: the index's lists, or packedPostings(), packed as they come or in
    // one block (add() only measures them then, and a second pass fills them in).
    enum class Packing { none, asTheyCome, inOneBlock };

    Builder(LumoRAGSearchIndex& index, const std::optional<std::vector<std::string>>& onlyTerms,
            Packing packing = Packing::none)
        : index_(index),
          packed_(packing != Packing::none ? std::make_shared<PackedPostings>() : nullptr),
          inOneBlock_(packing == Packing::inOneBlock) {
        if (onlyTerms) index_.onlyTerms_.emplace(onlyTerms->begin(), onlyTerms->end());
    }

    std::shared_ptr<const PackedPostings> packedPostings() const { return packed_; }

    // `terms` in byte order, each once; `fileName` decoded.
    void add(Chunk chunk, std::string_view collectionID, std::string_view documentID,
             std::string_view fileName, std::span<const TermCount> terms) {
        placeWaitingPostings();
        const auto chunkIndex = static_cast<std::uint32_t>(index_.size());
        setOwner(chunk, collectionID, documentID);
        chunk.fileNameSlot = fileNameSlot(fileName);
        double squares = 0;
        std::uint32_t termCount = 0;
        for (const auto& [term, count] : terms) {
            if (count < 1) continue;
            const double component = lumo_rag_scoring::logWeight(count);
            squares += component * component;
            ++termCount;
            if (const auto termSlot = slotOfTerm(term)) addPosting(*termSlot, chunkIndex, count);
        }
        chunk.normSquares = squares;
        chunk.termCount = termCount;
        push(chunk);
    }

    // Chunk by chunk as add() would take them, with the work that needs no index done already.
    // Their postings wait until placeWaitingPostings(), which packs them.
    void addPrepared(PreparedChunks&& run, std::span<const RecordSpans> spans) {
        if (spans.size() != run.size()) throw std::logic_error("one span set per prepared chunk");
        if (!packed_) throw std::logic_error("prepared chunks are packed");
        const auto base = static_cast<std::uint32_t>(index_.chunks_.size());
        for (std::size_t c = 0; c < run.size(); ++c) {
            const PreparedChunks::ChunkFacts& facts = run.chunks_[c];
            const PreparedChunks::Owner& owner = run.owners_[facts.owner];
            Chunk chunk;
            setOwner(chunk, owner.collectionID, owner.documentID);
            chunk.fileNameSlot = fileNameSlot(run.fileNames_[facts.fileName]);
            chunk.record = spans[c].record;
            chunk.id = spans[c].id;
            chunk.filePath = spans[c].filePath;
            chunk.fileName = spans[c].fileName;
            chunk.lineOrPage = spans[c].lineOrPage;
            chunk.content = spans[c].content;
            chunk.tokenCount = facts.tokenCount;
            chunk.normSquares = facts.normSquares;
            chunk.termCount = facts.termCount;
            push(chunk);
        }
        WaitingRun waiting{base,
                           {},
                           std::move(run.postings_),
                           std::move(run.postingEnds_),
                           std::move(run.largeCounts_)};
        const std::size_t termTotal = run.termEnds_.size();
        waiting.slots.reserve(termTotal);
        std::uint32_t termStart = 0;
        for (std::size_t t = 0; t < termTotal; ++t) {
            // The table is far larger than the caches and a run's terms are scattered over it:
            // each look-up would wait for its entry in turn.
            if (t + kLookAhead < termTotal) prefetchKnown(run.termHashes_[t + kLookAhead]);
            const std::uint32_t termEnd = run.termEnds_[t];
            const std::string_view term =
                std::string_view(run.terms_).substr(termStart, termEnd - termStart);
            termStart = termEnd;
            waiting.slots.push_back(slotOfTerm(term, run.termHashes_[t]).value_or(kNoSlot));
        }
        waitingPostings_ += waiting.postings.size();
        waiting_.push_back(std::move(waiting));
        if (waitingPostings_ >= kWaitingAtMost) placeWaitingPostings();
    }

    // Packing in one block: after every chunk was added, the same chunks' terms are given
    // again in the same order, fill() by fill().
    void startFillingBlock() { packed_->startFilling(); }
    void fillBlock(std::uint32_t chunk, std::span<const TermCount> terms) {
        for (const auto& [term, count] : terms) {
            if (count < 1) continue;
            if (const auto termSlot = slotOfTerm(term)) {
                packed_->fill(*termSlot, chunk, keptCount(count));
            }
        }
    }
    void finishBlock() { packed_->finishFilling(); }

    // Packs the waiting postings into their terms' lists, run by run, so each list stays in
    // chunk order.
    void placeWaitingPostings() {
        for (WaitingRun& run : waiting_) {
            std::uint32_t from = 0;
            for (std::size_t t = 0; t < run.slots.size(); ++t) {
                // As with the look-ups, the lists a run adds to are scattered: each is fetched
                // ahead, and its bytes' end once its entry is near.
                if (t + kLookAhead < run.slots.size()) {
                    packed_->prefetchList(run.slots[t + kLookAhead]);
                }
                if (t + kLookAhead / 2 < run.slots.size()) {
                    packed_->prefetchListEnd(run.slots[t + kLookAhead / 2]);
                }
                const std::uint32_t to = run.postingEnds[t];
                if (run.slots[t] != kNoSlot) {
                    packed_->add(run.slots[t], std::span(run.postings).subspan(from, to - from),
                                 run.base);
                }
                from = to;
            }
            for (const auto& [at, count] : run.largeCounts) {
                const auto t = static_cast<std::size_t>(
                    std::ranges::upper_bound(run.postingEnds, at) - run.postingEnds.begin());
                if (run.slots[t] == kNoSlot) continue;
                index_.largeCounts_[(std::uint64_t{run.slots[t]} << 32) |
                                    (run.base + run.postings[at].chunk)] = count;
            }
            run = WaitingRun{};
        }
        waiting_.clear();
        waitingPostings_ = 0;
    }

    // A chunk whose norms are known already; its postings are the caller's.
    std::uint32_t addBuilt(Chunk chunk, std::string_view collectionID,
                           std::string_view documentKeyText, std::string_view fileName) {
        chunk.collection = slot(collections_, index_.collectionIDs_, collectionID);
        chunk.document = slot(documents_, index_.documentKeys_, documentKeyText);
        chunk.fileNameSlot = fileNameSlot(fileName);
        push(chunk);
        return static_cast<std::uint32_t>(index_.chunks_.size() - 1);
    }

    // The index took over a chunk table with its names: they keep their slots.
    void adoptNames() {
        const auto fill = [](Slots& slots, const std::vector<std::string>& names) {
            slots.clear();
            for (std::size_t at = 0; at < names.size(); ++at) {
                slots.emplace(names[at], static_cast<std::uint32_t>(at));
            }
        };
        fill(collections_, index_.collectionIDs_);
        fill(documents_, index_.documentKeys_);
        fill(fileNames_, index_.fileNames_);
        hasFileName_ = false;
    }

    TextRef own(std::string_view text) {
        const TextRef ref{index_.ownText_.size(), static_cast<std::uint32_t>(text.size()), false};
        index_.ownText_.append(text);
        return ref;
    }

private:
    using Slots = TextMap<std::uint32_t>;
    static constexpr std::uint32_t kNoSlot = UINT32_MAX;
    // Waiting postings are plain and were made on the workers' heaps: held to the end, they would
    // be most of the run's memory. Those still waiting when the last file is in are placed after
    // the workers are done, while nothing else runs, so only a few files' worth wait.
    static constexpr std::size_t kWaitingAtMost = 1 << 16;
    // How many terms ahead of its look-up a term's entry is fetched.
    static constexpr std::size_t kLookAhead = 16;
    static constexpr std::size_t kChunksAtFirst = 1024;

    // Most terms fit in `head`, so a lookup mostly reads this entry alone.
    struct KnownTerm {
        std::uint64_t head;  // the first bytes, zeros past the end
        std::uint32_t slot;
        std::uint32_t check;  // termCheck of the term
    };

    struct WaitingRun {
        std::uint32_t base = 0;            // the run's first chunk
        std::vector<std::uint32_t> slots;  // per term of the run
        std::vector<Posting> postings;     // chunks counted from the run's first
        std::vector<std::uint32_t> postingEnds;
        std::vector<std::pair<std::uint32_t, std::int64_t>> largeCounts;
    };

    void push(const Chunk& chunk) {
        if (index_.sharedChunks_) {
            const bool fits = chunk.tokenCount >= 0 && chunk.tokenCount < kTokenCountOfRecord;
            index_.sharedFacts_.push_back(
                {chunk.normSquares,
                 fits ? static_cast<std::uint32_t>(chunk.tokenCount) : kTokenCountOfRecord,
                 chunk.termCount, chunk.document, chunk.fileNameSlot});
            // A document's key holds its collection's id, so its chunks share the collection.
            std::vector<std::uint32_t>& collections = index_.sharedCollections_;
            if (collections.size() <= chunk.document) collections.resize(chunk.document + 1);
            collections[chunk.document] = chunk.collection;
        } else {
            // The chunk table is a first index's largest block, of a size known only at its end:
            // grown by half again rather than doubled, so that less of it lies past its last
            // chunk, which on the index command's huge-page heap is touched as far as the page
            // reaches.
            std::vector<Chunk>& chunks = index_.chunks_;
            if (chunks.size() == chunks.capacity()) {
                chunks.reserve(chunks.size() + chunks.size() / 2 + kChunksAtFirst);
            }
            chunks.push_back(chunk);
        }
        std::vector<Candidates>& totals = index_.collectionTotals_;
        if (totals.size() <= chunk.collection) totals.resize(chunk.collection + 1);
        ++totals[chunk.collection].count;
        totals[chunk.collection].lengthSum += lengthOf(chunk);
    }

    // A document's chunks mostly come one after another.
    void setOwner(Chunk& chunk, std::string_view collectionID, std::string_view documentID) {
        if (index_.size() == 0 || collectionID != lastCollectionID_ ||
            documentID != lastDocumentID_) {
            lastCollectionID_ = collectionID;
            lastDocumentID_ = documentID;
            lastCollection_ = slot(collections_, index_.collectionIDs_, collectionID);
            lastDocument_ =
                slot(documents_, index_.documentKeys_, documentKey(collectionID, documentID));
        }
        chunk.collection = lastCollection_;
        chunk.document = lastDocument_;
    }

    // A document's chunks mostly share their file name.
    std::uint32_t fileNameSlot(std::string_view fileName) {
        if (!hasFileName_ || fileName != lastFileName_) {
            hasFileName_ = true;
            lastFileName_ = fileName;
            lastFileNameSlot_ = slot(fileNames_, index_.fileNames_, fileName);
        }
        return lastFileNameSlot_;
    }

    // Absent for a term the index keeps no postings for.
    std::optional<std::uint32_t> slotOfTerm(std::string_view term) {
        return slotOfTerm(term, lumo_text::termHash(term));
    }
    // `hash` is lumo_text::termHash(term).
    std::optional<std::uint32_t> slotOfTerm(std::string_view term, std::size_t hash) {
        if (index_.onlyTerms_ && !index_.onlyTerms_->contains(term)) return std::nullopt;
        // Postings packed in one block need no list of their own, and their terms are kept with
        // them.
        if (inOneBlock_) return packed_->slotAdding(term, hash);
        if (10 * (knownCount() + 1) > 7 * known_.size()) growKnown();
        const KnownTerm wanted = knownTerm(term, hash, kNoSlot);
        const std::size_t mask = known_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            KnownTerm& entry = known_[at];
            if (entry.slot == kNoSlot) {
                // Packed postings keep their terms with them, back to back, and need no list
                // of the index's own: rather than a map's node, a string and an empty list each.
                std::uint32_t termSlot = 0;
                if (packed_) {
                    termSlot = packed_->appendTerm(term);
                } else {
                    termSlot = static_cast<std::uint32_t>(index_.postings_.size());
                    const auto [found, added] =
                        index_.termSlots_.emplace(std::string(term), termSlot);
                    if (!added) {
                        throw std::logic_error("a term with a slot the builder did not give");
                    }
                    termOfSlot_.push_back(&found->first);
                    index_.postings_.emplace_back();
                }
                entry = wanted;
                entry.slot = termSlot;
                return termSlot;
            }
            if (entry.head == wanted.head && entry.check == wanted.check &&
                (term.size() <= sizeof entry.head || termOfSlot(entry.slot) == term)) {
                return entry.slot;
            }
        }
    }

    // The terms the table holds, and the one in a slot.
    std::size_t knownCount() const {
        return packed_ ? packed_->termEnds.size() : termOfSlot_.size();
    }
    std::string_view termOfSlot(std::uint32_t termSlot) const {
        return packed_ ? packed_->term(termSlot) : std::string_view(*termOfSlot_[termSlot]);
    }

    void prefetchKnown(std::size_t hash) const {
        if (!known_.empty()) __builtin_prefetch(&known_[hash & (known_.size() - 1)]);
    }

    static KnownTerm knownTerm(std::string_view term, std::size_t hash, std::uint32_t slot) {
        KnownTerm entry{0, slot, 0};
        const std::uint64_t head =
            lumo_text::termBytesAsNumber(term.data(), std::min(term.size(), sizeof entry.head));
        std::memcpy(&entry.head, &head, sizeof head);
        entry.check = termCheck(term, hash);
        return entry;
    }

    // Room for every term at most 70% full; the first time, the index's own terms.
    void growKnown() {
        if (known_.empty() && !index_.termSlots_.empty()) {
            termOfSlot_.resize(index_.postings_.size());
            for (const auto& [term, termSlot] : index_.termSlots_) termOfSlot_[termSlot] = &term;
        }
        std::size_t capacity = std::max<std::size_t>(known_.size(), 1024);
        while (7 * capacity < 10 * (knownCount() + 1)) capacity *= 2;
        known_.assign(capacity, KnownTerm{0, kNoSlot, 0});
        const std::size_t mask = capacity - 1;
        for (std::size_t slot = 0; slot < knownCount(); ++slot) {
            const std::string_view term = termOfSlot(static_cast<std::uint32_t>(slot));
            const std::size_t hash = lumo_text::termHash(term);
            std::size_t at = hash & mask;
            while (known_[at].slot != kNoSlot) at = (at + 1) & mask;
            known_[at] = knownTerm(term, hash, static_cast<std::uint32_t>(slot));
        }
    }

    static std::uint32_t keptCount(std::int64_t count) {
        return static_cast<std::uint32_t>(std::min<std::int64_t>(count, kLargeCount));
    }

    void addPosting(std::uint32_t termSlot, std::uint32_t chunk, std::int64_t count) {
        if (count >= kLargeCount) {
            index_.largeCounts_[(std::uint64_t{termSlot} << 32) | chunk] = count;
        }
        const std::uint32_t kept = keptCount(count);
        if (inOneBlock_) {
            packed_->measure(termSlot, chunk, kept);
        } else if (packed_) {
            packed_->add(termSlot, chunk, kept);
        } else {
            index_.postings_[termSlot].push_back({chunk, kept});
        }
    }

    static std::uint32_t slot(Slots& slots, std::vector<std::string>& names,
                              std::string_view name) {
        const auto found = slots.find(name);
        if (found != slots.end()) return found->second;
        const auto next = static_cast<std::uint32_t>(names.size());
        names.emplace_back(name);
        slots.emplace(std::string(name), next);
        return next;
    }

    LumoRAGSearchIndex& index_;
    const std::shared_ptr<PackedPostings> packed_;
    const bool inOneBlock_;
    Slots collections_;
    Slots documents_;
    Slots fileNames_;
    std::string lastCollectionID_;
    std::string lastDocumentID_;
    std::string lastFileName_;
    std::uint32_t lastCollection_ = 0;
    std::uint32_t lastDocument_ = 0;
    std::uint32_t lastFileNameSlot_ = 0;
    bool hasFileName_ = false;
    std::vector<WaitingRun> waiting_;
    std::size_t waitingPostings_ = 0;
    // The index's terms by slot and their slots in an open-addressing table by termHash: every
    // chunk's terms are looked up, and the index's own map would visit a node or two for each.
    // The terms are the map's keys, which stay where they are while it grows, or those of the
    // packed postings.
    std::vector<KnownTerm> known_;
    std::vector<const std::string*> termOfSlot_;
};

namespace {

// The same checks and canonical ids as a load of the record.
struct CanonicalIDs {
    std::string collection;
    std::string document;
};

std::optional<CanonicalIDs> canonicalIDs(const LumoRAGChunk& record) {
    auto collection = vexa_json::canonicalUUID(record.collectionID);
    auto document = vexa_json::canonicalUUID(record.documentID);
    if (!collection || !document || !vexa_json::isUUID(record.id)) return std::nullopt;
    return CanonicalIDs{std::move(*collection), std::move(*document)};
}

}  // namespace

LumoRAGSearchIndex::PreparedChunks::PreparedChunks(std::span<const LumoRAGChunk> chunks) {
    chunks_.reserve(chunks.size());
    std::size_t pairs = 0;
    for (const LumoRAGChunk& chunk : chunks) pairs += chunk.termFrequencies.size();
    // The run's terms in an open-addressing table of 1 + their slot in the low half and their
    // hash's top bits in the high one, or 0. It is made on the thread that indexed the chunks,
    // which keeps its buffers, and grows with the distinct terms: sized for every pair of a
    // long file it would be mostly empty, and each look-up a miss of the cache.
    thread_local std::vector<std::uint64_t> table;
    std::size_t capacity =
        std::bit_ceil(std::max<std::size_t>(64, 2 * std::min<std::size_t>(pairs, 1024)));
    table.assign(capacity, 0);
    // Views into the chunks, which outlive this, with their first bytes: most terms are eight
    // bytes or fewer, and those are told apart by their first bytes and size alone.
    struct SlotTerm {
        std::uint64_t head;
        std::uint64_t hash;
        std::string_view term;
    };
    std::vector<SlotTerm> slotTerms;
    const auto place = [&](std::uint64_t hash, std::uint32_t slot) {
        std::size_t at = hash & (capacity - 1);
        while (table[at] != 0) at = (at + 1) & (capacity - 1);
        table[at] = (hash & 0xFFFFFFFF00000000ULL) | (slot + 1);
    };
    const auto slotOf = [&](std::string_view term) -> std::uint32_t {
        const std::uint64_t head =
            lumo_text::termBytesAsNumber(term.data(), std::min<std::size_t>(term.size(), 8));
        const std::uint64_t hash = lumo_text::termHash(term);
        for (std::size_t at = hash & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            const std::uint64_t entry = table[at];
            if (entry == 0) break;
            if ((entry ^ hash) >> 32 != 0) continue;
            const auto slot = static_cast<std::uint32_t>(entry) - 1;
            const SlotTerm& known = slotTerms[slot];
            if (known.head == head && known.term.size() == term.size() &&
                (term.size() <= sizeof head || known.term == term)) {
                return slot;
            }
        }
        const auto slot = static_cast<std::uint32_t>(slotTerms.size());
        slotTerms.push_back({head, hash, term});
        terms_.append(term);
        termEnds_.push_back(static_cast<std::uint32_t>(terms_.size()));
        termHashes_.push_back(hash);
        if (2 * slotTerms.size() > capacity) {
            capacity *= 4;
            table.assign(capacity, 0);
            for (std::uint32_t each = 0; each < slotTerms.size(); ++each) {
                place(slotTerms[each].hash, each);
            }
        } else {
            place(hash, slot);
        }
        return slot;
    };
    std::vector<std::pair<std::uint32_t, LocalPosting>> met;  // by term slot, in chunk order
    met.reserve(pairs);
    std::string_view lastCollection;
    std::string_view lastDocument;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const LumoRAGChunk& chunk = chunks[c];
        if (owners_.empty() || chunk.collectionID != lastCollection ||
            chunk.documentID != lastDocument) {
            lastCollection = chunk.collectionID;
            lastDocument = chunk.documentID;
            auto collection = vexa_json::canonicalUUID(chunk.collectionID);
            auto document = vexa_json::canonicalUUID(chunk.documentID);
            const bool canonical = collection && document;
            owners_.push_back({canonical ? std::move(*collection) : chunk.collectionID,
                               canonical ? std::move(*document) : chunk.documentID, canonical});
        }
        double squares = 0;
        std::uint32_t termCount = 0;
        chunk.termFrequencies.forEach([&](std::string_view term, std::int64_t count) {
            if (count < 1) return;
            const double component = lumo_rag_scoring::logWeight(count);
            squares += component * component;
            ++termCount;
            met.push_back({slotOf(term), {static_cast<std::uint32_t>(c), count}});
        });
        if (fileNames_.empty() || chunk.fileName != fileNames_.back()) {
            fileNames_.push_back(chunk.fileName);
        }
        const bool canonical = owners_.back().canonical && vexa_json::isUUID(chunk.id);
        chunks_.push_back({chunk.tokenCount, squares, termCount,
                           static_cast<std::uint32_t>(owners_.size() - 1),
                           static_cast<std::uint32_t>(fileNames_.size() - 1), canonical});
    }
    // Grouped by term; a stable counting sort keeps each term's postings in chunk order.
    postingEnds_.assign(termEnds_.size(), 0);
    for (const auto& entry : met) ++postingEnds_[entry.first];
    std::uint32_t total = 0;
    for (auto& end : postingEnds_) end = total += end;
    std::vector<std::uint32_t> next(termEnds_.size());
    for (std::size_t t = 1; t < next.size(); ++t) next[t] = postingEnds_[t - 1];
    postings_.resize(met.size());
    for (const auto& [slot, posting] : met) {
        const std::uint32_t at = next[slot]++;
        postings_[at] = {posting.chunk, static_cast<std::uint32_t>(
                                            std::min<std::int64_t>(posting.count, kLargeCount))};
        if (posting.count >= kLargeCount) largeCounts_.emplace_back(at, posting.count);
    }
}

void LumoRAGSearchIndex::addRecord(Builder& builder, const LumoRAGChunk& record,
                                   const RecordSpans& spans, std::string_view collectionID,
                                   std::string_view documentID) {
    Chunk chunk;
    chunk.record = spans.record;
    chunk.id = spans.id;
    chunk.filePath = spans.filePath;
    chunk.fileName = spans.fileName;
    chunk.lineOrPage = spans.lineOrPage;
    chunk.content = spans.content;
    chunk.tokenCount = record.tokenCount;
    thread_local std::vector<TermCount> terms;
    terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
    builder.add(chunk, collectionID, documentID, record.fileName, terms);
}

LumoRAGSearchIndex::Appender::Appender()
    : index_(std::make_unique<LumoRAGSearchIndex>()),
      builder_(std::make_unique<Builder>(*index_, std::nullopt, Builder::Packing::asTheyCome)) {}

LumoRAGSearchIndex::Appender::~Appender() = default;
LumoRAGSearchIndex::Appender::Appender(Appender&&) noexcept = default;
LumoRAGSearchIndex::Appender& LumoRAGSearchIndex::Appender::operator=(Appender&&) noexcept =
    default;

void LumoRAGSearchIndex::Appender::append(const LumoRAGChunk& record, const RecordSpans& spans) {
    const std::optional<CanonicalIDs> ids = canonicalIDs(record);
    if (!ids) describesLoads_ = false;
    addRecord(*builder_, record, spans, ids ? ids->collection : record.collectionID,
              ids ? ids->document : record.documentID);
}

void LumoRAGSearchIndex::Appender::append(PreparedChunks&& chunks,
                                          std::span<const RecordSpans> spans) {
    for (const auto& facts : chunks.chunks_) {
        if (!facts.canonical) describesLoads_ = false;
    }
    builder_->addPrepared(std::move(chunks), spans);
}

LumoRAGSearchIndex LumoRAGSearchIndex::Appender::finish() {
    builder_->placeWaitingPostings();
    index_->packedPostings_ = builder_->packedPostings();
    builder_.reset();
    return std::move(*index_);
}

LumoRAGSearchIndex::Assembler::Assembler(std::vector<LumoRAGSearchIndex>&& sources)
    : sources_(std::move(sources)),
      index_(std::make_unique<LumoRAGSearchIndex>()),
      builder_(std::make_unique<Builder>(*index_, std::nullopt)) {
    for (const auto& source : sources_) {
        if (source.onlyTerms_) throw std::logic_error("copied records need every term's postings");
        toNew_.emplace_back(source.chunks_.size(), kLargeCount);
        chunksAtMost_ += source.chunks_.size();
    }
}

void LumoRAGSearchIndex::Assembler::reserveChunks() {
    // A save mostly keeps what its sources hold. Only once a chunk is added one by one: a source
    // taken whole brings its own table, and a table made for nothing would fault in a first
    // index's largest block again, at the end of the save.
    if (index_->chunks_.capacity() == 0) index_->chunks_.reserve(chunksAtMost_);
}

LumoRAGSearchIndex::Assembler::~Assembler() = default;

void LumoRAGSearchIndex::Assembler::addCopied(std::size_t source, std::size_t storedChunk,
                                              std::size_t recordOffset) {
    const LumoRAGSearchIndex& from = sources_.at(source);
    Chunk chunk = from.chunks_.at(storedChunk);
    reserveChunks();
    const std::size_t start = chunk.record.offset;
    for (TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                         &chunk.content, &chunk.record}) {
        ref->offset = ref->offset - start + recordOffset;
    }
    toNew_[source][storedChunk] =
        builder_->addBuilt(chunk, from.collectionIDs_[chunk.collection],
                           from.documentKeys_[chunk.document], from.fileNames_[chunk.fileNameSlot]);
}

void LumoRAGSearchIndex::Assembler::addWhole(std::size_t source) {
    LumoRAGSearchIndex& from = sources_.at(source);
    LumoRAGSearchIndex& index = *index_;
    if (!index.chunks_.empty()) throw std::logic_error("a source is taken whole only first");
    // Copied one by one, the names would get their slots as the chunks first use them: the
    // table is taken as it stands only when its own slots are already so.
    const auto slotsAsMet = [&](std::uint32_t Chunk::*slot, std::size_t names) {
        std::size_t met = 0;
        for (const Chunk& chunk : from.chunks_) {
            if (chunk.*slot > met) return false;
            if (chunk.*slot == met) ++met;
        }
        return met == names;
    };
    if (from.table_ || !slotsAsMet(&Chunk::collection, from.collectionIDs_.size()) ||
        !slotsAsMet(&Chunk::document, from.documentKeys_.size()) ||
        !slotsAsMet(&Chunk::fileNameSlot, from.fileNames_.size())) {
        for (std::size_t c = 0; c < from.size(); ++c) {
            addCopied(source, c, from.chunk(c).record.offset);
        }
        return;
    }
    index.chunks_ = std::move(from.chunks_);
    // Room for the chunks the other sources add, as the table had before it was taken over.
    index.chunks_.reserve(chunksAtMost_);
    index.collectionTotals_.assign(from.collectionIDs_.size(), {});
    for (const Chunk& chunk : index.chunks_) {
        ++index.collectionTotals_[chunk.collection].count;
        index.collectionTotals_[chunk.collection].lengthSum += lengthOf(chunk);
    }
    index.collectionIDs_ = std::move(from.collectionIDs_);
    index.documentKeys_ = std::move(from.documentKeys_);
    index.fileNames_ = std::move(from.fileNames_);
    builder_->adoptNames();
    std::vector<std::uint32_t>& toNew = toNew_[source];
    for (std::size_t c = 0; c < toNew.size(); ++c) toNew[c] = static_cast<std::uint32_t>(c);
}

void LumoRAGSearchIndex::Assembler::addNew(const LumoRAGChunk& record, const RecordSpans& spans) {
    const std::optional<CanonicalIDs> ids = canonicalIDs(record);
    if (!ids) fail("not a UUID");
    reserveChunks();
    addRecord(*builder_, record, spans, ids->collection, ids->document);
}

void LumoRAGSearchIndex::Assembler::releaseText(std::size_t source) {
    LumoRAGSearchIndex& from = sources_.at(source);
    from.mappedText_.reset();
    std::string().swap(from.ownText_);
}

LumoRAGSearchIndex LumoRAGSearchIndex::Assembler::finish() {
    LumoRAGSearchIndex& index = *index_;
    const auto contributes = [&](std::size_t s) {
        return std::ranges::any_of(toNew_[s], [](std::uint32_t c) { return c != kLargeCount; });
    };
    // Most saves keep the first source that gives any chunk whole, in order and at the start (a
    // first index; a folder added after the others): its postings then are the result's as they
    // stand, with the same slots the term-by-term pass below would give them.
    std::size_t first = 0;
    while (first < sources_.size() && !contributes(first)) ++first;
    if (first < sources_.size() && index.postings_.empty()) {
        LumoRAGSearchIndex& from = sources_[first];
        const std::vector<std::uint32_t>& toNew = toNew_[first];
        bool asItStands =
            from.keptPostings_ ||
            (from.packedPostings_
                 ? from.packedPostings_->slotCount() == from.termCount() &&
                       std::ranges::none_of(from.packedPostings_->lists,
                                            [](const auto& list) { return list.size == 0; })
                 : std::ranges::none_of(from.postings_,
                                        [](const auto& list) { return list.empty(); }));
        for (std::size_t c = 0; asItStands && c < toNew.size(); ++c) asItStands = toNew[c] == c;
        if (asItStands) {
            // Postings kept in a binary form bring their terms with them, and no map.
            index.termSlots_ = std::move(from.termSlots_);
            index.postings_ = std::move(from.postings_);
            index.largeCounts_ = std::move(from.largeCounts_);
            index.keptPostings_ = std::move(from.keptPostings_);
            index.packedPostings_ = std::move(from.packedPostings_);
            from = LumoRAGSearchIndex();
            // The sources after it would look its terms up in the map, which packed postings
            // that keep their own terms leave empty: such a source comes last, as a run's new
            // records do.
            if (index.packedPostings_ && !index.packedPostings_->termEnds.empty()) {
                for (std::size_t s = first + 1; s < sources_.size(); ++s) {
                    if (contributes(s)) {
                        throw std::logic_error("appended records taken whole are the last source");
                    }
                }
            }
        }
    }
    // A source that gives no chunk gives no posting either.
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        if (sources_[s].keptPostings_ && contributes(s)) {
            throw std::logic_error("postings kept in binary form are only taken whole");
        }
    }
    // A term's slot in the result: a term the postings kept in a binary form hold keeps its own,
    // and the others get theirs after the last, in the order they come.
    const auto slotAdding = [&](std::string_view term) {
        if (index.keptPostings_) {
            if (const auto kept = index.keptPostings_->slotOf(term)) return *kept;
        }
        auto found = index.termSlots_.find(term);
        if (found == index.termSlots_.end()) {
            const std::size_t slot = index.keptTermCount() + index.postings_.size();
            found =
                index.termSlots_.emplace(std::string(term), static_cast<std::uint32_t>(slot)).first;
            index.postings_.emplace_back();
        }
        return found->second;
    };
    const auto addPosting = [&](std::uint32_t slot, const Posting& posting) {
        if (slot < index.keptTermCount()) {
            index.addedToKept_.emplace_back(slot, posting);
        } else {
            index.postings_[slot - index.keptTermCount()].push_back(posting);
        }
    };
    // The sources' postings in the new numbering, term by term in slot order so that the result
    // does not depend on hashing; each list is let go once moved.
    for (std::size_t s = 0; s < sources_.size(); ++s) {
        LumoRAGSearchIndex& from = sources_[s];
        // Taken whole or giving no chunk, as checked above.
        if (from.keptPostings_) {
            from = LumoRAGSearchIndex();
            continue;
        }
        const std::vector<std::uint32_t>& toNew = toNew_[s];
        const std::vector<std::string_view> terms = from.termsBySlot();
        std::vector<Posting> list;
        for (std::size_t t = 0; t < terms.size(); ++t) {
            if (from.packedPostings_) {
                from.packedPostings_->unpack(t, list);
            } else {
                list = std::move(from.postings_[t]);
            }
            std::optional<std::uint32_t> newSlot;
            for (const auto& posting : list) {
                const std::uint32_t chunk = toNew[posting.chunk];
                if (chunk == kLargeCount) continue;
                if (!newSlot) newSlot = slotAdding(terms[t]);
                addPosting(*newSlot, {chunk, posting.count});
                if (posting.count == kLargeCount) {
                    index.largeCounts_[(std::uint64_t{*newSlot} << 32) | chunk] =
                        from.largeCounts_.at((std::uint64_t{t} << 32) | posting.chunk);
                }
            }
        }
        from = LumoRAGSearchIndex();
    }
    const auto byChunk = [](const Posting& a, const Posting& b) { return a.chunk < b.chunk; };
    for (auto& list : index.postings_) {
        if (!std::is_sorted(list.begin(), list.end(), byChunk)) {
            std::sort(list.begin(), list.end(), byChunk);
        }
    }
    std::ranges::sort(index.addedToKept_, [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : byChunk(a.second, b.second);
    });
    // Only the kept lists that postings are added to are decoded, and checked as a whole load
    // checks them: the others are written back as they are. Throws DecodeError.
    index.addedToKeptLast_.clear();
    for (std::size_t a = 0; a < index.addedToKept_.size(); ++a) {
        const std::uint32_t slot = index.addedToKept_[a].first;
        if (a > 0 && index.addedToKept_[a - 1].first == slot) continue;
        const KeptPostings& kept = *index.keptPostings_;
        index.addedToKeptLast_.push_back(forEachPosting(
            kept.lists[slot], kept.counts[slot], kept.chunkCount, [&](const Posting& posting) {
                if (posting.count == kLargeCount &&
                    !index.largeCounts_.contains((std::uint64_t{slot} << 32) | posting.chunk)) {
                    fail("missing large count");
                }
            }));
    }
    LumoRAGSearchIndex result = std::move(index);
    builder_.reset();
    index_.reset();
    return result;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromChunks(
    std::span<const LumoRAGChunk> chunks,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    return fromRecords(chunks, onlyTerms, nullptr);
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromSharedChunks(
    std::shared_ptr<const std::vector<LumoRAGChunk>> chunks,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    if (!chunks) chunks = std::make_shared<const std::vector<LumoRAGChunk>>();
    const std::span<const LumoRAGChunk> records(*chunks);
    return fromRecords(records, onlyTerms, std::move(chunks));
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromRecords(
    std::span<const LumoRAGChunk> chunks, const std::optional<std::vector<std::string>>& onlyTerms,
    std::shared_ptr<const std::vector<LumoRAGChunk>> shared) {
    LumoRAGSearchIndex index;
    index.sharedChunks_ = std::move(shared);
    const bool copies = !index.sharedChunks_;
    if (copies) {
        // It grows to its whole size here, where every chunk is held too: once, not by doubling.
        std::size_t textSize = 0;
        for (const auto& record : chunks) {
            textSize += record.id.size() + record.filePath.size() + record.fileName.size() +
                        record.lineOrPage.size() + record.content.size();
        }
        index.ownText_.reserve(textSize);
    }
    if (copies) {
        index.chunks_.reserve(chunks.size());
    } else {
        index.sharedFacts_.reserve(chunks.size());
    }
    // An index over shared records has no binary form and is only queried, so its postings stay
    // packed: their plain lists, with the slack of growing, would be its largest part. The records
    // stay, so they are read twice and the postings packed in one block.
    Builder builder(index, onlyTerms,
                    copies ? Builder::Packing::none : Builder::Packing::inOneBlock);
    std::vector<TermCount> terms;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const LumoRAGChunk& record = chunks[c];
        const auto textOf = [&](TextField field, std::string_view text) {
            return copies ? builder.own(text) : sharedRef(record, c, field);
        };
        Chunk chunk;
        chunk.id = textOf(TextField::id, record.id);
        chunk.filePath = textOf(TextField::filePath, record.filePath);
        chunk.fileName = textOf(TextField::fileName, record.fileName);
        chunk.lineOrPage = textOf(TextField::lineOrPage, record.lineOrPage);
        chunk.content = textOf(TextField::content, record.content);
        chunk.tokenCount = record.tokenCount;
        terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
        builder.add(chunk, record.collectionID, record.documentID, record.fileName, terms);
    }
    if (!copies) {
        builder.startFillingBlock();
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            terms.assign(chunks[c].termFrequencies.begin(), chunks[c].termFrequencies.end());
            builder.fillBlock(static_cast<std::uint32_t>(c), terms);
        }
        builder.finishBlock();
    }
    index.packedPostings_ = builder.packedPostings();
    return index;
}

LumoRAGSearchIndex::TextRef LumoRAGSearchIndex::sharedRef(const LumoRAGChunk& record,
                                                          std::size_t index, TextField field) {
    // Records built in memory have no stored form.
    if (field == TextField::record) return {};
    return {index * kSharedFields + static_cast<std::size_t>(field),
            static_cast<std::uint32_t>(recordText(record, field).size()), false};
}

LumoRAGSearchIndex::Chunk LumoRAGSearchIndex::chunkOfShared(std::size_t index) const {
    const LumoRAGChunk& record = (*sharedChunks_)[index];
    const SharedChunk& facts = sharedFacts_[index];
    Chunk chunk;
    chunk.id = sharedRef(record, index, TextField::id);
    chunk.filePath = sharedRef(record, index, TextField::filePath);
    chunk.fileName = sharedRef(record, index, TextField::fileName);
    chunk.lineOrPage = sharedRef(record, index, TextField::lineOrPage);
    chunk.content = sharedRef(record, index, TextField::content);
    chunk.tokenCount = record.tokenCount;
    chunk.normSquares = facts.normSquares;
    chunk.termCount = facts.termCount;
    chunk.collection = sharedCollections_[facts.document];
    chunk.document = facts.document;
    chunk.fileNameSlot = facts.fileNameSlot;
    return chunk;
}

std::string_view LumoRAGSearchIndex::recordText(const LumoRAGChunk& record, TextField field) {
    switch (field) {
        case TextField::id:
            return record.id;
        case TextField::filePath:
            return record.filePath;
        case TextField::fileName:
            return record.fileName;
        case TextField::lineOrPage:
            return record.lineOrPage;
        case TextField::content:
            return record.content;
        case TextField::record:
            break;
    }
    return {};
}

std::string_view LumoRAGSearchIndex::sharedText(const TextRef& ref) const {
    return recordText((*sharedChunks_)[ref.offset / kSharedFields],
                      static_cast<TextField>(ref.offset % kSharedFields));
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(
    std::string json, const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    index.ownText_ = std::move(json);
    parseJSON(index, onlyTerms);
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(
    vexa_files::VexaMappedFile json, const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    parseJSON(index, onlyTerms);
    return index;
}

void LumoRAGSearchIndex::parseJSON(LumoRAGSearchIndex& index,
                                   const std::optional<std::vector<std::string>>& onlyTerms) {
    const std::string_view text = index.textStore();
    Builder builder(index, onlyTerms);
    simdjson::ondemand::parser parser;
    std::string tail;  // the last element, copied where the text leaves too little padding
    std::vector<TermCount> terms;

    TextPass pass(index);
    forEachTopLevelObject(text, [&](std::size_t start, std::size_t length) {
        pass.reach(start);
        const char* data = text.data() + start;
        std::size_t capacity = text.size() - start;
        if (capacity < length + simdjson::SIMDJSON_PADDING) {
            tail.assign(data, length);
            tail.resize(length + simdjson::SIMDJSON_PADDING, ' ');
            data = tail.data();
            capacity = tail.size();
        }
        const auto offsetOf = [&](std::string_view token) -> std::size_t {
            return data == tail.data() ? start + static_cast<std::size_t>(token.data() - data)
                                       : static_cast<std::size_t>(token.data() - text.data());
        };
        simdjson::ondemand::document document;
        if (parser.iterate(data, length, capacity).get(document)) fail("not valid JSON");
        simdjson::ondemand::object object;
        if (document.get_object().get(object)) fail("not an object");

        Chunk chunk;
        chunk.record = TextRef{start, static_cast<std::uint32_t>(length), false};
        std::string collectionID;
        std::string documentID;
        std::string fileName;
        terms.clear();
        unsigned seen = 0;
        const auto textField = [&](simdjson::ondemand::value value) {
            const std::string_view token = value.raw_json_token();
            std::string_view unescaped;
            if (value.get_string().get(unescaped)) fail("not a text");
            const std::size_t close = token.rfind('"');
            if (token.empty() || token.front() != '"' || close == 0) fail("not a text");
            const std::string_view inner = token.substr(1, close - 1);
            return std::pair{TextRef{offsetOf(inner), static_cast<std::uint32_t>(inner.size()),
                                     inner.find('\\') != std::string_view::npos},
                             unescaped};
        };
        const auto uuidField = [&](simdjson::ondemand::value value) {
            const auto canonical = vexa_json::canonicalUUID(textField(value).second);
            if (!canonical) fail("not a UUID");
            return *canonical;
        };
        for (auto field : object) {
            std::string_view key;
            if (field.unescaped_key().get(key)) fail("bad key");
            simdjson::ondemand::value value;
            if (field.value().get(value)) fail("bad value");
            if (key == "id") {
                chunk.id = textField(value).first;
                uuidField(value);
                seen |= 1U;
            } else if (key == "collectionID") {
                collectionID = uuidField(value);
                seen |= 2U;
            } else if (key == "documentID") {
                documentID = uuidField(value);
                seen |= 4U;
            } else if (key == "filePath") {
                chunk.filePath = textField(value).first;
                seen |= 8U;
            } else if (key == "fileName") {
                const auto [ref, decoded] = textField(value);
                chunk.fileName = ref;
                fileName = decoded;
                seen |= 16U;
            } else if (key == "lineOrPage") {
                chunk.lineOrPage = textField(value).first;
                seen |= 32U;
            } else if (key == "content") {
                chunk.content = textField(value).first;
                seen |= 64U;
            } else if (key == "termFrequencies") {
                simdjson::ondemand::object map;
                if (value.get_object().get(map)) fail("not an object");
                terms.clear();
                for (auto entry : map) {
                    std::string_view term;
                    if (entry.unescaped_key().get(term)) fail("bad key");
                    simdjson::ondemand::value count;
                    if (entry.value().get(count)) fail("bad value");
                    terms.emplace_back(term, wholeNumber(count));
                }
                seen |= 128U;
            } else if (key == "tokenCount") {
                chunk.tokenCount = wholeNumber(value);
                seen |= 256U;
            } else {
                fail("unknown field");
            }
        }
        if (seen != 511U) fail("incomplete record");
        // Written files list terms in byte order; anything else is put in order, the last of a
        // repeated key winning as in the records decoder.
        const bool ordered = std::adjacent_find(terms.begin(), terms.end(), [](auto& a, auto& b) {
                                 return a.first >= b.first;
                             }) == terms.end();
        if (!ordered) {
            std::stable_sort(terms.begin(), terms.end(),
                             [](auto& a, auto& b) { return a.first < b.first; });
            std::vector<TermCount> unique;
            for (const auto& entry : terms) {
                if (!unique.empty() && unique.back().first == entry.first) {
                    unique.back() = entry;
                } else {
                    unique.push_back(entry);
                }
            }
            terms = std::move(unique);
        }
        builder.add(chunk, collectionID, documentID, fileName, terms);
    });
}

// Little pieces of the binary form, in this machine's byte order: the cache is this machine's.
// Writes into `out`; with `emit`, hands `out` over and starts it afresh whenever it holds about
// `pieceSize`, and once more at finish().
class LumoRAGSearchIndex::BinaryWriter {
public:
    BinaryWriter(std::string& out, const std::function<void(std::string_view)>* emit = nullptr,
                 std::size_t pieceSize = 0)
        : out_(out), emit_(emit), pieceSize_(pieceSize) {
        // Handed over piece by piece, the bytes are gathered in the caller's string at its full
        // size, so that a small value is put with one copy and no growth check.
        if (emit_) {
            out_.resize(pieceSize_);
            room_ = pieceSize_;
        }
    }

    template <class T>
    void put(T value) {
        if (filled_ + sizeof value <= room_) {
            std::memcpy(out_.data() + filled_, &value, sizeof value);
            filled_ += sizeof value;
            return;
        }
        append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void raw(std::string_view bytes) { append(bytes); }
    void text(std::string_view value) {
        put(static_cast<std::uint32_t>(value.size()));
        append(value);
    }
    // text() and then put() of each value, in one piece when the text is short: the terms'
    // entries are many and small.
    template <class... T>
    void textThen(std::string_view value, T... values) {
        constexpr std::size_t kShort = 64;
        if (value.size() > kShort) {
            text(value);
            (put(values), ...);
            return;
        }
        std::array<char, 4 + kShort + (sizeof(T) + ...)> entry;
        const auto length = static_cast<std::uint32_t>(value.size());
        std::memcpy(entry.data(), &length, sizeof length);
        std::memcpy(entry.data() + sizeof length, value.data(), value.size());
        std::size_t at = sizeof length + value.size();
        ((std::memcpy(entry.data() + at, &values, sizeof values), at += sizeof values), ...);
        append(std::string_view(entry.data(), at));
    }
    void ref(const LumoRAGSearchIndex::TextRef& value) {
        put(static_cast<std::uint64_t>(value.offset));
        put(value.length);
        put(static_cast<std::uint8_t>(value.escaped ? 1 : 0));
    }
    void finish() {
        if (emit_) handOver();
    }
    // Bytes written so far, handed over or not.
    std::uint64_t position() const { return emit_ ? handedOver_ + filled_ : out_.size(); }

private:
    // A piece never grows past its size, and bytes as large as a piece (a common term's
    // postings) are handed over where they lie, without a copy. Smaller ones fill each piece to
    // its size, so that the file is written in whole pieces whatever the sizes of the entries.
    void append(std::string_view bytes) {
        if (!emit_) {
            out_.append(bytes);
            return;
        }
        if (bytes.empty()) return;
        if (bytes.size() >= pieceSize_) {
            handOver();
            (*emit_)(bytes);
            handedOver_ += bytes.size();
            return;
        }
        if (const std::size_t room = pieceSize_ - filled_; bytes.size() > room) {
            std::memcpy(out_.data() + filled_, bytes.data(), room);
            filled_ += room;
            handOver();
            bytes.remove_prefix(room);
        }
        std::memcpy(out_.data() + filled_, bytes.data(), bytes.size());
        filled_ += bytes.size();
    }
    void handOver() {
        if (filled_ == 0) return;
        (*emit_)(std::string_view(out_).substr(0, filled_));
        handedOver_ += filled_;
        filled_ = 0;
    }

    std::string& out_;
    const std::function<void(std::string_view)>* emit_;
    std::size_t pieceSize_;
    // While handing over: the bytes of the piece in out_, and how many more a put may add.
    std::size_t filled_ = 0;
    std::size_t room_ = 0;
    std::uint64_t handedOver_ = 0;
};

namespace {

// The sections a full read takes in turn come first: the chunk table, the collection ids, the
// document keys, the distinct file names (their count, where each ends, then their bytes, so a
// query reads one by its slot), each term with its postings (their count and byte length, then
// the postings packed as appendPosting writes them), and the counts too large for a posting (by
// key).
// Then what lets a query read only its share: each collection's chunk count and length sum, the
// terms in byte order, each with its entry's place and slot, every kSampleEvery-th of those listed
// apart, and the places of the sections. A query halves the short list, then reads a few entries
// of the directory that lie side by side.
constexpr std::string_view kBinaryMagic = "VXRAGIX4";
constexpr std::size_t kBinaryTotalsBytes = 16;
constexpr std::size_t kSampleEvery = 64;
// Where the document keys, the file names, the terms, the large counts, the totals, the directory
// and its samples start.
struct BinarySections {
    std::uint64_t documents, fileNames, terms, large, totals, directory, samples;
};
constexpr std::size_t kBinarySectionsBytes = sizeof(BinarySections);
static_assert(kBinarySectionsBytes == 56);

template <class T>
T valueAt(std::string_view bytes, std::size_t at) {
    T value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The number of names in the binary form's file names section.
std::uint32_t fileNameCountIn(std::string_view section) {
    if (section.size() < 4) fail("bad file names");
    const auto count = valueAt<std::uint32_t>(section, 0);
    if (count > (section.size() - 4) / 8) fail("bad file names");
    return count;
}

// The file name in `slot` of that section, checked against its bounds.
std::string_view fileNameIn(std::string_view section, std::uint32_t slot) {
    const std::uint32_t count = fileNameCountIn(section);
    if (slot >= count) fail("bad file name slot");
    const std::size_t bytesAt = 4 + std::size_t{count} * 8;
    const std::uint64_t from =
        slot == 0 ? 0 : valueAt<std::uint64_t>(section, 4 + (std::size_t{slot} - 1) * 8);
    const auto to = valueAt<std::uint64_t>(section, 4 + std::size_t{slot} * 8);
    if (from > to || to > section.size() - bytesAt) fail("bad file names");
    return section.substr(bytesAt + from, to - from);
}

// A term's postings in the binary form are varints of each chunk's distance from the one before
// (from 0 for the first, modulo 2^32) and of its count, as PackedPostings keeps them in memory:
// a large index's postings are most of its form, and so well under half their plain size.
void appendPosting(std::string& out, std::uint32_t& lastChunk,
                   const LumoRAGSearchIndex::Posting& posting) {
    for (std::uint32_t value : {posting.chunk - lastChunk, posting.count}) {
        while (value >= 0x80) {
            out.push_back(static_cast<char>((value & 0x7F) | 0x80));
            value >>= 7;
        }
        out.push_back(static_cast<char>(value));
    }
    lastChunk = posting.chunk;
}

}  // namespace

class LumoRAGSearchIndex::BinaryReader {
public:
    BinaryReader(std::string_view binary, std::size_t textSize)
        : rest_(binary), textSize_(textSize) {}

    template <class T>
    T get() {
        if (rest_.size() < sizeof(T)) fail("cut short");
        T value;
        std::memcpy(&value, rest_.data(), sizeof value);
        rest_.remove_prefix(sizeof value);
        return value;
    }
    std::string_view text() {
        const auto length = get<std::uint32_t>();
        if (rest_.size() < length) fail("cut short");
        const std::string_view value = rest_.substr(0, length);
        rest_.remove_prefix(length);
        return value;
    }
    TextRef ref() {
        const auto offset = get<std::uint64_t>();
        const auto length = get<std::uint32_t>();
        return checkedRef(offset, length, get<std::uint8_t>());
    }
    // A record of the chunk table, whose bounds are checked once for all its fields.
    Chunk chunk() {
        const std::string_view row = take(kTableChunkBytes);
        Chunk chunk;
        std::size_t at = 0;
        for (TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                             &chunk.content, &chunk.record}) {
            *ref = checkedRef(valueAt<std::uint64_t>(row, at), valueAt<std::uint32_t>(row, at + 8),
                              valueAt<std::uint8_t>(row, at + 12));
            at += kTableTextBytes;
        }
        chunk.tokenCount = valueAt<std::int64_t>(row, kTableTokenCountAt);
        chunk.normSquares = valueAt<double>(row, kTableNormAt);
        chunk.termCount = valueAt<std::uint32_t>(row, kTableTermCountAt);
        chunk.collection = valueAt<std::uint32_t>(row, kTableCollectionAt);
        chunk.document = valueAt<std::uint32_t>(row, kTableDocumentAt);
        chunk.fileNameSlot = valueAt<std::uint32_t>(row, kTableFileNameAt);
        return chunk;
    }
    // A count of entries of at least `entryBytes` each, which the rest must be able to hold.
    std::size_t count(std::uint64_t value, std::size_t entryBytes) const {
        if (value > rest_.size() / entryBytes) fail("count too large");
        return static_cast<std::size_t>(value);
    }
    void copy(void* into, std::size_t bytes) {
        if (rest_.size() < bytes) fail("cut short");
        if (bytes > 0) std::memcpy(into, rest_.data(), bytes);
        rest_.remove_prefix(bytes);
    }
    void skip(std::size_t bytes) { take(bytes); }
    std::string_view take(std::size_t bytes) {
        if (rest_.size() < bytes) fail("cut short");
        const std::string_view taken = rest_.substr(0, bytes);
        rest_.remove_prefix(bytes);
        return taken;
    }
    bool atEnd() const { return rest_.empty(); }
    std::size_t left() const { return rest_.size(); }

private:
    TextRef checkedRef(std::uint64_t offset, std::uint32_t length, std::uint8_t escaped) const {
        if (offset > textSize_ || length > textSize_ - offset || escaped > 1) fail("bad text");
        return {static_cast<std::size_t>(offset), length, escaped == 1};
    }

    std::string_view rest_;
    const std::size_t textSize_;
};

std::string LumoRAGSearchIndex::toBinary() const {
    std::string out;
    // Sized up front, so the cache of a large index is not copied while it grows.
    std::size_t size =
        kBinaryMagic.size() + 8 + chunks_.size() * kTableChunkBytes + 8 + 16 * largeCounts_.size();
    for (const auto& id : collectionIDs_) size += 4 + id.size();
    for (const auto& name : fileNames_) size += 8 + name.size();
    for (const auto& key : documentKeys_) size += 4 + key.size();
    const std::vector<std::string_view> terms = termsBySlot();
    const std::size_t kept = keptTermCount();
    size += 3 * addedToKept_.size();
    for (std::size_t termSlot = 0; termSlot < terms.size(); ++termSlot) {
        if (termSlot >= kept && termSlot - kept < postings_.size()) {
            size += 3 * postings_[termSlot - kept].size();
        }
        size += 12 + terms[termSlot].size();
        if (packedPostings_ && termSlot < packedPostings_->lists.size()) {
            size += packedPostings_->lists[termSlot].bytes.size();
        }
    }
    if (keptPostings_) {
        for (const std::string_view list : keptPostings_->lists) size += list.size();
    }
    out.reserve(size + 16);
    BinaryWriter writer(out);
    writeBinary(writer);
    return out;
}

void LumoRAGSearchIndex::writeBinary(const std::function<void(std::string_view)>& emit,
                                     std::size_t pieceSize) const {
    std::string piece;
    BinaryWriter writer(piece, &emit, pieceSize);
    writeBinary(writer);
    writer.finish();
}

void LumoRAGSearchIndex::writeBinary(BinaryWriter& writer) const {
    if (onlyTerms_) throw std::logic_error("only a whole index is written");
    if (table_) throw std::logic_error("a query's index is not written");
    if (sharedChunks_) throw std::logic_error("an index over shared records is not written");
    BinarySections sections{};
    writer.raw(kBinaryMagic);
    writer.put(static_cast<std::uint64_t>(chunks_.size()));
    // A record at a time, not a field at a time: the table is most of what is written.
    std::array<char, kTableChunkBytes> row{};
    for (const auto& chunk : chunks_) {
        std::size_t at = 0;
        const auto place = [&](auto value) {
            std::memcpy(row.data() + at, &value, sizeof value);
            at += sizeof value;
        };
        for (const TextRef* ref : {&chunk.id, &chunk.filePath, &chunk.fileName, &chunk.lineOrPage,
                                   &chunk.content, &chunk.record}) {
            place(static_cast<std::uint64_t>(ref->offset));
            place(ref->length);
            place(static_cast<std::uint8_t>(ref->escaped ? 1 : 0));
        }
        place(chunk.tokenCount);
        place(chunk.normSquares);
        place(chunk.termCount);
        place(chunk.collection);
        place(chunk.document);
        place(chunk.fileNameSlot);
        writer.raw(std::string_view(row.data(), row.size()));
    }
    writer.put(static_cast<std::uint32_t>(collectionIDs_.size()));
    for (const auto& id : collectionIDs_) writer.text(id);
    sections.documents = writer.position();
    writer.put(static_cast<std::uint32_t>(documentKeys_.size()));
    for (const auto& key : documentKeys_) writer.text(key);
    sections.fileNames = writer.position();
    writer.put(static_cast<std::uint32_t>(fileNames_.size()));
    std::uint64_t fileNamesEnd = 0;
    for (const auto& name : fileNames_) {
        fileNamesEnd += name.size();
        writer.put(fileNamesEnd);
    }
    for (const auto& name : fileNames_) writer.raw(name);
    // Terms in slot order, so large counts keep their keys.
    // Postings kept in a binary form keep their terms there: only the others are gathered.
    const std::size_t keptCount = keptTermCount();
    const std::vector<std::string_view> others = termsBySlot(keptCount);
    const std::size_t termTotal = keptCount + others.size();
    const auto termAt = [&](std::size_t t) {
        return t < keptCount ? keptPostings_->terms[t] : others[t - keptCount];
    };
    std::size_t nextAdded = 0;
    std::size_t nextAddedList = 0;
    sections.terms = writer.position();
    writer.put(static_cast<std::uint32_t>(termTotal));
    std::vector<std::uint64_t> termPlaces(termTotal);
    std::vector<Posting> unpacked;
    std::string added;
    // The terms and their lists lie all over the heap, in no order of slots: each is fetched a
    // few terms ahead.
    constexpr std::size_t kAhead = 16;
    const auto prefetchTerm = [&](std::size_t t) {
        if (t + kAhead / 2 < termTotal) __builtin_prefetch(termAt(t + kAhead / 2).data());
    };
    const auto prefetchPacked = [&](std::size_t t) {
        if (packedPostings_ && t + kAhead / 2 < packedPostings_->lists.size()) {
            __builtin_prefetch(packedPostings_->lists[t + kAhead / 2].bytes.data());
        }
    };
    // Lists kept in a mapped file are read once, front to back: the pages ahead are mapped in a
    // step at a time, and those behind let go.
    const vexa_files::VexaMappedFile* const keptFile =
        keptPostings_ ? keptPostings_->file : nullptr;
    constexpr std::size_t kKeptStep = 512 << 10;
    std::size_t keptLoadedTo = 0;
    std::size_t keptDroppedTo = 0;
    const auto keptPlace = [&](std::string_view list) {
        return static_cast<std::size_t>(list.data() - keptFile->bytes().data());
    };
    const auto reachKept = [&](std::string_view bytes) {
        if (keptFile && !bytes.empty() && keptPlace(bytes) + bytes.size() > keptLoadedTo) {
            keptLoadedTo = keptPlace(bytes) + bytes.size() + kKeptStep;
            keptFile->loadPages(keptPlace(bytes), keptLoadedTo);
        }
    };
    const auto passKept = [&](std::string_view bytes) {
        if (keptFile && !bytes.empty() && keptPlace(bytes) > keptDroppedTo + kKeptStep) {
            keptFile->dropPages(keptDroppedTo, keptPlace(bytes));
            keptDroppedTo = keptPlace(bytes);
        }
    };
    for (std::size_t t = 0; t < termTotal; ++t) {
        prefetchTerm(t);
        prefetchPacked(t);
        termPlaces[t] = writer.position();
        // The list goes on from the postings kept in a binary form, then from those in
        // postings_, then from packed ones; packed ones that start it are already in its form.
        const bool keeps = keptPostings_ && t < keptPostings_->lists.size();
        const std::string_view kept = keeps ? keptPostings_->lists[t] : std::string_view();
        std::uint64_t count = keeps ? keptPostings_->counts[t] : 0;
        const bool addsToKept = keeps && nextAdded < addedToKept_.size() &&
                                addedToKept_[nextAdded].first == t;
        std::uint32_t lastChunk = addsToKept ? addedToKeptLast_.at(nextAddedList++) : 0;
        added.clear();
        if (t >= keptCount && t - keptCount < postings_.size()) {
            const std::vector<Posting>& list = postings_[t - keptCount];
            for (const Posting& posting : list) appendPosting(added, lastChunk, posting);
            count += list.size();
        }
        for (; nextAdded < addedToKept_.size() && addedToKept_[nextAdded].first == t; ++nextAdded) {
            appendPosting(added, lastChunk, addedToKept_[nextAdded].second);
            ++count;
        }
        const std::uint32_t packed = packedPostings_ ? packedPostings_->size(t) : 0;
        std::string_view packedList;
        if (packed > 0 && count == 0) {
            packedList = packedPostings_->lists[t].bytes;
        } else if (packed > 0) {
            packedPostings_->unpack(t, unpacked);
            for (const Posting& posting : unpacked) appendPosting(added, lastChunk, posting);
        }
        count += packed;
        const std::uint64_t bytes = kept.size() + added.size() + packedList.size();
        if (count > UINT32_MAX || bytes > UINT32_MAX) {
            throw std::length_error("a term's postings outgrow the binary form");
        }
        writer.textThen(termAt(t), static_cast<std::uint32_t>(count),
                        static_cast<std::uint32_t>(bytes));
        reachKept(kept);
        writer.raw(kept);
        passKept(kept);
        writer.raw(added);
        writer.raw(packedList);
    }
    sections.large = writer.position();
    writer.put(static_cast<std::uint64_t>(largeCounts_.size()));
    std::vector<std::pair<std::uint64_t, std::int64_t>> large(largeCounts_.begin(),
                                                              largeCounts_.end());
    std::ranges::sort(large);
    for (const auto& [key, value] : large) {
        writer.put(key);
        writer.put(value);
    }
    sections.totals = writer.position();
    for (const Candidates& totals : collectionTotals()) {
        writer.put(static_cast<std::uint64_t>(totals.count));
        writer.put(totals.lengthSum);
    }
    sections.directory = writer.position();
    std::vector<std::uint64_t> samples;
    std::size_t listedCount = 0;
    const auto list = [&](std::string_view term, std::uint32_t t) {
        if (listedCount++ % kSampleEvery == 0) {
            samples.push_back(writer.position() - sections.directory);
        }
        writer.textThen(term, termPlaces[t], t);
    };
    // The terms kept in a binary form are in order already, in its directory: only the others
    // are sorted, and merged in. Sorted on the terms' leading bytes first, which spares most
    // comparisons a visit to them.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> byTerm(others.size());
    for (std::size_t t = keptCount; t < termTotal; ++t) {
        byTerm[t - keptCount] = {lumo_text::termOrderPrefix(termAt(t)),
                                 static_cast<std::uint32_t>(t)};
    }
    std::ranges::sort(byTerm, [&](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : termAt(a.second) < termAt(b.second);
    });
    std::size_t next = 0;
    // The sorted terms before `bound`; all that are left without it.
    const auto listSortedBefore = [&](std::optional<std::string_view> bound) {
        for (; next < byTerm.size(); ++next) {
            if (next + kAhead < byTerm.size()) {
                __builtin_prefetch(&termPlaces[byTerm[next + kAhead].second]);
            }
            if (next + kAhead / 2 < byTerm.size()) {
                __builtin_prefetch(termAt(byTerm[next + kAhead / 2].second).data());
            }
            const std::uint32_t t = byTerm[next].second;
            if (bound && !(termAt(t) < *bound)) return;
            list(termAt(t), t);
        }
    };
    if (keptPostings_) {
        // Read front to back, with the texts of its entries, which are the terms', checked when
        // it was read.
        BinaryReader stored(keptPostings_->directory, 0);
        for (std::size_t i = 0; i < keptCount; ++i) {
            const std::string_view term = stored.text();
            reachKept(term);
            (void)stored.get<std::uint64_t>();
            const auto t = stored.get<std::uint32_t>();
            listSortedBefore(term);
            if (next < byTerm.size() && termAt(byTerm[next].second) == term) {
                throw std::logic_error("a term kept in binary form has a second slot");
            }
            list(term, t);
            passKept(term);
        }
    }
    listSortedBefore(std::nullopt);
    sections.samples = writer.position();
    for (const std::uint64_t sample : samples) writer.put(sample);
    writer.put(sections);
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinary(
    std::string_view binary, std::string&& json,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    readBinary(index, binary, json.size(), onlyTerms);
    index.ownText_ = std::move(json);
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinary(
    std::string_view binary, vexa_files::VexaMappedFile&& json,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    readBinary(index, binary, json.bytes().size(), onlyTerms);
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinaryKeepingPostings(
    std::string_view binary, std::shared_ptr<const void> binaryOwner,
    vexa_files::VexaMappedFile&& json, const vexa_files::VexaMappedFile* binaryFile,
    std::size_t chunksToFollow) {
    LumoRAGSearchIndex index;
    readBinary(index, binary, json.bytes().size(), std::nullopt, std::move(binaryOwner), binaryFile,
               chunksToFollow);
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinaryForTerms(std::string_view binary,
                                                          std::shared_ptr<const void> binaryOwner,
                                                          vexa_files::VexaMappedFile&& json,
                                                          const std::vector<std::string>& terms) {
    const std::size_t textSize = json.bytes().size();
    if (!binary.starts_with(kBinaryMagic) ||
        binary.size() < kBinaryMagic.size() + 8 + kBinarySectionsBytes) {
        fail("not an index");
    }
    const auto sections = valueAt<BinarySections>(binary, binary.size() - kBinarySectionsBytes);
    const std::uint64_t end = binary.size() - kBinarySectionsBytes;
    if (sections.documents > sections.fileNames || sections.fileNames > sections.terms ||
        sections.terms > sections.large || sections.large > sections.totals ||
        sections.totals > sections.directory || sections.directory > sections.samples ||
        sections.samples > end) {
        fail("bad sections");
    }
    const auto section = [&](std::uint64_t from, std::uint64_t to) {
        return binary.substr(from, to - from);
    };
    LumoRAGSearchIndex index;
    index.onlyTerms_.emplace(terms.begin(), terms.end());
    auto table = std::make_shared<MappedTable>();
    table->owner = std::move(binaryOwner);
    BinaryReader front(binary.substr(kBinaryMagic.size()), textSize);
    table->chunkCount = front.count(front.get<std::uint64_t>(), kTableChunkBytes);
    if (table->chunkCount >= kLargeCount) fail("too many chunks");
    table->chunks = front.take(table->chunkCount * kTableChunkBytes);
    index.collectionIDs_.resize(front.count(front.get<std::uint32_t>(), 4));
    for (auto& id : index.collectionIDs_) id = front.text();
    if (binary.size() - front.left() != sections.documents) fail("bad sections");
    table->documentKeys = section(sections.documents, sections.fileNames);
    table->fileNames = section(sections.fileNames, sections.terms);
    table->collectionTotals = section(sections.totals, sections.directory);
    if (table->collectionTotals.size() != index.collectionIDs_.size() * kBinaryTotalsBytes) {
        fail("bad collection totals");
    }
    const std::string_view directory = section(sections.directory, sections.samples);
    const std::string_view samples = section(sections.samples, end);
    const std::string_view large = section(sections.large, sections.totals);
    if (samples.size() % 8 != 0 || large.size() < 8) fail("bad sections");
    const std::size_t sampleCount = samples.size() / 8;
    const std::size_t largeCount = (large.size() - 8) / 16;
    const auto directoryAt = [&](std::uint64_t offset) {
        if (offset > directory.size()) fail("bad term samples");
        return BinaryReader(directory.substr(offset), textSize);
    };
    const auto largeAt = [&](std::size_t at) {
        return std::pair{valueAt<std::uint64_t>(large, 8 + at * 16),
                         valueAt<std::int64_t>(large, 8 + at * 16 + 8)};
    };
    for (const std::string_view term : index.onlyTerms_.value()) {
        // The last sample not after the term, then the entries after it up to the next.
        std::size_t low = 0;
        std::size_t high = sampleCount;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            if (directoryAt(valueAt<std::uint64_t>(samples, middle * 8)).text() <= term) {
                low = middle + 1;
            } else {
                high = middle;
            }
        }
        if (low == 0) continue;
        BinaryReader walk = directoryAt(valueAt<std::uint64_t>(samples, (low - 1) * 8));
        std::optional<std::pair<std::uint64_t, std::uint32_t>> found;
        for (std::size_t i = 0; i < kSampleEvery && !walk.atEnd(); ++i) {
            const std::string_view listed = walk.text();
            const auto place = walk.get<std::uint64_t>();
            const auto termSlot = walk.get<std::uint32_t>();
            if (listed > term) break;
            if (listed == term) {
                found.emplace(place, termSlot);
                break;
            }
        }
        if (!found) continue;
        const auto [place, termSlot] = *found;
        if (place < sections.terms || place >= sections.large) fail("bad term directory");
        BinaryReader entry(section(place, sections.large), textSize);
        if (entry.text() != term) fail("bad term directory");
        const auto postingCount = entry.get<std::uint32_t>();
        const std::string_view list = entry.take(entry.get<std::uint32_t>());
        if (postingCount > list.size() / 2) fail("bad posting");
        std::vector<Posting> postings;
        postings.reserve(postingCount);
        forEachPosting(list, postingCount, table->chunkCount,
                       [&](const Posting& posting) { postings.push_back(posting); });
        const auto keptSlot = static_cast<std::uint32_t>(index.postings_.size());
        for (const Posting& posting : postings) {
            if (posting.count != kLargeCount) continue;
            const std::uint64_t key = (std::uint64_t{termSlot} << 32) | posting.chunk;
            std::size_t from = 0;
            std::size_t to = largeCount;
            while (from < to) {
                const std::size_t middle = from + (to - from) / 2;
                (largeAt(middle).first < key ? from = middle + 1 : to = middle);
            }
            if (from == largeCount || largeAt(from).first != key) fail("missing large count");
            index.largeCounts_[(std::uint64_t{keptSlot} << 32) | posting.chunk] =
                largeAt(from).second;
        }
        index.termSlots_.emplace(std::string(term), keptSlot);
        index.postings_.push_back(std::move(postings));
    }
    index.table_ = std::move(table);
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromBinaryWithoutTerms(
    std::string_view binary, std::shared_ptr<const void> binaryOwner,
    vexa_files::VexaMappedFile&& json) {
    LumoRAGSearchIndex index =
        fromBinaryForTerms(binary, std::move(binaryOwner), std::move(json), {});
    const MappedTable& table = *index.table_;
    // Each section read whole, and nothing else in it, as a whole read reads them one after
    // another.
    BinaryReader keys(table.documentKeys, index.textStore().size());
    index.documentKeys_.resize(keys.count(keys.get<std::uint32_t>(), 4));
    for (auto& key : index.documentKeys_) {
        key = keys.text();
        if (key.find('\n') == std::string::npos) fail("bad document key");
    }
    BinaryReader names(table.fileNames, 0);
    std::vector<std::uint64_t> fileNameEnds(names.count(names.get<std::uint32_t>(), 8));
    names.copy(fileNameEnds.data(), fileNameEnds.size() * 8);
    if (!std::ranges::is_sorted(fileNameEnds)) fail("bad file names");
    names.take(fileNameEnds.empty() ? 0 : fileNameEnds.back());
    if (!keys.atEnd() || !names.atEnd()) fail("bad sections");
    const std::size_t fileNameCount = fileNameEnds.size();
    std::vector<Candidates> totals(index.collectionIDs_.size());
    // Each record checked as BinaryReader::chunk() checks it, its fields read in place: this
    // pass over every chunk is most of an unchanged re-index's reading of the stored chunks.
    for (std::size_t c = 0; c < table.chunkCount; ++c) {
        const std::string_view record = table.chunks.substr(c * kTableChunkBytes, kTableChunkBytes);
        BinaryReader texts(record.substr(0, 6 * kTableTextBytes), index.textStore().size());
        for (int field = 0; field < 6; ++field) texts.ref();
        const auto norm = valueAt<double>(record, kTableNormAt);
        if (!std::isfinite(norm) || norm < 0) fail("bad norm");
        const auto collection = valueAt<std::uint32_t>(record, kTableCollectionAt);
        if (collection >= index.collectionIDs_.size() ||
            valueAt<std::uint32_t>(record, kTableDocumentAt) >= index.documentKeys_.size() ||
            valueAt<std::uint32_t>(record, kTableFileNameAt) >= fileNameCount) {
            fail("bad slot");
        }
        ++totals[collection].count;
        totals[collection].lengthSum += lengthOf(valueAt<std::int64_t>(record, kTableTokenCountAt));
    }
    for (std::size_t slot = 0; slot < totals.size(); ++slot) {
        if (valueAt<std::uint64_t>(table.collectionTotals, slot * 16) != totals[slot].count ||
            valueAt<std::uint64_t>(table.collectionTotals, slot * 16 + 8) !=
                totals[slot].lengthSum) {
            fail("bad collection totals");
        }
    }
    return index;
}

std::vector<std::string> LumoRAGSearchIndex::tableDocumentKeys() const {
    BinaryReader in(table_->documentKeys, textStore().size());
    std::vector<std::string> keys(in.count(in.get<std::uint32_t>(), 4));
    for (auto& key : keys) key = in.text();
    return keys;
}

LumoRAGSearchIndex::Chunk LumoRAGSearchIndex::chunkOfTable(std::size_t index) const {
    BinaryReader in(table_->chunks.substr(index * kTableChunkBytes, kTableChunkBytes),
                    textStore().size());
    return in.chunk();
}

LumoRAGSearchIndex::TextRef LumoRAGSearchIndex::textRef(std::size_t index, TextField field) const {
    const auto at = static_cast<std::size_t>(field);
    if (sharedChunks_) return sharedRef((*sharedChunks_)[index], index, field);
    if (!table_) {
        const Chunk& chunk = chunks_[index];
        const std::array<const TextRef*, 6> refs{&chunk.id,       &chunk.filePath,
                                                 &chunk.fileName, &chunk.lineOrPage,
                                                 &chunk.content,  &chunk.record};
        return *refs[at];
    }
    // Checked as a whole record's are.
    BinaryReader in(
        table_->chunks.substr(index * kTableChunkBytes + at * kTableTextBytes, kTableTextBytes),
        textStore().size());
    return in.ref();
}

std::string_view LumoRAGSearchIndex::fileName(std::uint32_t slot) const {
    return table_ ? fileNameIn(table_->fileNames, slot) : std::string_view(fileNames_.at(slot));
}

void LumoRAGSearchIndex::takeTable() {
    if (!table_) return;
    std::vector<Chunk> chunks(table_->chunkCount);
    for (std::size_t c = 0; c < chunks.size(); ++c) chunks[c] = chunkOfTable(c);
    std::vector<std::string> keys = tableDocumentKeys();
    std::vector<std::string> fileNames(fileNameCountIn(table_->fileNames));
    for (std::uint32_t n = 0; n < fileNames.size(); ++n) {
        fileNames[n] = fileNameIn(table_->fileNames, n);
    }
    for (const Chunk& chunk : chunks) {
        if (chunk.collection >= collectionIDs_.size() || chunk.document >= keys.size() ||
            chunk.fileNameSlot >= fileNames.size()) {
            fail("bad slot");
        }
    }
    chunks_ = std::move(chunks);
    documentKeys_ = std::move(keys);
    fileNames_ = std::move(fileNames);
    table_.reset();
    collectionTotals_ = collectionTotals();
}

std::vector<LumoRAGSearchIndex::Candidates> LumoRAGSearchIndex::collectionTotals() const {
    std::vector<Candidates> totals(collectionIDs_.size());
    for (const Chunk& chunk : chunks_) {
        ++totals[chunk.collection].count;
        totals[chunk.collection].lengthSum += lengthOf(chunk);
    }
    return totals;
}

LumoRAGSearchIndex::Candidates LumoRAGSearchIndex::candidates(
    const std::vector<bool>& wanted) const {
    const auto isWanted = [&](std::size_t slot) {
        return wanted.empty() || (slot < wanted.size() && wanted[slot]);
    };
    Candidates sum;
    if (table_) {
        for (std::size_t slot = 0; slot < collectionIDs_.size(); ++slot) {
            if (!isWanted(slot)) continue;
            sum.count += valueAt<std::uint64_t>(table_->collectionTotals, slot * 16);
            sum.lengthSum += valueAt<std::uint64_t>(table_->collectionTotals, slot * 16 + 8);
        }
        return sum;
    }
    for (std::size_t slot = 0; slot < collectionTotals_.size(); ++slot) {
        if (!isWanted(slot)) continue;
        sum.count += collectionTotals_[slot].count;
        sum.lengthSum += collectionTotals_[slot].lengthSum;
    }
    return sum;
}

std::optional<std::unordered_map<std::string, std::int64_t>>
LumoRAGSearchIndex::chunksPerDocumentOfBinary(std::string_view binary) {
    if (!binary.starts_with(kBinaryMagic)) return std::nullopt;
    try {
        // Texts are not read here, so their offsets need no bound.
        BinaryReader in(binary.substr(kBinaryMagic.size()),
                        std::numeric_limits<std::size_t>::max());
        std::vector<std::uint32_t> documents(in.count(in.get<std::uint64_t>(), kTableChunkBytes));
        for (auto& document : documents) {
            in.skip(kTableDocumentAt);
            document = in.get<std::uint32_t>();
            in.skip(kTableChunkBytes - kTableDocumentAt - sizeof document);
        }
        for (std::size_t c = in.count(in.get<std::uint32_t>(), 4); c > 0; --c) in.text();
        std::vector<std::string_view> keys(in.count(in.get<std::uint32_t>(), 4));
        for (auto& key : keys) key = in.text();
        std::vector<std::int64_t> counts(keys.size(), 0);
        for (const std::uint32_t document : documents) {
            if (document >= keys.size()) return std::nullopt;
            ++counts[document];
        }
        std::unordered_map<std::string, std::int64_t> byKey;
        for (std::size_t i = 0; i < keys.size(); ++i) byKey.emplace(keys[i], counts[i]);
        return byKey;
    } catch (const DecodeError&) {
        return std::nullopt;
    }
}

void LumoRAGSearchIndex::readBinary(LumoRAGSearchIndex& index, std::string_view binary,
                                    std::size_t textSize,
                                    const std::optional<std::vector<std::string>>& onlyTerms,
                                    std::shared_ptr<const void> postingsOwner,
                                    const vexa_files::VexaMappedFile* postingsFile,
                                    std::size_t chunksToFollow) {
    if (!binary.starts_with(kBinaryMagic)) fail("not an index");
    BinaryReader in(binary.substr(kBinaryMagic.size()), textSize);
    if (onlyTerms) index.onlyTerms_.emplace(onlyTerms->begin(), onlyTerms->end());
    // Postings left in a mapping are read once here, front to back, and the pages read are let
    // go a step at a time, the chunk table's and the names' too once copied out: a large cache
    // need not be in memory whole, nor beside the table copied from it. The terms are copied
    // out as well, back to back, for the directory's checks and the look-ups of an add, which
    // read them in no order of slots.
    const bool letsPagesGo = postingsOwner && postingsFile;
    const std::size_t binaryAt =
        postingsFile ? static_cast<std::size_t>(binary.data() - postingsFile->bytes().data()) : 0;
    std::size_t droppedTo = 0;
    const auto letGoBefore = [&](std::size_t place) {
        constexpr std::size_t kStep = 1 << 20;
        if (!letsPagesGo || place < droppedTo + kStep) return;
        postingsFile->dropPages(binaryAt + droppedTo, binaryAt + place);
        droppedTo = place;
    };

    const std::size_t chunkCount = in.count(in.get<std::uint64_t>(), kTableChunkBytes);
    if (chunkCount >= kLargeCount) fail("too many chunks");
    // Moved, the table would be held twice for a moment, and its new place faulted in again.
    index.chunks_.reserve(chunkCount + std::min<std::size_t>(chunksToFollow, kLargeCount));
    index.chunks_.resize(chunkCount);
    for (auto& chunk : index.chunks_) {
        chunk = in.chunk();
        if (!std::isfinite(chunk.normSquares) || chunk.normSquares < 0) fail("bad norm");
        letGoBefore(binary.size() - in.left());
    }
    const auto readTexts = [&](std::vector<std::string>& texts) {
        texts.resize(in.count(in.get<std::uint32_t>(), 4));
        for (auto& text : texts) text = in.text();
    };
    readTexts(index.collectionIDs_);
    const std::uint64_t documentsPlace = binary.size() - in.left();
    readTexts(index.documentKeys_);
    const std::uint64_t fileNamesPlace = binary.size() - in.left();
    std::vector<std::uint64_t> fileNameEnds(in.count(in.get<std::uint32_t>(), 8));
    in.copy(fileNameEnds.data(), fileNameEnds.size() * 8);
    // The last end bounds the others only when they are in order.
    if (!std::ranges::is_sorted(fileNameEnds)) fail("bad file names");
    const std::string_view fileNames = in.take(fileNameEnds.empty() ? 0 : fileNameEnds.back());
    index.fileNames_.resize(fileNameEnds.size());
    std::uint64_t from = 0;
    for (std::size_t n = 0; n < fileNameEnds.size(); from = fileNameEnds[n++]) {
        if (fileNameEnds[n] < from) fail("bad file names");
        index.fileNames_[n] = fileNames.substr(from, fileNameEnds[n] - from);
    }
    for (const auto& chunk : index.chunks_) {
        if (chunk.collection >= index.collectionIDs_.size() ||
            chunk.document >= index.documentKeys_.size() ||
            chunk.fileNameSlot >= index.fileNames_.size()) {
            fail("bad slot");
        }
    }
    for (const auto& key : index.documentKeys_) {
        if (key.find('\n') == std::string::npos) fail("bad document key");
    }

    // Terms keep their slots among the kept ones; large counts follow them.
    const std::uint64_t termsPlace = binary.size() - in.left();
    const bool noTerms = index.onlyTerms_ && index.onlyTerms_->empty();
    if (noTerms && !postingsOwner) {
        readTotalsWithoutTerms(index, binary, {documentsPlace, fileNamesPlace, termsPlace});
        return;
    }
    const std::size_t termCount = in.count(in.get<std::uint32_t>(), 8);
    std::vector<std::uint32_t> keptSlot(termCount, kLargeCount);
    std::shared_ptr<KeptPostings> kept;
    if (postingsOwner) {
        kept = std::make_shared<KeptPostings>();
        kept->owner = std::move(postingsOwner);
        kept->file = postingsFile;
        kept->lists.reserve(termCount);
        kept->counts.reserve(termCount);
        kept->chunkCount = chunkCount;
        kept->terms.reserve(termCount);
        kept->sortedSlots.reserve(termCount);
    } else if (!index.onlyTerms_) {
        // All of them: the table is not rehashed as it fills.
        index.termSlots_.reserve(termCount);
    }
    if (!index.onlyTerms_ && !kept) index.postings_.reserve(termCount);
    letGoBefore(termsPlace);
    std::vector<std::size_t> keptTermEnds;
    if (kept) keptTermEnds.reserve(termCount);
    std::vector<std::uint64_t> termPlaces(termCount);
    for (std::size_t t = 0; t < termCount; ++t) {
        termPlaces[t] = binary.size() - in.left();
        const std::string_view term = in.text();
        const auto postingCount = in.get<std::uint32_t>();
        const std::string_view list = in.take(in.get<std::uint32_t>());
        // Every posting takes two bytes at least.
        if (postingCount > list.size() / 2) fail("bad posting");
        // Postings nobody searches are passed over unread: a query reads only its own terms'.
        if (noTerms || !index.coversTerm(term)) continue;
        std::vector<Posting> postings;
        if (kept) {
            kept->lists.push_back(list);
            kept->counts.push_back(postingCount);
            kept->termBytes.append(term);
            keptTermEnds.push_back(kept->termBytes.size());
        } else {
            postings.reserve(postingCount);
            forEachPosting(list, postingCount, chunkCount,
                           [&](const Posting& posting) { postings.push_back(posting); });
        }
        if (kept) {
            // Told apart by the directory below, which lists each slot once in strictly
            // increasing order.
            keptSlot[t] = static_cast<std::uint32_t>(kept->lists.size() - 1);
            letGoBefore(binary.size() - in.left());
            continue;
        }
        keptSlot[t] = static_cast<std::uint32_t>(index.postings_.size());
        if (!index.termSlots_.emplace(std::string(term), keptSlot[t]).second) {
            fail("repeated term");
        }
        index.postings_.push_back(std::move(postings));
    }
    if (kept) {
        std::size_t start = 0;
        for (const std::size_t end : keptTermEnds) {
            kept->terms.push_back(std::string_view(kept->termBytes).substr(start, end - start));
            start = end;
        }
    }
    const std::uint64_t largePlace = binary.size() - in.left();
    const std::size_t largeCount = in.count(in.get<std::uint64_t>(), 16);
    std::uint64_t lastKey = 0;
    for (std::size_t i = 0; i < largeCount; ++i) {
        const auto key = in.get<std::uint64_t>();
        const auto value = in.get<std::int64_t>();
        // In key order, which a query's lookup relies on.
        if (i > 0 && key <= lastKey) fail("large counts out of order");
        lastKey = key;
        const std::uint64_t termSlot = key >> 32;
        const std::uint64_t chunk = key & 0xFFFFFFFFU;
        if (termSlot >= termCount || chunk >= chunkCount || value < kLargeCount) {
            fail("bad large count");
        }
        if (keptSlot[termSlot] == kLargeCount) continue;
        index.largeCounts_[(std::uint64_t{keptSlot[termSlot]} << 32) | chunk] = value;
    }
    // What a query reads in place of the whole: it must tell what the rest tells.
    const std::uint64_t totalsPlace = binary.size() - in.left();
    index.collectionTotals_ = index.collectionTotals();
    for (const Candidates& want : index.collectionTotals_) {
        if (in.get<std::uint64_t>() != want.count || in.get<std::uint64_t>() != want.lengthSum) {
            fail("bad collection totals");
        }
    }
    const std::uint64_t directoryPlace = binary.size() - in.left();
    std::vector<bool> listed(termCount, false);
    std::string_view lastTerm;
    std::vector<std::uint64_t> samples;
    for (std::size_t i = 0; i < termCount; ++i) {
        if (i % kSampleEvery == 0) samples.push_back(binary.size() - in.left() - directoryPlace);
        const std::string_view term = in.text();
        const auto place = in.get<std::uint64_t>();
        const auto termSlot = in.get<std::uint32_t>();
        if (termSlot >= termCount || listed[termSlot] || termPlaces[termSlot] != place) {
            fail("bad term directory");
        }
        // The slot's entry lies at `place`: a kept term is the one copied from there.
        if (kept ? kept->terms[termSlot] != term
                 : BinaryReader(binary.substr(place), textSize).text() != term) {
            fail("bad term directory");
        }
        listed[termSlot] = true;
        if (i > 0 && term <= lastTerm) fail("term directory out of order");
        lastTerm = term;
        if (kept) {
            kept->sortedSlots.push_back(termSlot);
            letGoBefore(binary.size() - in.left());
        }
    }
    const std::uint64_t samplesPlace = binary.size() - in.left();
    if (kept) kept->directory = binary.substr(directoryPlace, samplesPlace - directoryPlace);
    for (const std::uint64_t sample : samples) {
        if (in.get<std::uint64_t>() != sample) fail("bad term samples");
    }
    const auto sections = in.get<BinarySections>();
    if (sections.documents != documentsPlace || sections.fileNames != fileNamesPlace ||
        sections.terms != termsPlace || sections.large != largePlace ||
        sections.totals != totalsPlace || sections.directory != directoryPlace ||
        sections.samples != samplesPlace) {
        fail("bad sections");
    }
    if (!in.atEnd()) fail("bytes after the index");
    const auto checkLarge = [&](std::size_t t, const Posting& posting) {
        if (posting.count == kLargeCount &&
            !index.largeCounts_.contains((std::uint64_t{t} << 32) | posting.chunk)) {
            fail("missing large count");
        }
    };
    for (std::size_t t = 0; t < index.postings_.size(); ++t) {
        for (const auto& posting : index.postings_[t]) checkLarge(t, posting);
    }
    // Everything else was copied out, and the postings are read again only when written.
    if (kept && postingsFile) postingsFile->dropPages(0, postingsFile->bytes().size());
    index.keptPostings_ = std::move(kept);
}

void LumoRAGSearchIndex::readTotalsWithoutTerms(LumoRAGSearchIndex& index, std::string_view binary,
                                                const std::array<std::uint64_t, 3>& readPlaces) {
    // The terms, their large counts and their directory hold nothing an index without postings
    // keeps: they are passed over by the sections the form ends with, unread (on a large index,
    // most of the form), and only what is kept is checked.
    if (binary.size() < kBinaryMagic.size() + kBinarySectionsBytes) fail("cut short");
    const std::size_t sectionsPlace = binary.size() - kBinarySectionsBytes;
    const auto sections = valueAt<BinarySections>(binary, sectionsPlace);
    if (sections.documents != readPlaces[0] || sections.fileNames != readPlaces[1] ||
        sections.terms != readPlaces[2] || sections.large < sections.terms ||
        sections.totals < sections.large || sections.directory < sections.totals ||
        sections.samples < sections.directory || sections.samples > sectionsPlace) {
        fail("bad sections");
    }
    BinaryReader totals(binary.substr(sections.totals, sections.directory - sections.totals), 0);
    index.collectionTotals_ = index.collectionTotals();
    for (const Candidates& want : index.collectionTotals_) {
        if (totals.get<std::uint64_t>() != want.count ||
            totals.get<std::uint64_t>() != want.lengthSum) {
            fail("bad collection totals");
        }
    }
    if (!totals.atEnd()) fail("bad sections");
}

namespace {

// A text that its record holds JSON-escaped, decoded.
std::string decodedText(std::string_view raw) {
    std::string quoted;
    quoted.reserve(raw.size() + 2 + simdjson::SIMDJSON_PADDING);
    quoted.push_back('"');
    quoted.append(raw);
    quoted.push_back('"');
    simdjson::ondemand::parser parser;
    const simdjson::padded_string padded(quoted);
    std::string_view decoded;
    simdjson::ondemand::document document;
    if (parser.iterate(padded).get(document) || document.get_string().get(decoded)) {
        return std::string(raw);  // checked when loaded, so this does not happen
    }
    return std::string(decoded);
}

std::string_view decodedView(std::string_view raw, bool escaped, std::string& room) {
    if (!escaped) return raw;
    room = decodedText(raw);
    return room;
}

}  // namespace

std::string LumoRAGSearchIndex::text(const TextRef& ref) const {
    if (sharedChunks_) return std::string(sharedText(ref));
    // A query reads the texts of its few hits: copied out of the file, as touching them through
    // the mapping maps in the whole page-cache folio around each, up to megabytes for a line.
    std::string copied;
    const bool copiesOut = table_ && mappedText_;
    if (copiesOut) {
        copied.resize(textStore().substr(ref.offset, ref.length).size());
        mappedText_->copyOut(ref.offset, copied);
    }
    const std::string_view raw =
        copiesOut ? std::string_view(copied) : textStore().substr(ref.offset, ref.length);
    if (!ref.escaped) return copiesOut ? std::move(copied) : std::string(raw);
    return decodedText(raw);
}

void LumoRAGSearchIndex::visitTextPairs(std::span<const std::uint32_t> chunks,
                                        std::array<TextField, 2> fields,
                                        const TextPairVisitor& visit) const {
    std::string firstRoom, secondRoom;
    if (sharedChunks_ || !table_ || !mappedText_) {
        for (std::size_t i = 0; i < chunks.size(); ++i) {
            const TextRef first = textRef(chunks[i], fields[0]);
            const TextRef second = textRef(chunks[i], fields[1]);
            if (sharedChunks_) {
                visit(i, sharedText(first), sharedText(second));
                continue;
            }
            const std::string_view store = textStore();
            visit(i,
                  decodedView(store.substr(first.offset, first.length), first.escaped, firstRoom),
                  decodedView(store.substr(second.offset, second.length), second.escaped,
                              secondRoom));
        }
        return;
    }
    // A chunk's two texts come in one read, and so do the next chunk's where little lies between
    // them: a read costs about as much as copying a kilobyte more, and a search should read
    // little more of the file than the texts it uses.
    constexpr std::size_t kGap = 1 << 10;
    constexpr std::size_t kWindow = 256 << 10;
    const std::size_t storeSize = textStore().size();
    struct Place {
        std::size_t begin, end;
        std::uint32_t i;
    };
    std::vector<Place> places;
    places.reserve(chunks.size());
    for (std::uint32_t i = 0; i < chunks.size(); ++i) {
        const TextRef first = textRef(chunks[i], fields[0]);
        const TextRef second = textRef(chunks[i], fields[1]);
        const auto endOf = [&](const TextRef& ref) {
            return std::min<std::size_t>(ref.offset + ref.length, storeSize);
        };
        places.push_back({std::min<std::size_t>(first.offset, second.offset),
                          std::max(endOf(first), endOf(second)), i});
    }
    // By where their texts begin, so that a window's texts all lie past its start.
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.begin < b.begin; });
    std::string window;
    for (std::size_t from = 0; from < places.size();) {
        const std::size_t begin = places[from].begin;
        std::size_t end = places[from].end;
        std::size_t to = from + 1;
        for (; to < places.size(); ++to) {
            const Place& next = places[to];
            if (next.begin > end + kGap || std::max(end, next.end) - begin > kWindow) break;
            end = std::max(end, next.end);
        }
        window.resize(end - begin);
        mappedText_->copyOut(begin, window);
        const std::string_view read(window);
        const auto raw = [&](const TextRef& ref) {
            return read.substr(std::clamp<std::size_t>(ref.offset, begin, end) - begin, ref.length);
        };
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t i = places[k].i;
            const TextRef first = textRef(chunks[i], fields[0]);
            const TextRef second = textRef(chunks[i], fields[1]);
            visit(i, decodedView(raw(first), first.escaped, firstRoom),
                  decodedView(raw(second), second.escaped, secondRoom));
        }
        from = to;
    }
}

std::vector<std::string> LumoRAGSearchIndex::chunkIDs(std::uint32_t collection) const {
    std::vector<std::string> ids(size());
    const vexa_files::VexaMappedFile* mapped = mappedText_.get();
    if (!mapped) {
        for (std::size_t c = 0; c < ids.size(); ++c) {
            if (collectionOf(c) == collection) ids[c] = text(textRef(c, TextField::id));
        }
        return ids;
    }
    // A few bytes of every record: copied out of the file front to back through one block, as
    // mapping in each page would cost more than the bytes.
    constexpr std::size_t kBlock = 1 << 20;
    const std::size_t size = mapped->bytes().size();
    std::string block;
    std::size_t blockStart = 0;
    for (std::size_t c = 0; c < ids.size(); ++c) {
        if (collectionOf(c) != collection) continue;
        const TextRef ref = textRef(c, TextField::id);
        if (ref.escaped) {
            ids[c] = text(ref);
            continue;
        }
        if (ref.offset < blockStart || ref.offset + ref.length > blockStart + block.size()) {
            blockStart = ref.offset;
            block.resize(std::max<std::size_t>(ref.length, std::min(kBlock, size - ref.offset)));
            mapped->copyOut(blockStart, block);
        }
        ids[c].assign(block, ref.offset - blockStart, ref.length);
    }
    return ids;
}

std::optional<std::uint32_t> LumoRAGSearchIndex::collectionSlot(std::string_view id) const {
    const auto found = std::find(collectionIDs_.begin(), collectionIDs_.end(), id);
    if (found == collectionIDs_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - collectionIDs_.begin());
}

std::string_view LumoRAGSearchIndex::documentID(std::size_t index) const {
    std::string_view key;
    if (table_ && !documentKeys_.empty()) {
        const auto document = tableField<std::uint32_t>(index, kTableDocumentAt);
        if (document >= documentKeys_.size()) fail("bad slot");
        key = documentKeys_[document];
    } else if (table_) {
        // Walked to: a query's index reads a document key only when asked.
        BinaryReader in(table_->documentKeys, textStore().size());
        const std::size_t keys = in.count(in.get<std::uint32_t>(), 4);
        const auto document = tableField<std::uint32_t>(index, kTableDocumentAt);
        if (document >= keys) fail("bad slot");
        for (std::uint32_t k = 0; k <= document; ++k) key = in.text();
    } else {
        key = documentKeys_[documentOf(index)];
    }
    return key.substr(key.find('\n') + 1);
}

std::size_t LumoRAGSearchIndex::termCount() const {
    return std::max(keptTermCount() + postings_.size(),
                    packedPostings_ ? packedPostings_->termEnds.size() : 0);
}

std::optional<std::uint32_t> LumoRAGSearchIndex::KeptPostings::slotOf(std::string_view term) const {
    const auto found = std::ranges::lower_bound(sortedSlots, term, {},
                                                [&](std::uint32_t slot) { return terms[slot]; });
    if (found == sortedSlots.end() || terms[*found] != term) return std::nullopt;
    return *found;
}

std::vector<std::string_view> LumoRAGSearchIndex::termsBySlot(std::size_t from) const {
    std::vector<std::string_view> terms(termCount() - std::min(from, termCount()));
    if (keptPostings_) {
        for (std::size_t t = from; t < keptPostings_->terms.size(); ++t) {
            terms[t - from] = keptPostings_->terms[t];
        }
    } else if (packedPostings_) {
        const std::size_t kept = std::min(termCount(), packedPostings_->termEnds.size());
        for (std::size_t t = from; t < kept; ++t) {
            terms[t - from] = packedPostings_->term(static_cast<std::uint32_t>(t));
        }
    }
    for (const auto& [term, termSlot] : termSlots_) {
        if (termSlot >= from) terms[termSlot - from] = term;
    }
    return terms;
}

bool LumoRAGSearchIndex::coversTerm(std::string_view term) const {
    return !onlyTerms_ || onlyTerms_->contains(term);
}

const std::vector<LumoRAGSearchIndex::Posting>* LumoRAGSearchIndex::postings(
    std::string_view term) const {
    if (!coversTerm(term)) throw std::logic_error("the index holds no postings for this term");
    if (keptPostings_) throw std::logic_error("postings kept in binary form answer no query");
    if (packedPostings_) throw std::logic_error("packed postings answer no query");
    const auto found = termSlots_.find(term);
    return found == termSlots_.end() ? nullptr : &postings_[found->second];
}

const std::vector<LumoRAGSearchIndex::Posting>* LumoRAGSearchIndex::postings(
    std::string_view term, std::vector<Posting>& unpacked) const {
    if (!packedPostings_ || !sharedChunks_) return postings(term);
    if (!coversTerm(term)) throw std::logic_error("the index holds no postings for this term");
    if (keptPostings_) throw std::logic_error("postings kept in binary form answer no query");
    const std::optional<std::uint32_t> slot = packedPostings_->slotOf(term);
    if (!slot) return nullptr;
    packedPostings_->unpack(*slot, unpacked);
    return &unpacked;
}

std::int64_t LumoRAGSearchIndex::count(const Posting& posting, std::string_view term) const {
    if (posting.count != kLargeCount) return posting.count;
    // Postings packed in one block keep their terms themselves.
    const std::uint32_t termSlot = packedPostings_ && sharedChunks_
                                       ? packedPostings_->slotOf(term).value()
                                       : termSlots_.find(term)->second;
    return largeCounts_.at((std::uint64_t{termSlot} << 32) | posting.chunk);
}

std::unordered_map<std::string, std::int64_t> LumoRAGSearchIndex::chunksPerDocument() const {
    if (table_) {
        // Counted from the table's document slots, without copying it out.
        const std::vector<std::string> keys =
            documentKeys_.empty() ? tableDocumentKeys() : documentKeys_;
        std::vector<std::int64_t> counts(keys.size(), 0);
        for (std::size_t c = 0; c < table_->chunkCount; ++c) {
            const auto document = tableField<std::uint32_t>(c, kTableDocumentAt);
            if (document >= counts.size()) fail("bad slot");
            ++counts[document];
        }
        std::unordered_map<std::string, std::int64_t> byKey;
        for (std::size_t i = 0; i < keys.size(); ++i) byKey.emplace(keys[i], counts[i]);
        return byKey;
    }
    std::vector<std::int64_t> counts(documentKeys_.size(), 0);
    for (std::size_t c = 0; c < size(); ++c) ++counts[documentOf(c)];
    std::unordered_map<std::string, std::int64_t> byKey;
    for (std::size_t i = 0; i < counts.size(); ++i) byKey.emplace(documentKeys_[i], counts[i]);
    return byKey;
}

void LumoRAGSearchIndex::retainDocuments(const std::unordered_set<std::string>& documentKeys) {
    if (keptPostings_) throw std::logic_error("postings kept in binary form keep their chunks");
    if (packedPostings_) throw std::logic_error("packed postings keep their chunks");
    // A table whose every document stays is left as it is, in the binary form.
    if (table_ && !documentKeys_.empty() &&
        std::ranges::all_of(documentKeys_,
                            [&](const std::string& key) { return documentKeys.contains(key); })) {
        return;
    }
    takeTable();
    std::vector<bool> keptDocument(documentKeys_.size());
    for (std::size_t i = 0; i < documentKeys_.size(); ++i) {
        keptDocument[i] = documentKeys.contains(documentKeys_[i]);
    }
    constexpr auto kDropped = std::numeric_limits<std::uint32_t>::max();
    std::vector<std::uint32_t> renumbered(chunks_.size(), kDropped);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < chunks_.size(); ++i) {
        if (keptDocument[chunks_[i].document]) renumbered[i] = next++;
    }
    if (next == chunks_.size()) return;
    std::erase_if(chunks_, [&](const Chunk& chunk) { return !keptDocument[chunk.document]; });
    collectionTotals_ = collectionTotals();
    for (auto& list : postings_) {
        std::erase_if(list, [&](const Posting& p) { return renumbered[p.chunk] == kDropped; });
        for (auto& posting : list) posting.chunk = renumbered[posting.chunk];
    }
    std::unordered_map<std::uint64_t, std::int64_t> large;
    for (const auto& [key, value] : largeCounts_) {
        const auto chunk = renumbered[key & 0xFFFFFFFFU];
        if (chunk != kDropped) large.emplace((key & ~std::uint64_t{0xFFFFFFFFU}) | chunk, value);
    }
    largeCounts_ = std::move(large);
}
