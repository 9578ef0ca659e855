// The saves of the knowledge base over damaged files. Per input: three collections saved through
// the store in a folder of their own, the cache's body damaged and made to pass its checks
// (vouched for by the record as a disk's own damage leaves it, or rehashed as a program that
// rewrote it consistently leaves it), the chunks file damaged (with its modification time kept,
// and the record re-noted to vouch for it or not), either or both; then one save: a re-index of a
// collection (stand-ins for some of its stored documents, some new records), an add of a new
// collection, a removal, or a merge (loaded whole, changed, saved whole). Checked:
//   - a save refuses only when the chunks file as damaged does not decode, and then every file of
//     the folder is as it was;
//   - after a save, the files load without problems and hold what the same save writes over a
//     copy of the damaged folder without the cache and its record;
//   - then a search load answers as the chunks file read alone, where the cache's damage is a
//     disk's or there is none (see searchesAnswerAsTheChunksFile for why not otherwise);
//   - where the cache was rehashed instead, sealed as its writer seals one whatever it holds,
//     the client's and the app's searches answer, and one that refused what it read answers as
//     the chunks file read alone.
//
// The input's first bytes pick the save and its collection, how each file is damaged and the
// documents of the three collections; then come the chunks file's damage, the cache's damage and
// the save's details, each byte read as it is needed (zeros once the input is used up).
//
// With FUZZ_RAG_SAVE_TALLY=<folder>, a broken check is counted and its input kept in that folder
// (a few for each check and kind of input) instead of stopping the run, and the counts are
// printed at the end: for a failure rate rather than a first failure.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "FuzzSupport.hpp"
#include "Support/LumoRAGCacheDamage.hpp"
#include "Support/LumoRAGReplaceCollection.hpp"
#include "Support/LumoRAGSmallStore.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoRAGQueryIndex.hpp"
#include "VexaLumoCore/Engine/SearchIndex/LumoTokenizer.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFolderLock.hpp"

namespace {

namespace fs = std::filesystem;
namespace damage = lumo_rag_cache_damage;
using namespace lumo_rag_small_store;

const std::string kStored[] = {fixedID('A', 1), fixedID('B', 2), fixedID('C', 3)};
const std::string kAdded = fixedID('D', 4);
constexpr std::string_view kWords[] = {"socket", "timeout", "cache",           "common",
                                       "alpha",  "beta",    "gamma",           "caf\u00e9",
                                       "7",      "notes",   "\"quoted\" text", "back\\slash"};
const std::vector<std::string> kQueries{"socket timeout", "cache common", "alpha caf\u00e9 7"};
const std::vector<CollectionFilter> kFilters{std::nullopt, std::set<std::string>{kStored[0]},
                                             std::set<std::string>{kStored[1], kAdded}};

// The input read front to back; zeros once it is used up.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : at_(data), end_(data + size) {}
    std::uint8_t byte() { return at_ < end_ ? *at_++ : 0; }
    template <class T>
    T value() {
        T value{};
        const std::size_t size = std::min<std::size_t>(sizeof value, end_ - at_);
        std::memcpy(&value, at_, size);
        at_ += size;
        return value;
    }
    std::size_t below(std::size_t bound) { return bound == 0 ? 0 : value<std::uint16_t>() % bound; }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

// A folder under the temporary folder, removed with the object, or before a broken check stops
// the run (which runs no destructor).
class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (fs::temp_directory_path() / "fuzz_rag_save-XXXXXX").string();
        if (!::mkdtemp(name.data())) std::abort();
        path_ = name;
        current_ = &path_;
    }
    ~ScratchFolder() {
        current_ = nullptr;
        removeAll(path_);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return path_; }

    static void removeCurrent() {
        if (current_) removeAll(*current_);
    }

private:
    static void removeAll(const fs::path& path) {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    static inline const fs::path* current_ = nullptr;
    fs::path path_;
};

enum class SaveKind { reindex, add, remove, merge };
constexpr const char* kSaveNames[] = {"reindex", "add", "remove", "merge"};
// How the cache is made to pass its checks once damaged; how the chunks file's damage stands
// beside the record.
enum class CachePass { undamaged, vouchedFor, rehashed };
constexpr const char* kCachePassNames[] = {"undamaged", "vouched", "rehashed"};
enum class ChunksRecord { undamaged, unvouched, vouchedFor };
constexpr const char* kChunksRecordNames[] = {"undamaged", "unvouched", "vouched"};

// Words for the chunk `number` of a collection whose byte of the input is `seed`.
std::string contentOf(std::uint8_t seed, std::size_t number) {
    std::uint64_t state = seed * 2'654'435'761ULL + number;
    std::string content;
    const auto next = [&] {
        state = state * 6'364'136'223'846'793'005ULL + 1'442'695'040'888'963'407ULL;
        return static_cast<std::size_t>(state >> 33);
    };
    for (std::size_t words = 2 + next() % 3; words > 0; --words) {
        content += std::string(kWords[next() % std::size(kWords)]) + " ";
    }
    return content;
}

// The stored collections: one or two documents each, of one or two chunks.
std::vector<LumoRAGChunk> storedChunks(Input& input) {
    std::vector<LumoRAGChunk> chunks;
    std::size_t document = 0;
    for (const std::string& id : kStored) {
        const std::uint8_t shape = input.byte();
        for (std::size_t d = 0; d < 1U + shape % 2; ++d) {
            ++document;
            for (std::size_t c = 0; c < 1U + (shape >> (1 + d)) % 2; ++c) {
                const std::size_t number = chunks.size() + 1;
                chunks.push_back(chunkOf(id, document, number, contentOf(shape, number)));
            }
        }
    }
    return chunks;
}

// Bits flipped at one to four places from `from` on, or a run of bytes written there: the
// damage a disk or a stray write leaves in either file.
std::string flipBits(std::string& bytes, std::size_t from, Input& input) {
    for (std::size_t flips = 1 + input.byte() % 4; flips > 0; --flips) {
        const std::size_t at = from + input.below(bytes.size() - from);
        bytes[at] = static_cast<char>(bytes[at] ^ (input.byte() | 1));
    }
    return "bits flipped";
}
std::string writeBytes(std::string& bytes, std::size_t from, Input& input) {
    const std::size_t at = from + input.below(bytes.size() - from);
    for (std::size_t n = 1 + input.byte() % 16; n > 0 && at + n <= bytes.size(); --n) {
        bytes[at + n - 1] = static_cast<char>(input.byte());
    }
    return "random bytes written";
}

// The cache's body damaged where the input says, in place; what was done.
std::string damageCache(const fs::path& folder, Input& input) {
    const fs::path cache = folder / lumo_rag_index_cache::kFileName;
    std::string bytes = damage::bytesOf(cache);
    const damage::CacheLayout layout = damage::layoutOf(cache);
    const auto get = [&]<class T>(std::size_t at, T) {
        return at + sizeof(T) <= bytes.size() ? damage::valueIn<T>(bytes, at) : T{};
    };
    const auto put = [&]<class T>(std::size_t at, T value) {
        if (at + sizeof value <= bytes.size()) std::memcpy(bytes.data() + at, &value, sizeof value);
    };
    const std::size_t row = layout.row(input.byte() % layout.chunkCount);
    const std::size_t collections = layout.collectionIDAt.size();
    std::string done;
    switch (input.byte() % 8) {
        case 0:
            done = flipBits(bytes, damage::kHeaderBytes, input);
            break;
        case 1: {
            // A row's field: a text's offset, the token count, norm, term count or a slot.
            constexpr std::size_t kFields[] = {0,
                                               13,
                                               26,
                                               39,
                                               52,
                                               damage::kRecordRefAt,
                                               damage::kTokenCountAt,
                                               damage::kNormAt,
                                               damage::kTermCountAt,
                                               damage::kCollectionAt,
                                               damage::kDocumentAt,
                                               damage::kFileNameAt};
            const std::size_t pick = input.byte() % std::size(kFields);
            const std::size_t at = row + kFields[pick];
            const std::uint8_t how = input.byte() % 3;
            if (kFields[pick] == damage::kNormAt) {
                const double norm = get(at, 0.0);
                put(at, how == 0   ? input.byte() / 4.0
                        : how == 1 ? norm + static_cast<std::int8_t>(input.byte()) / 8.0
                                   : input.value<double>());
            } else if (kFields[pick] >= damage::kTermCountAt) {
                const std::uint32_t value = get(at, std::uint32_t{});
                put(at, how == 0   ? std::uint32_t{input.byte()}
                        : how == 1 ? value + static_cast<std::int8_t>(input.byte())
                                   : input.value<std::uint32_t>());
            } else {
                const std::uint64_t value = get(at, std::uint64_t{});
                put(at, how == 0   ? std::uint64_t{input.byte()}
                        : how == 1 ? value + static_cast<std::int8_t>(input.byte())
                                   : input.value<std::uint64_t>());
            }
            done = "a row's field at " + std::to_string(kFields[pick]) + " set";
            break;
        }
        case 2: {
            // A text's reference moved, its end kept.
            const std::size_t at = row + (input.byte() % 6) * damage::kTextRefBytes;
            const auto by = static_cast<std::int8_t>(input.byte());
            put(at, get(at, std::uint64_t{}) + by);
            put(at + 8, get(at + 8, std::uint32_t{}) - by);
            done = "a text reference moved by " + std::to_string(by);
            break;
        }
        case 3: {
            // A document key's collection made another listed one: still a well-formed id.
            const std::size_t key =
                layout.documentKeyAt.at(input.byte() % layout.documentKeyAt.size());
            const std::string& other = kStored[input.byte() % 3];
            bytes.replace(key, other.size(), other);
            done = "a document key naming " + other.substr(0, 1);
            break;
        }
        case 4: {
            // A collection id made another's.
            const std::size_t slot = input.byte() % collections;
            const std::string& other = kStored[input.byte() % 3];
            bytes.replace(layout.collectionIDAt[slot], other.size(), other);
            done = "collection id " + std::to_string(slot) + " made " + other.substr(0, 1);
            break;
        }
        case 5: {
            // A row given another collection's slot, its chunk counted in that one's totals, so
            // that a whole read's sums hold.
            const std::uint32_t from = get(row + damage::kCollectionAt, std::uint32_t{});
            const auto to = static_cast<std::uint32_t>((from + 1 + input.byte() % 2) % collections);
            if (from >= collections) break;
            const auto length = static_cast<std::uint64_t>(
                std::max<std::int64_t>(get(row + damage::kTokenCountAt, std::int64_t{}), 1));
            put(row + damage::kCollectionAt, to);
            put(layout.totals(from), get(layout.totals(from), std::uint64_t{}) - 1);
            put(layout.totals(from) + 8, get(layout.totals(from) + 8, std::uint64_t{}) - length);
            put(layout.totals(to), get(layout.totals(to), std::uint64_t{}) + 1);
            put(layout.totals(to) + 8, get(layout.totals(to) + 8, std::uint64_t{}) + length);
            done = "a row moved to collection " + std::to_string(to) + " with the totals";
            break;
        }
        case 6: {
            const std::size_t at =
                layout.totals(input.byte() % collections) + 8 * (input.byte() % 2);
            put(at, get(at, std::uint64_t{}) + static_cast<std::int8_t>(input.byte()));
            done = "a collection's totals changed";
            break;
        }
        default:
            done = writeBytes(bytes, damage::kHeaderBytes, input);
            break;
    }
    damage::rewriteInPlace(cache, bytes, false);
    return done;
}

// The chunks file damaged in place, its modification time kept as a disk's damage keeps it.
std::string damageChunks(const fs::path& folder, Input& input) {
    const fs::path file = folder / "rag-chunks.json";
    std::string bytes = damage::bytesOf(file);
    std::string done;
    switch (input.byte() % 3) {
        case 0:
            done = flipBits(bytes, 0, input);
            break;
        case 1:
            bytes.resize(input.below(bytes.size()));
            done = "cut to " + std::to_string(bytes.size());
            break;
        default:
            done = writeBytes(bytes, 0, input);
            break;
    }
    damage::rewriteInPlace(file, bytes, true);
    return done;
}

// One save, made the same way over the damaged folder and over the copy without the cache.
struct Save {
    SaveKind kind = SaveKind::reindex;
    std::string collection;
    // A re-index's or an add's: the collection saved, its chunks (stand-ins among them) and the
    // ids the stand-ins carry.
    LumoRAGCollection listing;
    std::vector<LumoRAGChunk> chunks;
    std::unordered_set<std::string> storedIDs;
    // A merge's change.
    std::uint8_t change = 0;

    void operator()(LumoRAGStore& rag, const LumoDataFolderLock& lock) const {
        switch (kind) {
            case SaveKind::reindex:
            case SaveKind::add:
                lumo_rag_test::replaceRAGCollection(rag, listing, chunks, storedIDs, lock);
                return;
            case SaveKind::remove:
                rag.removeRAGCollection(collection, lock);
                return;
            case SaveKind::merge:
                rag.saveRAGIndex(merged(rag.loadRAGIndex()), lock);
                return;
        }
    }

    // A document of the collection left out, one added to it, or the collection renamed and a
    // chunk's text changed.
    LumoRAGIndex merged(LumoRAGIndex index) const {
        auto listed = std::ranges::find_if(index.collections, [&](const LumoRAGCollection& each) {
            return each.id == collection;
        });
        if (listed == index.collections.end()) return index;
        if (change == 0 && !listed->documents.empty()) {
            const std::string document = listed->documents.front().id;
            listed->documents.erase(listed->documents.begin());
            std::erase_if(index.chunks, [&](const LumoRAGChunk& chunk) {
                return chunk.collectionID == collection && chunk.documentID == document;
            });
        } else if (change == 1) {
            index.chunks.push_back(chunks.front());
            listed->documents.push_back(listingOf(collection, chunks).documents.front());
        } else {
            listed->name += " renamed";
            for (LumoRAGChunk& chunk : index.chunks) {
                if (chunk.collectionID != collection) continue;
                LumoRAGChunk again = chunkOf(collection, 0, 0, chunks.front().content);
                chunk.content = again.content;
                chunk.termFrequencies = again.termFrequencies;
                chunk.tokenCount = again.tokenCount;
                break;
            }
        }
        return index;
    }
};

Save saveOf(Input& input, SaveKind kind, const std::string& collection,
            const std::vector<LumoRAGChunk>& stored) {
    Save save{kind, collection, {}, {}, {}, 0};
    const std::uint8_t detail = input.byte();
    std::vector<LumoRAGChunk> fresh;
    const std::string freshCollection = kind == SaveKind::add ? kAdded : collection;
    for (std::size_t c = 0; c < (kind == SaveKind::add ? 1U : 0U) + (detail >> 4) % 3; ++c) {
        fresh.push_back(
            chunkOf(freshCollection, 100 + (detail >> 6) * c, 100 + c, contentOf(detail, 100 + c)));
    }
    if (fresh.empty() && kind == SaveKind::merge) {
        fresh.push_back(chunkOf(collection, 100, 100, contentOf(detail, 100)));
    }
    save.change = detail % 3;
    if (kind == SaveKind::add) {
        save.listing = listingOf(kAdded, fresh);
        save.chunks = fresh;
    } else if (kind == SaveKind::reindex) {
        // Each stored document kept (its chunks stood in for) when its bit is set, then the new
        // chunks: what the run read, in its order.
        std::vector<LumoRAGChunk> listed;
        std::size_t document = 0;
        std::string last;
        for (const LumoRAGChunk& chunk : chunksOf(collection, stored)) {
            if (chunk.documentID != last) {
                ++document;
                last = chunk.documentID;
            }
            if ((detail >> (document - 1)) % 2 == 0) continue;
            LumoRAGChunk standIn;
            standIn.id = chunk.id;
            standIn.collectionID = collection;
            standIn.documentID = chunk.documentID;
            save.chunks.push_back(standIn);
            save.storedIDs.insert(chunk.id);
            listed.push_back(chunk);
        }
        save.chunks.insert(save.chunks.end(), fresh.begin(), fresh.end());
        listed.insert(listed.end(), fresh.begin(), fresh.end());
        save.listing = listingOf(collection, listed);
    } else {
        save.chunks = fresh;
    }
    return save;
}

// What this input does, for the report of a broken check, and the checks it broke.
struct Context {
    std::string_view input;
    std::string kind;  // the save and the damage modes, which the tally counts by
    std::string details;
    std::set<std::string> broken;
};

// Counts the inputs that break each check, by the kind of input, when FUZZ_RAG_SAVE_TALLY names
// a folder, which keeps a few of each with an index of what they broke.
struct Tally {
    std::optional<fs::path> folder;
    std::size_t inputs = 0;
    std::size_t failingInputs = 0;
    std::map<std::string, std::size_t> byCheck;

    Tally() {
        if (const char* tally = std::getenv("FUZZ_RAG_SAVE_TALLY")) folder = tally;
    }
    ~Tally() {
        if (!folder) return;
        std::printf("fuzz_rag_save: %zu inputs, %zu of them broke a check\n", inputs,
                    failingInputs);
        for (const auto& [check, count] : byCheck) std::printf("%8zu  %s\n", count, check.c_str());
    }
};
Tally& tally() {
    static Tally tally;
    return tally;
}

void broken(Context& context, const std::string& check, const std::string& detail) {
    Tally& counts = tally();
    if (!counts.folder) {
        std::fprintf(stderr, "fuzz_rag_save: %s (%s; %s)\n  %s\n", check.c_str(),
                     context.kind.c_str(), context.details.c_str(), detail.c_str());
        ScratchFolder::removeCurrent();
        std::abort();
    }
    if (context.broken.empty()) ++counts.failingInputs;
    const std::string key = check + " | " + context.kind;
    if (!context.broken.insert(key).second) return;
    if (counts.byCheck[key]++ >= 3) return;
    std::uint64_t hash = 14'695'981'039'346'656'037ULL;
    for (const char c : context.input) {
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 1'099'511'628'211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
    fs::create_directories(*counts.folder);
    std::ofstream(*counts.folder / name, std::ios::binary) << context.input;
    std::ofstream(*counts.folder / "index.txt", std::ios::app)
        << name << "\t" << key << "\t" << context.details << "\t" << detail << "\n";
}

// Whether the records decoder takes the folder's chunks file.
bool chunksFileDecodes(const fs::path& folder) {
    LumoPersistenceStore store(folder);
    (void)store.rag().loadRAGChunks();
    for (const auto& problem : store.loadProblems()) {
        if (problem.fileName == "rag-chunks.json") return false;
    }
    return true;
}

// A search load answers as the chunks file alone, every query with and without a filter. A view
// may refuse a cache the save left as it was, which the search it serves then reads anew; a
// cache the save wrote is read without a refusal.
void searchesAnswerAsTheChunksFile(const fs::path& folder, const fs::path& scratch,
                                   bool cacheWritten, Context& context) {
    const auto want = answersOfTheChunksFileAlone(folder, scratch, kQueries, kFilters);
    // Told apart in the tally: the cache the save wrote, or the damaged one it left as it was.
    const auto answers = [&](const std::string& check, const std::string& detail) {
        broken(context, check + (cacheWritten ? "" : " (the cache left as it was)"), detail);
    };
    LumoPersistenceStore store(folder);
    const OfflineRAGEngine engine;
    const LumoRAGSearchIndex whole = store.rag().loadRAGSearchIndex();
    std::size_t answer = 0;
    for (const std::string& query : kQueries) {
        std::vector<std::string> terms;
        for (const auto& [term, count] : lumo_text::countTerms(query).counts) {
            terms.emplace_back(term);
        }
        for (const CollectionFilter& filter : kFilters) {
            const std::string asked =
                query + (filter ? " in " + filter->begin()->substr(0, 1) : "");
            try {
                const std::string wholeDiffers =
                    whereTheyDiffer(engine.search(query, whole, filter, 8), want[answer]);
                if (!wholeDiffers.empty()) {
                    answers("loadRAGSearchIndex answers otherwise", asked + ": " + wholeDiffers);
                }
            } catch (const LumoRAGSearchIndex::DecodeError& error) {
                answers("loadRAGSearchIndex's index refuses a search", asked + ": " + error.what());
            }
            std::vector<LumoCitation> hits;
            try {
                hits = engine.search(query, store.rag().loadRAGQueryIndex(terms), filter, 8);
            } catch (const LumoRAGSearchIndex::DecodeError& error) {
                if (cacheWritten) {
                    broken(context, "a search refuses the cache the save wrote",
                           asked + ": " + error.what());
                }
                try {
                    hits = lumo_rag_search::search(store.rag(), engine, query, filter, 8).hits;
                } catch (const LumoRAGSearchIndex::DecodeError& again) {
                    answers("a search read anew refuses", asked + ": " + again.what());
                }
            }
            const std::string differs = whereTheyDiffer(hits, want[answer]);
            if (!differs.empty()) {
                answers("loadRAGQueryIndex answers otherwise", asked + ": " + differs);
            }
            ++answer;
        }
    }
    if (!store.loadProblems().empty()) {
        answers("a search load after the save notes a problem",
                store.loadProblems().front().detail);
    }
}

// Over a cache sealed as its writer seals one, whatever rows it holds: the searches the programs
// make (the client's, and the app's over its view with the view read anew) answer, and a search
// that refused what it read answers as the chunks file alone.
void refusedSearchesReadTheChunksFile(const fs::path& folder, const fs::path& scratch,
                                      Context& context) {
    const auto want = answersOfTheChunksFileAlone(folder, scratch, kQueries, kFilters);
    LumoPersistenceStore store(folder);
    LumoRAGStore& rag = store.rag();
    const OfflineRAGEngine engine;
    std::size_t answer = 0;
    for (const std::string& query : kQueries) {
        for (const CollectionFilter& filter : kFilters) {
            const std::string asked =
                query + (filter ? " in " + filter->begin()->substr(0, 1) : "");
            const auto check = [&](const char* who, const auto& search) {
                try {
                    const lumo_rag_search::Answer got = search();
                    const std::string differs = whereTheyDiffer(got.hits, want[answer]);
                    if (got.unreadable && !differs.empty()) {
                        broken(context, std::string(who) + ": a refused search answers otherwise",
                               asked + " (" + got.unreadable->reason + "): " + differs);
                    }
                } catch (const LumoRAGSearchIndex::DecodeError& error) {
                    broken(context, std::string(who) + ": a search throws",
                           asked + ": " + error.what());
                }
            };
            check("the client",
                  [&] { return lumo_rag_search::search(rag, engine, query, filter, 8); });
            check("the app", [&] {
                const LumoRAGQueryIndex view = rag.loadRAGQueryView();
                return lumo_rag_search::search(rag, engine, view, query, filter, 8,
                                               lumo_rag_search::sharedViewReadAnew(rag));
            });
            ++answer;
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ++tally().inputs;
    Input input(data, size);
    const std::uint8_t picks = input.byte();
    const auto kind = static_cast<SaveKind>(picks % 4);
    const std::string& collection = kStored[(picks >> 2) % 3];
    const std::uint8_t modes = input.byte();
    const auto cachePass = static_cast<CachePass>(modes % 3);
    const auto chunksRecord = static_cast<ChunksRecord>((modes / 3) % 3);
    const std::vector<LumoRAGChunk> stored = storedChunks(input);

    const ScratchFolder scratch;
    const fs::path folder = scratch.path() / "data";
    {
        // Saved at once: three saves of a collection each write the same files, at thrice the
        // cost of the syncs that take most of an input's time.
        std::vector<LumoRAGCollection> collections;
        for (const std::string& id : kStored) collections.push_back(listingOf(id, stored));
        LumoPersistenceStore(folder).rag().saveRAGIndex({collections, stored},
                                                        LumoDataFolderLock(folder));
    }
    Context context{vexa_fuzz::asText(data, size), "", "", {}};
    context.kind = std::string(kSaveNames[static_cast<int>(kind)]) + ", cache " +
                   kCachePassNames[static_cast<int>(cachePass)] + ", chunks " +
                   kChunksRecordNames[static_cast<int>(chunksRecord)];
    context.details =
        std::string(kSaveNames[static_cast<int>(kind)]) + " of " + collection.substr(0, 1);
    // Both files damaged before the record is re-noted for either.
    if (chunksRecord != ChunksRecord::undamaged) {
        context.details += "; chunks file: " + damageChunks(folder, input);
    }
    if (cachePass != CachePass::undamaged) {
        context.details += "; cache: " + damageCache(folder, input);
        if (cachePass == CachePass::vouchedFor) {
            damage::vouchForCacheAsItIs(folder);
        } else {
            damage::rehashCache(folder);
        }
    }
    if (chunksRecord == ChunksRecord::vouchedFor) damage::vouchForChunksAsItIs(folder);
    const Save save = saveOf(input, kind, collection, stored);

    const fs::path reference = scratch.path() / "reference";
    copyWithoutCache(folder, reference);
    const bool decodes = chunksFileDecodes(reference);
    std::optional<std::string> refused;
    std::map<std::string, std::string> before;
    std::optional<std::string> cacheBefore;
    {
        const LumoDataFolderLock lock(folder);
        before = filesIn(folder);
        if (before.contains(".rag-index")) cacheBefore = before[".rag-index"];
        try {
            LumoPersistenceStore store(folder);
            save(store.rag(), lock);
        } catch (const std::exception& error) {
            refused = error.what();
        }
    }
    std::optional<std::string> referenceRefused;
    try {
        LumoPersistenceStore store(reference);
        save(store.rag(), LumoDataFolderLock(reference));
    } catch (const std::exception& error) {
        referenceRefused = error.what();
    }

    if (refused) {
        if (decodes) broken(context, "a save refuses a chunks file that decodes", *refused);
        const auto after = filesIn(folder);
        if (after != before) {
            std::string changed;
            for (const auto& [name, bytes] : after) {
                if (!before.contains(name) || before[name] != bytes) changed += name + " ";
            }
            for (const auto& [name, bytes] : before) {
                if (!after.contains(name)) changed += name + "(gone) ";
            }
            broken(context, "a refused save changes the files", changed);
        }
        return 0;
    }
    const auto afterSave = filesIn(folder);
    const bool cacheWritten = afterSave.contains(".rag-index") &&
                              (!cacheBefore || afterSave.at(".rag-index") != *cacheBefore);
    // A chunks file damaged under a record that vouches for it, which the save left as it was
    // (a re-index that changed no chunk writes the collections file alone), is the disk's own
    // damage: the save never read it, as no load does while the record vouches for it.
    const bool chunksLeftAsDamaged = chunksRecord == ChunksRecord::vouchedFor &&
                                     afterSave.at("rag-chunks.json") == before["rag-chunks.json"];
    {
        LumoPersistenceStore store(folder);
        (void)store.rag().loadRAGIndex();
        for (const LumoDataFileProblem& problem : store.loadProblems()) {
            if (chunksLeftAsDamaged && problem.fileName == "rag-chunks.json") continue;
            broken(context, "the saved files do not load", problem.detail);
            return 0;
        }
    }
    if (chunksLeftAsDamaged) return 0;
    // Over a chunks file the records decoder does not take, the same save over no cache refuses:
    // a save that copied only what it could verify may still succeed, with nothing to compare.
    if (!referenceRefused) {
        const std::optional<SavedFiles> got = decodedFiles(folder);
        const std::optional<SavedFiles> want = decodedFiles(reference);
        if (!got || !want) {
            broken(context, "the saved files do not decode", got ? "over no cache" : "");
        } else if (const std::string differs = whereTheyDiffer(*got, *want); !differs.empty()) {
            broken(context, "the save writes other files than over no cache", differs);
        }
    }
    // A cache rewritten consistently (rehashed) is told from a sound one only by parsing the
    // chunks file, and so is a chunks file changed under a record that vouches for it and its
    // cache: a search then answers from what the cache describes. Only a disk's damage to the
    // cache, which keeps the record's word but not the cache's own integrity data, has to be met;
    // of a rehashed cache, only what a search refuses.
    if (chunksRecord == ChunksRecord::vouchedFor) return 0;
    if (cachePass != CachePass::rehashed) {
        searchesAnswerAsTheChunksFile(folder, scratch.path() / "alone", cacheWritten, context);
    } else {
        refusedSearchesReadTheChunksFile(folder, scratch.path() / "sealed", context);
    }
    return 0;
}
