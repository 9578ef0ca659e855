// A chunk's texts as an index finds them in the chunks file it describes: a string field is the
// inside of a JSON string token, the record a JSON object. The file may have been changed or cut
// since the index was made, so each text read from it is checked to lie where a record would
// hold it: anything else throws LumoRAGDecodeError. Used by the indexes' sources.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "VexaKit/Utilities/VexaMappedFile.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

namespace lumo_rag_chunk_text {

using Field = LumoRAGTextField;
using TextRef = LumoRAGTextRef;

// The inside of a JSON string token, decoded when it holds escapes.
std::string decoded(std::string_view raw, bool escaped);
// The same read in place: `room` holds it when it is decoded.
std::string_view decodedView(std::string_view raw, bool escaped, std::string& room);

// Throws DecodeError unless the bytes `ref` names in `window` (which holds the text file's bytes
// from `windowAt` on, at least one more on either side of a string field's where the file has
// them) are a field's text as a record holds it: between the quotes of one JSON string token,
// without a quote inside it and with backslashes exactly when it is marked escaped; the record,
// from its opening to its closing brace.
void requireInPlace(std::string_view window, std::size_t windowAt, const TextRef& ref, Field field);

// Where in the file the bytes that requireInPlace() reads of `ref` lie: [from, to).
struct Span {
    std::size_t from;
    std::size_t to;
};
Span spanOf(const TextRef& ref, Field field, std::size_t fileSize);

// The field's text, copied out of the file (not through its mapping) and checked; decoded.
// Throws DecodeError too when the file cannot be read there any longer.
std::string read(const vexa_files::VexaMappedFile& file, const TextRef& ref, Field field);
// Copies [from, from + into.size()) out of the file; DecodeError when it cannot be read.
void copyOut(const vexa_files::VexaMappedFile& file, std::size_t from, std::span<char> into);

// Two fields' texts of each of `chunks` out of the file, checked and decoded: `visit(i, first,
// second)` for the i-th of them, in the order they lie in the file. A chunk's two texts come in
// one read, and so do the next chunk's where little lies between them: a read costs about as
// much as copying a kilobyte more, and a search should read little more of the file than the
// texts it uses. `refOf(chunk, field)` tells where a text is; each text lasts only for its call.
template <class RefOf, class Visit>
void visitPairs(const vexa_files::VexaMappedFile& file, std::span<const std::uint32_t> chunks,
                std::array<Field, 2> fields, const RefOf& refOf, const Visit& visit) {
    constexpr std::size_t kGap = 1 << 10;
    constexpr std::size_t kWindow = 256 << 10;
    const std::size_t fileSize = file.bytes().size();
    struct Place {
        std::size_t begin, end;
        std::uint32_t i;
    };
    std::vector<Place> places;
    places.reserve(chunks.size());
    for (std::uint32_t i = 0; i < chunks.size(); ++i) {
        const Span first = spanOf(refOf(chunks[i], fields[0]), fields[0], fileSize);
        const Span second = spanOf(refOf(chunks[i], fields[1]), fields[1], fileSize);
        places.push_back({std::min(first.from, second.from), std::max(first.to, second.to), i});
    }
    // By where their texts begin, so that a window's texts all lie past its start.
    std::sort(places.begin(), places.end(),
              [](const Place& a, const Place& b) { return a.begin < b.begin; });
    std::string window;
    std::string firstRoom, secondRoom;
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
        copyOut(file, begin, window);
        const auto text = [&](const TextRef& ref, Field field, std::string& room) {
            requireInPlace(window, begin, ref, field);
            return decodedView(std::string_view(window).substr(ref.offset - begin, ref.length),
                               ref.escaped, room);
        };
        for (std::size_t k = from; k < to; ++k) {
            const std::uint32_t i = places[k].i;
            const TextRef first = refOf(chunks[i], fields[0]);
            const TextRef second = refOf(chunks[i], fields[1]);
            visit(i, text(first, fields[0], firstRoom), text(second, fields[1], secondRoom));
        }
        from = to;
    }
}

// The ids of the chunks `wanted(c)` tells of among the first `count`, out of the file front to
// back (the others' left empty): a few bytes of every record, copied through one block, as
// mapping in each page would cost more than the bytes. `idOf(c)` tells where an id is, and
// `decode(ref)` reads one that holds escapes.
template <class Wanted, class IdOf, class Decode>
std::vector<std::string> idsOf(const vexa_files::VexaMappedFile& file, std::size_t count,
                               const Wanted& wanted, const IdOf& idOf, const Decode& decode) {
    constexpr std::size_t kBlock = 1 << 20;
    std::vector<std::string> ids(count);
    const std::size_t size = file.bytes().size();
    std::string block;
    std::size_t blockStart = 0;
    for (std::size_t c = 0; c < count; ++c) {
        if (!wanted(c)) continue;
        const TextRef ref = idOf(c);
        if (ref.escaped) {
            ids[c] = decode(ref);
            continue;
        }
        if (ref.offset < blockStart || ref.offset + ref.length > blockStart + block.size()) {
            blockStart = ref.offset;
            block.resize(std::max<std::size_t>(ref.length, std::min(kBlock, size - ref.offset)));
            file.copyOut(blockStart, block);
        }
        ids[c].assign(block, ref.offset - blockStart, ref.length);
    }
    return ids;
}

}  // namespace lumo_rag_chunk_text
