// The knowledge base as a search reads it, in one of two forms: the view of the cache and the
// chunks file where they lie (LumoRAGMappedIndex), which the store hands out whenever the cache
// can be used, or a whole index in memory (LumoRAGSearchIndex), built from the chunks file or
// records where it cannot. The ranking reads either the same way; a holder reads a document's
// chunks and records through it. Every read may throw LumoRAGSearchIndex::DecodeError when the
// files turn out damaged or changed under it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGMappedIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

class LumoRAGQueryIndex {
public:
    using DecodeError = LumoRAGSearchIndex::DecodeError;
    using DocumentSlots = LumoRAGSearchIndex::DocumentSlots;
    using TextField = LumoRAGSearchIndex::TextField;
    using TextPairVisitor = LumoRAGSearchIndex::TextPairVisitor;

    // No chunks.
    LumoRAGQueryIndex() = default;
    // An index that holds postings for every term a search of it asks for: a whole one, or one
    // loaded for the search's terms.
    explicit LumoRAGQueryIndex(LumoRAGSearchIndex&& index) : form_(std::move(index)) {}
    explicit LumoRAGQueryIndex(LumoRAGMappedIndex&& view) : form_(std::move(view)) {}

    // `visit(form)` with the form held, for the ranking, which reads both alike.
    template <class Visit>
    decltype(auto) visit(Visit&& visit) const {
        return std::visit(std::forward<Visit>(visit), form_);
    }

    std::size_t size() const {
        return visit([](const auto& form) { return form.size(); });
    }
    const std::string& collectionID(std::uint32_t slot) const {
        return visit(
            [&](const auto& form) -> const std::string& { return form.collectionID(slot); });
    }
    std::uint32_t collectionOf(std::size_t chunk) const {
        return visit([&](const auto& form) { return form.collectionOf(chunk); });
    }
    std::int64_t tokenCount(std::size_t chunk) const {
        return visit([&](const auto& form) { return form.tokenCount(chunk); });
    }
    std::string text(std::size_t chunk, TextField field) const {
        return visit([&](const auto& form) { return form.text(chunk, field); });
    }
    void visitTextPairs(std::span<const std::uint32_t> chunks, std::array<TextField, 2> fields,
                        const TextPairVisitor& visit) const {
        this->visit([&](const auto& form) { form.visitTextPairs(chunks, fields, visit); });
    }
    LumoRAGChunk record(std::size_t chunk) const {
        return visit([&](const auto& form) { return form.record(chunk); });
    }
    std::string documentID(std::size_t chunk) const {
        return visit([&](const auto& form) { return std::string(form.documentID(chunk)); });
    }
    std::unordered_map<std::string, std::int64_t> chunksPerDocument() const {
        return visit([](const auto& form) { return form.chunksPerDocument(); });
    }
    DocumentSlots documentSlots() const {
        return visit([](const auto& form) { return form.documentSlots(); });
    }
    // Narrows what a search finds to the chunks of these documents (by lumoRAGDocumentKey), as
    // the store does when some chunks belong to no complete listed document.
    void retainDocuments(const std::unordered_set<std::string>& documentKeys) {
        std::visit([&](auto& form) { form.retainDocuments(documentKeys); }, form_);
    }
    // Throws DecodeError unless every file read so far was read as it was mapped.
    void requireFilesUnchanged() const {
        visit([](const auto& form) { form.requireFilesUnchanged(); });
    }
    // The view's mapped cache, when it is one.
    const vexa_files::VexaMappedFile* cacheFile() const {
        const auto* view = std::get_if<LumoRAGMappedIndex>(&form_);
        return view ? &view->cacheFile() : nullptr;
    }
    // The chunks file its texts are read from, when they are.
    const vexa_files::VexaMappedFile* chunksFile() const {
        const auto* view = std::get_if<LumoRAGMappedIndex>(&form_);
        return view ? &view->chunksFile() : std::get<LumoRAGSearchIndex>(form_).chunksFile();
    }

private:
    std::variant<LumoRAGSearchIndex, LumoRAGMappedIndex> form_;
};
