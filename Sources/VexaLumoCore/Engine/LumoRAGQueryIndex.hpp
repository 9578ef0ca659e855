// The search index as a search reads it, and nothing more: a chunk's fields and texts, the
// collections' totals and a term's postings. It has no binary form and takes no chunks. The
// store loads one for a query's terms, leaving the cache's chunk table mapped; the ranking
// reads it as it reads a whole index.
#pragma once

#include <utility>

#include "VexaLumoCore/Engine/LumoRAGSearchIndex.hpp"

class LumoRAGQueryIndex : private LumoRAGSearchIndex {
public:
    using LumoRAGSearchIndex::Candidates;
    using LumoRAGSearchIndex::DecodeError;
    using LumoRAGSearchIndex::Posting;
    using LumoRAGSearchIndex::TextField;
    using LumoRAGSearchIndex::TextPairVisitor;
    using LumoRAGSearchIndex::TextRef;

    LumoRAGQueryIndex() = default;

    // The view over the cache, as LumoRAGSearchIndex::fromBinaryForTerms reads it: `terms` are
    // read and checked now, any other term when a search asks for it.
    static LumoRAGQueryIndex fromBinaryForTerms(std::string_view binary,
                                                std::shared_ptr<const void> binaryOwner,
                                                vexa_files::VexaMappedFile&& json,
                                                const std::vector<std::string>& terms) {
        return LumoRAGQueryIndex(LumoRAGSearchIndex::fromBinaryForTerms(
            binary, std::move(binaryOwner), std::move(json), terms));
    }
    // An index that holds postings for every term a search of it asks for: a whole one, or one
    // loaded for the search's terms.
    explicit LumoRAGQueryIndex(LumoRAGSearchIndex&& index) : LumoRAGSearchIndex(std::move(index)) {}

    using LumoRAGSearchIndex::candidates;
    using LumoRAGSearchIndex::chunk;
    using LumoRAGSearchIndex::chunksPerDocument;
    using LumoRAGSearchIndex::collectionID;
    using LumoRAGSearchIndex::collectionOf;
    using LumoRAGSearchIndex::collectionSlot;
    using LumoRAGSearchIndex::count;
    using LumoRAGSearchIndex::coversTerm;
    using LumoRAGSearchIndex::DocumentSlots;
    using LumoRAGSearchIndex::documentID;
    using LumoRAGSearchIndex::documentSlots;
    using LumoRAGSearchIndex::fileName;
    using LumoRAGSearchIndex::fileNameSlot;
    using LumoRAGSearchIndex::normSquares;
    using LumoRAGSearchIndex::recordJSON;
    // The term's postings, read into `unpacked` where the view keeps them in the cache's form;
    // null when no chunk holds it.
    const std::vector<Posting>* postings(std::string_view term,
                                         std::vector<Posting>& unpacked) const {
        return LumoRAGSearchIndex::postings(term, unpacked);
    }
    using LumoRAGSearchIndex::size;
    using LumoRAGSearchIndex::termCount;
    using LumoRAGSearchIndex::text;
    using LumoRAGSearchIndex::textRef;
    using LumoRAGSearchIndex::tokenCount;
    using LumoRAGSearchIndex::visitTextPairs;
    // Narrows what a search finds to the chunks of these documents (by
    // lumoRAGDocumentKey), as the store does when some chunks belong to no complete listed
    // document.
    using LumoRAGSearchIndex::retainDocuments;
};
