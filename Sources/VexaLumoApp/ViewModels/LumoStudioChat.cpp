/*
 * Carries a prompt from the composer to a finished answer, with at most one answer under way.
 * Sending and regenerating first stop what runs, then edit the conversation, search its active
 * collections if it has some, append an empty assistant message and stream into the buffer. The
 * buffer holds the live text, and the message receives it in one write when the stream ends, fails
 * or is stopped. Search and answer run on the same task, so one cancel covers both. Conversations
 * are looked up again by id at each stage, since they can disappear between callbacks.
 */
#include "LumoStudioChat.hpp"

#include <algorithm>
#include <functional>
#include <set>

#include "LumoAnswerStream.hpp"
#include "LumoConversationRules.hpp"
#include "LumoGroundingSearch.hpp"
#include "LumoPromptRules.hpp"
#include "LumoStreamBuffer.hpp"
#include "VexaKit/Localization/VexaErrorText.hpp"
#include "VexaKit/Utilities/VexaUnicode.hpp"
#include "VexaLumoCore/Engine/Retrieval/LumoGroundedChatRequest.hpp"

// The QObject base is initialised before the members, so the owner is read from the context before
// the context is moved. The buffer, engine, conversations and grounding source are held by
// reference and must outlive this object.
LumoStudioChat::LumoStudioChat(LumoStudioAreaContext context, LumoStreamBuffer& streamBuffer,
                               const StreamingInferenceEngine& inferenceEngine,
                               LumoConversationAccess& conversations,
                               const lumo_grounding::Source& grounding,
                               std::function<void()> publishLiveSuiteTile)
    : QObject(&context.owner),
      context_(std::move(context)),
      streamBuffer_(streamBuffer),
      inferenceEngine_(inferenceEngine),
      conversations_(conversations),
      grounding_(grounding),
      publishLiveSuiteTile_(std::move(publishLiveSuiteTile)) {}

void LumoStudioChat::setComposerText(std::string text) {
    if (text == composerText_) return;
    composerText_ = std::move(text);
    emit composerTextChanged();
}

void LumoStudioChat::prefixComposerText(std::string_view prefix) {
    setComposerText(lumo_conversations::composerWithPrefix(composerText_, prefix));
}

void LumoStudioChat::setActiveTask(bool active) {
    if (active == hasActiveTask_) return;
    hasActiveTask_ = active;
    emit activeTaskChanged();
}

void LumoStudioChat::sendCurrentComposerMessage() {
    // An owned copy, so emptying the composer below cannot change the text being sent.
    const std::string prompt(vexa_unicode::trimmed(composerText_));
    if (prompt.empty()) return;
    setComposerText(std::string());
    sendPrompt(prompt);
}

void LumoStudioChat::sendPrompt(std::string_view rawPrompt,
                                const std::optional<std::string>& conversationID) {
    const std::string prompt(vexa_unicode::trimmed(rawPrompt));
    if (prompt.empty()) return;
    // Comes after the blank check, so a blank prompt leaves a running answer alone, and before the
    // new message is added, so the stopped answer's partial text is already in its conversation
    // when the next request is built.
    stopStreaming();

    LumoConversationAccess& conversations = conversations_;
    std::string targetID;
    // An id that matches no conversation is not an error: it falls through to the selected
    // conversation, and a selected id that matches none falls through to a new conversation.
    if (conversationID && conversations.find(*conversationID) != nullptr) {
        targetID = *conversationID;
    } else if (const auto& selected = conversations.selectedConversationID();
               selected && conversations.find(*selected) != nullptr) {
        targetID = *selected;
    } else {
        targetID = conversations.createNewConversation(std::nullopt, std::nullopt).id;
    }
    conversations.selectConversation(targetID);

    const LumoSettings& settings = context_.settings;
    const bool found = conversations.update(targetID, [&](LumoConversation& conversation) {
        conversation.messages.push_back(LumoMessage{.id = vexa_json::makeUUID(),
                                                    .role = LumoMessageRole::user,
                                                    .content = prompt,
                                                    .createdAt = vexa_json::nowSeconds()});
        // The size is taken after the push, so 1 means this prompt opened the conversation. With
        // two messages already there it is 3 and the title stays.
        if (conversation.messages.size() == 1)
            conversation.title = lumo_prompts::titleFromPrompt(prompt, true);
        conversation.modelName = settings.selectedModel;
        conversation.provider = settings.selectedProvider;
        conversation.updatedAt = vexa_json::nowSeconds();
    });
    if (!found) return;
    streamAssistantResponse(targetID, prompt);
}

void LumoStudioChat::regenerateLastAssistantMessage(const QString& conversationID) {
    // Runs before the lookup, so the running answer is stopped even when the id turns out to be
    // unknown or the conversation has no user message.
    stopStreaming();
    const std::string id = conversationID.toStdString();
    const LumoConversation* conversation = conversations_.find(id);
    if (conversation == nullptr) return;
    const auto& messages = conversation->messages;
    const auto lastUser = std::find_if(
        messages.rbegin(), messages.rend(),
        [](const LumoMessage& message) { return message.role == LumoMessageRole::user; });
    if (lastUser == messages.rend()) return;
    // Copied out because the message list is cut below and grows again when the answer is added,
    // which would leave a reference into it unsafe to use.
    const std::string query = lastUser->content;
    // Counts the messages up to and including the last user one. For user, assistant, user,
    // assistant the reverse search stops one step in, so 4 - 1 = 3 are kept and only the final
    // answer goes.
    const auto keep = static_cast<std::size_t>(messages.rend() - lastUser);
    const LumoSettings& settings = context_.settings;
    conversations_.update(id, [&](LumoConversation& changed) {
        changed.messages.resize(keep);
        changed.modelName = settings.selectedModel;
        changed.provider = settings.selectedProvider;
        changed.updatedAt = vexa_json::nowSeconds();
    });
    streamAssistantResponse(id, query);
}

void LumoStudioChat::streamAssistantResponse(const std::string& conversationID,
                                             std::string_view ragQuery) {
    const LumoConversation* conversation = conversations_.find(conversationID);
    if (conversation == nullptr) return;
    if (conversation->activeCollectionIDs.empty()) {
        beginAnswer(conversationID, {});
        return;
    }
    // A stop or a newer send meanwhile drops the search.
    setActiveTask(true);
    // The callbacks run later, so they capture the id by value and not the conversation pointer. A
    // failed search also goes on to beginAnswer, which puts the error into an answer message.
    lumo_grounding::searchWhenBuilt(
        grounding_, stream_, std::string(ragQuery),
        std::set<std::string>(conversation->activeCollectionIDs.begin(),
                              conversation->activeCollectionIDs.end()),
        [this, conversationID](std::vector<LumoCitation> hits) {
            beginAnswer(conversationID, std::move(hits));
        },
        [this, conversationID](const std::exception_ptr& error) {
            beginAnswer(conversationID, {}, error);
        });
}

void LumoStudioChat::beginAnswer(const std::string& conversationID, std::vector<LumoCitation> hits,
                                 const std::exception_ptr& failure) {
    const LumoConversation* conversation = conversations_.find(conversationID);
    if (conversation == nullptr) {
        // The conversation can be gone by the time a search finishes. The flag was raised before
        // the search, so it has to be lowered here or the chat would stay busy.
        setActiveTask(false);
        return;
    }
    const LumoSettings& settings = context_.settings;
    // Built before the empty answer message is appended, so the turns sent to the model do not
    // include it.
    LumoChatRequest request = lumo_chat_request::buildGroundedChatRequest(
        lumo_chat_request::defaultsFrom(settings),
        {.form = lumo_chat_request::SystemForm::conversation,
         .turns = lumo_prompts::chatTurns(*conversation, ""),
         .conversationPrompt = conversation->systemPrompt,
         .hits = hits});

    const LumoMessage answer{.id = vexa_json::makeUUID(),
                             .role = LumoMessageRole::assistant,
                             .citations = hits,
                             .createdAt = vexa_json::nowSeconds()};
    conversations_.update(conversationID,
                          [&](LumoConversation& changed) { changed.messages.push_back(answer); });

    streamBuffer_.beginChatStream(conversationID, answer.id, settings.selectedModel, hits);
    publishLiveSuiteTile_();

    setActiveTask(true);
    // Taken before the request is moved into the stream, and copied into the error handler for the
    // log line.
    const std::string failureLabel = std::string(toRaw(request.provider)) + "/" + request.model;
    lumo_stream::startAnswer(
        stream_, inferenceEngine_, context_, std::move(request),
        {.onText = std::bind_front(&LumoStreamBuffer::appendChatChunk, &streamBuffer_),
         .onEnd =
             [this, conversationID,
              messageID = answer.id](const std::optional<LumoInferenceMetrics>& metrics) {
                 // Ends the buffer's stream and hands over its text. If the message was deleted
                 // meanwhile, writeAnswer drops the text, and the task flag is still lowered.
                 auto [content, reasoning] = streamBuffer_.finishChatStream();
                 writeAnswer(
                     conversationID, messageID,
                     [&](LumoMessage& message) {
                         message.content = std::move(content);
                         message.reasoningContent = std::move(reasoning);
                         message.metrics = metrics;
                     },
                     true);
                 setActiveTask(false);
                 publishLiveSuiteTile_();
             },
         .onError =
             [this, conversationID, messageID = answer.id, failureLabel](
                 const std::exception_ptr& error,
                 const std::optional<LumoInferenceMetrics>& metrics) {
                 const std::string description = vexaUserText(error, context_.language());
                 context_.logger.error(
                     "Chat inference failed (" + failureLabel + "): " + description, "inference");
                 auto [content, reasoning] = streamBuffer_.finishChatStream();
                 // Text that arrived stays the answer, but it is not the whole answer: the
                 // error is told all the same and the answer marked, or a cut-off answer
                 // would look finished.
                 const bool cutOff = !content.empty();
                 // Whether text arrived was settled above because this lambda moves the content
                 // away. Reasoning without content does not count as text: the message then shows
                 // the error and keeps the reasoning.
                 const bool written = writeAnswer(
                     conversationID, messageID,
                     [&](LumoMessage& message) {
                         message.content =
                             cutOff ? std::move(content)
                                    : std::string(lumo_prompts::kErrorReplyPrefix) + description;
                         message.reasoningContent = std::move(reasoning);
                         message.metrics = metrics;
                     },
                     true);
                 // With the message gone there is nothing to mark and no toast; the failure is
                 // only in the log.
                 if (written) {
                     if (cutOff) conversations_.markUnfinished(messageID);
                     context_.showToast(description, true);
                 }
                 setActiveTask(false);
                 publishLiveSuiteTile_();
             }},
        failure);
}

bool LumoStudioChat::writeAnswer(const std::string& conversationID, const std::string& messageID,
                                 const std::function<void(LumoMessage&)>& change,
                                 bool touchUpdatedAt) {
    const LumoConversation* conversation = conversations_.find(conversationID);
    if (conversation == nullptr) return false;
    const bool hasMessage =
        std::any_of(conversation->messages.begin(), conversation->messages.end(),
                    [&](const LumoMessage& message) { return message.id == messageID; });
    // Checked before the update, so a missing message leaves the conversation and its update time
    // untouched.
    if (!hasMessage) return false;
    conversations_.update(conversationID, [&](LumoConversation& changed) {
        for (LumoMessage& message : changed.messages) {
            if (message.id == messageID) change(message);
        }
        if (touchUpdatedAt) changed.updatedAt = vexa_json::nowSeconds();
    });
    return true;
}

void LumoStudioChat::stopStreaming() {
    // Cancelling comes first, so no late piece reaches the buffer while its text is being
    // collected.
    stream_.cancel();
    setActiveTask(false);
    LumoStreamBuffer& buffer = streamBuffer_;
    const auto conversationID = buffer.activeConversationID();
    const auto messageID = buffer.streamingMessageID();
    // False when nothing streams or a search is still running, as no answer message exists yet.
    // Otherwise the partial text is kept without metrics, and the update time stays as it was.
    if (buffer.isStreaming() && conversationID && messageID) {
        auto [content, reasoning] = buffer.finishChatStream();
        writeAnswer(
            *conversationID, *messageID,
            [&](LumoMessage& message) {
                message.content = std::move(content);
                message.reasoningContent = std::move(reasoning);
            },
            false);
    }
    publishLiveSuiteTile_();
}
