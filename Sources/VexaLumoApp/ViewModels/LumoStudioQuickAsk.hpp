// The Quick Ask panel's flow of `LumoStudio.quickAsk`: its prompt, one streamed answer grounded
// in the selected chat's collections, stopping it, and carrying the question and answer into a
// new studio conversation. The answer lives in the stream buffer's quick fields only.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "LumoConversationAccess.hpp"
#include "LumoGroundingSearch.hpp"
#include "LumoStudioAreaContext.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

class LumoStreamBuffer;

class LumoStudioQuickAsk : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(QString quickAskPromptText READ promptTextValue WRITE setPromptText NOTIFY
                   promptTextChanged)

public:
    // The answer streams through `streamBuffer`, grounded through `grounding` in the selected
    // conversation's collections; it moves into a new one of `conversations`.
    LumoStudioQuickAsk(LumoStudioAreaContext context, LumoStreamBuffer& streamBuffer,
                       const StreamingInferenceEngine& inferenceEngine,
                       LumoConversationAccess& conversations,
                       const lumo_grounding::Source& grounding);

    const std::string& promptText() const { return promptText_; }
    void setPromptText(std::string text);
    QString promptTextValue() const { return QString::fromStdString(promptText_); }
    void setPromptText(const QString& text) { setPromptText(text.toStdString()); }

    // Streams an answer to the trimmed prompt (a blank one does nothing), cancelling a running
    // one; the answer length is capped at 1024 tokens.
    Q_INVOKABLE void runQuickAskPrompt();
    // Cancels the running answer; what arrived stays shown.
    Q_INVOKABLE void stopQuickAsk();
    // Stops the answer first, then makes a new conversation of the question and the answer so
    // far, empties the panel and asks for the studio. A blank prompt only asks for the studio.
    Q_INVOKABLE void continueQuickAskInStudio();

signals:
    void promptTextChanged();
    // The studio window is to come forward.
    void openStudioRequested();

private:
    // Builds the request with the grounding found and streams the answer; the key is read on
    // the stream's worker. A `failure` (of the search) ends the answer with it instead.
    void beginAnswer(const std::string& prompt, std::vector<LumoCitation> hits,
                     const std::exception_ptr& failure = nullptr);

    const LumoStudioAreaContext context_;
    LumoStreamBuffer& streamBuffer_;
    const StreamingInferenceEngine& inferenceEngine_;
    LumoConversationAccess& conversations_;
    const lumo_grounding::Source& grounding_;
    std::string promptText_;
    bool hasActiveTask_ = false;
    // A cancelled answer's late pieces and end are dropped, never touching a newer answer.
    VexaAsyncTask stream_{this};
};
