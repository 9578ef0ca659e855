// Writes the pieces of the search index's binary form, whole or handed over piece by piece as a
// file is written. Included only by the index's own sources.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

// Little pieces of the binary form, in this machine's byte order: the cache is this machine's.
// Writes into `out`; with `emit`, hands `out` over and starts it afresh whenever it holds about
// `pieceSize`, and once more at finish().
class LumoRAGBinaryWriter {
public:
    LumoRAGBinaryWriter(std::string& out,
                        const std::function<void(std::string_view)>* emit = nullptr,
                        std::size_t pieceSize = 0)
        : out_(out), emit_(emit), pieceSize_(pieceSize) {
        // Handed over piece by piece, the bytes are gathered in the caller's string at its full
        // size, so that a small value is put with one copy and no growth check.
        if (emit_) {
            out_.resize(pieceSize_);
            room_ = pieceSize_;
        }
    }

    template <class T>
    void put(T value) {
        if (filled_ + sizeof value <= room_) {
            std::memcpy(out_.data() + filled_, &value, sizeof value);
            filled_ += sizeof value;
            return;
        }
        append(std::string_view(reinterpret_cast<const char*>(&value), sizeof value));
    }
    void raw(std::string_view bytes) { append(bytes); }
    void text(std::string_view value) {
        put(static_cast<std::uint32_t>(value.size()));
        append(value);
    }
    void ref(const LumoRAGTextRef& value) {
        put(static_cast<std::uint64_t>(value.offset));
        put(value.length);
        put(static_cast<std::uint8_t>(value.escaped ? 1 : 0));
    }
    void finish() {
        if (emit_) handOver();
    }
    // Bytes written so far, handed over or not.
    std::uint64_t position() const { return emit_ ? handedOver_ + filled_ : out_.size(); }

private:
    // A piece never grows past its size, and bytes as large as a piece (a common term's
    // postings) are handed over where they lie, without a copy. Smaller ones fill each piece to
    // its size, so that the file is written in whole pieces whatever the sizes of the entries.
    void append(std::string_view bytes) {
        if (!emit_) {
            out_.append(bytes);
            return;
        }
        if (bytes.empty()) return;
        if (bytes.size() >= pieceSize_) {
            handOver();
            (*emit_)(bytes);
            handedOver_ += bytes.size();
            return;
        }
        if (const std::size_t room = pieceSize_ - filled_; bytes.size() > room) {
            std::memcpy(out_.data() + filled_, bytes.data(), room);
            filled_ += room;
            handOver();
            bytes.remove_prefix(room);
        }
        std::memcpy(out_.data() + filled_, bytes.data(), bytes.size());
        filled_ += bytes.size();
    }
    void handOver() {
        if (filled_ == 0) return;
        (*emit_)(std::string_view(out_).substr(0, filled_));
        handedOver_ += filled_;
        filled_ = 0;
    }

    std::string& out_;
    const std::function<void(std::string_view)>* emit_;
    std::size_t pieceSize_;
    // While handing over: the bytes of the piece in out_, and how many more a put may add.
    std::size_t filled_ = 0;
    std::size_t room_ = 0;
    std::uint64_t handedOver_ = 0;
};
