// The folder walk of an index run: the roots in input order, then the files of each, checked on
// several threads. Used by OfflineRAGEngine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGFileWork.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGListedFile.hpp"

namespace offline_rag_indexing {

// The files a run takes, in list order without repeats, with the roots they were found under.
struct GatheredFiles {
    std::vector<Candidate> files;
    std::vector<std::string> rootPaths;
    std::int64_t skipped = 0;
    LumoRAGLeftOutFiles leftOut;
    bool stopped = false;
};

// Walking: roots in input order, then the candidate files of each input, checked on `workers`
// threads.
GatheredFiles gatherFiles(const std::vector<std::filesystem::path>& urls,
                          const std::stop_token& stop, std::size_t workers, const FileWork& work);

}  // namespace offline_rag_indexing
