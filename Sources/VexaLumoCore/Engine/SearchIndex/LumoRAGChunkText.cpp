#include "VexaLumoCore/Engine/SearchIndex/LumoRAGChunkText.hpp"

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"

using lumo_rag_decode::fail;

#include <simdjson.h>

#include <algorithm>
#include <cstring>

namespace lumo_rag_chunk_text {

std::string decoded(std::string_view raw, bool escaped) {
    if (!escaped) return std::string(raw);
    std::string quoted;
    quoted.reserve(raw.size() + 2 + simdjson::SIMDJSON_PADDING);
    quoted.push_back('"');
    quoted.append(raw);
    quoted.push_back('"');
    // One parser a thread: a view decodes thousands of texts at a time (a long document's
    // chunks), and each parser made anew allocates its buffers anew.
    thread_local simdjson::ondemand::parser parser;
    std::string_view text;
    simdjson::ondemand::document document;
    // The string keeps the padding the parser reads past the end.
    if (parser.iterate(quoted.data(), quoted.size(), quoted.capacity()).get(document) ||
        document.get_string().get(text)) {
        fail("bad text");
    }
    return std::string(text);
}

std::string_view decodedView(std::string_view raw, bool escaped, std::string& room) {
    if (!escaped) return raw;
    room = decoded(raw, true);
    return room;
}

Span spanOf(const TextRef& ref, Field field, std::size_t fileSize) {
    const std::size_t offset = std::min<std::size_t>(ref.offset, fileSize);
    const std::size_t end = std::min<std::size_t>(offset + ref.length, fileSize);
    if (field == Field::record) return {offset, end};
    return {offset == 0 ? 0 : offset - 1, std::min(end + 1, fileSize)};
}

void requireInPlace(std::string_view window, std::size_t windowAt, const TextRef& ref,
                    Field field) {
    const std::size_t offset = ref.offset;
    const std::size_t end = offset + ref.length;
    const bool isRecord = field == Field::record;
    const std::size_t from = isRecord ? offset : offset - 1;
    const std::size_t to = isRecord ? end : end + 1;
    if ((!isRecord && offset == 0) || from < windowAt || to > windowAt + window.size()) {
        fail("bad text");
    }
    const std::string_view raw = window.substr(offset - windowAt, ref.length);
    if (isRecord) {
        if (raw.size() < 2 || raw.front() != '{' || raw.back() != '}' || ref.escaped) {
            fail("bad record");
        }
        return;
    }
    if (window[from - windowAt] != '"' || window[to - 1 - windowAt] != '"') fail("bad text");
    // One string token: a backslash exactly when it is marked escaped, and no quote inside that
    // an escape does not hold. Most texts hold neither, which two scans of the bytes tell.
    const auto find = [&](char c, std::size_t at) -> std::size_t {
        if (at >= raw.size()) return std::string_view::npos;
        const void* found = std::memchr(raw.data() + at, c, raw.size() - at);
        return found ? static_cast<std::size_t>(static_cast<const char*>(found) - raw.data())
                     : std::string_view::npos;
    };
    const bool escapes = find('\\', 0) != std::string_view::npos;
    if (escapes != static_cast<bool>(ref.escaped)) fail("bad text");
    // The backslashes just before a quote, or before the text's end, must pair up.
    const auto escaped = [&](std::size_t end) {
        std::size_t backslashes = 0;
        while (backslashes < end && raw[end - backslashes - 1] == '\\') ++backslashes;
        return backslashes % 2 == 1;
    };
    for (std::size_t quote = find('"', 0); quote != std::string_view::npos;
         quote = find('"', quote + 1)) {
        if (!escaped(quote)) fail("bad text");
    }
    if (escapes && escaped(raw.size())) fail("bad text");
}

void copyOut(const vexa_files::VexaMappedFile& file, std::size_t from, std::span<char> into) {
    try {
        file.copyOut(from, into);
    } catch (const VexaFileError& error) {
        fail(error.what());
    }
}

std::string read(const vexa_files::VexaMappedFile& file, const TextRef& ref, Field field) {
    const std::size_t size = file.bytes().size();
    if (ref.offset > size || ref.length > size - ref.offset) fail("bad text");
    const Span span = spanOf(ref, field, size);
    std::string window(span.to - span.from, '\0');
    copyOut(file, span.from, window);
    requireInPlace(window, span.from, ref, field);
    const std::string_view raw =
        std::string_view(window).substr(ref.offset - span.from, ref.length);
    return decoded(raw, ref.escaped);
}

}  // namespace lumo_rag_chunk_text
