#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"

#include <unicode/uchar.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <functional>
#include <unordered_map>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_text {

namespace {

// Decodes one strictly well-formed scalar at `at`, advancing it; -1 for an ill-formed sequence
// (then `at` moves past its first byte only).
std::int32_t decodeStrict(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    std::size_t length = 0;
    std::int32_t value = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        ++at;
        return -1;
    }
    if (at + length > text.size()) {
        ++at;
        return -1;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char next = byte(at + i);
        const unsigned char lowest = i == 1 ? low : 0x80;
        const unsigned char highest = i == 1 ? high : 0xBF;
        if (next < lowest || next > highest) {
            ++at;
            return -1;
        }
        value = (value << 6) | (next & 0x3F);
    }
    at += length;
    return value;
}

void appendUTF8(std::string& out, std::int32_t scalar) {
    const auto c = static_cast<std::uint32_t>(scalar);
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// The tokens of a text, back to back in one string: no allocation per token.
struct TokenArena {
    std::string bytes;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // offset and length in `bytes`

    void clear() {
        bytes.clear();
        spans.clear();
    }
    std::string_view token(std::size_t i) const {
        return std::string_view(bytes).substr(spans[i].first, spans[i].second);
    }
};

// Per byte: an ASCII letter lower-cased or a digit as it is, which a token holds; 0 for every
// other byte.
constexpr std::array<char, 256> kASCIITokenBytes = [] {
    std::array<char, 256> bytes{};
    for (char c = '0'; c <= '9'; ++c) bytes[static_cast<unsigned char>(c)] = c;
    for (char c = 'a'; c <= 'z'; ++c) {
        bytes[static_cast<unsigned char>(c)] = c;
        bytes[static_cast<unsigned char>(c - 'a' + 'A')] = c;
    }
    return bytes;
}();

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;

// The high bit of each of the eight bytes of `word` that is an ASCII letter or digit. Each
// byte's range tests are sums that carry into no other byte.
std::uint64_t asciiTokenBytesOf(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    // For 7-bit bytes: the high bit of each byte that lies within [low, high].
    const auto within = [](std::uint64_t bytes, std::uint64_t low, std::uint64_t high) {
        return (bytes + kOnes * (0x80 - low)) & ~(bytes + kOnes * (0x7F - high)) & kHighBits;
    };
    const std::uint64_t seven = word & ~kHighBits;
    return (within(seven, '0', '9') | within(seven | kOnes * 0x20, 'a', 'z')) & ~word;
}

// The first byte at or after `at` whose high bit `stops` flags in its word of eight, or for
// which `stopsOne` holds among the last few.
template <class Stops, class StopsOne>
std::size_t firstStop(std::string_view text, std::size_t at, Stops stops, StopsOne stopsOne) {
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t flags = stops(word);
        if (flags != 0) return at + static_cast<std::size_t>(std::countr_zero(flags) / 8);
    }
    while (at < text.size() && !stopsOne(static_cast<unsigned char>(text[at]))) ++at;
    return at;
}

// The end of the run of ASCII letters and digits at `at`.
std::size_t asciiTokenRunEnd(std::string_view text, std::size_t at) {
    return firstStop(
        text, at, [](std::uint64_t word) { return ~asciiTokenBytesOf(word) & kHighBits; },
        [](unsigned char byte) { return kASCIITokenBytes[byte] == 0; });
}

// The first byte at or after `at` that is an ASCII letter or digit or is above 0x7F: where the
// run of ASCII bytes that hold no token ends.
std::size_t asciiGapEnd(std::string_view text, std::size_t at) {
    return firstStop(
        text, at, [](std::uint64_t word) { return asciiTokenBytesOf(word) | (word & kHighBits); },
        [](unsigned char byte) { return byte >= 0x80 || kASCIITokenBytes[byte] != 0; });
}

// Collects one token's scalars at the arena's end and decides whether it is kept.
class TokenBuilder {
public:
    explicit TokenBuilder(TokenArena& out) : out_(out) {}

    void add(std::int32_t scalar, std::uint32_t categoryMask) {
        if (scalarCount_ == 0) start_ = out_.bytes.size();
        appendUTF8(out_.bytes, scalar);
        ++scalarCount_;
        if ((categoryMask & U_GC_ND_MASK) == 0) allDigits_ = false;
        if (scalar >= 0x80) {
            nonASCII_ = true;
            // Two scalars are two characters unless a cluster rule joins them; only then is the
            // grapheme count needed.
            const auto breakClass = u_getIntPropertyValue(scalar, UCHAR_GRAPHEME_CLUSTER_BREAK);
            if (scalarCount_ == 1 ? breakClass == U_GCB_PREPEND : breakClass != U_GCB_OTHER) {
                mayJoin_ = true;
            }
        }
    }

    // ASCII letters and digits only, lower-cased as add() would: setting bit 0x20 lower-cases a
    // letter and leaves a digit as it is, and only letters have bit 0x40.
    void addASCII(std::string_view run) {
        if (scalarCount_ == 0) start_ = out_.bytes.size();
        const std::size_t from = out_.bytes.size();
        out_.bytes.resize(from + run.size());
        char* to = out_.bytes.data() + from;
        unsigned char letters = 0;
        for (std::size_t i = 0; i < run.size(); ++i) {
            const auto c = static_cast<unsigned char>(run[i] | 0x20);
            to[i] = static_cast<char>(c);
            letters |= c & 0x40;
        }
        if (letters != 0) allDigits_ = false;
        scalarCount_ += run.size();
    }

    // A token is being collected.
    bool collecting() const { return scalarCount_ != 0; }

    void finish() {
        if (scalarCount_ == 0) return;
        const std::string_view current = std::string_view(out_.bytes).substr(start_);
        bool keep = allDigits_;
        if (!keep && scalarCount_ > 1) keep = !mayJoin_ || vexa_unicode::graphemeCount(current) > 1;
        if (!keep) {
            out_.bytes.resize(start_);
        } else {
            if (nonASCII_ && !vexa_unicode::isNFC(current)) {
                const std::string normalized = vexa_unicode::nfc(current);
                out_.bytes.replace(start_, std::string::npos, normalized);
            }
            out_.spans.emplace_back(start_, out_.bytes.size() - start_);
        }
        scalarCount_ = 0;
        allDigits_ = true;
        nonASCII_ = false;
        mayJoin_ = false;
    }

private:
    TokenArena& out_;
    std::size_t start_ = 0;
    std::size_t scalarCount_ = 0;
    bool allDigits_ = true;
    bool nonASCII_ = false;
    bool mayJoin_ = false;
};

// A copy of the text with bit 0x20 set in every byte, which lower-cases a letter and leaves a
// digit as it is, as the arena's bytes: ASCII tokens are views of it.
void copyLowered(std::string_view text, TokenArena& arena) {
    arena.clear();
    arena.bytes.resize(text.size());
    char* const lowered = arena.bytes.data();
    std::size_t copied = 0;
    for (; copied + 8 <= text.size(); copied += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + copied, sizeof word);
        word |= 0x2020202020202020ULL;
        std::memcpy(lowered + copied, &word, sizeof word);
    }
    for (; copied < text.size(); ++copied) lowered[copied] = static_cast<char>(text[copied] | 0x20);
}

bool isASCII(std::string_view text) {
    std::uint64_t high = 0;
    std::size_t at = 0;
    for (; at + 8 <= text.size(); at += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        high |= word;
    }
    for (; at < text.size(); ++at) high |= static_cast<unsigned char>(text[at]);
    return (high & kHighBits) == 0;
}

// One bit per byte of the 64 at `from` in `text`, set for ASCII letters and digits; bytes past
// the text's end count as neither.
std::uint64_t tokenBytesOfBlock(std::string_view text, std::size_t from) {
    std::array<char, 64> padded{};
    const char* bytes = text.data() + from;
    if (text.size() - from < padded.size()) {
        std::memcpy(padded.data(), bytes, text.size() - from);
        bytes = padded.data();
    }
    std::uint64_t tokens = 0;
#if defined(__SSE2__)
    for (std::size_t part = 0; part < 4; ++part) {
        const __m128i read = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + 16 * part));
        // Compared as signed bytes, which puts every byte above 0x7F below the ranges.
        const __m128i lower = _mm_or_si128(read, _mm_set1_epi8(0x20));
        const __m128i letters = _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)),
                                              _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
        const __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(read, _mm_set1_epi8('0' - 1)),
                                             _mm_cmplt_epi8(read, _mm_set1_epi8('9' + 1)));
        const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letters, digits)));
        tokens |= static_cast<std::uint64_t>(found) << (16 * part);
    }
#else
    for (std::size_t i = 0; i < 64; ++i) {
        if (kASCIITokenBytes[static_cast<unsigned char>(bytes[i])] != 0) {
            tokens |= std::uint64_t{1} << i;
        }
    }
#endif
    return tokens;
}

// The tokens of a text with no byte above 0x7F, which is valid UTF-8 in NFC: its runs of letters
// and digits, found from a bit per byte, 64 bytes at a time.
void tokenizeASCIIInto(std::string_view text, TokenArena& arena) {
    copyLowered(text, arena);
    if (text.empty()) return;
    std::size_t blockStart = 0;
    std::uint64_t tokens = tokenBytesOfBlock(text, 0);
    std::size_t at = 0;  // within the block
    while (true) {
        std::uint64_t ahead = tokens & (~std::uint64_t{0} << (at - blockStart));
        while (ahead == 0) {
            blockStart += 64;
            if (blockStart >= text.size()) return;
            ahead = tokens = tokenBytesOfBlock(text, blockStart);
        }
        const std::size_t start = blockStart + static_cast<std::size_t>(std::countr_zero(ahead));
        std::uint64_t beyond = ~tokens & (~std::uint64_t{0} << (start - blockStart));
        while (beyond == 0) {
            blockStart += 64;
            tokens = blockStart < text.size() ? tokenBytesOfBlock(text, blockStart) : 0;
            beyond = ~tokens;
        }
        at = blockStart + static_cast<std::size_t>(std::countr_zero(beyond));
        // A run of one letter is dropped; digits sort below letters.
        if (at - start > 1 || text[start] <= '9') arena.spans.emplace_back(start, at - start);
        if (at >= text.size()) return;
    }
}

void tokenizeInto(std::string_view input, TokenArena& arena) {
    if (isASCII(input)) {
        tokenizeASCIIInto(input, arena);
        return;
    }
    // Working on the NFC form turns "I" + U+0307 into U+0130 and makes every token's bytes one
    // canonical spelling.
    std::string storage;
    std::string_view text = input;
    if (!vexa_unicode::isValidUTF8(text)) {
        storage = repairedUTF8(text);
        text = storage;
    }
    if (!vexa_unicode::isNFC(text)) {
        storage = vexa_unicode::nfc(text);
        text = storage;
    }

    // Most tokens are ASCII runs between ASCII bytes: those are views of the lowered copy.
    // Tokens with other letters are collected after it.
    copyLowered(text, arena);
    TokenBuilder builder(arena);
    constexpr std::uint32_t kTokenMask = U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        if (lead < 0x80) {
            const std::size_t end = asciiTokenRunEnd(text, at);
            if (end > at) {
                if (builder.collecting() ||
                    (end < text.size() && static_cast<unsigned char>(text[end]) >= 0x80)) {
                    builder.addASCII(text.substr(at, end - at));
                } else if (end - at > 1 || (lead >= '0' && lead <= '9')) {
                    arena.spans.emplace_back(at, end - at);
                }
                at = end;
            } else {
                builder.finish();
                // The ASCII bytes that follow and hold no token end nothing more.
                at = asciiGapEnd(text, at + 1);
            }
            continue;
        }
        std::int32_t scalar = decodeStrict(text, at);
        if (scalar < 0) {
            builder.finish();
            continue;
        }
        // Full lower-case mapping scalar by scalar, without language or context rules: only
        // U+0130 maps to more than one scalar, and it becomes a plain "i".
        scalar = scalar == 0x130 ? 'i' : u_tolower(scalar);
        const std::uint32_t mask = U_GET_GC_MASK(scalar);
        if ((mask & kTokenMask) != 0) {
            builder.add(scalar, mask);
        } else {
            builder.finish();
        }
    }
    builder.finish();
}

}  // namespace

std::vector<std::string> tokenize(std::string_view input) {
    TokenArena arena;
    tokenizeInto(input, arena);
    std::vector<std::string> tokens;
    tokens.reserve(arena.spans.size());
    for (std::size_t i = 0; i < arena.spans.size(); ++i) tokens.emplace_back(arena.token(i));
    return tokens;
}

struct DistinctTerm {
    std::uint64_t prefix;
    std::string_view term;
    std::int64_t count;
};

// A distinct term's place in the count's order: its prefix, and where it is among them.
struct OrderedTerm {
    std::uint64_t prefix;
    std::uint32_t at;
};

namespace {

// Puts `order` in the terms' byte order. A chunk's terms are a few dozen: spread over buckets by
// their first byte, they leave a few per bucket, which insertion puts in order with far fewer
// mispredicted branches than a comparison sort of them all.
void sortDistinct(std::vector<OrderedTerm>& order, const std::vector<DistinctTerm>& distinct) {
    const auto before = [&](const OrderedTerm& a, const OrderedTerm& b) {
        return a.prefix != b.prefix ? a.prefix < b.prefix
                                    : distinct[a.at].term < distinct[b.at].term;
    };
    // Past this many in one bucket, insertion would take longer than a sort.
    constexpr std::size_t kInsertedAtMost = 32;
    const auto firstByte = [](const OrderedTerm& term) {
        return static_cast<std::size_t>(term.prefix >> 56);
    };
    if (order.size() > kInsertedAtMost) {
        // Only the first bytes the terms begin with are counted: mostly letters and digits.
        std::size_t lowest = 255;
        std::size_t highest = 0;
        for (const OrderedTerm& term : order) {
            lowest = std::min(lowest, firstByte(term));
            highest = std::max(highest, firstByte(term));
        }
        std::array<std::uint32_t, 256> next;
        std::fill(next.begin() + static_cast<std::ptrdiff_t>(lowest),
                  next.begin() + static_cast<std::ptrdiff_t>(highest) + 1, 0);
        std::uint32_t largest = 0;
        for (const OrderedTerm& term : order) largest = std::max(largest, ++next[firstByte(term)]);
        if (largest > kInsertedAtMost) {
            std::sort(order.begin(), order.end(), before);
            return;
        }
        std::uint32_t start = 0;
        for (std::size_t byte = lowest; byte <= highest; ++byte) {
            start += std::exchange(next[byte], start);
        }
        thread_local std::vector<OrderedTerm> bucketedOfThread;
        std::vector<OrderedTerm>& bucketed = bucketedOfThread;
        bucketed.resize(order.size());
        for (const OrderedTerm& term : order) bucketed[next[firstByte(term)]++] = term;
        order.swap(bucketed);
    }
    // Once bucketed, a term never passes one of a lower bucket: this stays within each bucket.
    for (std::size_t next = 1; next < order.size(); ++next) {
        const OrderedTerm moving = order[next];
        std::size_t place = next;
        for (; place > 0 && before(moving, order[place - 1]); --place)
            order[place] = order[place - 1];
        order[place] = moving;
    }
}

}  // namespace

TermCountsOfText countTerms(std::string_view text) {
    // Every chunk of an index run comes through here, so the buffers stay with the thread;
    // references to them spare each use a look-up of the thread's storage.
    thread_local TokenArena arenaOfThread;
    thread_local std::vector<DistinctTerm> distinctOfThread;
    thread_local std::vector<std::uint32_t> tableOfThread;
    thread_local std::vector<OrderedTerm> orderOfThread;
    TokenArena& arena = arenaOfThread;
    std::vector<DistinctTerm>& distinct = distinctOfThread;
    std::vector<OrderedTerm>& order = orderOfThread;
    std::vector<std::uint32_t>& table = tableOfThread;  // 1 + index into `distinct`, or 0
    tokenizeInto(text, arena);
    // Tokens are in NFC already, so only equal bytes are one term: counted in an open-addressing
    // table, then only the distinct terms are sorted.
    distinct.clear();
    const std::size_t capacity = std::bit_ceil(std::max<std::size_t>(16, 2 * arena.spans.size()));
    table.assign(capacity, 0);
    for (std::size_t i = 0; i < arena.spans.size(); ++i) {
        const std::string_view token = arena.token(i);
        const std::uint64_t prefix = termOrderPrefix(token);
        const std::size_t hash = termHash(token);
        for (std::size_t at = hash & (capacity - 1);; at = (at + 1) & (capacity - 1)) {
            if (table[at] == 0) {
                distinct.push_back({prefix, token, 1});
                table[at] = static_cast<std::uint32_t>(distinct.size());
                break;
            }
            DistinctTerm& met = distinct[table[at] - 1];
            if (met.prefix == prefix && met.term.size() == token.size() &&
                (token.size() <= sizeof prefix || met.term == token)) {
                ++met.count;
                break;
            }
        }
    }
    // Distinct terms, so their bytes alone decide the order. What is sorted is half the size of
    // a term's entry: a chunk's terms are sorted, and mostly moved rather than compared.
    order.resize(distinct.size());
    for (std::size_t i = 0; i < distinct.size(); ++i) {
        order[i] = {distinct[i].prefix, static_cast<std::uint32_t>(i)};
    }
    sortDistinct(order, distinct);
    return {LumoTermCounts::fromSorted(
                order.size(), [&](std::size_t i) { return distinct[order[i].at].term; },
                [&](std::size_t i) { return distinct[order[i].at].count; }),
            static_cast<std::int64_t>(arena.spans.size())};
}

LumoTermCounts termFrequencies(const std::vector<std::string>& tokens) {
    // Counted in a hash map, then only the distinct terms are sorted.
    std::vector<std::string> normalized;
    normalized.reserve(tokens.size());  // no reallocation, so views into it stay valid
    std::unordered_map<std::string_view, std::int64_t> counted;
    counted.reserve(tokens.size());
    for (const auto& token : tokens) {
        if (vexa_unicode::isValidUTF8(token) && !vexa_unicode::isNFC(token)) {
            ++counted[normalized.emplace_back(vexa_unicode::nfc(token))];
        } else {
            ++counted[token];
        }
    }
    std::vector<LumoTermCounts::value_type> sorted;
    sorted.reserve(counted.size());
    for (const auto& [term, count] : counted) sorted.emplace_back(std::string(term), count);
    std::sort(sorted.begin(), sorted.end());
    return LumoTermCounts::fromSorted(std::move(sorted));
}

std::string decodeUTF8OrLatin1(std::string bytes) {
    if (vexa_unicode::isValidUTF8(bytes)) return bytes;
    std::string text;
    text.reserve(bytes.size() + bytes.size() / 4);
    for (const char c : bytes) appendUTF8(text, static_cast<unsigned char>(c));
    return text;
}

std::string repairedUTF8(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t from = at;
        const std::int32_t scalar = decodeStrict(bytes, at);
        if (scalar < 0) {
            text += "\xEF\xBF\xBD";
        } else {
            text.append(bytes.substr(from, at - from));
        }
    }
    return text;
}

std::string nfc(std::string_view text) {
    if (!vexa_unicode::isValidUTF8(text)) return vexa_unicode::nfc(repairedUTF8(text));
    if (vexa_unicode::isNFC(text)) return std::string(text);
    return vexa_unicode::nfc(text);
}

}  // namespace lumo_text
