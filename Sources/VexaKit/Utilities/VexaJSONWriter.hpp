// Pretty JSON text written piece by piece, byte for byte what vexa_json::dumpPretty gives for the
// same value, so that a large list of records is encoded without first becoming a Json value.
#pragma once

#include <array>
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
    // member(name, number) for each pair of `entries` in turn, with room made once for them all:
    // a list of records can be mostly such members, written a few bytes at a time.
    template <class Entries>
    void members(const Entries& entries);
    // JSON text that this writer wrote earlier at the same depth, copied as it is.
    void rawValue(std::string_view json);

private:
    // The lead is copied kLeadCopy bytes at a time, from its first or second byte.
    static constexpr std::size_t kLeadCopy = 64;
    static constexpr std::size_t kLeadRoom = kLeadCopy + 1;
    static constexpr std::size_t kMemberRoom = kLeadCopy + 3 + 20;
    static constexpr std::size_t kIndent = 2;
    static constexpr std::size_t kMembersGrowth = 1024;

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
    // What member() writes, at `to` with room for kMemberRoom more bytes than the key, after
    // `lead` (the separator, indent and opening quote, with room for a fixed-size copy) from
    // `leadFrom` on; its length, or 0 when the key is not plain. With `plainUntil`, the key was
    // found plain already among bytes that may be read up to there.
    static std::size_t putPlainMember(const std::array<char, kLeadRoom>& lead, std::size_t leadFrom,
                                      std::size_t leadSize, std::string_view name,
                                      std::int64_t number, char* to, const char* plainUntil);
    // No byte of `text` needs more than copying into a key.
    static bool isPlainKey(std::string_view text);

    std::string& out_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
};

template <class Entries>
void VexaJSONWriter::members(const Entries& entries) {
    const std::size_t indent = levels_.size() * kIndent;
    std::array<char, kLeadRoom> lead{};
    const std::size_t leadSize = 2 + indent + 1;
    if (levels_.empty() || leadSize > kLeadCopy) {
        for (const auto& [name, number] : entries) member(name, number);
        return;
    }
    lead[0] = ',';
    lead[1] = '\n';
    for (std::size_t i = 0; i < indent; ++i) lead[2 + i] = ' ';
    lead[2 + indent] = '"';
    // Entries that hold their names' bytes back to back have them all checked in one go.
    const char* namesPlainUntil = nullptr;
    if constexpr (requires { std::string_view(entries.termBytes()); }) {
        const std::string_view names = entries.termBytes();
        if (isPlainKey(names)) namesPlainUntil = names.data() + names.size();
    }
    // The text grows by a few members at a time, never a byte at a time.
    std::size_t put = out_.size();
    const auto write = [&](std::string_view name, std::int64_t number) {
        if (put + name.size() + kMemberRoom > out_.size()) {
            out_.resize(put + name.size() + kMemberRoom + kMembersGrowth);
        }
        const std::size_t leadFrom = levels_.back().empty ? 1 : 0;
        if (const std::size_t length = putPlainMember(lead, leadFrom, leadSize, name, number,
                                                      out_.data() + put, namesPlainUntil)) {
            levels_.back().empty = false;
            put += length;
            return;
        }
        out_.resize(put);
        member(name, number);
        put = out_.size();
    };
    // Entries that walk themselves do it without an iterator's work per entry.
    if constexpr (requires { entries.forEach(write); }) {
        entries.forEach(write);
    } else {
        for (const auto& [name, number] : entries) write(name, number);
    }
    out_.resize(put);
}
