/*
 * Streams one answer to a typed prompt into the shared stream buffer, and can turn the result into
 * a studio conversation. A run clears the buffer, searches the selected conversation's collections
 * if it has some, then builds the request and streams. Search and answer share stream_, so a
 * single cancel stops whichever is under way. hasActiveTask_ is set from the start of a run until
 * its end, its error or a stop.
 */
#include "LumoStudioQuickAsk.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "LumoAnswerStream.hpp"
#include "LumoGroundingSearch.hpp"
#include "LumoPromptRules.hpp"
#include "LumoStreamBuffer.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"

// The base class reads context.owner before context is moved from. The buffer, engine,
// conversations and grounding are held by reference and must outlive this object.
LumoStudioQuickAsk::LumoStudioQuickAsk(LumoStudioAreaContext context,
                                       LumoStreamBuffer& streamBuffer,
                                       const StreamingInferenceEngine& inferenceEngine,
                                       LumoConversationAccess& conversations,
                                       const lumo_grounding::Source& grounding)
    : QObject(&context.owner),
      context_(std::move(context)),
      streamBuffer_(streamBuffer),
      inferenceEngine_(inferenceEngine),
      conversations_(conversations),
      grounding_(grounding) {}

void LumoStudioQuickAsk::setPromptText(std::string text) {
    // Unchanged text emits nothing, so a bound text field that writes back what it was given
    // causes no loop.
    if (text == promptText_) return;
    promptText_ = std::move(text);
    emit promptTextChanged();
}

void LumoStudioQuickAsk::runQuickAskPrompt() {
    const std::string prompt(vexa_unicode::trimmed(promptText_));
    if (prompt.empty()) return;
    // Cancelling comes before the buffer is cleared, so no piece of the old answer lands in the
    // new one.
    stream_.cancel();
    LumoStreamBuffer& buffer = streamBuffer_;
    buffer.beginQuickStream();

    // The IDs are copied, so the search does not depend on the conversation staying selected or in
    // place. No selected conversation is treated like one without active collections.
    std::set<std::string> collections;
    if (const LumoConversation* conversation = conversations_.selectedConversation())
        collections.insert(conversation->activeCollectionIDs.begin(),
                           conversation->activeCollectionIDs.end());
    // Set before either path, so that moving to the studio during the search also stops the run.
    hasActiveTask_ = true;
    if (collections.empty()) {
        beginAnswer(prompt, {});
        return;
    }
    // A stop or a newer prompt meanwhile drops the search.
    lumo_grounding::searchWhenBuilt(
        grounding_, stream_, prompt, std::move(collections),
        [this, prompt](std::vector<LumoCitation> hits) { beginAnswer(prompt, std::move(hits)); },
        [this, prompt](const std::exception_ptr& error) { beginAnswer(prompt, {}, error); });
}

// Reached without collections, with the hits found, or with the search's error and no hits.
void LumoStudioQuickAsk::beginAnswer(const std::string& prompt, std::vector<LumoCitation> hits,
                                     const std::exception_ptr& failure) {
    const LumoSettings& settings = context_.settings;
    // The prompt is the single turn sent; earlier Quick Ask questions are not part of the request.
    LumoChatRequest request = lumo_chat_request::buildGroundedChatRequest(
        lumo_chat_request::defaultsFrom(settings),
        {.turns = {{"user", prompt}},
         .hits = std::move(hits),
         .maxTokensCap = lumo_prompts::kQuickAskMaxTokens});

    lumo_stream::startAnswer(
        stream_, inferenceEngine_, context_, std::move(request),
        {.onText = std::bind_front(&LumoStreamBuffer::appendQuickChunk, &streamBuffer_),
         .onEnd =
             [this](const std::optional<LumoInferenceMetrics>& metrics) {
                 streamBuffer_.finishQuickStream(metrics, std::nullopt);
                 hasActiveTask_ = false;
             },
         .onError =
             [this](const std::exception_ptr& error, const std::optional<LumoInferenceMetrics>&) {
                 // The stored error text is also what continueQuickAskInStudio later tests to mark
                 // the moved answer as unfinished.
                 streamBuffer_.finishQuickStream(std::nullopt,
                                                 vexaUserText(error, context_.language()));
                 hasActiveTask_ = false;
             }},
        failure);
}

void LumoStudioQuickAsk::stopQuickAsk() {
    // After a cancel neither onEnd nor onError arrives, so the steps below do their work: clear
    // the flag and close the stream with the metrics known so far and no error.
    stream_.cancel();
    hasActiveTask_ = false;
    LumoStreamBuffer& buffer = streamBuffer_;
    buffer.finishQuickStream(buffer.quickMetrics(), std::nullopt);
}

void LumoStudioQuickAsk::continueQuickAskInStudio() {
    const std::string prompt(vexa_unicode::trimmed(promptText_));
    if (prompt.empty()) {
        emit openStudioRequested();
        return;
    }
    // The answer so far is what moves; a stream left running would fill a panel that was
    // just emptied.
    if (hasActiveTask_) stopQuickAsk();
    LumoStreamBuffer& buffer = streamBuffer_;
    // Copies, because resetQuickStream below empties the buffer.
    const std::string content = buffer.quickContent();
    const std::string reasoning = buffer.quickReasoning();
    const std::optional<LumoInferenceMetrics> metrics = buffer.quickMetrics();
    // An answer that ended in an error stays marked as such in the studio, as in the panel.
    const bool failed = buffer.quickError().has_value();
    // Made ahead of the message, so that markUnfinished can name it after the update.
    const std::string answerID = vexa_json::makeUUID();

    LumoConversationAccess& conversations = conversations_;
    const std::string id = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    conversations.update(id, [&](LumoConversation& conversation) {
        // One time for both messages and the conversation; their order in the list, question then
        // answer, tells them apart.
        const auto now = vexa_json::nowSeconds();
        conversation.title = lumo_prompts::titleFromPrompt(prompt, false);
        conversation.messages = {
            LumoMessage{.id = vexa_json::makeUUID(),
                        .role = LumoMessageRole::user,
                        .content = prompt,
                        .createdAt = now},
            LumoMessage{.id = answerID,
                        .role = LumoMessageRole::assistant,
                        .content = content,
                        .reasoningContent = reasoning,
                        .createdAt = now,
                        .metrics = metrics},
        };
        conversation.updatedAt = now;
    });
    if (failed) conversations.markUnfinished(answerID);
    // The panel is emptied once its content is stored, and the studio is asked for last, when the
    // new conversation is complete.
    setPromptText(std::string());
    buffer.resetQuickStream();
    emit openStudioRequested();
}
