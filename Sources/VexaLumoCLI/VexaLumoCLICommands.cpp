// The four commands of the command-line client, each on the store of the default data folder.
#include <fmt/format.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLanguageCatalog.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/System/VexaSuiteCLIBridge.hpp"
#include "VexaKit/Utilities/VexaAppLogger.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCLI/VexaLumoCLI.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"
#include "VexaLumoCore/Engine/Retrieval/OfflineRAGEngine.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGCollectionConflictError.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGIndexRun.hpp"
#include "VexaLumoCore/KnowledgeBase/LumoRAGSearch.hpp"
#include "VexaLumoCore/Services/LumoPersistenceStore.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

namespace fs = std::filesystem;

namespace {

void printLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
}

std::string joinedWithBlanks(const std::vector<std::string>& words) {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += ' ';
        text += words[i];
    }
    return text;
}

// "~" and "~/…" start in the home folder; every other path is left as typed.
fs::path expandingTilde(const std::string& path) {
    if (path == "~") return vexa_paths::homeDirectory();
    if (path.starts_with("~/")) return vexa_paths::homeDirectory() / path.substr(2);
    return path;
}

// The path's last component; "/" for the root folder.
std::string lastPathComponent(const fs::path& location) {
    const std::string name = location.filename().native();
    return name.empty() ? location.native() : name;
}

// Each data file that could not be loaded, and what became of it.
std::vector<std::string> dataFileWarnings(const LumoPersistenceStore& store) {
    std::vector<std::string> warnings;
    for (const auto& problem : store.loadProblems()) {
        const std::string fate =
            problem.movedTo ? "It was moved aside as " + problem.movedTo->filename().native()
                            : std::string("It was left as it is");
        warnings.push_back(fmt::format("{}. {}.", problem.detail, fate));
    }
    return warnings;
}

// Text mode: the warnings go to standard error.
void printDataFileWarnings(const LumoPersistenceStore& store) {
    for (const auto& warning : dataFileWarnings(store)) {
        fmt::print(stderr, "Warning: {}\n", warning);
    }
}

// JSON mode keeps standard error quiet for scripts: the record carries the warnings, and only a
// record with warnings has the field.
void addDataFileWarnings(Json& record, const LumoPersistenceStore& store) {
    if (std::vector<std::string> warnings = dataFileWarnings(store); !warnings.empty()) {
        record["warnings"] = std::move(warnings);
    }
}

// Why a search found nothing it could answer from: a retrieval file in place that its load
// could not read, so that "no hits" would be a failure passed off as an answer.
std::optional<std::string> unsearchableReason(const LumoPersistenceStore& store) {
    for (const auto& problem : store.loadProblems()) {
        if (problem.fileName != lumo_data_files::kRAGChunks &&
            problem.fileName != lumo_data_files::kRAGCollections) {
            continue;
        }
        return fillPlaceholders(
            vexaText("{0}. Nothing was searched: repair the file, or move rag-collections.json "
                     "and rag-chunks.json together out of {1} to start the knowledge base anew.",
                     "{0}. Hiçbir şey aranmadı: dosyayı onarın ya da bilgi tabanını yeniden "
                     "başlatmak için rag-collections.json ve rag-chunks.json dosyalarını birlikte "
                     "{1} dışına taşıyın.",
                     VexaLanguage::current()),
            {problem.detail, store.baseDirectory().native()});
    }
    return std::nullopt;
}

}  // namespace

void VexaLumoCLI::runStatus(bool jsonMode) {
    LumoPersistenceStore store;
    const LumoSettings settings = store.settings().loadSettings();
    // What the files hold, as they hold it.
    const auto [collectionCount, chunkCount] = store.rag().countRAG();
    const std::string provider(toRaw(settings.selectedProvider));
    const std::string summary =
        fmt::format("VexaLumo: {}/{} · {} RAG collection(s), {} chunk(s).", provider,
                    settings.selectedModel, collectionCount, chunkCount);
    if (!jsonMode) {
        printDataFileWarnings(store);
        printLine(summary);
        return;
    }
    Json record{{"ok", true},
                {"provider", provider},
                {"model", settings.selectedModel},
                {"endpoint", settings.endpoint(settings.selectedProvider)},
                {"collectionCount", collectionCount},
                {"chunkCount", chunkCount},
                {"summary", summary}};
    addDataFileWarnings(record, store);
    printJSON(record);
}

namespace {

// Indexes `location` into the first stored collection that holds `root`, or into a new one
// when none does, as the files are now, and saves it under the lock. Whether the run makes a new
// collection or re-indexes one is checked there again.
LumoRAGIndexRun indexOnce(LumoPersistenceStore& store, const LumoSettings& settings,
                          const fs::path& location, const std::string& root,
                          const std::optional<std::string>& name) {
    LumoRAGReusedChunks reused =
        readRAGChunksToReuse(store.rag(), [&](const LumoRAGCollection& collection) {
            return std::ranges::find(collection.rootPaths, root) != collection.rootPaths.end();
        });
    std::optional<LumoRAGCollection> existing = std::move(reused.existing);

    const bool reindexes = existing.has_value();
    std::string collectionName =
        name.value_or(existing ? existing->name : lastPathComponent(location));
    LumoRAGIndexRequest request{.urls = {location},
                                .collectionName = std::move(collectionName),
                                .existingCollection = std::move(existing),
                                .chunkChars = settings.ragChunkChars,
                                .chunkOverlap = settings.ragChunkOverlap};
    LumoRAGIndexSave save{.expectation = reindexes ? LumoRAGCollectionExpectation::stillStored
                                                   : LumoRAGCollectionExpectation::rootsUnheld,
                          .readsSavedCollections = false};
    std::move(reused).handTo(request, save);
    return indexAndSaveRAGCollection(store.rag(), std::move(request), std::move(save));
}

}  // namespace

void VexaLumoCLI::runIndex(const std::vector<std::string>& args, bool jsonMode,
                           std::shared_ptr<LumoRAGStoreObserver> observer) {
    const auto pathArgument = std::find_if(
        args.begin(), args.end(), [](const std::string& arg) { return !arg.starts_with('-'); });
    if (pathArgument == args.end() || pathArgument->empty()) {
        emitError("Usage: vexalumo index <folder-or-file-path> [--name <collection>] [--json]",
                  jsonMode, kExitUsage);
    }
    const fs::path location = OfflineRAGEngine::standardizedPath(expandingTilde(*pathArgument));
    std::error_code missing;
    if (!fs::exists(location, missing)) {
        emitError("Path does not exist: " + location.native(), jsonMode, kExitFailure);
    }

    // Beside the reading of the stored files, which the run waits for anyway.
    const std::jthread preparing([] {
        OfflineRAGEngine::prepareDigest();
        OfflineRAGEngine::prepareFileNameOrder();
    });
    LumoPersistenceStore store;
    store.rag().setObserver(std::move(observer));
    const LumoSettings settings = store.settings().loadSettings();
    const std::string root =
        OfflineRAGEngine::rootPathText(OfflineRAGEngine::canonicalPath(location));
    const std::optional<std::string> name = optionValue("--name", args);

    // Indexing may take long, so the lock covers only the merge: the files are read again under
    // it, and whatever the app saved meanwhile stays. Whether the run makes a new collection or
    // re-indexes one is checked there again: a run whose collection was deleted meanwhile saves
    // nothing, and one that finds its folder indexed meanwhile by another writer indexes again
    // into that collection rather than saving a second one for the same folder.
    constexpr int kAttempts = 3;
    std::optional<LumoRAGIndexRun> run;
    for (int attempt = 1; !run; ++attempt) {
        run = indexOnce(store, settings, location, root, name);
        try {
            if (run->saveError) std::rethrow_exception(run->saveError);
        } catch (const LumoRAGCollectionConflictError& conflict) {
            if (conflict.kind() != LumoRAGCollectionConflictError::Kind::indexedMeanwhile ||
                attempt == kAttempts) {
                emitError("Failed to save RAG index: " + vexaUserText(conflict), jsonMode,
                          kExitFailure);
            }
            run.reset();
        } catch (const std::exception& error) {
            emitError("Failed to save RAG index: " + vexaUserText(error), jsonMode, kExitFailure);
        }
    }
    const LumoRAGIndexResult& result = run->result;
    const std::size_t chunkCount = run->chunkCount;

    VexaSuiteCLIBridge::postDataChanged(VexaSuiteApp::vexaLumo);

    const std::string summary =
        fmt::format("Indexed \"{}\": {} file(s) ({} chunks, {} unchanged).", result.collection.name,
                    result.indexedFileCount, chunkCount, result.skippedUnchangedCount);
    // The files left out go to the log and the JSON record; the summary stays as it is.
    if (!result.leftOut.empty()) {
        VexaAppLogger::shared("VexaLumo")
            .info(leftOutReport(result.collection.name, result.leftOut, VexaLanguage::en), "rag");
    }
    if (!jsonMode) {
        printDataFileWarnings(store);
        printLine(summary);
        return;
    }
    Json record{{"ok", true},
                {"collectionID", result.collection.id},
                {"collectionName", result.collection.name},
                {"indexedFiles", result.indexedFileCount},
                {"unchangedFiles", result.skippedUnchangedCount},
                {"chunkCount", chunkCount},
                {"summary", summary}};
    if (!result.leftOut.empty()) record["leftOut"] = result.leftOut;
    addDataFileWarnings(record, store);
    printJSON(record);
}

void VexaLumoCLI::runRAGSearch(const std::vector<std::string>& args, bool jsonMode) {
    const int limit = searchLimit(optionValue("--limit", args));
    const std::string query = joinedWithBlanks(collectPositional(args, {"--limit"}));
    if (query.empty()) {
        emitError("Usage: vexalumo rag-search <query> [--limit <N>] [--json]", jsonMode,
                  kExitUsage);
    }

    LumoPersistenceStore store;
    // A cache that turns out damaged is passed over: the chunks file answers.
    const std::vector<LumoCitation> citations =
        lumo_rag_search::search(store.rag(), OfflineRAGEngine(), query, std::nullopt, limit).hits;
    // Missing files are an empty knowledge base, in which finding nothing is an answer.
    if (const std::optional<std::string> reason = unsearchableReason(store)) {
        emitError(*reason, jsonMode, kExitFailure);
    }

    if (jsonMode) {
        const std::string summary =
            fmt::format("Found {} RAG citation(s) for '{}'.", citations.size(), query);
        Json record{{"ok", true},
                    {"query", query},
                    {"count", citations.size()},
                    {"summary", summary},
                    {"citations", citations}};
        addDataFileWarnings(record, store);
        printJSON(record);
        return;
    }
    printDataFileWarnings(store);
    if (citations.empty()) {
        printLine("No matching RAG chunks found.");
        return;
    }
    for (std::size_t i = 0; i < citations.size(); ++i) {
        printLine(fmt::format("[{}] {} (score {:.2f}): {}", i + 1,
                              terminalText(citations[i].documentTitle, false), citations[i].score,
                              terminalText(citations[i].excerpt, true)));
    }
}

void VexaLumoCLI::runAsk(const std::vector<std::string>& args, bool jsonMode) {
    const std::optional<std::string> modelOverride = optionValue("--model", args);
    const std::string prompt = joinedWithBlanks(collectPositional(args, {"--model"}));
    if (prompt.empty()) {
        emitError("Usage: vexalumo ask <prompt> [--model <id>] [--json]", jsonMode, kExitUsage);
    }

    LumoPersistenceStore store;
    const LumoSettings settings = store.settings().loadSettings();
    // Always both turns, an empty system prompt included; the knowledge base is not consulted.
    LumoChatRequest request = lumo_chat_request::buildGroundedChatRequest(
        lumo_chat_request::defaultsFrom(settings),
        {.turns = {{"user", prompt}}, .model = modelOverride});
    request.apiKey = store.secrets().loadAPIKey(request.provider);

    // The cloud provider signs in with the account token all of the maker's apps share; the
    // balance it reports has nowhere to show here.
    const VexaCreditsAccountManager accountManager;
    const StreamingInferenceEngine engine(
        nullptr, [&accountManager] { return accountManager.savedToken(); });
    const LumoChatCompletion completion = engine.completeChat(request);
    const std::string answer(vexa_unicode::trimmed(completion.content));
    if (!jsonMode) {
        printLine(answer);
        return;
    }
    printJSON(Json{{"ok", true},
                   {"model", request.model},
                   {"answer", answer},
                   {"summary", vexa_unicode::graphemePrefix(answer, kAskSummaryCharacters)}});
}
