// The text streaming right now, kept apart from the studio view model so a token redraws only
// the views that show it: the chat answer (coalesced to at most one flush per 33 ms, paced from
// the last one, with live speed and time to first token), the Quick Ask answer and both sides of
// an Arena race.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariant>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "LumoStreamRate.hpp"
#include "LumoStudioItems.hpp"
#include "VexaLumoCore/Models/LumoConversation.hpp"

class LumoStreamBuffer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the studio view model")
    Q_PROPERTY(bool isStreaming READ isStreaming NOTIFY isStreamingChanged)
    Q_PROPERTY(QString activeConversationID READ activeConversationIDValue NOTIFY chatStreamChanged)
    Q_PROPERTY(QString streamingMessageID READ streamingMessageIDValue NOTIFY chatStreamChanged)
    Q_PROPERTY(QString activeModelName READ activeModelNameValue NOTIFY chatStreamChanged)
    Q_PROPERTY(QList<LumoCitationItem> citations READ citationItems NOTIFY chatStreamChanged)
    Q_PROPERTY(QString content READ contentValue NOTIFY contentChanged)
    Q_PROPERTY(QString reasoning READ reasoningValue NOTIFY reasoningChanged)
    Q_PROPERTY(double liveTokensPerSecond READ liveTokensPerSecond NOTIFY liveFiguresChanged)
    Q_PROPERTY(double liveTTFTMs READ liveTTFTMs NOTIFY liveFiguresChanged)
    Q_PROPERTY(bool quickIsStreaming READ quickIsStreaming NOTIFY quickStateChanged)
    Q_PROPERTY(QString quickContent READ quickContentValue NOTIFY quickContentChanged)
    Q_PROPERTY(QString quickReasoning READ quickReasoningValue NOTIFY quickReasoningChanged)
    // Undefined when absent.
    Q_PROPERTY(QVariant quickError READ quickErrorValue NOTIFY quickStateChanged)
    Q_PROPERTY(QVariant quickMetrics READ quickMetricsValue NOTIFY quickStateChanged)
    Q_PROPERTY(bool arenaIsStreamingA READ arenaIsStreamingA NOTIFY arenaStateChanged)
    Q_PROPERTY(bool arenaIsStreamingB READ arenaIsStreamingB NOTIFY arenaStateChanged)
    Q_PROPERTY(QString arenaContentA READ arenaContentAValue NOTIFY arenaTextAChanged)
    Q_PROPERTY(QString arenaReasoningA READ arenaReasoningAValue NOTIFY arenaTextAChanged)
    Q_PROPERTY(QString arenaContentB READ arenaContentBValue NOTIFY arenaTextBChanged)
    Q_PROPERTY(QString arenaReasoningB READ arenaReasoningBValue NOTIFY arenaTextBChanged)
    Q_PROPERTY(QVariant arenaMetricsA READ arenaMetricsAValue NOTIFY arenaStateChanged)
    Q_PROPERTY(QVariant arenaMetricsB READ arenaMetricsBValue NOTIFY arenaStateChanged)
    Q_PROPERTY(QVariant arenaErrorA READ arenaErrorAValue NOTIFY arenaStateChanged)
    Q_PROPERTY(QVariant arenaErrorB READ arenaErrorBValue NOTIFY arenaStateChanged)

public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kFlushInterval{33};

    enum class ArenaSide { a, b };

    explicit LumoStreamBuffer(QObject* parent = nullptr);

    // Chat. Pieces wait in pending text until the next flush; finishing flushes at once and
    // returns the whole answer. Text and figures stay published until the next begin.
    void beginChatStream(std::string conversationID, std::string messageID, std::string modelName,
                         std::vector<LumoCitation> citations);
    void appendChatChunk(std::string_view contentDelta, std::string_view reasoningDelta);
    std::pair<std::string, std::string> finishChatStream();

    // Quick Ask: the view model appends each piece; nothing is coalesced.
    void beginQuickStream();
    void appendQuickChunk(std::string_view contentDelta, std::string_view reasoningDelta);
    void finishQuickStream(std::optional<LumoInferenceMetrics> metrics,
                           std::optional<std::string> error);
    void resetQuickStream();

    // Arena: both sides start together and finish on their own.
    void beginArenaRace();
    void appendArenaChunk(ArenaSide side, std::string_view contentDelta,
                          std::string_view reasoningDelta);
    void finishArena(ArenaSide side, std::optional<LumoInferenceMetrics> metrics,
                     std::optional<std::string> error);

    bool isStreaming() const { return isStreaming_; }
    const std::optional<std::string>& activeConversationID() const { return activeConversationID_; }
    const std::optional<std::string>& streamingMessageID() const { return streamingMessageID_; }
    const std::string& activeModelName() const { return activeModelName_; }
    const std::vector<LumoCitation>& citations() const { return citations_; }
    const std::string& content() const { return content_; }
    const std::string& reasoning() const { return reasoning_; }
    double liveTokensPerSecond() const { return liveTokensPerSecond_; }
    double liveTTFTMs() const { return liveTTFTMs_; }

    bool quickIsStreaming() const { return quickIsStreaming_; }
    const std::string& quickContent() const { return quickContent_; }
    const std::string& quickReasoning() const { return quickReasoning_; }
    const std::optional<std::string>& quickError() const { return quickError_; }
    const std::optional<LumoInferenceMetrics>& quickMetrics() const { return quickMetrics_; }

    bool arenaIsStreamingA() const { return arena_[0].isStreaming; }
    bool arenaIsStreamingB() const { return arena_[1].isStreaming; }
    const std::string& arenaContent(ArenaSide side) const { return arenaSide(side).content; }
    const std::string& arenaReasoning(ArenaSide side) const { return arenaSide(side).reasoning; }
    const std::optional<LumoInferenceMetrics>& arenaMetrics(ArenaSide side) const {
        return arenaSide(side).metrics;
    }
    const std::optional<std::string>& arenaError(ArenaSide side) const {
        return arenaSide(side).error;
    }

    // QML forms.
    QString activeConversationIDValue() const;
    QString streamingMessageIDValue() const;
    QString activeModelNameValue() const { return QString::fromStdString(activeModelName_); }
    QList<LumoCitationItem> citationItems() const;
    QString contentValue() const { return QString::fromStdString(content_); }
    QString reasoningValue() const { return QString::fromStdString(reasoning_); }
    QString quickContentValue() const { return QString::fromStdString(quickContent_); }
    QString quickReasoningValue() const { return QString::fromStdString(quickReasoning_); }
    QVariant quickErrorValue() const { return lumo_qt::optionalText(quickError_); }
    QVariant quickMetricsValue() const;
    QString arenaContentAValue() const { return QString::fromStdString(arena_[0].content); }
    QString arenaReasoningAValue() const { return QString::fromStdString(arena_[0].reasoning); }
    QString arenaContentBValue() const { return QString::fromStdString(arena_[1].content); }
    QString arenaReasoningBValue() const { return QString::fromStdString(arena_[1].reasoning); }
    QVariant arenaMetricsAValue() const;
    QVariant arenaMetricsBValue() const;
    QVariant arenaErrorAValue() const { return lumo_qt::optionalText(arena_[0].error); }
    QVariant arenaErrorBValue() const { return lumo_qt::optionalText(arena_[1].error); }

signals:
    void isStreamingChanged();
    // The ids, model name or citations of the chat stream.
    void chatStreamChanged();
    void contentChanged();
    void reasoningChanged();
    void liveFiguresChanged();
    // quickIsStreaming, quickError or quickMetrics.
    void quickStateChanged();
    void quickContentChanged();
    void quickReasoningChanged();
    // The streaming flags, metrics or errors of either side.
    void arenaStateChanged();
    void arenaTextAChanged();
    void arenaTextBChanged();

private:
    struct ArenaState {
        bool isStreaming = false;
        std::string content;
        std::string reasoning;
        std::optional<LumoInferenceMetrics> metrics;
        std::optional<std::string> error;
    };

    void flushChatNow();
    void setLiveFigures(double tokensPerSecond, double ttftMs);
    ArenaState& arenaSide(ArenaSide side) { return arena_[side == ArenaSide::a ? 0 : 1]; }
    const ArenaState& arenaSide(ArenaSide side) const {
        return arena_[side == ArenaSide::a ? 0 : 1];
    }

    bool isStreaming_ = false;
    std::optional<std::string> activeConversationID_;
    std::optional<std::string> streamingMessageID_;
    std::string activeModelName_;
    std::vector<LumoCitation> citations_;
    std::string content_;
    std::string reasoning_;
    double liveTokensPerSecond_ = 0;
    double liveTTFTMs_ = 0;

    bool quickIsStreaming_ = false;
    std::string quickContent_;
    std::string quickReasoning_;
    std::optional<std::string> quickError_;
    std::optional<LumoInferenceMetrics> quickMetrics_;

    ArenaState arena_[2];

    // Emptied with clear(), which keeps their storage for the next pieces.
    std::string pendingContent_;
    std::string pendingReasoning_;
    Clock::time_point streamStart_;
    std::optional<Clock::time_point> firstTokenTime_;
    // When the chat text last grew: the next flush comes one interval after it, not after the
    // first piece that follows it.
    std::optional<Clock::time_point> lastFlush_;
    LumoGraphemeTally contentTally_;
    LumoGraphemeTally reasoningTally_;
    // At most one flush is pending: the timer runs only while pieces wait.
    QTimer flushTimer_;
};
