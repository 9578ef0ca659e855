// The kit's AI provider client. For now: the mapping of a failed HTTP answer of a chat endpoint
// to a typed error, which tells a per-app spending limit from missing credits on the cloud
// gateway's payment-required answers. The inference engine maps its 402 answers through it.
#pragma once

#include <string_view>

#include "VexaKit/Cloud/VexaAIClientError.hpp"

class VexaAIClient {
public:
    // Never fails: 402 gives appBudgetExceeded or insufficientCredits, any other status
    // httpError with a short server message (at most 300 characters).
    static VexaAIClientError parseHTTPError(int statusCode, std::string_view data);
};
