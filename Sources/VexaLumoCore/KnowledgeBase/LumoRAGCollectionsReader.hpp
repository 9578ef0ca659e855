// Reads rag-collections.json in the plain form the store writes it, without building a JSON tree:
// every command that touches the knowledge base reads this file, and a tree of it takes several
// times longer than the records. Used by LumoRAGStore before the general decoder.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "VexaLumoCore/Models/LumoRAG.hpp"

// The collections `text` holds, exactly as the general decoder would give them; absent whenever
// the text strays from the plain form (escapes, unknown or repeated keys, numbers that are not
// plain integers, anything malformed), and the general decoder then decides.
std::optional<std::vector<LumoRAGCollection>> readPlainRAGCollections(std::string_view text);
