#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"

#include <simdjson.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <utility>

#include "VexaLumoCore/Engine/LumoRAGScoring.hpp"

namespace {

using TermCount = std::pair<std::string_view, std::int64_t>;

std::string documentKey(std::string_view collectionID, std::string_view documentID) {
    std::string key(collectionID);
    key.push_back('\n');
    key.append(documentID);
    return key;
}

[[noreturn]] void fail(const char* what) { throw LumoRAGSearchIndex::DecodeError(what); }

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

class LumoRAGSearchIndex::Builder {
public:
    Builder(LumoRAGSearchIndex& index, const std::optional<std::vector<std::string>>& onlyTerms)
        : index_(index) {
        if (onlyTerms) index_.onlyTerms_.emplace(onlyTerms->begin(), onlyTerms->end());
    }

    // `terms` in byte order, each once.
    void add(Chunk chunk, std::string_view collectionID, std::string_view documentID,
             std::span<const TermCount> terms) {
        const auto chunkIndex = static_cast<std::uint32_t>(index_.chunks_.size());
        chunk.collection = slot(collections_, index_.collectionIDs_, collectionID);
        chunk.document =
            slot(documents_, index_.documentKeys_, documentKey(collectionID, documentID));
        double squares = 0;
        std::uint32_t termCount = 0;
        for (const auto& [term, count] : terms) {
            if (count < 1) continue;
            const double component = lumo_rag_scoring::logWeight(count);
            squares += component * component;
            ++termCount;
            if (index_.onlyTerms_ && !index_.onlyTerms_->contains(term)) continue;
            auto found = index_.termSlots_.find(term);
            if (found == index_.termSlots_.end()) {
                found = index_.termSlots_
                            .emplace(std::string(term),
                                     static_cast<std::uint32_t>(index_.postings_.size()))
                            .first;
                index_.postings_.emplace_back();
            }
            const std::uint32_t termSlot = found->second;
            if (count >= kLargeCount) {
                index_.largeCounts_[(std::uint64_t{termSlot} << 32) | chunkIndex] = count;
            }
            index_.postings_[termSlot].push_back(
                {chunkIndex,
                 static_cast<std::uint32_t>(std::min<std::int64_t>(count, kLargeCount))});
        }
        chunk.normSquares = squares;
        chunk.termCount = termCount;
        index_.chunks_.push_back(chunk);
    }

    TextRef own(std::string_view text) {
        const TextRef ref{index_.text_.size(), static_cast<std::uint32_t>(text.size()), false};
        index_.text_.append(text);
        return ref;
    }

private:
    using Slots = TextMap<std::uint32_t>;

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
    Slots collections_;
    Slots documents_;
};

LumoRAGSearchIndex LumoRAGSearchIndex::fromChunks(
    std::span<const LumoRAGChunk> chunks,
    const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    Builder builder(index, onlyTerms);
    std::vector<TermCount> terms;
    for (const auto& record : chunks) {
        Chunk chunk;
        chunk.id = builder.own(record.id);
        chunk.filePath = builder.own(record.filePath);
        chunk.fileName = builder.own(record.fileName);
        chunk.lineOrPage = builder.own(record.lineOrPage);
        chunk.content = builder.own(record.content);
        chunk.tokenCount = record.tokenCount;
        terms.assign(record.termFrequencies.begin(), record.termFrequencies.end());
        builder.add(chunk, record.collectionID, record.documentID, terms);
    }
    return index;
}

LumoRAGSearchIndex LumoRAGSearchIndex::fromJSON(
    std::string json, const std::optional<std::vector<std::string>>& onlyTerms) {
    LumoRAGSearchIndex index;
    index.text_ = std::move(json);
    const std::string_view text = index.text_;
    Builder builder(index, onlyTerms);
    simdjson::ondemand::parser parser;
    std::string tail;  // the last element, copied where the text leaves too little padding
    std::vector<TermCount> terms;

    forEachTopLevelObject(text, [&](std::size_t start, std::size_t length) {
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
                chunk.fileName = textField(value).first;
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
        builder.add(chunk, collectionID, documentID, terms);
    });
    return index;
}

std::string LumoRAGSearchIndex::text(const TextRef& ref) const {
    const std::string_view raw(text_.data() + ref.offset, ref.length);
    if (!ref.escaped) return std::string(raw);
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

std::optional<std::uint32_t> LumoRAGSearchIndex::collectionSlot(std::string_view id) const {
    const auto found = std::find(collectionIDs_.begin(), collectionIDs_.end(), id);
    if (found == collectionIDs_.end()) return std::nullopt;
    return static_cast<std::uint32_t>(found - collectionIDs_.begin());
}

std::string_view LumoRAGSearchIndex::documentID(std::size_t index) const {
    const std::string_view key = documentKeys_[chunks_[index].document];
    return key.substr(key.find('\n') + 1);
}

bool LumoRAGSearchIndex::coversTerm(std::string_view term) const {
    return !onlyTerms_ || onlyTerms_->contains(term);
}

const std::vector<LumoRAGSearchIndex::Posting>* LumoRAGSearchIndex::postings(
    std::string_view term) const {
    if (!coversTerm(term)) throw std::logic_error("the index holds no postings for this term");
    const auto found = termSlots_.find(term);
    return found == termSlots_.end() ? nullptr : &postings_[found->second];
}

std::int64_t LumoRAGSearchIndex::count(const Posting& posting, std::string_view term) const {
    if (posting.count != kLargeCount) return posting.count;
    const auto termSlot = termSlots_.find(term)->second;
    return largeCounts_.at((std::uint64_t{termSlot} << 32) | posting.chunk);
}

std::unordered_map<std::string, std::int64_t> LumoRAGSearchIndex::chunksPerDocument() const {
    std::vector<std::int64_t> counts(documentKeys_.size(), 0);
    for (const auto& chunk : chunks_) ++counts[chunk.document];
    std::unordered_map<std::string, std::int64_t> byKey;
    for (std::size_t i = 0; i < counts.size(); ++i) byKey.emplace(documentKeys_[i], counts[i]);
    return byKey;
}

void LumoRAGSearchIndex::retainDocuments(const std::unordered_set<std::string>& documentKeys) {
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
