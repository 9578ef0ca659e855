// The offline retrieval engine: indexes local folders and files into a collection of chunks,
// ranks chunks for a question with BM25 and a TF-IDF cosine, and words the grounded-context
// prompt. Stateless; used by the app's view model, the gateway and the command-line client.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "VexaLumoCore/Models/LumoConversation.hpp"
#include "VexaLumoCore/Models/LumoRAG.hpp"

// What one indexing run produced. Never stored.
struct LumoRAGIndexResult {
    LumoRAGCollection collection;
    // Every chunk of the collection after the run, reused and new, in processing order.
    std::vector<LumoRAGChunk> chunks;
    std::int64_t indexedFileCount = 0;
    std::int64_t skippedUnchangedCount = 0;
    std::int64_t skippedSecurityOrSizeCount = 0;
    // The run was stopped early. Files it did not reach keep their earlier documents and chunks,
    // so storing the result loses nothing that was indexed before.
    bool cancelled = false;

    bool operator==(const LumoRAGIndexResult&) const = default;
};

class OfflineRAGEngine {
public:
    using ProgressHandler = std::function<void(const LumoRAGIndexProgress&)>;

    static const std::unordered_set<std::string>& supportedExtensions();
    static const std::unordered_set<std::string>& skippedDirectoryNames();
    static constexpr std::int64_t maxFileSizeBytes = 15'728'640;

    // Absolute against the current folder, without "." or ".." segments and without doubled or
    // trailing "/": the form a location is indexed under.
    static std::filesystem::path standardizedPath(const std::filesystem::path& location);
    // Standardized, then every symbolic link resolved, then standardized again: the form kept
    // in a collection's root paths. A broken link at the end stays unresolved.
    static std::string canonicalPath(const std::filesystem::path& location);
    // A canonical path as a collection's root paths hold it and as it is looked up there: JSON
    // text, so ill-formed UTF-8 becomes U+FFFD; the same folder then always gives the same text.
    static std::string rootPathText(std::string_view canonical);

    OfflineRAGEngine() = default;

    static std::vector<std::string> tokenize(std::string_view text);
    static std::map<std::string, std::int64_t> termFrequencies(
        const std::vector<std::string>& tokens);

    // Indexes files and folders synchronously on the calling thread; never throws for a problem
    // with one location or file (it is counted or ignored). `onProgress` is called on this
    // thread once per listed file; `stop` ends the run between files.
    LumoRAGIndexResult indexURLs(const std::vector<std::filesystem::path>& urls,
                                 std::string_view collectionName,
                                 const std::optional<LumoRAGCollection>& existingCollection,
                                 std::span<const LumoRAGChunk> existingChunks, int chunkChars,
                                 int chunkOverlap, const ProgressHandler& onProgress = {},
                                 std::stop_token stop = {}) const;

    // The best `topK` chunks for the query, best first. `collectionIDs` absent or empty searches
    // every given chunk.
    std::vector<LumoCitation> search(std::string_view query, std::span<const LumoRAGChunk> chunks,
                                     const std::optional<std::set<std::string>>& collectionIDs,
                                     int topK) const;

    // The prompt text that asks a model to answer from the numbered citations; empty for none.
    static std::string buildGroundedContext(const std::vector<LumoCitation>& citations);
};
