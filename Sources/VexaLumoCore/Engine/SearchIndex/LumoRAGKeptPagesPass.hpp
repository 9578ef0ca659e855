// Page advice for a front-to-back read of lists kept in a mapped cache, so that a pass over a
// large file holds only a step of it in memory. Included only by the index's own sources.
#pragma once

#include <cstddef>
#include <string_view>

#include "VexaKit/Utilities/VexaMappedFile.hpp"

// Lists kept in a mapped file are read once, front to back: the pages ahead are mapped in a step
// at a time, and those behind let go. No effect without a file.
class LumoRAGKeptPagesPass {
public:
    explicit LumoRAGKeptPagesPass(const vexa_files::VexaMappedFile* file) : file_(file) {}

    // The pass reads `bytes` of the file next.
    void reach(std::string_view bytes) {
        if (file_ && !bytes.empty() && placeOf(bytes) + bytes.size() > loadedTo_) {
            loadedTo_ = placeOf(bytes) + bytes.size() + kStep;
            file_->loadPages(placeOf(bytes), loadedTo_);
        }
    }
    // The pass is done with what lies before `bytes`.
    void pass(std::string_view bytes) {
        if (file_ && !bytes.empty() && placeOf(bytes) > droppedTo_ + kStep) {
            file_->dropPages(droppedTo_, placeOf(bytes));
            droppedTo_ = placeOf(bytes);
        }
    }

private:
    static constexpr std::size_t kStep = 512 << 10;
    std::size_t placeOf(std::string_view bytes) const {
        return static_cast<std::size_t>(bytes.data() - file_->bytes().data());
    }

    const vexa_files::VexaMappedFile* file_;
    std::size_t loadedTo_ = 0;
    std::size_t droppedTo_ = 0;
};
