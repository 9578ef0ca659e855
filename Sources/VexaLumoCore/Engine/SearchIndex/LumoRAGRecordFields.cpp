/*
 * Turns the JSON text of one chunk record into a Fields value, and finds where a record ends in a
 * larger text. Reader::read walks the object once with simdjson, notes texts as offsets into the
 * caller's bytes, and marks the fields it meets as bits that must be complete at the end. The
 * terms are then put in order, or only summed when a check asks for that. Decoded term views live
 * in the parser's buffer, so a Fields must be used before the same Reader reads again. Bad input
 * ends in fail().
 */
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGRecordFields.hpp"

#include <simdjson.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGDecodeFailure.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGScoring.hpp"

using lumo_rag_decode::fail;

namespace lumo_rag_record {

namespace {

// A JSON number that is a whole int64, as the records decoder takes it.
std::int64_t wholeNumber(simdjson::ondemand::value value) {
    // simdjson reports an unsigned number only for integers above the int64 range, so that case is
    // out of range. A number written with a fraction or exponent passes if its value is whole: 3.0
    // gives 3, while 2.5 fails.
    simdjson::ondemand::number number;
    if (value.get_number().get(number)) fail("not a number");
    if (number.is_int64()) return number.get_int64();
    if (number.is_uint64()) fail("out of range");
    const double real = number.get_double();
    // The lower bound, -2^63, is itself an int64 and is let through, but 2^63 is one past the
    // largest and is not. The cast below would be undefined outside these bounds.
    if (!std::isfinite(real) || std::trunc(real) != real || real < -9.223372036854775808e18 ||
        real >= 9.223372036854775808e18) {
        fail("not a whole number");
    }
    return static_cast<std::int64_t>(real);
}

// The end of the JSON string whose opening quote is at `quote`: the index of its closing quote.
std::size_t closingQuote(std::string_view json, std::size_t quote) {
    std::size_t at = quote + 1;
    while (true) {
        const void* found = std::memchr(json.data() + at, '"', json.size() - at);
        if (!found) fail("unterminated text");
        const auto end = static_cast<std::size_t>(static_cast<const char*>(found) - json.data());
        // A quote ends the string only after an even run of backslashes, since they pair up as
        // escaped backslashes. In "a\\" the run is 2 and the quote closes; in "a\"b" the run
        // before the inner quote is 1, so the search goes on. The count stops at the opening quote
        // so that it never looks at bytes before the string.
        std::size_t backslashes = 0;
        while (end - backslashes > quote + 1 && json[end - backslashes - 1] == '\\') ++backslashes;
        if (backslashes % 2 == 0) return end;
        at = end + 1;
    }
}

}  // namespace

// `start` must be at the opening brace, as depth counts from 0 there. For {"a":[1]} the depth goes
// 1, 2, 1, 0 and the result is 9, one past the last brace.
std::size_t objectEnd(std::string_view json, std::size_t start) {
    std::size_t at = start;
    int depth = 0;
    while (true) {
        if (at >= json.size()) fail("unterminated object");
        const char c = json[at];
        if (c == '"') {
            // Strings are skipped whole, because a brace or bracket inside a text must not change
            // the depth.
            at = closingQuote(json, at) + 1;
            continue;
        }
        if (c == '{' || c == '[') ++depth;
        if ((c == '}' || c == ']') && --depth == 0) return at + 1;
        ++at;
    }
}

// Defined here so that the header needs no simdjson. The destructor is also defined in this
// source, where Parser is complete, as unique_ptr needs to delete it.
struct Reader::Parser {
    simdjson::ondemand::parser parser;
};

Reader::Reader() : parser_(std::make_unique<Parser>()) {}
Reader::~Reader() = default;

std::size_t Reader::padding() { return simdjson::SIMDJSON_PADDING; }

void Reader::read(const char* data, std::size_t length, std::size_t capacity, Fields& fields,
                  Part part) {
    simdjson::ondemand::document document;
    // simdjson may read past the record's end, so `capacity` has to exceed `length` by at least
    // padding(); too little room is reported as an error here.
    if (parser_->parser.iterate(data, length, capacity).get(document)) fail("not valid JSON");
    simdjson::ondemand::object object;
    if (document.get_object().get(object)) fail("not an object");

    fields.terms.clear();
    // One bit for each of the nine fields. A repeated field sets the same bit again and its later
    // value replaces the earlier one.
    unsigned seen = 0;
    const auto textField = [&](simdjson::ondemand::value value) {
        // The raw token gives the text's place in the record, while get_string checks its escapes
        // and decodes it. The token may run on over white space up to the next JSON token, so the
        // closing quote is looked for from the back: for "ab" with a space after it, the quote is
        // at 3 and the inner text is 2 bytes long.
        const std::string_view token = value.raw_json_token();
        std::string_view unescaped;
        if (value.get_string().get(unescaped)) fail("not a text");
        const std::size_t close = token.rfind('"');
        if (token.empty() || token.front() != '"' || close == 0) fail("not a text");
        const std::string_view inner = token.substr(1, close - 1);
        return std::pair{LumoRAGTextRef{static_cast<std::size_t>(inner.data() - data),
                                        static_cast<std::uint32_t>(inner.size()),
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
            fields.id = textField(value).first;
            // Called only for its check: the id stays a reference to the text as written, unlike
            // the two owner ids, which are stored in canonical form.
            uuidField(value);
            seen |= 1U;
        } else if (key == "collectionID") {
            fields.collectionID = uuidField(value);
            seen |= 2U;
        } else if (key == "documentID") {
            fields.documentID = uuidField(value);
            seen |= 4U;
        } else if (key == "filePath") {
            fields.filePath = textField(value).first;
            seen |= 8U;
        } else if (key == "fileName") {
            const auto [ref, decoded] = textField(value);
            fields.fileName = ref;
            fields.fileNameText = decoded;
            seen |= 16U;
        } else if (key == "lineOrPage") {
            fields.lineOrPage = textField(value).first;
            seen |= 32U;
        } else if (key == "content") {
            fields.content = textField(value).first;
            seen |= 64U;
        } else if (key == "termFrequencies") {
            simdjson::ondemand::object map;
            if (value.get_object().get(map)) fail("not an object");
            // Cleared again here so that a repeated map replaces the earlier one instead of adding
            // to it.
            fields.terms.clear();
            seen |= 128U;
            if (part == Part::termsSummed) {
                // Only the counts, as listed: no term is kept, nor its key decoded.
                lumo_rag_scoring::NormSum norm;
                // Floating-point sums depend on the order of adding, so the result matches a
                // stored norm for certain only when the counts come in the same order. Counts
                // below 1 add nothing and are not counted.
                for (auto entry : map) {
                    simdjson::ondemand::value count;
                    if (entry.value().get(count)) fail("bad value");
                    norm.add(wholeNumber(count));
                }
                fields.termsNorm = norm.squares;
                fields.countedTerms = norm.termCount;
                continue;
            }
            for (auto entry : map) {
                std::string_view term;
                if (entry.unescaped_key().get(term)) fail("bad key");
                simdjson::ondemand::value count;
                if (entry.value().get(count)) fail("bad value");
                fields.terms.emplace_back(term, wholeNumber(count));
            }
        } else if (key == "tokenCount") {
            fields.tokenCount = wholeNumber(value);
            seen |= 256U;
        } else {
            fail("unknown field");
        }
    }
    // 511 is the sum of the nine bits, 1 through 256. Unknown fields have failed already, so this
    // leaves exactly the full set.
    if (seen != 511U) fail("incomplete record");
    if (part == Part::termsSummed) {
        // Nothing but the end after the record's closing brace.
        const char* after = nullptr;
        // Once the whole document is consumed, current_location() returns an error, which is the
        // good case; getting a location means that something is left.
        if (!document.current_location().get(after)) fail("text after the record");
    }
    // Written files list terms in byte order; anything else is put in order, the last of a
    // repeated key winning as in the records decoder.
    std::vector<TermCount>& terms = fields.terms;
    // The >= finds equal neighbours as well as descending ones, so a list that passes is strictly
    // ascending and holds no repeated term. With termsSummed the list is empty and passes.
    const bool ordered = std::adjacent_find(terms.begin(), terms.end(), [](auto& a, auto& b) {
                             return a.first >= b.first;
                         }) == terms.end();
    if (!ordered) {
        // The sort must be stable: equal terms keep their listed order, so overwriting the back of
        // `unique` leaves the last one. b:1, a:2, b:3 sorts to a:2, b:1, b:3 and ends as a:2, b:3.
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
}

void Reader::read(std::string_view record, Fields& fields, Part part) {
    // The copy starts at the record's first byte, so offsets noted in it hold for `record` as
    // well. `room_` keeps its storage from one read to the next.
    room_.assign(record);
    room_.resize(record.size() + simdjson::SIMDJSON_PADDING, ' ');
    read(room_.data(), record.size(), room_.size(), fields, part);
}

}  // namespace lumo_rag_record
