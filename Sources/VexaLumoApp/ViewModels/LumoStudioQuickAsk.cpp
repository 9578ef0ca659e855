#include "LumoStudioQuickAsk.hpp"

#include <algorithm>
#include <set>

#include "LumoAnswerStream.hpp"
#include "LumoPromptRules.hpp"
#include "LumoStudioViewModel.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"

LumoStudioQuickAsk::LumoStudioQuickAsk(LumoStudioViewModel& studio)
    : QObject(&studio), studio_(studio) {}

void LumoStudioQuickAsk::setPromptText(std::string text) {
    if (text == promptText_) return;
    promptText_ = std::move(text);
    emit promptTextChanged();
}

void LumoStudioQuickAsk::runQuickAskPrompt() {
    const std::string prompt(vexa_unicode::trimmed(promptText_));
    if (prompt.empty()) return;
    stream_.cancel();
    LumoStreamBuffer& buffer = *studio_.streamBuffer();
    buffer.beginQuickStream();

    const LumoSettings& settings = studio_.settingsRecord();
    std::set<std::string> collections;
    if (const LumoConversation* conversation = studio_.conversations()->selectedConversation())
        collections.insert(conversation->activeCollectionIDs.begin(),
                           conversation->activeCollectionIDs.end());
    std::vector<LumoCitation> hits;
    if (!collections.empty()) {
        // Holds what was indexed a moment ago too: it waits for a build under way.
        const LumoRAGSearchIndex& index = studio_.vault()->searchIndex();
        if (index.size() > 0)
            hits = studio_.ragEngine().search(prompt, index, collections, settings.ragTopK);
    }
    const std::string system = lumo_prompts::quickAskSystemText(
        settings.systemPrompt,
        hits.empty() ? std::string() : OfflineRAGEngine::buildGroundedContext(hits));
    LumoChatRequest request{
        .provider = settings.selectedProvider,
        .endpoint = settings.endpoint(settings.selectedProvider),
        .apiKey = studio_.store().loadAPIKey(settings.selectedProvider),
        .model = settings.selectedModel,
        .messages = lumo_prompts::oneShotTurns(system, prompt),
        .temperature = settings.temperature,
        .topP = settings.topP,
        .maxTokens = std::min<std::int64_t>(settings.maxTokens, lumo_prompts::kQuickAskMaxTokens)};

    finalMetrics_.reset();
    hasActiveTask_ = true;
    stream_.start(
        [this, request = std::move(request),
         engine = &studio_.inferenceEngine()](const VexaAsyncTask::Run& run) {
            lumo_stream::streamAnswer(*engine, request, run, [this](const LumoStreamChunk& chunk) {
                studio_.streamBuffer()->appendQuickChunk(chunk.contentDelta, chunk.reasoningDelta);
                if (chunk.metrics) finalMetrics_ = chunk.metrics;
            });
        },
        [this] {
            studio_.streamBuffer()->finishQuickStream(finalMetrics_, std::nullopt);
            hasActiveTask_ = false;
        },
        [this](const std::exception_ptr& error) {
            studio_.streamBuffer()->finishQuickStream(std::nullopt,
                                                      vexaUserText(error, studio_.language()));
            hasActiveTask_ = false;
        });
}

void LumoStudioQuickAsk::stopQuickAsk() {
    stream_.cancel();
    hasActiveTask_ = false;
    LumoStreamBuffer& buffer = *studio_.streamBuffer();
    buffer.finishQuickStream(buffer.quickMetrics(), std::nullopt);
}

void LumoStudioQuickAsk::continueQuickAskInStudio() {
    const std::string prompt(vexa_unicode::trimmed(promptText_));
    if (prompt.empty()) {
        emit studio_.openStudioRequested();
        return;
    }
    // The answer so far is what moves; a stream left running would fill a panel that was
    // just emptied.
    if (hasActiveTask_) stopQuickAsk();
    LumoStreamBuffer& buffer = *studio_.streamBuffer();
    const std::string content = buffer.quickContent();
    const std::string reasoning = buffer.quickReasoning();
    const std::optional<LumoInferenceMetrics> metrics = buffer.quickMetrics();

    LumoStudioConversations& conversations = *studio_.conversations();
    const std::string id = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    conversations.update(id, [&](LumoConversation& conversation) {
        const auto now = vexa_json::nowSeconds();
        conversation.title = lumo_prompts::titleFromPrompt(prompt, false);
        conversation.messages = {
            LumoMessage{.id = vexa_json::makeUUID(),
                        .role = LumoMessageRole::user,
                        .content = prompt,
                        .createdAt = now},
            LumoMessage{.id = vexa_json::makeUUID(),
                        .role = LumoMessageRole::assistant,
                        .content = content,
                        .reasoningContent = reasoning,
                        .createdAt = now,
                        .metrics = metrics},
        };
        conversation.updatedAt = now;
    });
    setPromptText(std::string());
    buffer.resetQuickStream();
    emit studio_.openStudioRequested();
}
