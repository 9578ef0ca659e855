#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionsReader.hpp"

#include <charconv>
#include <cstdint>
#include <string>

#include "VexaKit/Utilities/VexaASCII.hpp"
#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

// A cursor over JSON text that takes only the plain forms: strings without escapes and
// non-negative integers without leading zeros. Each call skips the white space before what it
// takes and fails on anything else, which leaves the text to the general decoder.
class PlainJSON {
public:
    explicit PlainJSON(std::string_view text) : text_(text) {}

    bool take(char expected) {
        skipSpace();
        if (at_ == text_.size() || text_[at_] != expected) return false;
        ++at_;
        return true;
    }

    bool atEnd() {
        skipSpace();
        return at_ == text_.size();
    }

    std::optional<std::string_view> string() {
        if (!take('"')) return std::nullopt;
        const std::size_t start = at_;
        for (; at_ < text_.size(); ++at_) {
            const char c = text_[at_];
            if (c == '"') return text_.substr(start, at_++ - start);
            // An escape would need decoding, and JSON allows no raw control character.
            if (c == '\\' || static_cast<unsigned char>(c) < 0x20) return std::nullopt;
        }
        return std::nullopt;
    }

    std::optional<std::int64_t> integer() {
        skipSpace();
        const std::size_t start = at_;
        while (at_ < text_.size() && vexa_ascii::isDigit(text_[at_])) ++at_;
        const std::string_view digits = text_.substr(start, at_ - start);
        if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
        // A fraction or an exponent makes it another kind of number.
        if (at_ < text_.size() && (text_[at_] == '.' || text_[at_] == 'e' || text_[at_] == 'E')) {
            return std::nullopt;
        }
        std::int64_t value = 0;
        const auto [end, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), value);
        if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
        return value;
    }

    // Calls `element()` for each element of a list, which takes it.
    template <class Element>
    bool list(Element&& element) {
        if (!take('[')) return false;
        if (take(']')) return true;
        do {
            if (!element()) return false;
        } while (take(','));
        return take(']');
    }

    // Calls `member(key)` for each member of an object, which takes its value.
    template <class Member>
    bool object(Member&& member) {
        if (!take('{')) return false;
        if (take('}')) return true;
        do {
            const std::optional<std::string_view> key = string();
            if (!key || !take(':') || !member(*key)) return false;
        } while (take(','));
        return take('}');
    }

private:
    void skipSpace() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\n' ||
                                      text_[at_] == '\r' || text_[at_] == '\t')) {
            ++at_;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
};

bool takeText(PlainJSON& json, std::string& into) {
    const std::optional<std::string_view> text = json.string();
    if (text) into.assign(*text);
    return text.has_value();
}

// The checks and the form the general decoder gives a UUID and a date.
bool takeUUID(PlainJSON& json, std::string& into) {
    const std::optional<std::string_view> text = json.string();
    std::optional<std::string> canonical = text ? vexa_json::canonicalUUID(*text) : std::nullopt;
    if (canonical) into = std::move(*canonical);
    return canonical.has_value();
}

bool takeDate(PlainJSON& json, vexa_json::SysSeconds& into) {
    const std::optional<std::string_view> text = json.string();
    const std::optional<vexa_json::SysSeconds> date =
        text ? vexa_json::parseISO8601(*text) : std::nullopt;
    if (date) into = *date;
    return date.has_value();
}

bool takeInteger(PlainJSON& json, std::int64_t& into) {
    const std::optional<std::int64_t> number = json.integer();
    if (number) into = *number;
    return number.has_value();
}

// Each key once: a repeated one is left to the general decoder, whose last value would win.
class KeysSeen {
public:
    bool first(unsigned bit) {
        const bool fresh = (seen_ & bit) == 0;
        seen_ |= bit;
        return fresh;
    }
    bool all(unsigned count) const { return seen_ == (1u << count) - 1; }

private:
    unsigned seen_ = 0;
};

bool takeDocument(PlainJSON& json, LumoRAGDocument& document) {
    KeysSeen seen;
    const bool taken = json.object([&](std::string_view key) {
        if (key == "id") return seen.first(1 << 0) && takeUUID(json, document.id);
        if (key == "path") return seen.first(1 << 1) && takeText(json, document.path);
        if (key == "fileName") return seen.first(1 << 2) && takeText(json, document.fileName);
        if (key == "sha256") return seen.first(1 << 3) && takeText(json, document.sha256);
        if (key == "chunkCount")
            return seen.first(1 << 4) && takeInteger(json, document.chunkCount);
        if (key == "byteSize") return seen.first(1 << 5) && takeInteger(json, document.byteSize);
        if (key == "indexedAt") return seen.first(1 << 6) && takeDate(json, document.indexedAt);
        return false;
    });
    return taken && seen.all(7);
}

bool takeCollection(PlainJSON& json, LumoRAGCollection& collection) {
    KeysSeen seen;
    const bool taken = json.object([&](std::string_view key) {
        if (key == "id") return seen.first(1 << 0) && takeUUID(json, collection.id);
        if (key == "name") return seen.first(1 << 1) && takeText(json, collection.name);
        if (key == "rootPaths") {
            return seen.first(1 << 2) &&
                   json.list([&] { return takeText(json, collection.rootPaths.emplace_back()); });
        }
        if (key == "documents") {
            return seen.first(1 << 3) && json.list([&] {
                return takeDocument(json, collection.documents.emplace_back());
            });
        }
        if (key == "createdAt") return seen.first(1 << 4) && takeDate(json, collection.createdAt);
        if (key == "updatedAt") return seen.first(1 << 5) && takeDate(json, collection.updatedAt);
        return false;
    });
    return taken && seen.all(6);
}

}  // namespace

std::optional<std::vector<LumoRAGCollection>> readPlainRAGCollections(std::string_view text) {
    // What the general parser refuses in a string; anywhere else such bytes are malformed anyway.
    if (!vexa_unicode::isValidUTF8(text)) return std::nullopt;
    PlainJSON json(text);
    std::vector<LumoRAGCollection> collections;
    const bool taken = json.list([&] { return takeCollection(json, collections.emplace_back()); });
    if (!taken || !json.atEnd()) return std::nullopt;
    return collections;
}
