// The live figures of a streamed chat answer: characters counted as grapheme clusters while the
// text grows, and the tokens-per-second estimate made from them.
#pragma once

#include <cstddef>
#include <string_view>

namespace lumo_stream_rate {

// Characters per token the estimate assumes, and the shortest time it divides by.
inline constexpr double kCharactersPerToken = 3.8;
inline constexpr double kMinimumSeconds = 0.05;

// characters ÷ 3.8 ÷ max(elapsed, 0.05).
double tokensPerSecond(std::size_t characters, double elapsedSeconds);

}  // namespace lumo_stream_rate

// Counts the grapheme clusters of a text that only grows, walking each time only from the start
// of its last cluster: appending can extend that cluster but never moves an earlier boundary.
class LumoGraphemeTally {
public:
    // `text` must extend the text of the previous call; a shorter one starts over.
    std::size_t count(std::string_view text);
    void reset();

private:
    std::size_t settledBytes_ = 0;
    std::size_t settledCount_ = 0;
};
