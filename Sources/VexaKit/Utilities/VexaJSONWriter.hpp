// Pretty JSON text written piece by piece, byte for byte what vexa_json::dumpPretty gives for the
// same value, so that a large list of records is encoded without first becoming a Json value.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class VexaJSONWriter {
public:
    // Appends to `out`, which must outlive the writer.
    explicit VexaJSONWriter(std::string& out) : out_(out) {}

    void beginArray();
    void endArray();
    // The caller gives keys in sorted byte order, as a Json object holds them.
    void beginObject();
    void endObject();
    void key(std::string_view name);
    // Invalid UTF-8 is written with replacement characters, as dumpPretty does.
    void value(std::string_view text);
    void value(std::int64_t number);
    // key(name) and then value(number), in one step where the key is short and plain.
    void member(std::string_view name, std::int64_t number);
    // JSON text that this writer wrote earlier at the same depth, copied as it is.
    void rawValue(std::string_view json);

private:
    struct Level {
        bool empty = true;
    };

    // The separator and indent before an array element or an object key.
    void beginItem();
    void beforeValue();
    void end(char closer);
    void writeString(std::string_view text);
    // The separator, indent and quoted key with its colon at `entry`, and their length; 0 when
    // the key does not fit or needs escapes or a check of its UTF-8.
    std::size_t putPlainKey(std::string_view name, std::span<char> entry);

    std::string& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};
