#include "LumoStudioQuickAsk.hpp"

#include <algorithm>
#include <set>

#include "LumoAnswerStream.hpp"
#include "LumoGroundingSearch.hpp"
#include "LumoPromptRules.hpp"
#include "LumoStudioViewModel.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Services/LumoGroundedChatRequest.hpp"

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

    std::set<std::string> collections;
    if (const LumoConversation* conversation = studio_.conversations()->selectedConversation())
        collections.insert(conversation->activeCollectionIDs.begin(),
                           conversation->activeCollectionIDs.end());
    hasActiveTask_ = true;
    if (collections.empty()) {
        beginAnswer(prompt, {});
        return;
    }
    // A stop or a newer prompt meanwhile drops the search.
    lumo_grounding::searchWhenBuilt(
        studio_, stream_, prompt, std::move(collections),
        [this, prompt](std::vector<LumoCitation> hits) { beginAnswer(prompt, std::move(hits)); },
        [this, prompt](const std::exception_ptr& error) { beginAnswer(prompt, {}, error); });
}

void LumoStudioQuickAsk::beginAnswer(const std::string& prompt, std::vector<LumoCitation> hits,
                                     const std::exception_ptr& failure) {
    const LumoSettings& settings = studio_.settingsRecord();
    LumoChatRequest request = lumo_chat_request::buildGroundedChatRequest(
        lumo_chat_request::defaultsFrom(settings),
        {.turns = {{"user", prompt}},
         .hits = std::move(hits),
         .maxTokensCap = lumo_prompts::kQuickAskMaxTokens});

    finalMetrics_.reset();
    stream_.start(
        [this, request = std::move(request), engine = &studio_.inferenceEngine(), studio = &studio_,
         failure](const VexaAsyncTask::Run& run) mutable {
            if (failure) std::rethrow_exception(failure);
            // A synchronous D-Bus call to the keyring: here, not on the main thread.
            request.apiKey = studio->readAPIKey(request.provider);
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
