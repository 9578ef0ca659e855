/*
 * Runs a prompt against two models side by side and keeps the comparisons, newest first. Starting
 * a race puts a record into the history and opens one answer stream per side; the pieces go to the
 * shared stream buffer, and when a side ends, the buffer's texts and metrics are copied into the
 * record. Changes to the list go through one setter that trims, saves and signals. The buffer must
 * hold the texts of the current comparison whenever a race is stopped, because stopping copies
 * them into that record.
 */
#include "LumoStudioArena.hpp"

#include <algorithm>
#include <functional>
#include <utility>

#include "LumoAnswerStream.hpp"
#include "LumoStoredRecords.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Localization/VexaLocalization.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"
#include "VexaLumoCore/Storage/LumoDataFiles.hpp"

// The base class reads the owner from `context` before the member takes it by move. Both sides
// start with the provider and model chosen in the settings.
LumoStudioArena::LumoStudioArena(LumoStudioAreaContext context, LumoArenaHistoryStore& historyStore,
                                 LumoStreamBuffer& streamBuffer,
                                 const StreamingInferenceEngine& inferenceEngine)
    : QObject(&context.owner),
      context_(std::move(context)),
      historyStore_(historyStore),
      streamBuffer_(streamBuffer),
      inferenceEngine_(inferenceEngine),
      providerA_(context_.settings.selectedProvider),
      modelA_(context_.settings.selectedModel),
      providerB_(context_.settings.selectedProvider),
      modelB_(context_.settings.selectedModel) {
    const auto showHistory = [this] { historyRows_.show<LumoArenaComparisonItem>(history_); };
    // Called once by hand, as no signal has been sent yet; later changes reach the rows through
    // historyChanged.
    showHistory();
    connect(this, &LumoStudioArena::historyChanged, this, showHistory);
    // A changed record (a verdict, the answers of a stopped race) changes the race shown too.
    connect(this, &LumoStudioArena::historyChanged, this,
            &LumoStudioArena::currentComparisonChanged);
}

void LumoStudioArena::setPrompt(const QString& prompt) {
    std::string text = prompt.toStdString();
    if (text == prompt_) return;
    prompt_ = std::move(text);
    emit promptChanged();
}

void LumoStudioArena::setProviderA(const QString& raw) { setProvider(providerA_, raw); }
void LumoStudioArena::setProviderB(const QString& raw) { setProvider(providerB_, raw); }
void LumoStudioArena::setModelA(const QString& model) { setModel(modelA_, model); }
void LumoStudioArena::setModelB(const QString& model) { setModel(modelB_, model); }

void LumoStudioArena::setProvider(LumoProviderKind& side, const QString& raw) {
    const auto provider = fromRaw<LumoProviderKind>(raw.toStdString());
    // Text that names no known provider leaves the side as it was.
    if (!provider || *provider == side) return;
    side = *provider;
    emit sidesChanged();
}

void LumoStudioArena::setModel(std::string& side, const QString& model) {
    std::string text = model.toStdString();
    if (text == side) return;
    side = std::move(text);
    emit sidesChanged();
}

// Changes both models under one signal, so the views do not see one new and one old model in
// between.
void LumoStudioArena::setModels(std::string modelA, std::string modelB) {
    if (modelA == modelA_ && modelB == modelB_) return;
    modelA_ = std::move(modelA);
    modelB_ = std::move(modelB);
    emit sidesChanged();
}

// Joins the stored comparisons with those made while they were being read, the latter first
// because the list is newest first. From here on saves go through.
void LumoStudioArena::takeStored(std::vector<LumoArenaComparison> stored) {
    holdsStored_ = true;
    history_ = lumo_stored_records::joined(std::move(stored), std::move(history_),
                                           lumo_stored_records::MadeGo::first);
    keepNewest();
    // A save asked for before the stored records came is done now with the joined list; the
    // exchange also clears the request, so it runs once.
    if (std::exchange(saveWaits_, false)) save();
    emit historyChanged();
}

void LumoStudioArena::setHistory(std::vector<LumoArenaComparison> history) {
    history_ = std::move(history);
    keepNewest();
    // Saved before the signal, with the list already trimmed, so the writer and the views get the
    // same records.
    save();
    emit historyChanged();
}

void LumoStudioArena::keepNewest() {
    // The file keeps the newest 40; memory keeps the same, so a vote never goes to a
    // comparison that can no longer be saved.
    if (history_.size() > LumoArenaHistoryStore::maxArenaHistory)
        history_.resize(LumoArenaHistoryStore::maxArenaHistory);
}

void LumoStudioArena::save() {
    // Writing now would replace the stored file with only the comparisons made since the start, so
    // the save is put off until takeStored.
    if (!holdsStored_) {
        saveWaits_ = true;
        return;
    }
    // The save works on its own copy of the history, as it runs off the main thread while this
    // list may change. It holds the store by pointer, so the store must outlive the write.
    context_.saveLoggingFailure(
        lumo_data_files::kArenaHistory, "Failed to save arena history: ",
        [store = &historyStore_, history = history_] { store->saveArenaHistory(history); },
        "arena");
}

void LumoStudioArena::setCurrentComparisonID(std::optional<std::string> id) {
    if (id == currentComparisonID_) return;
    currentComparisonID_ = std::move(id);
    emit currentComparisonChanged();
}

QString LumoStudioArena::currentComparisonIDValue() const {
    return currentComparisonID_ ? QString::fromStdString(*currentComparisonID_) : QString();
}

// The pointer leads into history_ and is no longer valid once the list is replaced or resized.
// Null when no comparison is chosen or its record has gone.
const LumoArenaComparison* LumoStudioArena::currentComparison() const {
    if (!currentComparisonID_) return nullptr;
    for (const LumoArenaComparison& comparison : history_) {
        if (comparison.id == *currentComparisonID_) return &comparison;
    }
    return nullptr;
}

QVariant LumoStudioArena::currentComparisonValue() const {
    const LumoArenaComparison* current = currentComparison();
    return current != nullptr ? QVariant::fromValue(LumoArenaComparisonItem(*current)) : QVariant();
}

void LumoStudioArena::startArenaRace() {
    // The trimmed text is what is sent and stored; the prompt field itself keeps what was typed. A
    // prompt of spaces alone starts nothing.
    const std::string prompt(vexa_unicode::trimmed(prompt_));
    if (prompt.empty()) return;
    // Must come before the buffer is emptied: stopping copies the previous race's partial answers
    // into its record.
    stopArenaRace();
    streamBuffer_.beginArenaRace();

    const LumoArenaComparison comparison{.id = vexa_json::makeUUID(),
                                         .prompt = prompt,
                                         .modelA = modelA_,
                                         .providerA = providerA_,
                                         .modelB = modelB_,
                                         .providerB = providerB_,
                                         .createdAt = vexa_json::nowSeconds()};
    std::vector<LumoArenaComparison> history = history_;
    history.insert(history.begin(), comparison);
    // The id is set before its record is in the list, so the first signal finds no comparison;
    // setHistory then sends historyChanged, which makes the views read it again. The record is
    // saved without answers, so the race is in the history from its start.
    setCurrentComparisonID(comparison.id);
    setHistory(std::move(history));

    // Each side asks its own provider and model; the rest is the settings'.
    const auto request = [&](LumoProviderKind provider, const std::string& model) {
        return lumo_chat_request::buildGroundedChatRequest(
            lumo_chat_request::defaultsFrom(context_.settings, provider),
            {.turns = {{"user", prompt}}, .model = model});
    };
    startSide(Side::a, request(providerA_, modelA_), comparison.id);
    startSide(Side::b, request(providerB_, modelB_), comparison.id);
}

// The callbacks carry the comparison's id rather than reading the current one, so an answer is
// stored under the race that asked for it.
void LumoStudioArena::startSide(Side side, LumoChatRequest request,
                                const std::string& comparisonID) {
    lumo_stream::startAnswer(
        task(side), inferenceEngine_, context_, std::move(request),
        {.onText = std::bind_front(&LumoStreamBuffer::appendArenaChunk, &streamBuffer_, side),
         .onEnd =
             [this, side, comparisonID](const std::optional<LumoInferenceMetrics>& metrics) {
                 // The buffer is finished first because the sync reads the side's metrics from it.
                 streamBuffer_.finishArena(side, metrics, std::nullopt);
                 syncArenaComparison(comparisonID);
             },
         .onError =
             [this, side, comparisonID](const std::exception_ptr& error,
                                        const std::optional<LumoInferenceMetrics>&) {
                 // A failed side keeps the text it had received, but no metrics; the error text
                 // stays in the buffer and is not copied into the record.
                 streamBuffer_.finishArena(side, std::nullopt,
                                           vexaUserText(error, context_.language()));
                 syncArenaComparison(comparisonID);
             }});
}

// Copies both sides, even when only one has ended: the other's partial text is stored now and
// overwritten by the next sync. When the record was deleted meanwhile, nothing is saved.
void LumoStudioArena::syncArenaComparison(const std::string& id) {
    const LumoStreamBuffer& buffer = streamBuffer_;
    std::vector<LumoArenaComparison> history = history_;
    bool found = false;
    for (LumoArenaComparison& comparison : history) {
        if (comparison.id != id) continue;
        comparison.responseA = buffer.arenaContent(Side::a);
        comparison.reasoningA = buffer.arenaReasoning(Side::a);
        comparison.responseB = buffer.arenaContent(Side::b);
        comparison.reasoningB = buffer.arenaReasoning(Side::b);
        comparison.metricsA = buffer.arenaMetrics(Side::a);
        comparison.metricsB = buffer.arenaMetrics(Side::b);
        found = true;
        break;
    }
    if (found) setHistory(std::move(history));
}

void LumoStudioArena::stopArenaRace() {
    // Both streams are cancelled before the buffer's sides are closed.
    sideA_.cancel();
    sideB_.cancel();
    LumoStreamBuffer& buffer = streamBuffer_;
    // Only a side still streaming is closed, so one that had already failed keeps its error on
    // show.
    if (buffer.arenaIsStreamingA())
        buffer.finishArena(Side::a, buffer.arenaMetrics(Side::a), std::nullopt);
    if (buffer.arenaIsStreamingB())
        buffer.finishArena(Side::b, buffer.arenaMetrics(Side::b), std::nullopt);
    // Stores what had arrived by now, so a stopped race keeps its partial answers.
    if (currentComparisonID_) syncArenaComparison(*currentComparisonID_);
}

void LumoStudioArena::pickArenaWinner(LumoArenaWinner winner) {
    const LumoArenaComparison* current = currentComparison();
    if (current == nullptr) return;
    const VexaLanguage language = context_.language();
    // Copied into a string of its own, because setHistory below replaces the list that `current`
    // points into.
    const std::string label = winner == LumoArenaWinner::modelA ? current->modelA
                              : winner == LumoArenaWinner::modelB
                                  ? current->modelB
                                  : vexaText("Tie", "Berabere", language);
    std::vector<LumoArenaComparison> history = history_;
    for (LumoArenaComparison& comparison : history) {
        // The id is present here, since currentComparison found a record by it.
        if (comparison.id == *currentComparisonID_) {
            comparison.winner = winner;
            break;
        }
    }
    setHistory(std::move(history));
    context_.showToast(
        vexaText("Arena winner saved: " + label, "Arena kazananı kaydedildi: " + label, language),
        false);
}

// The form QML calls; a text that names no verdict is ignored.
void LumoStudioArena::pickArenaWinner(const QString& winnerRaw) {
    if (const auto winner = fromRaw<LumoArenaWinner>(winnerRaw.toStdString()))
        pickArenaWinner(*winner);
}

void LumoStudioArena::loadArenaComparisonIntoView(const QString& idText) {
    const std::string id = idText.toStdString();
    // Comes before the search because it can replace history_, which would leave the found
    // iterator dangling. A running race is therefore stopped even when the id turns out to be
    // unknown.
    stopArenaRace();
    const auto found = std::find_if(history_.begin(), history_.end(),
                                    [&](const LumoArenaComparison& item) { return item.id == id; });
    if (found == history_.end()) return;
    // A copy, so the signals sent below cannot change the record while it is being shown.
    const LumoArenaComparison comparison = *found;
    setCurrentComparisonID(comparison.id);
    setPrompt(QString::fromStdString(comparison.prompt));
    providerA_ = comparison.providerA;
    modelA_ = comparison.modelA;
    providerB_ = comparison.providerB;
    modelB_ = comparison.modelB;
    emit sidesChanged();
    // Shown as finished sides without errors: an error seen during the race is not stored.
    LumoStreamBuffer& buffer = streamBuffer_;
    // Replays the stored race through the same calls as a live one: begin empties both sides, the
    // whole text goes in as one piece, and finish turns the streaming flags off. The buffer then
    // matches the current comparison again, so a later stop writes the same texts back.
    buffer.beginArenaRace();
    buffer.appendArenaChunk(Side::a, comparison.responseA, comparison.reasoningA);
    buffer.appendArenaChunk(Side::b, comparison.responseB, comparison.reasoningB);
    buffer.finishArena(Side::a, comparison.metricsA, std::nullopt);
    buffer.finishArena(Side::b, comparison.metricsB, std::nullopt);
}

void LumoStudioArena::deleteArenaComparison(const QString& idText) {
    const std::string id = idText.toStdString();
    std::vector<LumoArenaComparison> history = history_;
    std::erase_if(history, [&](const LumoArenaComparison& item) { return item.id == id; });
    // Cleared before the list changes, so the view lets go of the comparison first and a later
    // stop does not try to store answers for it.
    if (currentComparisonID_ == id) setCurrentComparisonID(std::nullopt);
    setHistory(std::move(history));
}
