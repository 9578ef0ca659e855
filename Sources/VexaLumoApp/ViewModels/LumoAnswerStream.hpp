// How the chat, Quick Ask and the Arena read one streamed answer off the main thread: each
// piece goes home to the owner's thread, where it is dropped once the run is stale.
#pragma once

#include <functional>

#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

namespace lumo_stream {

// Runs on the worker of `run`; returns when the answer ends or the run is stopped, throws what
// the engine throws.
inline void streamAnswer(const StreamingInferenceEngine& engine, const LumoChatRequest& request,
                         const VexaAsyncTask::Run& run,
                         const std::function<void(const LumoStreamChunk&)>& onPiece) {
    engine.streamChat(
        request,
        [&](const LumoStreamChunk& chunk) { run.post([onPiece, chunk] { onPiece(chunk); }); },
        run.stopToken());
}

}  // namespace lumo_stream
