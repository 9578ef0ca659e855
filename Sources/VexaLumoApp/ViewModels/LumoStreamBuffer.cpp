/*
 * Holds the text of the running chat, Quick Ask and Arena streams and signals each change to the
 * views. Chat pieces gather in pending strings until a single-shot timer moves them into the
 * published text and works out the live figures, while Quick Ask and Arena pieces are published as
 * they come. Each stream begins by clearing what the last one left, then takes pieces, then is
 * finished; its text stays readable after that.
 */
#include "LumoStreamBuffer.hpp"

#include <algorithm>

namespace {

double secondsBetween(LumoStreamBuffer::Clock::time_point from,
                      LumoStreamBuffer::Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

QString optionalID(const std::optional<std::string>& id) {
    return id ? QString::fromStdString(*id) : QString();
}

}  // namespace

LumoStreamBuffer::LumoStreamBuffer(QObject* parent) : QObject(parent), streamStart_(Clock::now()) {
    // Single shot, so the timer runs again only when a new piece starts it and an idle stream
    // causes no wakeups.
    flushTimer_.setSingleShot(true);
    flushTimer_.setTimerType(Qt::PreciseTimer);
    flushTimer_.setInterval(kFlushInterval);
    connect(&flushTimer_, &QTimer::timeout, this, &LumoStreamBuffer::flushChatNow);
}

void LumoStreamBuffer::beginChatStream(std::string conversationID, std::string messageID,
                                       std::string modelName, std::vector<LumoCitation> citations) {
    // Pieces of an earlier stream that were still waiting belong to no one now.
    flushTimer_.stop();
    pendingContent_.clear();
    pendingReasoning_.clear();
    streamStart_ = Clock::now();
    firstTokenTime_.reset();
    lastFlush_.reset();
    // The tallies remember how far they counted, so they must start over together with the text
    // they count.
    contentTally_.reset();
    reasoningTally_.reset();

    activeConversationID_ = std::move(conversationID);
    streamingMessageID_ = std::move(messageID);
    activeModelName_ = std::move(modelName);
    citations_ = std::move(citations);
    emit chatStreamChanged();
    // Signalled only when there was text to clear, so views are not redrawn for nothing.
    if (!content_.empty()) {
        content_.clear();
        emit contentChanged();
    }
    if (!reasoning_.empty()) {
        reasoning_.clear();
        emit reasoningChanged();
    }
    setLiveFigures(0, 0);
    if (!isStreaming_) {
        isStreaming_ = true;
        emit isStreamingChanged();
    }
}

void LumoStreamBuffer::appendChatChunk(std::string_view contentDelta,
                                       std::string_view reasoningDelta) {
    // An empty chunk does not count as the first token; waiting for real text keeps the time to
    // first token honest.
    if (!firstTokenTime_ && (!contentDelta.empty() || !reasoningDelta.empty())) {
        firstTokenTime_ = Clock::now();
        // The speed is passed on unchanged, as it is worked out at the flush; only the time to
        // first token is set here, in milliseconds.
        setLiveFigures(liveTokensPerSecond_,
                       std::max(0.0, secondsBetween(streamStart_, *firstTokenTime_) * 1000));
    }
    pendingContent_.append(contentDelta);
    pendingReasoning_.append(reasoningDelta);
    // The running timer will take this piece along with the others, and restarting it would push
    // the flush back with every piece.
    if (flushTimer_.isActive()) return;
    // Paced from the last flush, so a steady stream flushes every interval; the first piece of a
    // stream shows at once.
    const auto sinceFlush =
        lastFlush_
            ? std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *lastFlush_)
            : kFlushInterval;
    // If the last flush was 10 ms ago the timer waits 23 ms; after 50 ms the difference is
    // negative and is clamped to 0. Without an earlier flush the wait is also 0, which still goes
    // through the event loop rather than flushing inside this call.
    flushTimer_.start(
        std::clamp(kFlushInterval - sinceFlush, std::chrono::milliseconds(0), kFlushInterval));
}

// Stops the timer and flushes by hand, so the returned pair includes the pieces that were still
// waiting. The ids are dropped, while the model name, citations, text and figures stay.
std::pair<std::string, std::string> LumoStreamBuffer::finishChatStream() {
    flushTimer_.stop();
    flushChatNow();
    // Copied, not moved, because the views go on showing the published text.
    std::pair<std::string, std::string> answer{content_, reasoning_};
    const bool wasStreaming = isStreaming_;
    isStreaming_ = false;
    activeConversationID_.reset();
    streamingMessageID_.reset();
    emit chatStreamChanged();
    if (wasStreaming) emit isStreamingChanged();
    return answer;
}

void LumoStreamBuffer::flushChatNow() {
    // Set only when text is waiting, so a flush without new text does not delay the next one.
    if (!pendingContent_.empty() || !pendingReasoning_.empty()) lastFlush_ = Clock::now();
    if (!pendingContent_.empty()) {
        content_.append(pendingContent_);
        pendingContent_.clear();
        emit contentChanged();
    }
    if (!pendingReasoning_.empty()) {
        reasoning_.append(pendingReasoning_);
        pendingReasoning_.clear();
        emit reasoningChanged();
    }
    // Without a first token there is no start time to measure the speed from.
    if (!firstTokenTime_) return;
    // Reasoning counts towards the speed as well as the answer, since both are streamed text.
    const std::size_t characters =
        contentTally_.count(content_) + reasoningTally_.count(reasoning_);
    setLiveFigures(lumo_stream_rate::tokensPerSecond(
                       characters, secondsBetween(*firstTokenTime_, Clock::now())),
                   liveTTFTMs_);
}

void LumoStreamBuffer::setLiveFigures(double tokensPerSecond, double ttftMs) {
    // Both figures share one signal, which is left out when neither has changed.
    if (tokensPerSecond == liveTokensPerSecond_ && ttftMs == liveTTFTMs_) return;
    liveTokensPerSecond_ = tokensPerSecond;
    liveTTFTMs_ = ttftMs;
    emit liveFiguresChanged();
}

void LumoStreamBuffer::beginQuickStream() {
    quickContent_.clear();
    quickReasoning_.clear();
    quickError_.reset();
    quickMetrics_.reset();
    quickIsStreaming_ = true;
    emit quickContentChanged();
    emit quickReasoningChanged();
    emit quickStateChanged();
}

void LumoStreamBuffer::appendQuickChunk(std::string_view contentDelta,
                                        std::string_view reasoningDelta) {
    if (!contentDelta.empty()) {
        quickContent_.append(contentDelta);
        emit quickContentChanged();
    }
    if (!reasoningDelta.empty()) {
        quickReasoning_.append(reasoningDelta);
        emit quickReasoningChanged();
    }
}

void LumoStreamBuffer::finishQuickStream(std::optional<LumoInferenceMetrics> metrics,
                                         std::optional<std::string> error) {
    quickIsStreaming_ = false;
    quickMetrics_ = std::move(metrics);
    quickError_ = std::move(error);
    emit quickStateChanged();
}

// Clears through beginQuickStream, which turns the streaming flag on; the second signal tells the
// views that it is off again.
void LumoStreamBuffer::resetQuickStream() {
    beginQuickStream();
    quickIsStreaming_ = false;
    emit quickStateChanged();
}

void LumoStreamBuffer::beginArenaRace() {
    // A fresh state for each side drops the old text, metrics and error in one step.
    for (ArenaState& side : arena_) side = ArenaState{.isStreaming = true};
    emit arenaTextAChanged();
    emit arenaTextBChanged();
    emit arenaStateChanged();
}

void LumoStreamBuffer::appendArenaChunk(ArenaSide side, std::string_view contentDelta,
                                        std::string_view reasoningDelta) {
    if (contentDelta.empty() && reasoningDelta.empty()) return;
    ArenaState& state = arenaSide(side);
    state.content.append(contentDelta);
    state.reasoning.append(reasoningDelta);
    // One signal per side covers both its answer and its reasoning, so a piece for one side does
    // not redraw the other.
    if (side == ArenaSide::a) {
        emit arenaTextAChanged();
    } else {
        emit arenaTextBChanged();
    }
}

// Ends one side and leaves its text in place, so the caller can still read the answer to store it.
void LumoStreamBuffer::finishArena(ArenaSide side, std::optional<LumoInferenceMetrics> metrics,
                                   std::optional<std::string> error) {
    ArenaState& state = arenaSide(side);
    state.isStreaming = false;
    state.metrics = std::move(metrics);
    state.error = std::move(error);
    emit arenaStateChanged();
}

QString LumoStreamBuffer::activeConversationIDValue() const {
    return optionalID(activeConversationID_);
}

QString LumoStreamBuffer::streamingMessageIDValue() const {
    return optionalID(streamingMessageID_);
}

QList<LumoCitationItem> LumoStreamBuffer::citationItems() const {
    return lumo_qt::items<LumoCitationItem>(citations_);
}

QVariant LumoStreamBuffer::quickMetricsValue() const {
    return lumo_qt::optionalItem<LumoInferenceMetricsItem>(quickMetrics_);
}

QVariant LumoStreamBuffer::arenaMetricsAValue() const {
    return lumo_qt::optionalItem<LumoInferenceMetricsItem>(arena_[0].metrics);
}

QVariant LumoStreamBuffer::arenaMetricsBValue() const {
    return lumo_qt::optionalItem<LumoInferenceMetricsItem>(arena_[1].metrics);
}
