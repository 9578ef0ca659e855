// The stored chunks without their postings, as an index run and the plans of a save read them:
// the chunk table left in the cache (LumoRAGCachedTable) while every document of it is kept, or
// an index that holds them (LumoRAGSearchIndex), read from the chunks file where the cache could
// not be used, or read whole for the save. Both are read the same way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGCachedTable.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

class LumoRAGStoredRows {
public:
    using Chunk = LumoRAGSearchIndex::Chunk;
    using TextRef = LumoRAGSearchIndex::TextRef;

    // No chunks.
    LumoRAGStoredRows() = default;
    explicit LumoRAGStoredRows(LumoRAGCachedTable&& table) : form_(std::move(table)) {}
    explicit LumoRAGStoredRows(LumoRAGSearchIndex&& index) : form_(std::move(index)) {}

    // `visit(form)` with the form held.
    template <class Visit>
    decltype(auto) visit(Visit&& visit) const {
        return std::visit(std::forward<Visit>(visit), form_);
    }

    std::size_t size() const {
        return visit([](const auto& form) { return form.size(); });
    }
    Chunk chunk(std::size_t index) const {
        return visit([&](const auto& form) { return form.chunk(index); });
    }
    std::uint32_t collectionOf(std::size_t index) const {
        return visit([&](const auto& form) { return form.collectionOf(index); });
    }
    std::optional<std::uint32_t> collectionSlot(std::string_view id) const {
        return visit([&](const auto& form) { return form.collectionSlot(id); });
    }
    const std::string& collectionID(std::uint32_t slot) const {
        return visit(
            [&](const auto& form) -> const std::string& { return form.collectionID(slot); });
    }
    std::string_view documentID(std::size_t index) const {
        return visit([&](const auto& form) { return form.documentID(index); });
    }
    std::string_view fileName(std::uint32_t slot) const {
        return visit([&](const auto& form) { return form.fileName(slot); });
    }
    std::string text(const TextRef& ref) const {
        return visit([&](const auto& form) { return form.text(ref); });
    }
    // The chunk's record as rag-chunks.json holds it; empty when the chunks were decoded as
    // records, from a file the fast loader does not take.
    std::string_view recordJSON(std::size_t index) const {
        return visit([&](const auto& form) { return form.recordJSON(index); });
    }
    // The chunks file's text, when they were read from it.
    std::string_view sourceText() const {
        return visit([](const auto& form) { return form.sourceText(); });
    }
    std::vector<std::string> chunkIDs(std::uint32_t collection) const {
        return visit([&](const auto& form) { return form.chunkIDs(collection); });
    }
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const {
        return visit([](const auto& form) { return form.chunksPerDocument(); });
    }
    // Keeps only the chunks of these documents (by lumoRAGDocumentKey). A table that keeps every
    // one stays in the cache.
    void retainDocuments(const std::unordered_set<std::string>& documentKeys) {
        if (auto* table = std::get_if<LumoRAGCachedTable>(&form_)) {
            if (table->holdsOnly(documentKeys)) return;
            form_ = std::move(*table).decoded();
        }
        std::get<LumoRAGSearchIndex>(form_).retainDocuments(documentKeys);
    }
    // The pages they hold of the files they were read from given back, when they are read where
    // they lie; read again when needed.
    void releasePages() const {
        if (const auto* table = std::get_if<LumoRAGCachedTable>(&form_)) table->releasePages();
    }
    // The index, when they are held in one: a save copies records out of that alone.
    std::optional<LumoRAGSearchIndex> takeIndex() && {
        auto* index = std::get_if<LumoRAGSearchIndex>(&form_);
        if (!index) return std::nullopt;
        return std::move(*index);
    }

private:
    std::variant<LumoRAGSearchIndex, LumoRAGCachedTable> form_;
};
