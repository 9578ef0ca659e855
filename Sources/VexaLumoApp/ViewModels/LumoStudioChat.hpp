// The chat workspace's flow of `LumoStudio.chat`: the composer text, sending a prompt into a
// conversation, streaming the answer through the stream buffer, stopping it and regenerating
// the last answer. The answer's text reaches its message when the stream ends or is stopped.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "LumoConversationAccess.hpp"
#include "LumoGroundingSearch.hpp"
#include "LumoStudioAreaContext.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

class LumoStreamBuffer;

class LumoStudioChat : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString composerText READ composerTextValue WRITE setComposerText NOTIFY
                   composerTextChanged)
    Q_PROPERTY(bool hasActiveTask READ hasActiveTask NOTIFY activeTaskChanged)

public:
    // Answers stream through `streamBuffer` into `conversations`, grounded through `grounding`;
    // `publishLiveSuiteTile` runs as an answer begins and ends.
    LumoStudioChat(LumoStudioAreaContext context, LumoStreamBuffer& streamBuffer,
                   const StreamingInferenceEngine& inferenceEngine,
                   LumoConversationAccess& conversations, const lumo_grounding::Source& grounding,
                   std::function<void()> publishLiveSuiteTile);

    const std::string& composerText() const { return composerText_; }
    void setComposerText(std::string text);
    QString composerTextValue() const { return QString::fromStdString(composerText_); }
    void setComposerText(const QString& text) { setComposerText(text.toStdString()); }
    // Puts `prefix` before the composer's text, as a template asks.
    void prefixComposerText(std::string_view prefix);
    // Whether an answer's task is running (it may outlive the buffer's stream by a moment).
    bool hasActiveTask() const { return hasActiveTask_; }

    // Sends the trimmed composer text to the selected conversation and empties the composer; a
    // blank composer keeps its text and sends nothing.
    Q_INVOKABLE void sendCurrentComposerMessage();
    // Stops a running answer, then adds the trimmed prompt to the conversation `conversationID`
    // (else the selected one, else a new one) and streams an answer. A blank prompt does nothing.
    void sendPrompt(std::string_view prompt,
                    const std::optional<std::string>& conversationID = std::nullopt);
    Q_INVOKABLE void sendPrompt(const QString& prompt) { sendPrompt(prompt.toStdString()); }
    // Drops what follows the conversation's last user message and streams a new answer to it.
    Q_INVOKABLE void regenerateLastAssistantMessage(const QString& conversationID);
    // Ends the running answer; the text received so far becomes its message's content.
    Q_INVOKABLE void stopStreaming();

signals:
    void composerTextChanged();
    void activeTaskChanged();

private:
    // With collections active, searches them off the main thread first; then beginAnswer.
    void streamAssistantResponse(const std::string& conversationID, std::string_view ragQuery);
    // Adds the answer's message with `hits` and streams into it, the keyring read on the
    // stream's worker; a `failure` of the search ends the answer as a failed stream would.
    void beginAnswer(const std::string& conversationID, std::vector<LumoCitation> hits,
                     const std::exception_ptr& failure = nullptr);
    // Writes the streamed text into the answer's message when both still exist.
    bool writeAnswer(const std::string& conversationID, const std::string& messageID,
                     const std::function<void(LumoMessage&)>& change, bool touchUpdatedAt);
    void setActiveTask(bool active);

    const LumoStudioAreaContext context_;
    LumoStreamBuffer& streamBuffer_;
    const StreamingInferenceEngine& inferenceEngine_;
    LumoConversationAccess& conversations_;
    const lumo_grounding::Source& grounding_;
    const std::function<void()> publishLiveSuiteTile_;
    std::string composerText_;
    bool hasActiveTask_ = false;
    // Stopping moves its generation on, so a stopped answer's late pieces and end are dropped
    // and never touch a newer answer.
    VexaAsyncTask stream_{this};
};
