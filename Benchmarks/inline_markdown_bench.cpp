// inline_markdown_bench: the answer prose renderer on texts that once took quadratic time (runs
// without blanks holding many "](", as unfenced minified code has) and on ordinary prose, at 40
// and 80 KB. Linear time shows as an 80 KB time about twice the 40 KB one.
#include <benchmark/benchmark.h>

#include <string>

#include "VexaLumoApp/Views/Message/LumoInlineMarkdown.hpp"

namespace {

const LumoInlineMarkdownStyle kStyle{"#2b2640", "#b9a7ff"};

std::string repeated(std::string_view piece, std::size_t size) {
    std::string text;
    while (text.size() < size) text += piece;
    return text;
}

void render(benchmark::State& state, std::string_view piece) {
    const std::string text = repeated(piece, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(renderInlineMarkdown(text, kStyle));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void OpeningsWithoutClosing(benchmark::State& state) { render(state, "[]("); }
void TitlesWithoutClosing(benchmark::State& state) { render(state, "[](a ("); }
void AutolinkOpenings(benchmark::State& state) { render(state, "<a"); }
void EmphasisRuns(benchmark::State& state) { render(state, "a*_"); }
void Prose(benchmark::State& state) {
    render(state, "The **notes** list the `changes` and [links](https://a.example); *each* one.\n");
}

}  // namespace

BENCHMARK(OpeningsWithoutClosing)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(TitlesWithoutClosing)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(AutolinkOpenings)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(EmphasisRuns)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Prose)->Arg(40'000)->Arg(80'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
