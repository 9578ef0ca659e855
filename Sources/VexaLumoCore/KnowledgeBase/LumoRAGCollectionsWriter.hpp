// Writes rag-collections.json in the plain form, straight from the records: the counterpart of
// readPlainRAGCollections. Used by LumoRAGStore's index save, which writes the list whole.
#pragma once

#include <string>
#include <vector>

#include "VexaLumoCore/Models/LumoRAG.hpp"

// encodeFile's bytes for the collections list, written straight from the records as the chunks
// are: a Json tree of a large knowledge base's documents takes several times their size, and an
// index save writes the list whole. Keys go in the tree's sorted order.
std::string encodeRAGCollectionsFile(const std::vector<LumoRAGCollection>& collections);
