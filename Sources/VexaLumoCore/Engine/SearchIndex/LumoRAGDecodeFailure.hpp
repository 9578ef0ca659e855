// How the search index's readers refuse what they decode: one DecodeError, which every load and
// search handles as a cache miss or a damaged chunks file. Included only by the index's own
// sources.
#pragma once

#include "VexaLumoCore/Engine/SearchIndex/LumoRAGIndexRows.hpp"

namespace lumo_rag_decode {

[[noreturn]] inline void fail(const char* what) { throw LumoRAGDecodeError(what); }

}  // namespace lumo_rag_decode
