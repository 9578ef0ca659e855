/*
 * Runs one answer on a task's worker and carries its pieces back to the owner's thread through the
 * run's post(). The final metrics sit in a shared slot that the piece handler fills and the end or
 * error handler reads.
 */
#include "LumoAnswerStream.hpp"

#include <memory>
#include <utility>

namespace lumo_stream {

void startAnswer(VexaAsyncTask& task, const StreamingInferenceEngine& engine,
                 const LumoStudioAreaContext& context, LumoChatRequest request,
                 AnswerHandlers handlers, const std::exception_ptr& failure) {
    // Written and read on the owner's thread only: by the pieces, then by the end.
    auto finalMetrics = std::make_shared<std::optional<LumoInferenceMetrics>>();
    const auto onPiece = [finalMetrics,
                          onText = std::move(handlers.onText)](const LumoStreamChunk& chunk) {
        onText(chunk.contentDelta, chunk.reasoningDelta);
        // A later piece without metrics leaves the slot alone: pieces carrying none, M, none end
        // with M.
        if (chunk.metrics) *finalMetrics = chunk.metrics;
    };
    task.start(
        [request = std::move(request), engine = &engine, context = &context, failure,
         onPiece](const VexaAsyncTask::Run& run) mutable {
            // Thrown inside the run so it reaches the error handler like an engine failure, before
            // any key is read.
            if (failure) std::rethrow_exception(failure);
            request.apiKey = context->readAPIKey(request.provider);
            engine->streamChat(
                request,
                [&](const LumoStreamChunk& chunk) {
                    // The chunk is copied, because the posted call runs after this callback may
                    // have returned.
                    run.post([onPiece, chunk] { onPiece(chunk); });
                },
                run.stopToken());
        },
        [finalMetrics, onEnd = std::move(handlers.onEnd)] { onEnd(*finalMetrics); },
        [finalMetrics, onError = std::move(handlers.onError)](const std::exception_ptr& error) {
            onError(error, *finalMetrics);
        });
}

}  // namespace lumo_stream
