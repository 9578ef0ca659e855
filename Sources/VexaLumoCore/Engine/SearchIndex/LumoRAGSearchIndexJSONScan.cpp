// The index of rag-chunks.json read straight from its text: each record's framing found by
// bracket depth, then parsed on its own with simdjson, its texts left where they lie.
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

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexBuilder.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

using lumo_rag_build::TermCount;
using lumo_rag_decode::fail;

namespace {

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

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(std::string json, const KeptTerms& kept) {
    LumoRAGSearchIndex index;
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
