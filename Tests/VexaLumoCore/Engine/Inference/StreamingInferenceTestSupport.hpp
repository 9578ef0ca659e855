// Helpers shared by the inference engine's tests: request building, stream collection, error
// capture, and the cloud account's token file and gateway address for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Support/VexaFakePeer.hpp"
#include "Support/VexaTestSupport.hpp"
#include "VexaKit/Cloud/VexaCreditsAccountManager.hpp"
#include "VexaKit/Utilities/VexaPaths.hpp"
#include "VexaLumoCore/Engine/Inference/StreamingInferenceEngine.hpp"

namespace inference_test {

inline LumoChatRequest chatRequest(LumoProviderKind provider, std::string endpoint,
                                   std::string model = "llama3",
                                   std::optional<std::string> apiKey = std::nullopt) {
    LumoChatRequest request;
    request.provider = provider;
    request.endpoint = std::move(endpoint);
    request.apiKey = std::move(apiKey);
    request.model = std::move(model);
    request.messages = {{"user", "Hi"}};
    request.temperature = 0.7;
    request.topP = 0.9;
    request.maxTokens = 512;
    return request;
}

inline std::vector<LumoStreamChunk> collect(const LumoChatRequest& request,
                                            std::stop_token stop = {}) {
    std::vector<LumoStreamChunk> chunks;
    StreamingInferenceEngine().streamChat(
        request, [&](const LumoStreamChunk& chunk) { chunks.push_back(chunk); }, std::move(stop));
    return chunks;
}

// The error `body` throws; a test failure when it throws none.
template <class Error>
std::optional<Error> thrown(const std::function<void()>& body) {
    try {
        body();
    } catch (const Error& error) {
        return error;
    }
    ADD_FAILURE() << "nothing was thrown";
    return std::nullopt;
}

// Only the last piece is done and carries metrics; every other piece has text.
inline void expectWellFormedStream(const std::vector<LumoStreamChunk>& chunks) {
    ASSERT_FALSE(chunks.empty());
    for (std::size_t i = 0; i + 1 < chunks.size(); ++i) {
        EXPECT_FALSE(chunks[i].isDone);
        EXPECT_FALSE(chunks[i].metrics.has_value());
        EXPECT_FALSE(chunks[i].contentDelta.empty() && chunks[i].reasoningDelta.empty());
    }
    EXPECT_TRUE(chunks.back().isDone);
    EXPECT_TRUE(chunks.back().metrics.has_value());
}

// An engine that reads the account token from the default account file, as the programs make
// it, and hands reported balances to `onBillingUpdate`.
inline StreamingInferenceEngine accountEngine(vexa_live_billing::Sink onBillingUpdate = {}) {
    return StreamingInferenceEngine(
        nullptr, [] { return VexaCreditsAccountManager().savedToken(); },
        std::move(onBillingUpdate));
}

// Points the cloud gateway address at `gateway` (or leaves the built-in one) and writes `token`
// into the default account file for that address; both are undone afterwards.
class CloudAccount {
public:
    explicit CloudAccount(std::optional<std::string> gateway,
                          std::optional<std::string> token = std::nullopt) {
        if (gateway) {
            setenv("TRELVIN_API_URL", gateway->c_str(), 1);
        } else {
            unsetenv("TRELVIN_API_URL");
        }
        if (token) VexaCreditsAccountManager().saveToken(*token);
    }
    ~CloudAccount() {
        VexaCreditsAccountManager().clearLocalToken();
        unsetenv("TRELVIN_API_URL");
    }
    CloudAccount(const CloudAccount&) = delete;
    CloudAccount& operator=(const CloudAccount&) = delete;
};

inline Json requestBody(const Json& request) {
    return Json::parse(request.at("body").get<std::string>());
}

}  // namespace inference_test
