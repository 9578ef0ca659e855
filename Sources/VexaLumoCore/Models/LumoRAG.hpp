// Records of the offline knowledge base: collections with their documents, the retrievable
// chunks with their term statistics, and the progress of one indexing run. Built by the
// retrieval engine, stored by the persistence store, shown by the retrieval vault.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaKit/Utilities/VexaJSON.hpp"

// One indexed file.
struct LumoRAGDocument {
    std::string id;
    std::string path;
    std::string fileName;
    std::string sha256;
    std::int64_t chunkCount = 0;
    std::int64_t byteSize = 0;
    vexa_json::SysSeconds indexedAt{};

    bool operator==(const LumoRAGDocument&) const = default;
};

// A named set of indexed folders and files with its documents.
struct LumoRAGCollection {
    std::string id;
    std::string name;
    std::vector<std::string> rootPaths;
    std::vector<LumoRAGDocument> documents;
    vexa_json::SysSeconds createdAt{};
    vexa_json::SysSeconds updatedAt{};

    // Sums over the documents; they saturate at the int64 limits because decoded counts are
    // not trusted to be sane.
    std::int64_t totalChunks() const;
    std::int64_t totalBytes() const;

    bool operator==(const LumoRAGCollection&) const = default;
};

// A chunk's count per term, in the terms' byte order: a sorted list rather than a tree, since an
// index run makes one per chunk and a tree costs an allocation per term.
class LumoTermCounts {
public:
    using value_type = std::pair<std::string, std::int64_t>;
    using const_iterator = std::vector<value_type>::const_iterator;

    LumoTermCounts() = default;
    LumoTermCounts(std::initializer_list<value_type> entries)
        : LumoTermCounts(std::map<std::string, std::int64_t>(entries.begin(), entries.end())) {}
    // NOLINTNEXTLINE(google-explicit-constructor): a map of counts is this, in another form
    LumoTermCounts(const std::map<std::string, std::int64_t>& counts)
        : entries_(counts.begin(), counts.end()) {}
    // Entries in strictly increasing term order, as a sorted count gives them.
    static LumoTermCounts fromSorted(std::vector<value_type>&& entries) {
        LumoTermCounts counts;
        counts.entries_ = std::move(entries);
        return counts;
    }

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    void clear() { entries_.clear(); }

    const_iterator find(std::string_view term) const {
        const auto at = lowerBound(term);
        return at != entries_.end() && at->first == term ? at : entries_.end();
    }
    std::size_t count(std::string_view term) const { return find(term) != end() ? 1 : 0; }
    std::int64_t at(std::string_view term) const {
        const auto found = find(term);
        if (found == end()) throw std::out_of_range("no such term");
        return found->second;
    }
    // The term's count, added at its place with 0 when missing.
    std::int64_t& operator[](std::string_view term) {
        const auto at = lowerBound(term);
        if (at != entries_.end() && at->first == term) {
            return entries_[static_cast<std::size_t>(at - entries_.begin())].second;
        }
        return entries_.insert(at, value_type(std::string(term), 0))->second;
    }

    bool operator==(const LumoTermCounts&) const = default;

private:
    const_iterator lowerBound(std::string_view term) const {
        return std::lower_bound(entries_.begin(), entries_.end(), term,
                                [](const value_type& entry, std::string_view wanted) {
                                    return std::string_view(entry.first) < wanted;
                                });
    }

    std::vector<value_type> entries_;
};

// One retrievable piece of a document's text.
struct LumoRAGChunk {
    std::string id;
    std::string collectionID;
    std::string documentID;
    std::string filePath;
    std::string fileName;
    std::string lineOrPage;
    std::string content;
    LumoTermCounts termFrequencies;
    std::int64_t tokenCount = 0;

    bool operator==(const LumoRAGChunk&) const = default;
};

// How far one indexing run has got; handed to observers only, never stored.
struct LumoRAGIndexProgress {
    std::int64_t processedFiles = 0;
    std::int64_t totalFiles = 0;
    std::int64_t indexedFiles = 0;
    std::int64_t skippedUnchanged = 0;
    std::string currentFileName;
    std::int64_t totalChunks = 0;

    // 1.0 when there is nothing to do; otherwise processed / total, limited to 0.0...1.0.
    double fractionCompleted() const;

    bool operator==(const LumoRAGIndexProgress&) const = default;
};

void to_json(Json& json, const LumoRAGDocument& document);
void from_json(const Json& json, LumoRAGDocument& document);
void to_json(Json& json, const LumoRAGCollection& collection);
void from_json(const Json& json, LumoRAGCollection& collection);
void to_json(Json& json, const LumoTermCounts& counts);
void to_json(Json& json, const LumoRAGChunk& chunk);
void from_json(const Json& json, LumoRAGChunk& chunk);
