#include "VexaKit/Utilities/VexaJSONWriter.hpp"

#include <charconv>

#include "VexaKit/Utilities/VexaJSON.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace {

constexpr std::size_t kIndent = 2;

}  // namespace

void VexaJSONWriter::beginItem() {
    if (levels_.empty()) return;
    out_ += levels_.back().empty ? "\n" : ",\n";
    levels_.back().empty = false;
    out_.append(levels_.size() * kIndent, ' ');
}

void VexaJSONWriter::beforeValue() {
    // After a key the value follows on its line.
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    beginItem();
}

void VexaJSONWriter::end(char closer) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        out_ += '\n';
        out_.append(levels_.size() * kIndent, ' ');
    }
    out_ += closer;
}

void VexaJSONWriter::beginArray() {
    beforeValue();
    out_ += '[';
    levels_.push_back({});
}

void VexaJSONWriter::endArray() { end(']'); }

void VexaJSONWriter::beginObject() {
    beforeValue();
    out_ += '{';
    levels_.push_back({});
}

void VexaJSONWriter::endObject() { end('}'); }

void VexaJSONWriter::rawValue(std::string_view json) {
    beforeValue();
    out_.append(json);
}

void VexaJSONWriter::key(std::string_view name) {
    beginItem();
    writeString(name);
    out_ += ": ";
    afterKey_ = true;
}

void VexaJSONWriter::value(std::string_view text) {
    beforeValue();
    writeString(text);
}

void VexaJSONWriter::value(std::int64_t number) {
    beforeValue();
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out_.append(digits, end);
}

void VexaJSONWriter::writeString(std::string_view text) {
    // Ill-formed text is rare; the Json encoder decides how its replacements look.
    if (!vexa_unicode::isValidUTF8(text)) {
        out_ += vexa_json::dumpCompact(Json(std::string(text)));
        return;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    std::size_t plain = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        out_.append(text.substr(plain, i - plain));
        plain = i + 1;
        switch (byte) {
            case '"':
                out_ += "\\\"";
                break;
            case '\\':
                out_ += "\\\\";
                break;
            case '\b':
                out_ += "\\b";
                break;
            case '\f':
                out_ += "\\f";
                break;
            case '\n':
                out_ += "\\n";
                break;
            case '\r':
                out_ += "\\r";
                break;
            case '\t':
                out_ += "\\t";
                break;
            default:
                out_ += "\\u00";
                out_ += kHex[byte >> 4];
                out_ += kHex[byte & 0xF];
        }
    }
    out_.append(text.substr(plain));
    out_ += '"';
}
