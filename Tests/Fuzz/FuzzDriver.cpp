// Stands in for libFuzzer's main when the compiler has none: runs the target once over every seed
// file given (files or folders), then over -runs=N mutations of them drawn from a fixed -seed, so
// the CTest smoke run is the same on every machine. Takes libFuzzer's argument forms and ignores
// the flags it has no use for. A failing target aborts, which fails the run.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Options {
    std::uint64_t runs = 1000;
    std::uint64_t seed = 1;
    std::size_t maxLength = 4096;
    std::vector<std::filesystem::path> inputs;
};

bool readFlag(std::string_view argument, std::string_view name, std::uint64_t& value) {
    if (!argument.starts_with(name)) return false;
    argument.remove_prefix(name.size());
    std::from_chars(argument.data(), argument.data() + argument.size(), value);
    return true;
}

Options parseArguments(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        std::uint64_t maxLength = options.maxLength;
        if (readFlag(argument, "-runs=", options.runs) ||
            readFlag(argument, "-seed=", options.seed)) {
            continue;
        }
        if (readFlag(argument, "-max_len=", maxLength)) {
            options.maxLength = static_cast<std::size_t>(maxLength);
        } else if (!argument.starts_with("-")) {
            options.inputs.emplace_back(argument);
        }
    }
    return options;
}

Bytes readFile(const std::filesystem::path& path) {
    std::ifstream stream(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>());
}

// Seed files in a fixed order, whatever order the folders list them in.
std::vector<Bytes> readSeeds(const std::vector<std::filesystem::path>& inputs) {
    std::vector<std::filesystem::path> files;
    for (const auto& input : inputs) {
        if (std::filesystem::is_directory(input)) {
            for (const auto& entry : std::filesystem::directory_iterator(input)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
        } else {
            files.push_back(input);
        }
    }
    std::sort(files.begin(), files.end());
    std::vector<Bytes> seeds;
    for (const auto& file : files) seeds.push_back(readFile(file));
    return seeds;
}

// Runs the target on a copy of exactly the input's size, so a sanitizer sees any read past it.
void runOne(const Bytes& input) {
    const auto copy = std::make_unique<std::uint8_t[]>(std::max<std::size_t>(input.size(), 1));
    std::copy(input.begin(), input.end(), copy.get());
    LLVMFuzzerTestOneInput(copy.get(), input.size());
}

class Mutator {
public:
    Mutator(std::uint64_t seed, const std::vector<Bytes>& seeds, std::size_t maxLength)
        : random_(seed), seeds_(seeds), maxLength_(maxLength) {}

    Bytes next() {
        Bytes data = seeds_.empty() ? Bytes{} : seeds_[below(seeds_.size())];
        const std::size_t steps = 1 + below(6);
        for (std::size_t step = 0; step < steps; ++step) mutate(data);
        if (data.size() > maxLength_) data.resize(maxLength_);
        return data;
    }

private:
    // Bytes the parsers under test treat specially, tried more often than chance would.
    static constexpr std::array<std::uint8_t, 14> kSpecialBytes{
        '\r', '\n', '{', '}', '"', ':', '<', '>', '/', '0', '9', ' ', 0x00, 0xff};

    std::size_t below(std::size_t bound) {
        return bound == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, bound - 1)(random_);
    }

    std::uint8_t anyByte() {
        return below(2) == 0 ? kSpecialBytes[below(kSpecialBytes.size())]
                             : static_cast<std::uint8_t>(below(256));
    }

    void mutate(Bytes& data) {
        const std::size_t at = below(data.size() + 1);
        switch (below(6)) {
            case 0:
                if (at < data.size()) data[at] = anyByte();
                break;
            case 1:
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at), 1 + below(4),
                            anyByte());
                break;
            case 2: {
                const std::size_t count = below(data.size() - at + 1);
                data.erase(data.begin() + static_cast<std::ptrdiff_t>(at),
                           data.begin() + static_cast<std::ptrdiff_t>(at + count));
                break;
            }
            case 3: {
                // A piece of this or another seed, copied in: repeats what the formats repeat.
                const Bytes& source = seeds_.empty() ? data : seeds_[below(seeds_.size())];
                const Bytes copy = source;
                const std::size_t from = below(copy.size() + 1);
                const std::size_t count = below(std::min<std::size_t>(copy.size() - from, 64) + 1);
                data.insert(data.begin() + static_cast<std::ptrdiff_t>(at),
                            copy.begin() + static_cast<std::ptrdiff_t>(from),
                            copy.begin() + static_cast<std::ptrdiff_t>(from + count));
                break;
            }
            case 4:
                data.resize(at);
                break;
            default:
                if (at < data.size()) data[at] ^= static_cast<std::uint8_t>(1u << below(8));
                break;
        }
    }

    std::mt19937_64 random_;
    const std::vector<Bytes>& seeds_;
    const std::size_t maxLength_;
};

}  // namespace

int main(int argc, char** argv) {
    const Options options = parseArguments(argc, argv);
    const std::vector<Bytes> seeds = readSeeds(options.inputs);
    runOne(Bytes{});
    for (const auto& seed : seeds) runOne(seed);
    Mutator mutator(options.seed, seeds, options.maxLength);
    for (std::uint64_t run = 0; run < options.runs; ++run) runOne(mutator.next());
    std::printf("fuzz driver: %zu seeds and %llu mutated inputs passed\n", seeds.size(),
                static_cast<unsigned long long>(options.runs));
    return 0;
}
