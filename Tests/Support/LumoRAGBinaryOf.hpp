// The search index's binary form whole, the bytes the cache holds after its header: for tests and
// fuzz targets that compare, pin or damage them.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexAssembler.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

namespace lumo_rag_test {

// Of a LumoRAGSearchIndex, or of what an Assembler made.
template <class Index>
std::string binaryOf(const Index& index) {
    std::string bytes;
    index.writeBinary([&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

// An index read with its postings kept in the binary form, taken whole by an Assembler, as a save
// that adds nothing after it takes it: its binary form is the one it was read from.
inline LumoRAGSearchIndex::Assembled takenWhole(LumoRAGSearchIndex::WithKeptPostings&& kept) {
    std::vector<LumoRAGSearchIndex> sources;
    sources.push_back(std::move(kept.index));
    LumoRAGSearchIndex::Assembler assembler(std::move(sources), std::move(kept.postings));
    assembler.addWhole(0);
    return assembler.finish();
}

}  // namespace lumo_rag_test
