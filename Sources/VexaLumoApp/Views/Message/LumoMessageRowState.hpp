// The state a chat message row owns and the adapter between its inputs and QML: the row hands
// in its inputs, keeps its flags here (reasoning open, the two copied states, hover, an action
// button holding the keyboard focus) and binds to the presentation, the segment list and the
// colours. Copy writes the clipboard; a citation's file is shown in the file manager, never
// opened.
#pragma once

#include <QtQml/qqmlregistration.h>

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <chrono>

#include "VexaLumoApp/ViewModels/LumoStreamBuffer.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageRowRules.hpp"
#include "VexaLumoApp/Views/Message/LumoMessageSegmentsModel.hpp"

class LumoMessageRowState : public QObject {
    Q_OBJECT
    QML_ELEMENT

    // Inputs.
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY inputsChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY inputsChanged)
    Q_PROPERTY(QString reasoningContent READ reasoningContent WRITE setReasoningContent NOTIFY
                   inputsChanged)
    // An inferenceMetrics value, or undefined/null for none.
    Q_PROPERTY(QVariant metrics READ metrics WRITE setMetrics NOTIFY inputsChanged)
    Q_PROPERTY(bool isStreaming READ isStreaming WRITE setIsStreaming NOTIFY inputsChanged)
    Q_PROPERTY(double liveTTFTMs READ liveTTFTMs WRITE setLiveTTFTMs NOTIFY inputsChanged)
    Q_PROPERTY(double liveTokensPerSecond READ liveTokensPerSecond WRITE setLiveTokensPerSecond
                   NOTIFY inputsChanged)
    // A language's raw value ("en", "tr"); an unknown one reads as English.
    Q_PROPERTY(QString language READ language WRITE setLanguage NOTIFY inputsChanged)
    Q_PROPERTY(bool canRegenerate READ canRegenerate WRITE setCanRegenerate NOTIFY inputsChanged)
    Q_PROPERTY(bool isUnfinished READ isUnfinished WRITE setIsUnfinished NOTIFY inputsChanged)
    // While set, the answer's text and reasoning are the buffer's, taken from it at each flush
    // (only what came since, so a long answer is not copied whole); `content` and
    // `reasoningContent` count again once it is unset.
    Q_PROPERTY(
        LumoStreamBuffer* liveStream READ liveStream WRITE setLiveStream NOTIFY liveStreamChanged)

    // The row's own state.
    Q_PROPERTY(bool isReasoningExpanded READ isReasoningExpanded NOTIFY uiStateChanged)
    Q_PROPERTY(bool copiedFullMessage READ copiedFullMessage NOTIFY uiStateChanged)
    Q_PROPERTY(bool copiedUserMessage READ copiedUserMessage NOTIFY uiStateChanged)
    Q_PROPERTY(bool isHovered READ isHovered WRITE setIsHovered NOTIFY uiStateChanged)
    // One of the row's action buttons has the keyboard focus.
    Q_PROPERTY(
        bool isActionFocused READ isActionFocused WRITE setIsActionFocused NOTIFY uiStateChanged)
    // The hover-only actions are drawn in full: hovered, or reached with the keyboard, so a
    // focused button is never hidden.
    Q_PROPERTY(bool revealsActions READ revealsActions NOTIFY uiStateChanged)

    // What the row shows.
    Q_PROPERTY(bool isUser READ isUser NOTIFY presentationChanged)
    Q_PROPERTY(bool showsActions READ showsActions NOTIFY presentationChanged)
    Q_PROPERTY(bool showsCopy READ showsCopy NOTIFY presentationChanged)
    Q_PROPERTY(bool isCopied READ isCopied NOTIFY presentationChanged)
    Q_PROPERTY(QString copySymbol READ copySymbol NOTIFY presentationChanged)
    Q_PROPERTY(QString copyTitle READ copyTitle NOTIFY presentationChanged)
    Q_PROPERTY(bool showsRegenerate READ showsRegenerate NOTIFY presentationChanged)
    Q_PROPERTY(QString regenerateTitle READ regenerateTitle NOTIFY presentationChanged)
    Q_PROPERTY(QString regenerateToolTip READ regenerateToolTip NOTIFY presentationChanged)
    Q_PROPERTY(QString deleteToolTip READ deleteToolTip NOTIFY presentationChanged)
    Q_PROPERTY(bool showsReasoningCard READ showsReasoningCard NOTIFY presentationChanged)
    Q_PROPERTY(QString reasoningTitle READ reasoningTitle NOTIFY presentationChanged)
    Q_PROPERTY(QString reasoningChevron READ reasoningChevron NOTIFY presentationChanged)
    Q_PROPERTY(QString reasoningLengthText READ reasoningLengthText NOTIFY presentationChanged)
    Q_PROPERTY(bool showsSegments READ showsSegments NOTIFY presentationChanged)
    Q_PROPERTY(bool showsWaitingLine READ showsWaitingLine NOTIFY presentationChanged)
    Q_PROPERTY(QString waitingText READ waitingText NOTIFY presentationChanged)
    Q_PROPERTY(bool metricsAreFinal READ metricsAreFinal NOTIFY presentationChanged)
    Q_PROPERTY(QStringList metricPills READ metricPills NOTIFY presentationChanged)
    Q_PROPERTY(QString citationsHeading READ citationsHeading NOTIFY presentationChanged)
    Q_PROPERTY(bool showsUnfinishedMark READ showsUnfinishedMark NOTIFY presentationChanged)
    Q_PROPERTY(QString unfinishedMarkText READ unfinishedMarkText NOTIFY presentationChanged)
    Q_PROPERTY(LumoMessageSegmentsModel* segments READ segments CONSTANT)
    // The reasoning shown: the input's, or the live stream's.
    Q_PROPERTY(QString shownReasoning READ shownReasoning NOTIFY shownReasoningChanged)

    // Colours and opacities beyond the glass tokens.
    Q_PROPERTY(QColor codeCardFill READ codeCardFill CONSTANT)
    Q_PROPERTY(QColor codeHeaderFill READ codeHeaderFill CONSTANT)
    Q_PROPERTY(QColor codeText READ codeText CONSTANT)
    Q_PROPERTY(QColor reasoningFill READ reasoningFill CONSTANT)
    Q_PROPERTY(QString monospacedFamily READ monospacedFamily CONSTANT)

public:
    static constexpr std::chrono::milliseconds kCopiedFor{1500};

    explicit LumoMessageRowState(QObject* parent = nullptr);

    QString role() const { return role_; }
    void setRole(const QString& role);
    QString content() const { return inputContent_; }
    void setContent(const QString& content);
    QString reasoningContent() const { return inputReasoning_; }
    void setReasoningContent(const QString& reasoning);
    LumoStreamBuffer* liveStream() const { return liveStream_; }
    void setLiveStream(LumoStreamBuffer* stream);
    QString shownReasoning() const { return reasoningContent_; }
    QVariant metrics() const { return metrics_; }
    void setMetrics(const QVariant& metrics);
    bool isStreaming() const { return isStreaming_; }
    void setIsStreaming(bool streaming);
    double liveTTFTMs() const { return liveTTFTMs_; }
    void setLiveTTFTMs(double milliseconds);
    double liveTokensPerSecond() const { return liveTokensPerSecond_; }
    void setLiveTokensPerSecond(double rate);
    QString language() const { return language_; }
    void setLanguage(const QString& language);
    bool canRegenerate() const { return canRegenerate_; }
    void setCanRegenerate(bool can);
    bool isUnfinished() const { return isUnfinished_; }
    void setIsUnfinished(bool unfinished);

    bool isReasoningExpanded() const { return isReasoningExpanded_; }
    bool copiedFullMessage() const { return copiedFullMessage_; }
    bool copiedUserMessage() const { return copiedUserMessage_; }
    bool isHovered() const { return isHovered_; }
    void setIsHovered(bool hovered);
    bool isActionFocused() const { return isActionFocused_; }
    void setIsActionFocused(bool focused);
    bool revealsActions() const { return isHovered_ || isActionFocused_; }

    bool isUser() const { return presentation_.isUser; }
    bool showsActions() const { return presentation_.showsActions; }
    bool showsCopy() const { return presentation_.showsCopy; }
    bool isCopied() const { return presentation_.isCopied; }
    QString copySymbol() const { return text(presentation_.copySymbol); }
    QString copyTitle() const { return text(presentation_.copyTitle); }
    bool showsRegenerate() const { return presentation_.showsRegenerate; }
    QString regenerateTitle() const { return text(presentation_.regenerateTitle); }
    QString regenerateToolTip() const { return text(presentation_.regenerateToolTip); }
    QString deleteToolTip() const { return text(presentation_.deleteToolTip); }
    bool showsReasoningCard() const { return presentation_.showsReasoningCard; }
    QString reasoningTitle() const { return text(presentation_.reasoningTitle); }
    QString reasoningChevron() const { return text(presentation_.reasoningChevron); }
    QString reasoningLengthText() const { return text(presentation_.reasoningLengthText); }
    bool showsSegments() const { return presentation_.showsSegments; }
    bool showsWaitingLine() const { return presentation_.showsWaitingLine; }
    QString waitingText() const { return text(presentation_.waitingText); }
    bool metricsAreFinal() const { return presentation_.metricsAreFinal; }
    QStringList metricPills() const;
    QString citationsHeading() const { return text(presentation_.citationsHeading); }
    bool showsUnfinishedMark() const { return presentation_.showsUnfinishedMark; }
    QString unfinishedMarkText() const { return text(presentation_.unfinishedMarkText); }
    LumoMessageSegmentsModel* segments() { return &segments_; }

    static QColor codeCardFill();
    static QColor codeHeaderFill();
    static QColor codeText();
    static QColor reasoningFill();
    static QString monospacedFamily();

    // Puts the raw message text (fences and Markdown included) on the clipboard as plain text
    // and shows the copied state of the layout shown for 1.5 s after the press; a second press
    // in that time does not extend it.
    Q_INVOKABLE void copyMessage();
    Q_INVOKABLE void toggleReasoning();
    // Shows the cited file selected in the file manager when something exists at that path;
    // otherwise does nothing. Returns whether it asked.
    Q_INVOKABLE bool revealCitation(const QString& filePath) const;
    // Opens a prose link with the desktop's handler when it is an http, https or mailto address.
    Q_INVOKABLE bool openLink(const QString& url) const;
    Q_INVOKABLE QString citationNumber(int index) const;
    Q_INVOKABLE QString citationToolTip(const QString& filePath, const QString& excerpt) const;

signals:
    void inputsChanged();
    void liveStreamChanged();
    void shownReasoningChanged();
    void uiStateChanged();
    void presentationChanged();

private:
    static QString text(const std::string& value) { return QString::fromStdString(value); }
    void inputChanged();
    void update();
    // The shown text: the inputs, or what the live stream has. Returns whether either changed.
    bool takeShownText();
    void setCopied(bool user, bool copied);

    QString role_ = QStringLiteral("assistant");
    QString inputContent_;
    QString inputReasoning_;
    QPointer<LumoStreamBuffer> liveStream_;
    // The shown text, and as much of the live stream's (in bytes) as it holds.
    QString content_;
    QString reasoningContent_;
    std::size_t liveContentBytes_ = 0;
    std::size_t liveReasoningBytes_ = 0;
    QVariant metrics_;
    bool isStreaming_ = false;
    double liveTTFTMs_ = 0;
    double liveTokensPerSecond_ = 0;
    QString language_ = QStringLiteral("en");
    bool canRegenerate_ = false;
    bool isUnfinished_ = false;

    bool isReasoningExpanded_ = false;
    bool copiedFullMessage_ = false;
    bool copiedUserMessage_ = false;
    bool isHovered_ = false;
    bool isActionFocused_ = false;

    LumoMessageRowPresentation presentation_;
    LumoMessageSegmentsModel segments_;
};
