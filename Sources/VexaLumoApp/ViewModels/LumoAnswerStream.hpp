// How the chat, Quick Ask and the Arena stream one answer off the main thread: the provider's
// key is read and the answer streamed on a worker, and each piece and the end go home to the
// owner's thread, where they are dropped once the run is stale.
#pragma once

#include <exception>
#include <functional>
#include <optional>
#include <string_view>

#include "LumoStudioAreaContext.hpp"
#include "VexaKit/UI/VexaAsyncTask.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

namespace lumo_stream {

// What one answer's owner does with it, each on the owner's thread.
struct AnswerHandlers {
    // A piece of the answer's text and of its reasoning, as it arrives.
    std::function<void(std::string_view contentDelta, std::string_view reasoningDelta)> onText;
    // The answer ended, with the last metrics its pieces carried.
    std::function<void(const std::optional<LumoInferenceMetrics>& finalMetrics)> onEnd;
    // The answer failed, with the last metrics its pieces carried before.
    std::function<void(const std::exception_ptr& error,
                       const std::optional<LumoInferenceMetrics>& finalMetrics)>
        onError;
};

// Starts a run of `task` that reads the key of `request`'s provider through `context` (a
// keyring call, so on the worker) and streams the answer from `engine`. A `failure` found
// before (a grounding search's) ends the run at once and reaches onError as the engine's
// errors do. `context` and `engine` outlive `task`.
void startAnswer(VexaAsyncTask& task, const StreamingInferenceEngine& engine,
                 const LumoStudioAreaContext& context, LumoChatRequest request,
                 AnswerHandlers handlers, const std::exception_ptr& failure = nullptr);

}  // namespace lumo_stream
