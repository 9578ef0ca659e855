/*
 * Estimates streaming speed from a character count, and counts characters cheaply while a text
 * grows by remembering the part already settled.
 */
#include "LumoStreamRate.hpp"

#include <algorithm>
#include <vector>

#include "VexaKit/Utilities/VexaUnicode.hpp"

namespace lumo_stream_rate {

double tokensPerSecond(std::size_t characters, double elapsedSeconds) {
    return static_cast<double>(characters) / kCharactersPerToken /
           std::max(elapsedSeconds, kMinimumSeconds);
}

}  // namespace lumo_stream_rate

std::size_t LumoGraphemeTally::count(std::string_view text) {
    if (text.size() < settledBytes_) reset();
    if (text.size() == settledBytes_) return settledCount_;
    // Boundaries are relative to the settled part. "abc" gives 0, 1, 2, 3: two clusters are
    // settled and 3 is returned; "abcd" then walks only "cd" and returns 4.
    const std::vector<std::size_t> boundaries =
        vexa_unicode::graphemeBoundaries(text.substr(settledBytes_));
    if (boundaries.size() < 2) return settledCount_;
    const std::size_t clusters = boundaries.size() - 1;
    // Everything before the last cluster is settled; the last one may still grow.
    settledCount_ += clusters - 1;
    settledBytes_ += boundaries[boundaries.size() - 2];
    return settledCount_ + 1;
}

void LumoGraphemeTally::reset() {
    settledBytes_ = 0;
    settledCount_ = 0;
}
