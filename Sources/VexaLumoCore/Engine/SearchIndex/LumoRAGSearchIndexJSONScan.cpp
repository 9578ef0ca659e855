// The index of rag-chunks.json read straight from its text: each record's framing found by
// bracket depth, then parsed on its own with simdjson, its texts left where they lie.
#include <simdjson.h>

#include <cstddef>
#include <utility>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGRecordFields.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

using lumo_rag_decode::fail;

namespace {

// The four characters JSON allows between tokens. `std::isspace` would also take form feed and
// vertical tab, and depends on the locale.
bool isJSONSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

// The elements of the top-level array, each an object found by bracket depth outside strings.
// Only the framing is checked here; each element is parsed fully on its own.
template <class OnElement>
void forEachTopLevelObject(std::string_view json, OnElement&& onElement) {
    std::size_t at = 0;
    const auto skipSpace = [&] {
        while (at < json.size() && isJSONSpace(json[at])) ++at;
    };
    skipSpace();
    // The size test comes before the read, so empty or blank text fails here too. What follows
    // relies on `fail` not returning.
    if (at >= json.size() || json[at] != '[') fail("not a list");
    ++at;
    skipSpace();
    bool first = true;
    while (true) {
        if (at >= json.size()) fail("unterminated list");
        // A closing bracket is taken here only before the first element, for `[]`. After a comma
        // `first` is false, so `[{},]` fails below as an element that is not an object.
        if (json[at] == ']' && first) break;
        if (json[at] != '{') fail("an element is not an object");
        const std::size_t start = at;
        at = lumo_rag_record::objectEnd(json, start);
        // Runs before the rest of the list is looked at, so a framing error further on is met
        // after earlier elements were handed over.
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

}  // namespace

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(std::string json, const KeptTerms& kept) {
    LumoRAGSearchIndex index;
    // The text moves into the index before parsing, since `parseJSON` reads it from there. Chunks
    // hold offsets, not pointers, so they stay right when the index itself is moved.
    index.ownText_ = std::move(json);
    parseJSON(index, kept.limit());
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(vexa_files::VexaMappedFile json,
                                                const KeptTerms& kept) {
    LumoRAGSearchIndex index;
    index.mappedText_ = std::make_shared<const vexa_files::VexaMappedFile>(std::move(json));
    parseJSON(index, kept.limit());
    return index;
}

void LumoRAGSearchIndex::parseJSON(LumoRAGSearchIndex& index,
                                   const std::optional<std::vector<std::string>>& onlyTerms) {
    const std::string_view text = index.textStore();
    LumoRAGIndexBuilder builder(index, onlyTerms);
    lumo_rag_record::Reader reader;
    std::string tail;  // the last element, copied where the text leaves too little padding
    lumo_rag_record::Fields fields;

    TextPass pass(index);
    forEachTopLevelObject(text, [&](std::size_t start, std::size_t length) {
        pass.reach(start);
        const char* data = text.data() + start;
        std::size_t capacity = text.size() - start;
        // simdjson may read up to its padding past an element. Mid-file the text that follows
        // serves as that padding; near the end it runs short: with a padding of 64, an element of
        // 98 bytes with 100 left needs 162 and is copied. Several short elements at the end may
        // each be copied.
        if (capacity < length + simdjson::SIMDJSON_PADDING) {
            tail.assign(data, length);
            tail.resize(length + simdjson::SIMDJSON_PADDING, ' ');
            data = tail.data();
            capacity = tail.size();
        }
        reader.read(data, length, capacity, fields);
        Chunk chunk;
        chunk.record = TextRef{start, static_cast<std::uint32_t>(length), false};
        // The reader's offsets count from the element's first byte, in the text or in `tail`
        // alike, so adding `start` makes them offsets in the whole text: 7 in an element at 120
        // becomes 127.
        for (auto [from, into] : {std::pair{&fields.id, &chunk.id},
                                  {&fields.filePath, &chunk.filePath},
                                  {&fields.fileName, &chunk.fileName},
                                  {&fields.lineOrPage, &chunk.lineOrPage},
                                  {&fields.content, &chunk.content}}) {
            *into = TextRef{start + from->offset, from->length, from->escaped == 1};
        }
        chunk.tokenCount = fields.tokenCount;
        builder.add(chunk, fields.collectionID, fields.documentID, fields.fileNameText,
                    fields.terms);
    });
}
