// The search index's binary form whole, the bytes the cache holds after its header: for tests and
// fuzz targets that compare, pin or damage them.
#pragma once

#include <string>
#include <string_view>

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGSearchIndex.hpp"

namespace lumo_rag_test {

// Of a LumoRAGSearchIndex, or of what an Assembler made.
template <class Index>
std::string binaryOf(const Index& index) {
    std::string bytes;
    index.writeBinary([&](std::string_view piece) { bytes.append(piece); });
    return bytes;
}

}  // namespace lumo_rag_test
